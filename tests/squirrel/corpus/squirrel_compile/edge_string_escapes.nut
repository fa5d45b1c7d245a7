local a = "\t\a\b\n\r\v\f\0\\\"\'\x4\x41\x041\x0041\x00410\xFFFF\xffffF";
local b = @"verbatim ""quoted"" \n \ 
 second line
";
local c = "" + @"" + '\t';
local d = @"""";
