// The frame record a cinematic gives for a time: its size and pixels.
#ifndef VX_RENDERER_CINEMATIC_H
#define VX_RENDERER_CINEMATIC_H

struct cinData_t {
    int imageWidth;
    int imageHeight;
    const unsigned char* image;  // 32-bit pixels, rows from the top; null when there is no frame
    int status;
};

#endif
