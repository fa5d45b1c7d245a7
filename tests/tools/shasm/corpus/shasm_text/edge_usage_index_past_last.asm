vs_2_0
dcl_texcoord16 v0
