!!ARBfp1.0
OUTPUT out = result.color;
MOV out, fragment.color;
END
