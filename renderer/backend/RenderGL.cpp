// The renderer's GL entry-point table.
#include "renderer/backend/RenderGL.h"

#include "core/lib/Str.h"
#include "framework/GLimp.h"

// Holds the one table of GL function pointers that the renderer calls through, and fills it by
// looking up each function by name. The loaders work in groups, and each reports whether
// everything its group requires was found. A failed core load leaves whatever it found in the
// table. The other groups are cleared as a whole, so testing one pointer of such a group tells
// whether all of it can be used. A GL context has to exist before any loader runs.
vxGLFunctions qgl;

// The pointer type is deduced from the table member and the looked-up address is cast to it
// unchecked. The member's declaration must therefore match the real GL signature, and the string
// must name the same function; the compiler catches neither mistake.
template <class T>
static bool Fetch(T& pointer, const char* name) {
    // Stores the result even when it is null, so a repeated load replaces what was there before.
    pointer = reinterpret_cast<T>(GLimp_ExtensionPointer(name));
    return pointer != nullptr;
}

// Using &= on the results does not short-circuit: every name is looked up even after one has
// failed, and a single miss makes the final result false.
bool R_LoadCoreGLFunctions() {
    bool ok = true;
    ok &= Fetch(qgl.GetString, "glGetString");
    // The result is left out of ok, so an older context still loads. Callers have to test this
    // pointer before using it.
    Fetch(qgl.GetStringi, "glGetStringi");  // GL 3.0 and later only
    ok &= Fetch(qgl.GetError, "glGetError");
    ok &= Fetch(qgl.GetIntegerv, "glGetIntegerv");
    ok &= Fetch(qgl.GetFloatv, "glGetFloatv");
    ok &= Fetch(qgl.ClearColor, "glClearColor");
    ok &= Fetch(qgl.Clear, "glClear");
    ok &= Fetch(qgl.DrawBuffer, "glDrawBuffer");
    ok &= Fetch(qgl.Viewport, "glViewport");
    ok &= Fetch(qgl.Scissor, "glScissor");
    ok &= Fetch(qgl.Enable, "glEnable");
    ok &= Fetch(qgl.Disable, "glDisable");
    ok &= Fetch(qgl.BlendFunc, "glBlendFunc");
    // The matrix and Begin/End calls belong to the fixed-function pipeline and count as required,
    // so a context that does not offer them fails the load.
    ok &= Fetch(qgl.MatrixMode, "glMatrixMode");
    ok &= Fetch(qgl.LoadMatrixf, "glLoadMatrixf");
    ok &= Fetch(qgl.Begin, "glBegin");
    ok &= Fetch(qgl.End, "glEnd");
    ok &= Fetch(qgl.Color4f, "glColor4f");
    ok &= Fetch(qgl.Vertex2f, "glVertex2f");
    ok &= Fetch(qgl.ReadPixels, "glReadPixels");
    ok &= Fetch(qgl.ReadBuffer, "glReadBuffer");
    ok &= Fetch(qgl.PixelStorei, "glPixelStorei");
    ok &= Fetch(qgl.Finish, "glFinish");
    ok &= Fetch(qgl.Flush, "glFlush");
    ok &= Fetch(qgl.StencilFunc, "glStencilFunc");
    ok &= Fetch(qgl.DrawElements, "glDrawElements");
    ok &= Fetch(qgl.PolygonOffset, "glPolygonOffset");
    ok &= Fetch(qgl.GenTextures, "glGenTextures");
    ok &= Fetch(qgl.DeleteTextures, "glDeleteTextures");
    ok &= Fetch(qgl.BindTexture, "glBindTexture");
    ok &= Fetch(qgl.TexImage2D, "glTexImage2D");
    ok &= Fetch(qgl.TexSubImage2D, "glTexSubImage2D");
    ok &= Fetch(qgl.TexParameteri, "glTexParameteri");
    ok &= Fetch(qgl.TexParameterf, "glTexParameterf");
    ok &= Fetch(qgl.GetTexImage, "glGetTexImage");
    ok &= Fetch(qgl.GetTexLevelParameteriv, "glGetTexLevelParameteriv");
    ok &= Fetch(qgl.CopyTexImage2D, "glCopyTexImage2D");
    ok &= Fetch(qgl.CopyTexSubImage2D, "glCopyTexSubImage2D");
    // Optional as well: a missing function leaves null here without failing the load.
    Fetch(qgl.PrioritizeTextures, "glPrioritizeTextures");
    ok &= Fetch(qgl.TexCoord2f, "glTexCoord2f");
    return ok;
}

// Tries the core name, then the same name with EXT added: "glGenFramebuffers" first, then
// "glGenFramebuffersEXT". The choice is made for each function separately, and the pointer ends up
// null only if both lookups fail.
template <class T>
static bool FetchEither(T& pointer, const char* name) {
    if (Fetch(pointer, name)) {
        return true;
    }
    // The longer name is built in a local string, which must live until the lookup has returned.
    vxStr ext = name;
    ext += "EXT";
    return Fetch(pointer, ext.c_str());
}

bool R_LoadFramebufferFunctions() {
    bool ok = true;
    ok &= FetchEither(qgl.GenFramebuffers, "glGenFramebuffers");
    ok &= FetchEither(qgl.BindFramebuffer, "glBindFramebuffer");
    ok &= FetchEither(qgl.CheckFramebufferStatus, "glCheckFramebufferStatus");
    ok &= FetchEither(qgl.FramebufferTexture2D, "glFramebufferTexture2D");
    ok &= FetchEither(qgl.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
    ok &= FetchEither(qgl.GenRenderbuffers, "glGenRenderbuffers");
    ok &= FetchEither(qgl.BindRenderbuffer, "glBindRenderbuffer");
    ok &= FetchEither(qgl.RenderbufferStorage, "glRenderbufferStorage");
    ok &= FetchEither(qgl.GetRenderbufferParameteriv, "glGetRenderbufferParameteriv");
    // All or nothing: if eight of the nine are found, those eight are cleared too. A function
    // added to the list above needs a matching line here, or it could stay set after a failed
    // load.
    if (!ok) {
        qgl.GenFramebuffers = nullptr;
        qgl.BindFramebuffer = nullptr;
        qgl.CheckFramebufferStatus = nullptr;
        qgl.FramebufferTexture2D = nullptr;
        qgl.FramebufferRenderbuffer = nullptr;
        qgl.GenRenderbuffers = nullptr;
        qgl.BindRenderbuffer = nullptr;
        qgl.RenderbufferStorage = nullptr;
        qgl.GetRenderbufferParameteriv = nullptr;
    }
    return ok;
}

// Only the unsuffixed names are tried, with no fallback as for the frame-buffer functions, so a
// driver offering these calls only under extension names counts as having no GLSL.
bool R_LoadGLSLFunctions() {
    bool ok = true;
    ok &= Fetch(qgl.CreateShader, "glCreateShader");
    ok &= Fetch(qgl.ShaderSource, "glShaderSource");
    ok &= Fetch(qgl.CompileShader, "glCompileShader");
    ok &= Fetch(qgl.GetShaderiv, "glGetShaderiv");
    ok &= Fetch(qgl.GetShaderInfoLog, "glGetShaderInfoLog");
    ok &= Fetch(qgl.DeleteShader, "glDeleteShader");
    ok &= Fetch(qgl.IsShader, "glIsShader");
    ok &= Fetch(qgl.CreateProgram, "glCreateProgram");
    ok &= Fetch(qgl.AttachShader, "glAttachShader");
    ok &= Fetch(qgl.DetachShader, "glDetachShader");
    ok &= Fetch(qgl.BindAttribLocation, "glBindAttribLocation");
    ok &= Fetch(qgl.LinkProgram, "glLinkProgram");
    ok &= Fetch(qgl.ValidateProgram, "glValidateProgram");
    ok &= Fetch(qgl.GetProgramiv, "glGetProgramiv");
    ok &= Fetch(qgl.GetProgramInfoLog, "glGetProgramInfoLog");
    ok &= Fetch(qgl.DeleteProgram, "glDeleteProgram");
    ok &= Fetch(qgl.IsProgram, "glIsProgram");
    ok &= Fetch(qgl.UseProgram, "glUseProgram");
    ok &= Fetch(qgl.GetUniformLocation, "glGetUniformLocation");
    ok &= Fetch(qgl.GetAttribLocation, "glGetAttribLocation");
    ok &= Fetch(qgl.Uniform1i, "glUniform1i");
    ok &= Fetch(qgl.Uniform1f, "glUniform1f");
    ok &= Fetch(qgl.Uniform1fv, "glUniform1fv");
    ok &= Fetch(qgl.Uniform4fv, "glUniform4fv");
    ok &= Fetch(qgl.UniformMatrix4fv, "glUniformMatrix4fv");
    ok &= Fetch(qgl.EnableVertexAttribArray, "glEnableVertexAttribArray");
    ok &= Fetch(qgl.DisableVertexAttribArray, "glDisableVertexAttribArray");
    ok &= Fetch(qgl.VertexAttribPointer, "glVertexAttribPointer");
    // This list has to mirror the fetches above, so that no member of the group outlives a
    // failure.
    if (!ok) {
        qgl.CreateShader = nullptr;
        qgl.ShaderSource = nullptr;
        qgl.CompileShader = nullptr;
        qgl.GetShaderiv = nullptr;
        qgl.GetShaderInfoLog = nullptr;
        qgl.DeleteShader = nullptr;
        qgl.IsShader = nullptr;
        qgl.CreateProgram = nullptr;
        qgl.AttachShader = nullptr;
        qgl.DetachShader = nullptr;
        qgl.BindAttribLocation = nullptr;
        qgl.LinkProgram = nullptr;
        qgl.ValidateProgram = nullptr;
        qgl.GetProgramiv = nullptr;
        qgl.GetProgramInfoLog = nullptr;
        qgl.DeleteProgram = nullptr;
        qgl.IsProgram = nullptr;
        qgl.UseProgram = nullptr;
        qgl.GetUniformLocation = nullptr;
        qgl.GetAttribLocation = nullptr;
        qgl.Uniform1i = nullptr;
        qgl.Uniform1f = nullptr;
        qgl.Uniform1fv = nullptr;
        qgl.Uniform4fv = nullptr;
        qgl.UniformMatrix4fv = nullptr;
        qgl.EnableVertexAttribArray = nullptr;
        qgl.DisableVertexAttribArray = nullptr;
        qgl.VertexAttribPointer = nullptr;
    }
    return ok;
}

// Fences are only useful as a set, since one that is created must also be waited on and deleted;
// hence one result for all three.
bool R_LoadSyncFunctions() {
    bool ok = true;
    ok &= Fetch(qgl.FenceSync, "glFenceSync");
    ok &= Fetch(qgl.ClientWaitSync, "glClientWaitSync");
    ok &= Fetch(qgl.DeleteSync, "glDeleteSync");
    // A partial set is cleared, so a non-null FenceSync after this call means the other two are
    // present as well.
    if (!ok) {
        qgl.FenceSync = nullptr;
        qgl.ClientWaitSync = nullptr;
        qgl.DeleteSync = nullptr;
    }
    return ok;
}
