// What the render thread asks of the renderer's back end: one step of the thread's loop and
// the front end's wait for the frame it handed over.
#ifndef VX_RENDERER_RENDERBACKEND_H
#define VX_RENDERER_RENDERBACKEND_H

// One step of the render thread: waits for the next frame from the front end (trigger event
// 6), runs its command list and signals that the frame is done (trigger event 7).
void R_BackEndThreadStep();
// The front end waits until the render thread has finished the frame it was given.
void R_WaitForBackEnd();
// Told by the thread's start (true, before the context leaves the main thread) and its stop
// (false, once the context is back): while set, texture work is queued for the render thread.
void R_SetRenderThreadRunning(bool running);

#endif
