// Render demos: recording the render world's commands and playing them back.
#include "session/SessionLocal.h"

bool vxSessionLocal::StartRecordingRenderDemo(const char*) { return false; }

void vxSessionLocal::StopRecordingRenderDemo() {}

bool vxSessionLocal::StartPlayingRenderDemo(const char*) { return false; }

bool vxSessionLocal::ReadRenderDemoFrame() { return false; }

void vxSessionLocal::StopPlayingRenderDemo() {}

void vxSessionLocal::AdvanceRenderDemo(bool) {}
