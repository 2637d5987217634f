// The OpenGL window's start-up facts that the common object asks for before the renderer
// exists: the multi-threaded rendering flag and the video memory size.
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "system/System.h"

bool multithreadActive = false;

static vxCVar sys_videoRam("sys_videoRam", "0", CVF_INTEGER | CVF_SYSTEM | CVF_ARCHIVE,
                           "Texture memory on the video card (in megabytes) - 0: autodetect", 0, 512);

void Sys_InitMultithreadFlag() {
    multithreadActive = cvarSystem->GetCVarBool("r_multithread");
    Sys_Printf(multithreadActive ? "Enable multi-threading rendering\n" : "Disable multi-threading rendering\n");
}

int Sys_GetVideoRam() {
    static int videoRam = 0;
    if (videoRam != 0) {
        return videoRam;
    }
    if (sys_videoRam.GetInteger() != 0) {
        videoRam = sys_videoRam.GetInteger();
        return videoRam;
    }
    common->Printf("guessing video ram ( use +set sys_videoRam to force ) ..\n");
    videoRam = 512;
    return videoRam;
}
