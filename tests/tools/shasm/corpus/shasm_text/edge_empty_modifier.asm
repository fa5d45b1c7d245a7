ps_2_0
dcl t0
mov_ oC0, t0
