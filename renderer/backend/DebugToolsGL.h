// The immediate-mode entry points only the debug tools call, beyond the back end's table:
// fetched once at the first tool that needs them, null where the GL lacks one. Private to the
// debug-tool sources.
#ifndef VX_RENDERER_BACKEND_DEBUGTOOLSGL_H
#define VX_RENDERER_BACKEND_DEBUGTOOLSGL_H

#include "renderer/backend/RenderGL.h"

struct debugToolsGL_t {
    bool loaded = false;
    void(APIENTRY* Color4ubv)(const GLubyte*) = nullptr;
    void(APIENTRY* Color3fv)(const GLfloat*) = nullptr;
    void(APIENTRY* ArrayElement)(GLint) = nullptr;
    void(APIENTRY* PushAttrib)(GLbitfield) = nullptr;
    void(APIENTRY* PopAttrib)() = nullptr;
    void(APIENTRY* StencilOp)(GLenum, GLenum, GLenum) = nullptr;
    void(APIENTRY* DrawPixels)(GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
    void(APIENTRY* RasterPos2f)(GLfloat, GLfloat) = nullptr;
};

extern debugToolsGL_t tgl;

void RB_LoadDebugToolsGL();

#endif
