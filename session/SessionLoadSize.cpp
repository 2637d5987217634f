// The bytes a map load is expected to read, kept per map and machine spec in its "mapDef".
#include "session/SessionLocal.h"

int vxSessionLocal::GetMapLoadSize(const char*) { return 0; }

void vxSessionLocal::SetMapLoadSize(const char*, int) {}
