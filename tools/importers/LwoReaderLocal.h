// The LightWave readers' shared file primitives: big-endian values read from the file held in
// memory, with the count of bytes read that the chunk and sub-chunk readers check against their
// sizes. A failed read sets the count to the error value, and every read after it gives 0. A
// float that is not finite is a failed read: no value the readers keep may poison bounds,
// normals or texture coordinates.
#ifndef VX_TOOLS_IMPORTERS_LWOREADERLOCAL_H
#define VX_TOOLS_IMPORTERS_LWOREADERLOCAL_H

#include <cstdint>

#include "core/lib/Str.h"
#include "renderer/models/ModelScene.h"

const int LWO_READ_ERROR = -9999;

// The file being read: its bytes, the position and the bytes read since readCount was last 0.
struct lwoReaderState_t {
    const uint8_t* data;
    int size;
    int position;
    int readCount;
};

extern lwoReaderState_t lwoFile;

bool LwoReadBytes(void* out, int count);
// A relative seek; false when it leaves the file.
bool LwoSeek(int offset);
uint8_t LwoU1();
uint16_t LwoU2();
int16_t LwoI2();
uint32_t LwoU4();
float LwoF4();
// An index of 2 bytes, or of 4 when the first byte is 0xFF (the low 24 bits).
int LwoVX();
// A NUL-terminated text padded to even; an empty text reads as an empty string.
vxStr LwoS0();
// Reads count bytes into a list.
bool LwoReadData(vxList<uint8_t>* data, int count);

// A chunk's 32-bit size made even; sizes past what a file can hold are held below 2 GB.
int LwoChunkSize(uint32_t size);

// A big-endian F4 from bytes; denormals read as 0.
float LwoFloatFromBytes(const uint8_t* bytes);

// Bytes of one chunk read in one block, taken apart without leaving them.
struct lwoBuffer_t {
    const uint8_t* p;
    const uint8_t* end;
    bool bad;

    uint16_t U2();
    uint32_t U4();
    // A float that is not finite reads as 0 and makes the buffer bad.
    float F4();
    int VX();
    vxStr S0();
    int Left() const { return static_cast<int>(end - p); }
};

// The surfaces, envelopes and clips of the current form.
vxLwoSurface* LwoReadSurface(int chunkSize);
vxLwoSurface* LwoDefaultSurface();
vxLwoEnvelope* LwoReadEnvelope(int chunkSize);
vxLwoClip* LwoReadClip(int chunkSize);

// The steps shared by both forms.
bool LwoReadPoints(vxLwoLayer* layer, int chunkSize);
bool LwoReadTags(vxLwoObject* object, int chunkSize);
// Adds count polygons of the given corner counts to the layer: offsets set, corners cleared.
void LwoAllocPolygons(vxLwoLayer* layer, int count);
void LwoBoundingBox(vxLwoLayer* layer);
void LwoPolygonNormals(vxLwoLayer* layer);
bool LwoPointPolygons(vxLwoLayer* layer);
bool LwoResolveSurfaces(vxLwoObject* object, vxLwoLayer* layer);
void LwoVertexNormals(vxLwoLayer* layer);
bool LwoPointVMaps(vxLwoLayer* layer);
bool LwoPolygonVMaps(vxLwoLayer* layer);

// The older form, read from the same bytes.
vxLwoObject* LoadLwobFromMemory(uint32_t* failId, int* failPos);

#endif
