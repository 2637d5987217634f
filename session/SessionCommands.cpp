// Start-up, shutdown and stop of the session, and its small console commands.
#include "session/SessionLocal.h"

void vxSessionLocal::Init() {}

void vxSessionLocal::Shutdown() {}

void vxSessionLocal::Stop() {}

void vxSessionLocal::SetHitEffect(bool) {}

void vxSessionLocal::TestGUI(const char*) {}

void Session_WritePrecache_f(const vxCmdArgs&) {}
void Session_TestGUI_f(const vxCmdArgs&) {}
void Session_RescanSI_f(const vxCmdArgs&) {}
void Session_Hitch_f(const vxCmdArgs&) {}
void Session_SkipHitEffect_f(const vxCmdArgs&) {}
void Session_MultiThread_f(const vxCmdArgs&) {}
