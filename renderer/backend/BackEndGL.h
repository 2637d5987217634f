// The fixed-function and ARB entry points the back end's drawing passes call beyond the shared
// table: vertex arrays, element drawing, texture generation and environment, depth and stencil
// set-up, ARB programs. Private to the renderer's back-end files.
#ifndef VX_RENDERER_BACKEND_BACKENDGL_H
#define VX_RENDERER_BACKEND_BACKENDGL_H

#include "renderer/backend/RenderGL.h"

struct backEndGL_t {
    void(APIENTRY* VertexPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* TexCoordPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* ColorPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* NormalPointer)(GLenum, GLsizei, const void*);
    void(APIENTRY* DrawElements)(GLenum, GLsizei, GLenum, const void*);
    void(APIENTRY* EnableClientState)(GLenum);
    void(APIENTRY* DisableClientState)(GLenum);
    void(APIENTRY* PolygonOffset)(GLfloat, GLfloat);
    void(APIENTRY* DepthRange)(GLdouble, GLdouble);
    void(APIENTRY* Color4fv)(const GLfloat*);
    void(APIENTRY* Color3f)(GLfloat, GLfloat, GLfloat);
    void(APIENTRY* TexGenfv)(GLenum, GLenum, const GLfloat*);
    void(APIENTRY* TexGeni)(GLenum, GLenum, GLint);
    void(APIENTRY* TexEnvi)(GLenum, GLenum, GLint);
    void(APIENTRY* TexEnvfv)(GLenum, GLenum, const GLfloat*);
    void(APIENTRY* AlphaFunc)(GLenum, GLfloat);
    void(APIENTRY* StencilFunc)(GLenum, GLint, GLuint);
    void(APIENTRY* StencilMask)(GLuint);
    void(APIENTRY* ClearStencil)(GLint);
    void(APIENTRY* PushMatrix)();
    void(APIENTRY* PopMatrix)();
    void(APIENTRY* LoadIdentity)();
    void(APIENTRY* Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    void(APIENTRY* TexCoord2fv)(const GLfloat*);
    void(APIENTRY* Vertex3fv)(const GLfloat*);
    void(APIENTRY* Vertex2f)(GLfloat, GLfloat);
    // ARB programs and vertex attributes: null without the extensions.
    void(APIENTRY* BindProgramARB)(GLenum, GLuint);
    void(APIENTRY* ProgramEnvParameter4fvARB)(GLenum, GLuint, const GLfloat*);
    void(APIENTRY* VertexAttribPointerARB)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
    void(APIENTRY* EnableVertexAttribArrayARB)(GLuint);
    void(APIENTRY* DisableVertexAttribArrayARB)(GLuint);
};

extern backEndGL_t bgl;

// Fetches the entry points once a context exists; false when a core one is missing.
bool RB_LoadDrawFunctions();

#endif
