vs_2_0
def c0, 1, 2, 3, 4
mov r0, c2[a0.x + 4294967295]
mov oPos, r0
