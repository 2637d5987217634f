// The scenes that the model file readers produce and the surface builders read: ASE, LightWave,
// Maya ASCII and Collada. Each record owns what it holds; deleting it releases everything.
#ifndef VX_RENDERER_MODELSCENE_H
#define VX_RENDERER_MODELSCENE_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"

// ---- ASE ----

struct aseMaterial_t {
    char name[128];
    float uOffset, vOffset;
    float uTiling, vTiling;
    float angle;
};

struct aseFace_t {
    int vertexNum[3];
    int tVertexNum[3];
    vxVec3 faceNormal;
    vxVec3 vertexNormals[3];
    uint8_t vertexColors[3][4];
};

// The arrays come from Mem_Alloc and are released with the object.
struct aseMesh_t {
    int numVertexes;
    int numTVertexes;
    int numFaces;
    int numTVFaces;
    uint8_t colorsParsed;
    uint8_t normalsParsed;
    vxVec3* vertexes;
    vxVec2* tvertexes;
    aseFace_t* faces;
};

struct aseObject_t {
    char name[128];
    int materialRef;
    aseMesh_t mesh;
};

class vxAseModel {
public:
    vxAseModel() : timeStamp(0), materials(16), objects(16) {}
    ~vxAseModel();
    vxAseModel(const vxAseModel&) = delete;
    vxAseModel& operator=(const vxAseModel&) = delete;

    int timeStamp;
    vxList<aseMaterial_t*> materials;  // Mem_ClearedAlloc records
    vxList<aseObject_t*> objects;      // Mem_ClearedAlloc records
};

void FreeAseModel(vxAseModel* model);

// The ASE text reader's one shared state; ReadAseToken reads text, position and length and
// writes position and token.
struct aseReaderState_t {
    const char* text;
    const char* position;
    int32_t length;
    char token[1024];
    uint8_t verbose;
    vxAseModel* model;
    aseObject_t* currentObject;
    aseMesh_t* currentMesh;
    aseMaterial_t* currentMaterial;
    int32_t currentFace;
    int32_t currentVertex;
};

extern aseReaderState_t ase;

// Reads the next blank-separated word into ase.token; false at the end of the text.
bool ReadAseToken();

// ---- LightWave ----

// Four-character codes, the first character in the most significant byte.
constexpr uint32_t LwoId(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}
const uint32_t ID_TXUV = LwoId('T', 'X', 'U', 'V');
const uint32_t ID_RGBA = LwoId('R', 'G', 'B', 'A');

// A vertex map: `dim` values for each of its `nverts` entries.
struct lwoVMap_t {
    uint32_t type;
    int dim;
    int nverts;
    vxList<float> values;  // nverts * dim
    int offset;            // start in a combined texture-coordinate array, written by the builders

    const float* Value(int entry) const { return &values[entry * dim]; }
};

struct lwoVMapRef_t {
    lwoVMap_t* vmap;
    int index;
};

struct lwoPoint_t {
    float pos[3];
    vxList<lwoVMapRef_t> vmaps;
};

struct lwoSurface_t {
    vxStr name;
    float color[3];
};

struct lwoPolVert_t {
    int index;  // point number
    float norm[3];
    vxList<lwoVMapRef_t> vmaps;
};

struct lwoPolygon_t {
    lwoSurface_t* surf;
    float norm[3];
    vxList<lwoPolVert_t> verts;
};

struct lwoLayer_t {
    lwoLayer_t() : vmaps(16) {}
    ~lwoLayer_t();
    lwoLayer_t(const lwoLayer_t&) = delete;
    lwoLayer_t& operator=(const lwoLayer_t&) = delete;

    vxList<lwoPoint_t> points;
    vxList<lwoPolygon_t> polygons;
    vxList<lwoVMap_t*> vmaps;  // owned
};

class vxLwoObject {
public:
    vxLwoObject() : timeStamp(0), layer(nullptr), surfaces(16) {}
    ~vxLwoObject();
    vxLwoObject(const vxLwoObject&) = delete;
    vxLwoObject& operator=(const vxLwoObject&) = delete;

    int timeStamp;
    lwoLayer_t* layer;  // the first layer, owned; null when the file has none
    vxList<lwoSurface_t*> surfaces;  // owned, in file order
};

void FreeLwoObject(vxLwoObject* object);

// One key of a LightWave envelope; keys are linked in order of time.
struct lwoEnvelopeKey_t {
    lwoEnvelopeKey_t* next;
    lwoEnvelopeKey_t* prev;
    float value;
    float time;
    uint32_t shape;
    float tension, continuity, bias;
    float param[4];
};

const uint32_t ID_TCB = LwoId('T', 'C', 'B', ' ');
const uint32_t ID_HERM = LwoId('H', 'E', 'R', 'M');
const uint32_t ID_BEZI = LwoId('B', 'E', 'Z', 'I');
const uint32_t ID_LINE = LwoId('L', 'I', 'N', 'E');
const uint32_t ID_STEP = LwoId('S', 'T', 'E', 'P');
const uint32_t ID_BEZ2 = LwoId('B', 'E', 'Z', '2');

// Tangents of an envelope key for the Hermite interpolation of a span.
float LwoOutgoingTangent(const lwoEnvelopeKey_t* key0, const lwoEnvelopeKey_t* key1);
float LwoIncomingTangent(const lwoEnvelopeKey_t* key0, const lwoEnvelopeKey_t* key1);

// ---- Maya ASCII ----

struct mayaMaterial_t {
    char name[128];
};

struct mayaFace_t {
    int edges[3];  // not read by the builders
    int vertexNum[3];
    int tVertexNum[3];
    int vertexColors[3];  // -1 or -999 for none
    vxVec3 vertexNormals[3];
};

struct mayaMesh_t {
    int numVertexes;
    vxVec3* vertexes;
    int numTVertexes;
    vxVec2* tvertexes;
    int numColors;
    uint8_t* colors;  // 4 bytes each
    int numFaces;
    mayaFace_t* faces;
    uint8_t normalsParsed;
};

struct mayaObject_t {
    int materialRef;  // negative for none
    mayaMesh_t mesh;
};

class vxMayaModel {
public:
    vxMayaModel() : timeStamp(0), materials(16), objects(16) {}
    ~vxMayaModel();
    vxMayaModel(const vxMayaModel&) = delete;
    vxMayaModel& operator=(const vxMayaModel&) = delete;

    int timeStamp;
    vxList<mayaMaterial_t*> materials;  // Mem_ClearedAlloc records
    vxList<mayaObject_t*> objects;      // Mem_ClearedAlloc records, arrays from Mem_Alloc
};

void FreeMayaModel(vxMayaModel* model);

#endif
