// The LightWave object reader: a LightWave object file, current ("LWO2") or older ("LWOB")
// form, turned into the vxLwoObject the static model builds its surfaces from.
#ifndef VX_TOOLS_IMPORTERS_LWOOBJECT_H
#define VX_TOOLS_IMPORTERS_LWOOBJECT_H

#include <cstdint>

#include "renderer/models/ModelScene.h"

// Null when the file is missing (nothing set), its header is short (nothing set), its form is
// not LightWave's (failPos 12) or it is malformed: failId then holds the chunk that failed and
// failPos, when the failure came while reading, the file position. Either pointer may be null.
vxLwoObject* LoadLwoObject(const char* fileName, uint32_t* failId, int* failPos);

// The same reading from bytes in memory; the time stamp is given.
vxLwoObject* LoadLwoFromMemory(const uint8_t* data, int size, int timeStamp, uint32_t* failId, int* failPos);

// The older form alone.
vxLwoObject* LoadLwobObject(const char* fileName, uint32_t* failId, int* failPos);

#endif
