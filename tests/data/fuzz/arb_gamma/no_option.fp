!!ARBfp1.0
TEMP r;
MOV result.color, r;
END
