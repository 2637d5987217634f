// The ARB vertex and fragment programs: the program table, the loader of "glprogs/" files and
// the gamma correction written into fragment programs.
#ifndef VX_RENDERER_BACKEND_ARBPROGRAM_H
#define VX_RENDERER_BACKEND_ARBPROGRAM_H

#include <cstdint>
#include <string>

const uint32_t GL_VERTEX_PROGRAM_TARGET = 0x8620;
const uint32_t GL_FRAGMENT_PROGRAM_TARGET = 0x8804;

enum program_t {
    PROG_INVALID = 0,
    VPROG_INTERACTION = 1,
    VPROG_ENVIRONMENT = 2,
    VPROG_BUMPY_ENVIRONMENT = 3,
    VPROG_STENCIL_SHADOW = 4,
    VPROG_TEST = 5,
    FPROG_INTERACTION = 6,
    FPROG_ENVIRONMENT = 7,
    FPROG_BUMPY_ENVIRONMENT = 8,
    FPROG_TEST = 9,
    VPROG_AMBIENT = 10,
    FPROG_AMBIENT = 11,
    VPROG_GLASSWARP = 12,
    FPROG_GLASSWARP = 13,
    PROG_USER = 14
};

const int MAX_GLPROGS = 200;

struct progDef_t {
    uint32_t target;
    uint32_t ident;
    char name[64];
};

// The table; the first entry with an empty name ends it.
extern progDef_t progs[MAX_GLPROGS];

// The identifier of a program file for a target (0x8620 vertex, 0x8804 fragment), appending
// and loading it on first use; 0 when it could not be loaded or the table is full.
int R_FindARBProgram(int target, const char* program);
void R_LoadARBProgram(int progIndex);
void R_ReloadARBPrograms();
// Reports whether the ARB2 interaction path can run.
void R_ARB2_Init();
// A fragment program (cut after its END) rewritten to apply r_brightness and r_gamma.
std::string R_GammaCorrectFragmentProgram(const std::string& text);

#endif
