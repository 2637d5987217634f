// GL calls of the render-bump tools, immediate mode, fetched once from the window's context.
#include "tools/renderbump/RenderBumpGL.h"

#include <GL/gl.h>

#include "framework/GLimp.h"
#include "framework/System.h"
#include "renderer/GLConfig.h"

namespace {

// The pointers are null until FetchAll fills them, so nothing may be called through this table
// before RenderBumpGL_Available has returned true.
struct bumpGL_t {
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* Enable)(GLenum);
    void(APIENTRY* Disable)(GLenum);
    void(APIENTRY* CullFace)(GLenum);
    void(APIENTRY* DepthFunc)(GLenum);
    void(APIENTRY* DepthMask)(GLboolean);
    void(APIENTRY* MatrixMode)(GLenum);
    void(APIENTRY* LoadIdentity)();
    void(APIENTRY* Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* Clear)(GLbitfield);
    void(APIENTRY* Begin)(GLenum);
    void(APIENTRY* End)();
    void(APIENTRY* Color4f)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* Vertex3f)(GLfloat, GLfloat, GLfloat);
    void(APIENTRY* RasterPos2f)(GLfloat, GLfloat);
    void(APIENTRY* PixelZoom)(GLfloat, GLfloat);
    void(APIENTRY* DrawPixels)(GLsizei, GLsizei, GLenum, GLenum, const void*);
    void(APIENTRY* ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    void(APIENTRY* PixelStorei)(GLenum, GLint);
    void(APIENTRY* Finish)();
    void(APIENTRY* UseProgram)(GLuint);
    void(APIENTRY* BindFramebuffer)(GLenum, GLuint);
};

bumpGL_t gl;
int fetched = 0;  // 0 not tried, 1 found, -1 missing

template <typename T>
bool Fetch(T& slot, const char* name) {
    slot = reinterpret_cast<T>(GLimp_ExtensionPointer(name));
    return slot != nullptr;
}

bool FetchAll() {
    // The chain stops at the first name not found and leaves the later slots null. A partly filled
    // table is therefore reported as a failure.
    bool ok = Fetch(gl.Viewport, "glViewport") && Fetch(gl.Enable, "glEnable") && Fetch(gl.Disable, "glDisable") &&
              Fetch(gl.CullFace, "glCullFace") && Fetch(gl.DepthFunc, "glDepthFunc") &&
              Fetch(gl.DepthMask, "glDepthMask") && Fetch(gl.MatrixMode, "glMatrixMode") &&
              Fetch(gl.LoadIdentity, "glLoadIdentity") && Fetch(gl.Ortho, "glOrtho") &&
              Fetch(gl.ClearColor, "glClearColor") && Fetch(gl.Clear, "glClear") && Fetch(gl.Begin, "glBegin") &&
              Fetch(gl.End, "glEnd") && Fetch(gl.Color4f, "glColor4f") && Fetch(gl.Vertex3f, "glVertex3f") &&
              Fetch(gl.RasterPos2f, "glRasterPos2f") && Fetch(gl.PixelZoom, "glPixelZoom") &&
              Fetch(gl.DrawPixels, "glDrawPixels") && Fetch(gl.ReadPixels, "glReadPixels") &&
              Fetch(gl.PixelStorei, "glPixelStorei") && Fetch(gl.Finish, "glFinish");
    // Optional: a program or frame buffer left bound by the renderer is unbound when present.
    Fetch(gl.UseProgram, "glUseProgram");
    Fetch(gl.BindFramebuffer, "glBindFramebuffer");
    return ok;
}

// Plain fixed-function drawing into the window's own buffer.
void ResetBindings() {
    if (gl.UseProgram) {
        gl.UseProgram(0);
    }
    if (gl.BindFramebuffer) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // With texturing left on, a bound texture would alter the plain vertex colours.
    gl.Disable(GL_TEXTURE_2D);
}

}  // namespace

bool RenderBumpGL_Available() {
    // Returning before the fetch leaves the state at not tried, so a later call can succeed once
    // the window exists. A failed fetch, by contrast, is remembered and not repeated.
    if (!glConfig.isInitialized) {
        return false;
    }
    if (fetched == 0) {
        fetched = FetchAll() ? 1 : -1;
    }
    return fetched == 1;
}

// Without GL this and the other progress calls do nothing, and the maps are still computed.
void RenderBumpGL_BeginProgress() {
    if (!RenderBumpGL_Available()) {
        return;
    }
    ResetBindings();
    gl.Viewport(0, 0, glConfig.vidWidth, glConfig.vidHeight);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // A unit square over the whole window puts raster position (0, 0) at the lower left corner,
    // where ShowProgress starts its picture.
    gl.Ortho(0, 1, 0, 1, -1, 1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_BLEND);
    // DrawPixels output passes through the same depth, stencil, scissor and blend stages as
    // triangles, so leftover renderer state could hide or tint the picture.
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(GL_COLOR_BUFFER_BIT);
}

void RenderBumpGL_GrabInput() {
    if (RenderBumpGL_Available()) {
        Sys_GrabInput();
    }
}

// Relies on the matrices set by RenderBumpGL_BeginProgress.
void RenderBumpGL_ShowProgress(const byte* pixels, int width, int height) {
    if (!RenderBumpGL_Available() || width <= 0 || height <= 0) {
        return;
    }
    gl.RasterPos2f(0, 0);
    // Stretches the map over the whole window: a 256-texel map in a 1024-pixel window is zoomed by
    // 4.
    gl.PixelZoom(static_cast<float>(glConfig.vidWidth) / width, static_cast<float>(glConfig.vidHeight) / height);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.DrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl.PixelZoom(1, 1);
    GLimp_SwapBuffers();
}

void RenderBumpGL_WindowSize(int& width, int& height) {
    width = glConfig.vidWidth;
    height = glConfig.vidHeight;
}

// Calls GL without a check, so RenderBumpGL_Available must have succeeded first.
void RenderBumpGL_BeginFlat(int width, int height, const float mins[3], const float maxs[3]) {
    ResetBindings();
    // One pixel per texel from the window's lower left corner, the same rectangle that
    // RenderBumpGL_Finish reads back.
    gl.Viewport(0, 0, width, height);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_FRONT);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_ALPHA_TEST);
    gl.Disable(GL_BLEND);
    gl.Enable(GL_DEPTH_TEST);
    // Clearing the depth buffer obeys this mask, so with it off RenderBumpGL_ClearFlat would leave
    // old depths behind.
    gl.DepthMask(GL_TRUE);
    gl.DepthFunc(GL_LEQUAL);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // The negated range makes small y the near side, so the surface with the lowest y wins. For y
    // from 0 to 10, near is 1 and far is -11, which spans -1 to 11. The extra unit at each end
    // keeps a perfectly flat model from giving an empty depth range.
    gl.Ortho(mins[0], maxs[0], mins[2], maxs[2], 1.0 - mins[1], -(maxs[1] + 1.0));
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
}

void RenderBumpGL_ClearFlat() {
    // Middle grey stands for no normal, and alpha 0 sets the background apart from drawn normals,
    // which have alpha 1.
    gl.ClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderBumpGL_Triangles(bool begin) {
    if (begin) {
        gl.Begin(GL_TRIANGLES);
    } else {
        gl.End();
    }
}

void RenderBumpGL_Vertex(float x, float y, float z, float r, float g, float b, float a) {
    // GL attaches the current colour at the moment a vertex is sent, so the colour has to come
    // first.
    gl.Color4f(r, g, b, a);
    gl.Vertex3f(x, y, z);
}

void RenderBumpGL_Finish(byte* pixels, int width, int height) {
    gl.Finish();
    // Read before the swap: the back buffer holds the drawing.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // The caller's buffer must hold width * height * 4 bytes.
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // After a swap the back buffer's contents can't be relied on, so each drawing has to start
    // with RenderBumpGL_ClearFlat.
    GLimp_SwapBuffers();
}

// Turns culling off again. The viewport, the matrices and the depth test stay as
// RenderBumpGL_BeginFlat set them.
void RenderBumpGL_EndFlat() {
    gl.Disable(GL_CULL_FACE);
    gl.DepthFunc(GL_LEQUAL);
}
