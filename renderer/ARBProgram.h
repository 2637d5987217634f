// The ARB vertex and fragment program loader of the back end, as far as materials need it.
#ifndef VX_RENDERER_ARBPROGRAM_H
#define VX_RENDERER_ARBPROGRAM_H

// The program index of a file for a target (0x8620 vertex, 0x8804 fragment), loading it on
// first use; 0 when there is none.
int R_FindARBProgram(int target, const char* program);

#endif
