// Until the ARB back end exists no program can be loaded, so every name gives index 0 and
// program stages stay empty.
#include "renderer/ARBProgram.h"

int R_FindARBProgram(int, const char*) { return 0; }
