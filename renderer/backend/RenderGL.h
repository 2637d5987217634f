// The OpenGL entry points the renderer calls, fetched by name once the context exists, and the
// extension entry points, each null unless its extension was found.
#ifndef VX_RENDERER_BACKEND_RENDERGL_H
#define VX_RENDERER_BACKEND_RENDERGL_H

#include <GL/gl.h>

#ifndef APIENTRY
#define APIENTRY
#endif

struct vxGLFunctions {
    // Core entry points, present in every context we accept.
    const GLubyte*(APIENTRY* GetString)(GLenum);
    const GLubyte*(APIENTRY* GetStringi)(GLenum, GLuint);
    GLenum(APIENTRY* GetError)();
    void(APIENTRY* GetIntegerv)(GLenum, GLint*);
    void(APIENTRY* GetFloatv)(GLenum, GLfloat*);
    void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* Clear)(GLbitfield);
    void(APIENTRY* DrawBuffer)(GLenum);
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* Scissor)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* Enable)(GLenum);
    void(APIENTRY* Disable)(GLenum);
    void(APIENTRY* BlendFunc)(GLenum, GLenum);
    void(APIENTRY* MatrixMode)(GLenum);
    void(APIENTRY* LoadMatrixf)(const GLfloat*);
    void(APIENTRY* Begin)(GLenum);
    void(APIENTRY* End)();
    void(APIENTRY* Color4f)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* Vertex2f)(GLfloat, GLfloat);
    void(APIENTRY* ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    void(APIENTRY* ReadBuffer)(GLenum);
    void(APIENTRY* PixelStorei)(GLenum, GLint);
    void(APIENTRY* Finish)();
    void(APIENTRY* Flush)();
    void(APIENTRY* StencilFunc)(GLenum, GLint, GLuint);
    void(APIENTRY* DrawElements)(GLenum, GLsizei, GLenum, const void*);
    void(APIENTRY* PolygonOffset)(GLfloat, GLfloat);

    // Textures.
    void(APIENTRY* GenTextures)(GLsizei, GLuint*);
    void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
    void(APIENTRY* BindTexture)(GLenum, GLuint);
    void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void(APIENTRY* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
    void(APIENTRY* TexParameterf)(GLenum, GLenum, GLfloat);
    void(APIENTRY* GetTexImage)(GLenum, GLint, GLenum, GLenum, void*);
    void(APIENTRY* GetTexLevelParameteriv)(GLenum, GLint, GLenum, GLint*);
    void(APIENTRY* CopyTexImage2D)(GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint);
    void(APIENTRY* CopyTexSubImage2D)(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* PrioritizeTextures)(GLsizei, const GLuint*, const GLclampf*);  // may be null
    void(APIENTRY* TexCoord2f)(GLfloat, GLfloat);

    // Frame-buffer objects: all null unless every one of them was found.
    void(APIENTRY* GenFramebuffers)(GLsizei, GLuint*);
    void(APIENTRY* BindFramebuffer)(GLenum, GLuint);
    GLenum(APIENTRY* CheckFramebufferStatus)(GLenum);
    void(APIENTRY* FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
    void(APIENTRY* FramebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
    void(APIENTRY* GenRenderbuffers)(GLsizei, GLuint*);
    void(APIENTRY* BindRenderbuffer)(GLenum, GLuint);
    void(APIENTRY* RenderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    void(APIENTRY* GetRenderbufferParameteriv)(GLenum, GLenum, GLint*);

    // GLSL programs and vertex attributes: all null unless every one of them was found.
    GLuint(APIENTRY* CreateShader)(GLenum);
    void(APIENTRY* ShaderSource)(GLuint, GLsizei, const char* const*, const GLint*);
    void(APIENTRY* CompileShader)(GLuint);
    void(APIENTRY* GetShaderiv)(GLuint, GLenum, GLint*);
    void(APIENTRY* GetShaderInfoLog)(GLuint, GLsizei, GLsizei*, char*);
    void(APIENTRY* DeleteShader)(GLuint);
    GLboolean(APIENTRY* IsShader)(GLuint);
    GLuint(APIENTRY* CreateProgram)();
    void(APIENTRY* AttachShader)(GLuint, GLuint);
    void(APIENTRY* DetachShader)(GLuint, GLuint);
    void(APIENTRY* BindAttribLocation)(GLuint, GLuint, const char*);
    void(APIENTRY* LinkProgram)(GLuint);
    void(APIENTRY* ValidateProgram)(GLuint);
    void(APIENTRY* GetProgramiv)(GLuint, GLenum, GLint*);
    void(APIENTRY* GetProgramInfoLog)(GLuint, GLsizei, GLsizei*, char*);
    void(APIENTRY* DeleteProgram)(GLuint);
    GLboolean(APIENTRY* IsProgram)(GLuint);
    void(APIENTRY* UseProgram)(GLuint);
    GLint(APIENTRY* GetUniformLocation)(GLuint, const char*);
    GLint(APIENTRY* GetAttribLocation)(GLuint, const char*);
    void(APIENTRY* Uniform1i)(GLint, GLint);
    void(APIENTRY* Uniform1f)(GLint, GLfloat);
    void(APIENTRY* Uniform1fv)(GLint, GLsizei, const GLfloat*);
    void(APIENTRY* Uniform4fv)(GLint, GLsizei, const GLfloat*);
    void(APIENTRY* UniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*);
    void(APIENTRY* EnableVertexAttribArray)(GLuint);
    void(APIENTRY* DisableVertexAttribArray)(GLuint);
    void(APIENTRY* VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);

    // Sync objects (GL 3.2): all null unless every one of them was found.
    GLsync(APIENTRY* FenceSync)(GLenum, GLbitfield);
    GLenum(APIENTRY* ClientWaitSync)(GLsync, GLbitfield, GLuint64);
    void(APIENTRY* DeleteSync)(GLsync);

    // Extension entry points: null when the extension is missing.
    void* activeTextureARB;
    void* stencilOpSeparate;
    void* activeStencilFaceEXT;
    void* depthBoundsEXT;
    void* texImage3D;
    void* compressedTexImage2DARB;
    void* getCompressedTexImageARB;
    void* bindBufferARB;
    void* programStringARB;
    void* bindProgramARB;
};

extern vxGLFunctions qgl;

// Fetches the core entry points; false when one is missing.
bool R_LoadCoreGLFunctions();
// Fetches the frame-buffer-object entry points under their core names, or else with the EXT
// suffix; false, leaving them all null, when one is missing.
bool R_LoadFramebufferFunctions();
// Fetches the GLSL entry points (GL 2.0 names); false, leaving them all null, when one is missing.
bool R_LoadGLSLFunctions();
// Fetches the sync-object entry points; false, leaving them all null, when one is missing.
bool R_LoadSyncFunctions();

#endif
