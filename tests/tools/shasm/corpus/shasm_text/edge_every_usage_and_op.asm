vs_2_0
dcl_position0 v0
dcl_blendweight15 v1
dcl_blendindices v2
dcl_normal15 v3
dcl_psize v4.x
dcl_texcoord15 v5
dcl_tangent v6
dcl_binormal15 v7
dcl_tessfactor v8
dcl_positiont15 v9
dcl_color v10
dcl_fog15 v11
dcl_depth v12
dcl_sample15 v13
mova a0.x, v1.x
mov r0, c[a0.x]
add r1, v0, r0
sub r2, r1, v2.y
mul r3, r2, r1
mad r4, r3, r2, r1
dp3 r5.x, r4, r3
dp4 r5.y, r4, r3
rcp r5.z, r5.x
rsq r5.w, r5.y
min r6, r5, r4
max r7, r6, r5
slt r8, r7, r6
sge r9, r8, r7
exp r10.x, r9.w
log r10.y, r9.z
lrp r11, r10, r9, r8
frc r0, r11
m4x4 r1, r0, c0
m4x3 r2.xyz, r1, c4
m3x3 r3.xyz, r2, c7
pow r4.x, r3.x, r2.y
abs r5, -r4
nrm r6, r5
nop
mov oPos, r6
mov oFog.x, r6.w
mov oFog, r5
mov oD1.xyzw, r4
mov oT7.yz, r3
