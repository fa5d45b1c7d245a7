vs_2_0
dcl_position v0
def c255, 1, -1, 0.5, 2
mova a0, c255
mov r0, c[2 + a0.w + 3]
mov r1, C250[A0.Y + 5].zx
add r2, -c[a0.x + 255].w, r1
m4x4 oPos, v0, c[a0.z + 252]
mov oD0, -r2.rgba
mov oT0.xw, r0
