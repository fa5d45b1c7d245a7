// leading comment
  PS_2_0   ; version
DCL_PP	T7.XY
dcl v1.rgb
dcl_2d_pp s15
dcl_2d	s0
def c31, 1, 0, 0.5, 1 // last constant
texld_pp r11, t7, s15
texld r10, r11.yxzw, s0
MUL_SAT_PP r0.rgb, r10.bgra, v1
mov_pp_sat r0.a, c31.g
add_sat_sat r1, r0, -r0.x
cmp_pp oC0, r1, r0.xyzz, c31