// Message boxes: until they land a box answers null and shows nothing.
#include "session/SessionLocal.h"

const char* vxSessionLocal::MessageBox(vxMsgBoxType, const char*, const char*, bool, const char*, const char*, bool) {
    return nullptr;
}

void vxSessionLocal::StopBox() {}

void vxSessionLocal::DownloadProgressBox(vxBackgroundDownload*, const char*, int, int) {}
