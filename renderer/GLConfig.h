// The GL configuration: the driver's strings, limits and capability flags fixed at OpenGL
// start-up, the window's pixel format and the current render size. One global, read by every
// part of the renderer and by the window and input layers.
#ifndef VX_RENDERER_GLCONFIG_H
#define VX_RENDERER_GLCONFIG_H

#include <cstdint>

struct glconfig_t {
    const char* renderer_string = "";
    const char* vendor_string = "";
    const char* version_string = "";
    const char* extensions_string = "";
    float glVersion = 0.0f;

    int32_t maxTextureSize = 0;
    int32_t maxTextureUnits = 0;
    int32_t maxTextureCoords = 0;
    int32_t maxTextureImageUnits = 0;
    float maxTextureAnisotropy = 1.0f;

    int32_t colorBits = 0;
    int32_t depthBits = 0;
    int32_t stencilBits = 0;

    bool multitextureAvailable = false;
    bool textureCompressionAvailable = false;
    bool anisotropicAvailable = false;
    bool textureLODBiasAvailable = false;
    bool textureEnvAddAvailable = false;
    bool textureEnvCombineAvailable = false;
    bool cubeMapAvailable = false;
    bool envDot3Available = false;
    bool texture3DAvailable = false;
    bool sharedTexturePaletteAvailable = false;
    bool ARBVertexBufferObjectAvailable = false;
    bool ARBVertexProgramAvailable = false;
    bool ARBFragmentProgramAvailable = false;
    bool twoSidedStencilAvailable = false;
    bool textureNonPowerOfTwoAvailable = false;
    bool depthBoundsTestAvailable = false;

    int32_t vidWidth = 0;
    int32_t vidHeight = 0;
    int32_t displayFrequency = 0;
    uint8_t isFullscreen = 0;

    bool allowARB2Path = false;
    bool GLSLAvailable = false;
    bool allowGLSLPath = false;
    bool isInitialized = false;  // the GL context is up

    bool framebufferObjectAvailable = false;
    int32_t maxColorAttachments = 0;
};

extern glconfig_t glConfig;

#endif
