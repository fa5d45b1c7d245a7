vs_2_0
dcl_position v0

mov oPos, v0   ; fine
mov r0, c[a0.y + 256]
