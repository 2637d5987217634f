// Image programs as text: the grammar that names an image by combining files (heightmap,
// addnormals, smoothnormals, add, scale, invertAlpha, invertColor, makeIntensity, makeAlpha,
// cubeMap, cameraCubeMap) and the canonical text under which the image is stored.
#ifndef VX_RENDERER_IMAGES_IMAGEPROGRAM_H
#define VX_RENDERER_IMAGES_IMAGEPROGRAM_H

#include "core/lib/Str.h"
#include "renderer/Image.h"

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

// Runs a program: its RGBA pixels (R_StaticAlloc, the caller's), their size, the newest time
// stamp of the files read, and the depth raised to DEPTH_BUMP by the normal-map operations.
// Every output may be null; without pixels only time stamps are looked up. Failure leaves no
// pixels.
void R_LoadImageProgram(const char* text, byte** pic, int* width, int* height, int* timestamp,
                        vxTextureDepth* depth = nullptr);
// The recursive evaluator behind it, reading one program from src.
bool R_EvaluateImageProgram(vxLexer& src, byte** pic, int* width, int* height, int* timestamp, vxTextureDepth* depth);

// The pixel operations of the programs, in place on width x height RGBA texels. Normal-map
// operations wrap at the edges with the size minus 1 as a mask, so sides are powers of two.
void R_HeightMapToNormalMap(byte* data, int width, int height, float scale);
// Adds the x and y of the second normal map to the first; both have the first's size.
void R_AddNormalMaps(byte* data, const byte* add, int width, int height);
void R_SmoothNormalMap(byte* data, int width, int height);
// Byte-wise sum of the two images, 255 at most.
void R_ImageAdd(byte* data, const byte* add, int width, int height);
// Multiplies each channel by its factor; results are held to 0..255.
void R_ImageScale(byte* data, int width, int height, const float scale[4]);
void R_InvertAlpha(byte* data, int width, int height);
void R_InvertColor(byte* data, int width, int height);
void R_MakeIntensity(byte* data, int width, int height);
void R_MakeAlpha(byte* data, int width, int height);

#endif
