// Image programs as text: the grammar that names an image by combining files (heightmap,
// addnormals, smoothnormals, add, scale, invertAlpha, invertColor, makeIntensity, makeAlpha,
// cubeMap, cameraCubeMap) and the canonical text under which the image is stored.
#ifndef VX_RENDERER_IMAGEPROGRAM_H
#define VX_RENDERER_IMAGEPROGRAM_H

#include "core/lib/Str.h"

class vxLexer;

// Longest canonical text; a longer program is refused rather than cut, so two programs never
// share one image.
const int MAX_IMAGE_PROGRAM_TEXT = 255;
// Deepest nesting of operations a program may have.
const int MAX_IMAGE_PROGRAM_DEPTH = 32;

enum imageProgramResult_t {
    IMAGE_PROGRAM_OK = 0,
    IMAGE_PROGRAM_EMPTY,     // the text ended before a program
    IMAGE_PROGRAM_TOO_LONG,  // read to its end, but its text does not fit
    IMAGE_PROGRAM_TOO_DEEP   // reading stopped inside the program
};

// Reads one program from src without loading anything and puts its canonical text into text
// (empty unless the result is IMAGE_PROGRAM_OK). Missing "(", "," or ")" are lexer warnings
// and reading goes on.
imageProgramResult_t R_ReadImageProgramText(vxLexer& src, vxStr& text);

// The canonical text of a whole program text, read with the image-name lexer flags.
imageProgramResult_t R_CanonicalImageProgramText(const char* program, vxStr& text);

#endif
