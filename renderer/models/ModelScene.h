// The scenes that the model file readers produce and the surface builders read: ASE, LightWave,
// Maya ASCII and Collada. Each record owns what it holds; deleting it releases everything.
#ifndef VX_RENDERER_MODELS_MODELSCENE_H
#define VX_RENDERER_MODELS_MODELSCENE_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"

// ---- ASE ----

struct vxAseMaterial {
    char bitmap[128];  // the material's name
    float uOffset, vOffset;
    float uTiling, vTiling;
    float angle;
};

struct vxAseFace {
    int vertexIndex[3];
    int tVertexIndex[3];
    vxVec3 faceNormal;
    vxVec3 vertexNormal[3];
    uint8_t vertexColor[3][4];
};

// The arrays come from Mem_Alloc and are released with the object.
struct vxAseMesh {
    int numVertexes;
    int numTVertexes;
    int numFaces;
    int numTVFaces;
    bool hasVertexColors;
    bool hasNormals;
    vxVec3* vertexes;
    vxVec2* tVertexes;
    vxAseFace* faces;
};

struct vxAseObject {
    char nodeName[128];
    int materialRef;
    vxAseMesh mesh;
};

class vxAseModel {
public:
    vxAseModel() : timeStamp(0), materials(16), objects(16) {}
    ~vxAseModel();
    vxAseModel(const vxAseModel&) = delete;
    vxAseModel& operator=(const vxAseModel&) = delete;

    int timeStamp;
    vxList<vxAseMaterial*> materials;  // Mem_ClearedAlloc records
    vxList<vxAseObject*> objects;      // Mem_ClearedAlloc records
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
    vxAseObject* currentObject;
    vxAseMesh* currentMesh;
    vxAseMaterial* currentMaterial;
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
struct vxLwoVMap {
    uint32_t type;
    int dim;
    int nverts;
    vxList<float> values;  // nverts * dim
    int converterBase;     // start in a combined texture-coordinate array, written by the builders

    const float* Value(int entry) const { return &values[entry * dim]; }
};

struct vxLwoVMapRef {
    vxLwoVMap* vmap;
    int index;
};

struct vxLwoPoint {
    float pos[3];
    vxList<vxLwoVMapRef> vmaps;
};

struct vxLwoSurface {
    vxStr name;
    float color[3];
};

struct vxLwoPolygonVertex {
    int index;  // point number
    float norm[3];
    vxList<vxLwoVMapRef> vmaps;
};

struct vxLwoPolygon {
    vxLwoSurface* surf;
    float norm[3];
    vxList<vxLwoPolygonVertex> verts;
};

struct vxLwoLayer {
    vxLwoLayer() : vmaps(16) {}
    ~vxLwoLayer();
    vxLwoLayer(const vxLwoLayer&) = delete;
    vxLwoLayer& operator=(const vxLwoLayer&) = delete;

    vxList<vxLwoPoint> points;
    vxList<vxLwoPolygon> polygons;
    vxList<vxLwoVMap*> vmaps;  // owned
};

class vxLwoObject {
public:
    vxLwoObject() : timeStamp(0), layer(nullptr), surfaces(16) {}
    ~vxLwoObject();
    vxLwoObject(const vxLwoObject&) = delete;
    vxLwoObject& operator=(const vxLwoObject&) = delete;

    int timeStamp;
    vxLwoLayer* layer;               // the first layer, owned; null when the file has none
    vxList<vxLwoSurface*> surfaces;  // owned, in file order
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

struct vxMayaMaterial {
    char name[128];
};

struct vxMayaFace {
    int edges[3];  // not read by the builders
    int vertexNum[3];
    int tVertexNum[3];
    int vertexColors[3];  // -1 or -999 for none
    vxVec3 vertexNormals[3];
};

// The arrays come from Mem_Alloc and are released with the mesh.
struct vxMayaMesh {
    char name[128];
    int materialRef;  // negative for none
    int numVertexes;
    vxVec3* vertexes;
    int numTVertexes;
    vxVec2* tvertexes;
    int numColors;
    uint8_t* colors;  // 4 bytes each
    int numFaces;
    vxMayaFace* faces;
    bool normalsParsed;
};

class vxMayaModel {
public:
    vxMayaModel() : timeStamp(0), materials(16), meshes(16) {}
    ~vxMayaModel();
    vxMayaModel(const vxMayaModel&) = delete;
    vxMayaModel& operator=(const vxMayaModel&) = delete;

    int timeStamp;
    vxList<vxMayaMaterial*> materials;  // Mem_ClearedAlloc records
    vxList<vxMayaMesh*> meshes;         // Mem_ClearedAlloc records
};

void FreeMayaModel(vxMayaModel* model);

#endif
