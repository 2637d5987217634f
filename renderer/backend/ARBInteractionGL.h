// The GL entry points of the two interaction paths that the shared table does not carry:
// program parameters, vertex attributes, client arrays, stencil, texture generation and the
// texture combiners. Fetched once at GL start-up; private to the interaction files.
#ifndef VX_RENDERER_BACKEND_ARBINTERACTIONGL_H
#define VX_RENDERER_BACKEND_ARBINTERACTIONGL_H

#include "renderer/backend/RenderGL.h"

struct arbInteractionGL_t {
    void(APIENTRY* BindProgramARB)(GLenum, GLuint);
    void(APIENTRY* ProgramEnvParameter4fvARB)(GLenum, GLuint, const GLfloat*);
    void(APIENTRY* EnableVertexAttribArrayARB)(GLuint);
    void(APIENTRY* DisableVertexAttribArrayARB)(GLuint);
    void(APIENTRY* VertexAttribPointerARB)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
    void(APIENTRY* ActiveTextureARB)(GLenum);
    void(APIENTRY* VertexPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* ColorPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* TexCoordPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* EnableClientState)(GLenum);
    void(APIENTRY* DisableClientState)(GLenum);
    void(APIENTRY* StencilFunc)(GLenum, GLint, GLuint);
    void(APIENTRY* TexGenfv)(GLenum, GLenum, const GLfloat*);
    void(APIENTRY* TexEnvi)(GLenum, GLenum, GLint);
    void(APIENTRY* TexEnvf)(GLenum, GLenum, GLfloat);
    void(APIENTRY* Color3f)(GLfloat, GLfloat, GLfloat);
    void(APIENTRY* Color4fv)(const GLfloat*);
};

extern arbInteractionGL_t arbGL;

// False when an entry point is missing; the paths then must not run.
bool R_LoadARBInteractionFunctions();

#endif
