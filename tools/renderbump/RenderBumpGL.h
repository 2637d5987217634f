// The render-bump tools' use of the engine's window: the progress picture of "renderbump" and
// the immediate-mode drawing and read-back of "renderbumpFlat", through GL entry points the
// tools fetch for themselves. Without a GL context the progress calls do nothing.
#ifndef VX_TOOLS_RENDERBUMP_RENDERBUMPGL_H
#define VX_TOOLS_RENDERBUMP_RENDERBUMPGL_H

#include "core/lib/Lib.h"

// Whether the window's GL context is up and the entry points were found.
bool RenderBumpGL_Available();
// The 2-D state over the unit square, no culling, blending or depth test; the window cleared.
void RenderBumpGL_BeginProgress();
void RenderBumpGL_GrabInput();
// Draws the map over the whole window and presents the frame.
void RenderBumpGL_ShowProgress(const byte* pixels, int width, int height);

// "renderbumpFlat": the window's size, the drawing state of the view from above, one
// drawing's begin and end, and the read-back.
void RenderBumpGL_WindowSize(int& width, int& height);
void RenderBumpGL_BeginFlat(int width, int height, const float mins[3], const float maxs[3]);
void RenderBumpGL_ClearFlat();
void RenderBumpGL_Triangles(bool begin);
void RenderBumpGL_Vertex(float x, float y, float z, float r, float g, float b, float a);
void RenderBumpGL_Finish(byte* pixels, int width, int height);
void RenderBumpGL_EndFlat();

#endif
