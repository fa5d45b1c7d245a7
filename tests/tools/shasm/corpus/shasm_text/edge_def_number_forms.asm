vs_2_0
def c0, +5, -0, 1e-45, 3.4028235e38
def c1, inf, -INF, nan, -nan
def c2, .5, 5., 1e+2, -2.5E-3
def c3, infinity, -Infinity, NaN, 0.1
mov oPos, c0
mov oT0, c1
mov oT1, c2
mov oT7, c3
