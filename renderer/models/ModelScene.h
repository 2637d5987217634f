// The scenes that the model file readers produce and the surface builders read: ASE, LightWave,
// Maya ASCII and Collada. Each record owns what it holds; deleting it releases everything.
#ifndef VX_RENDERER_MODELS_MODELSCENE_H
#define VX_RENDERER_MODELS_MODELSCENE_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "renderer/models/ModelNameTable.h"

// ---- ASE ----

struct vxAseMaterial {
    char bitmap[128];  // game-relative path of the diffuse map: the material's name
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

// The arrays come from Mem_Alloc and are released with the object; each stays null until its
// list is read.
struct vxAseMesh {
    int timeValue;
    int numVertexes;
    int numTVertexes;
    int numCVertexes;
    int numFaces;
    int numTVFaces;
    int numCVFaces;
    vxVec3 transform[4];  // node transform rows; rows 0 to 2 turn the normals
    bool hasVertexColors;
    bool hasNormals;
    vxVec3* vertexes;
    vxVec2* tVertexes;  // (u, 1 - v)
    vxVec3* cVertexes;  // colours in 0..1
    vxAseFace* faces;
};

// A zero-filled Mem_ClearedAlloc record; the frame meshes of "*MESH_ANIMATION" are owned too.
struct vxAseObject {
    char nodeName[128];
    int materialRef;
    vxAseMesh mesh;
    vxAseMesh** frames;  // numFrames meshes in a block of frameCapacity pointers
    int numFrames;
    int frameCapacity;
};

class vxAseModel {
public:
    vxAseModel() : timeStamp(0), materials(32), objects(32) {}
    ~vxAseModel();
    vxAseModel(const vxAseModel&) = delete;
    vxAseModel& operator=(const vxAseModel&) = delete;

    int timeStamp;
    vxList<vxAseMaterial*> materials;  // Mem_ClearedAlloc records
    vxList<vxAseObject*> objects;      // Mem_ClearedAlloc records
};

void FreeAseModel(vxAseModel* model);
// Releases a mesh's four arrays and leaves them null.
void FreeAseMeshArrays(vxAseMesh* mesh);

// The ASE text reader's one shared state; ReadAseToken reads text, position and length and
// writes position and token.
struct aseReaderState_t {
    const char* text;
    const char* position;
    int32_t length;
    char token[1024];
    uint8_t verbose;
    bool failed;        // an error ended the parse: no further token is read
    char message[256];  // the error that ended it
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

// The same words read where they lie in the text, for readers that parse most words in place
// and copy only those they keep. Bytes 0 to 32 separate words.
inline bool AseIsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
// The longest word ase.token holds; a longer one is cut to fit.
const int ASE_TOKEN_CAPACITY = static_cast<int>(sizeof(aseReaderState_t::token)) - 1;
struct aseWord_t {
    const char* begin;
    const char* end;
};
// Skips the blanks before the next word; false, with nothing moved, where ReadAseToken finds no
// word: at the end of the text or once an error has ended the parse.
bool AseWordStart(const char** start);
// Ends the word before stop, a blank or the end of the text; the blank is consumed with it.
void AseEndWordAt(const char* stop);
// The word that starts at start, ended as ReadAseToken ends it.
aseWord_t AseWordFrom(const char* start);
// The next word as ReadAseToken finds it, without the copy.
bool AseScanWord(aseWord_t* word);
// The end of what a copy of the word into ase.token holds.
inline const char* AseCutEnd(const aseWord_t& word) {
    return word.end - word.begin > ASE_TOKEN_CAPACITY ? word.begin + ASE_TOKEN_CAPACITY : word.end;
}
// Copies the word into ase.token, cut to fit.
void AseCopyWord(const aseWord_t& word);

// ---- LightWave ----

// Four-character codes, the first character in the most significant byte.
constexpr uint32_t LwoId(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}
const uint32_t ID_TXUV = LwoId('T', 'X', 'U', 'V');
const uint32_t ID_RGBA = LwoId('R', 'G', 'B', 'A');

// A vertex map: `dim` values for each of its `nverts` entries. A per-polygon map (VMAD) names
// a polygon for each entry too; indices are offset into the layer's arrays.
struct vxLwoVMap {
    vxStr name;
    uint32_t type;
    int dim;
    int nverts;
    bool perPolygon;
    vxList<int> pointIndex;    // nverts
    vxList<int> polygonIndex;  // nverts, per-polygon maps only
    vxList<float> values;      // nverts * dim
    int converterBase;         // start in a combined texture-coordinate array, written by the builders

    const float* Value(int entry) const { return &values[entry * dim]; }
};

struct vxLwoVMapRef {
    vxLwoVMap* vmap;
    int index;
};

struct vxLwoPoint {
    float pos[3];          // as stored in the file: x, y, z
    vxList<int> polygons;  // the polygons using the point, in polygon order
    vxList<vxLwoVMapRef> vmaps;
};

struct vxLwoTexture;
struct vxLwoPlugin;

// A value, the envelope index read after it and the textures of one surface channel.
struct vxLwoChannel {
    float value;
    int envelope;
    vxLwoTexture* textures;  // owned list, sorted by order text
};

struct vxLwoPair {
    float value;
    int envelope;
};

// A LightWave surface; LwoDefaultSurface gives its defaults.
struct vxLwoSurface {
    vxLwoSurface();
    ~vxLwoSurface();
    vxLwoSurface(const vxLwoSurface&) = delete;
    vxLwoSurface& operator=(const vxLwoSurface&) = delete;

    vxStr name;
    vxStr sourceName;
    float color[3];
    int colorEnvelope;
    vxLwoTexture* colorTextures;
    vxLwoChannel luminosity, diffuse, specularity, glossiness, reflection, transparency, eta, translucency, bump;
    int reflectionOptions, reflectionImage;
    float reflectionSeamAngle;
    int transparencyOptions, transparencyImage;
    float transparencySeamAngle;
    float smoothingAngle;  // radians
    int sidedness;
    float alphaValue;
    int alphaMode;
    vxLwoPair colorHighlights, colorFilter, additiveTransparency, diffuseSharpness, glow;
    uint16_t lineEnabled, lineFlags;
    vxLwoPair lineSize;
    vxLwoPlugin* shaders;  // owned list, sorted by order text
    int numShaders;
};

struct vxLwoPolygonVertex {
    int index;  // point number
    float norm[3];
    vxList<vxLwoVMapRef> vmaps;
};

struct vxLwoPolygon {
    vxLwoSurface* surf;  // resolved from surfaceTag after reading; null when the file has no tags
    int surfaceTag;      // tag index from "SURF" polygon tags (0-based surface number for the older form)
    int part;            // tag index from "PART"
    int smoothingGroup;  // tag index from "SMGP"
    int flags;           // the top 6 bits of the corner-count word, kept in place
    uint32_t type;       // the POLS chunk's type, "FACE" for the older form
    float norm[3];
    vxList<vxLwoPolygonVertex> verts;
};

struct vxLwoLayer {
    vxLwoLayer() : index(0), parent(0), flags(0), pointOffset(0), polygonOffset(0), vmaps(16) {
        pivot[0] = pivot[1] = pivot[2] = 0.0f;
        for (float& b : bbox) {
            b = 0.0f;
        }
    }
    ~vxLwoLayer();
    vxLwoLayer(const vxLwoLayer&) = delete;
    vxLwoLayer& operator=(const vxLwoLayer&) = delete;

    vxStr name;
    int index;
    int parent;
    int flags;
    float pivot[3];
    float bbox[6];      // minimum x, y, z, then maximum x, y, z
    int pointOffset;    // the point count before the layer's last PNTS chunk
    int polygonOffset;  // the polygon count before the layer's last POLS chunk
    vxList<vxLwoPoint> points;
    vxList<vxLwoPolygon> polygons;
    vxList<vxLwoVMap*> vmaps;  // owned
};

struct lwoEnvelopeKey_t;
struct vxLwoEnvelope;
struct vxLwoClip;

class vxLwoObject {
public:
    vxLwoObject() : timeStamp(0), olderForm(false), layer(nullptr), numLayers(0), tagOffset(0), surfaces(16) {}
    ~vxLwoObject();
    vxLwoObject(const vxLwoObject&) = delete;
    vxLwoObject& operator=(const vxLwoObject&) = delete;

    int timeStamp;
    bool olderForm;                    // read from an "LWOB" form, which has no vertex maps
    vxLwoLayer* layer;                 // the first layer, owned; null when the file has none
    vxList<vxLwoLayer*> otherLayers;   // the layers after the first, owned, in file order
    int numLayers;                     // 1 when the file has no LAYR chunk
    vxList<vxStr> tags;                // every TAGS text; an empty tag is an empty text
    int tagOffset;                     // the tag count before the last TAGS chunk
    vxList<vxLwoSurface*> surfaces;    // owned, in file order, then defaults for unmatched tags
    vxList<vxLwoEnvelope*> envelopes;  // owned, in file order
    vxList<vxLwoClip*> clips;          // owned, in file order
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

// A plug-in of a surface, envelope or clip: a shader, a channel filter or an image filter.
struct vxLwoPlugin {
    vxLwoPlugin* next;
    vxLwoPlugin* prev;
    vxStr order;
    vxStr name;
    int flags;
    vxList<uint8_t> data;
};

struct vxLwoEnvelope {
    vxLwoEnvelope();
    ~vxLwoEnvelope();
    vxLwoEnvelope(const vxLwoEnvelope&) = delete;
    vxLwoEnvelope& operator=(const vxLwoEnvelope&) = delete;

    int index;
    int type;
    vxStr name;
    lwoEnvelopeKey_t* keys;  // owned, sorted by time
    int numKeys;
    int preBehavior, postBehavior;
    vxLwoPlugin* filters;  // owned
    int numFilters;
};

struct vxLwoTextureMapping {
    float size[3];
    int sizeEnvelope;
    float center[3];
    int centerEnvelope;
    float rotation[3];
    int rotationEnvelope;
    float falloff[3];
    int falloffEnvelope;
    int falloffType;
    vxStr referenceObject;
    int coordinateSystem;
};

struct vxLwoImageMap {
    int clipIndex;
    int projection;  // 0 planar, 1 cylindrical, 2 spherical, 3 cubic, 4 front
    vxStr vmapName;
    int axis;
    int wrapWidthType, wrapHeightType;
    vxLwoPair wrapWidth, wrapHeight;
    float antialiasStrength;
    int antialiasFlags;
    int pixelBlend;
    vxLwoPair sticky, amplitude;
};

struct vxLwoProcedural {
    int axis;
    float value[3];
    vxStr name;
    vxList<uint8_t> data;
};

struct vxLwoGradientKey {
    float value;
    float color[4];
};

struct vxLwoGradient {
    vxStr paramName;
    vxStr itemName;
    float start, end;
    int repeat;
    vxList<vxLwoGradientKey> keys;
    vxList<uint16_t> interpolations;
};

// One surface block of type "IMAP", "PROC" or "GRAD"; `type` says which parameters hold.
struct vxLwoTexture {
    vxLwoTexture();

    vxLwoTexture* next;
    vxLwoTexture* prev;
    vxStr order;
    uint32_t type;
    uint32_t channel;
    vxLwoPair opacity;
    uint16_t opacityType;
    uint16_t enabled;
    uint16_t negative;
    uint16_t axis;
    vxLwoImageMap imageMap;
    vxLwoProcedural procedural;
    vxLwoGradient gradient;
    vxLwoTextureMapping mapping;
};

struct vxLwoClip {
    vxLwoClip();
    ~vxLwoClip();
    vxLwoClip(const vxLwoClip&) = delete;
    vxLwoClip& operator=(const vxLwoClip&) = delete;

    int index;
    uint32_t type;                          // the source sub-chunk: "STIL", "ISEQ", "ANIM", "XREF" or "STCC"
    vxStr firstText;                        // file name, prefix or name
    vxStr secondText;                       // suffix or server name
    int secondInt;                          // the referenced index of "XREF"
    int digits, flags, offset, start, end;  // "ISEQ"; start and end also low and high of "STCC"
    vxList<uint8_t> data;
    float startTime, duration, frameRate;
    vxLwoPair contrast, brightness, saturation, hue, gamma;
    int negative;
    vxLwoPlugin* imageFilters;
    int numImageFilters;
    vxLwoPlugin* pixelFilters;
    int numPixelFilters;
};

// Releases a list of records linked through `next`.
void LwoFreePlugins(vxLwoPlugin* list);
void LwoFreeTextures(vxLwoTexture* list);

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
    int edges[3];  // -(e + 1) for edge e walked backwards; not read by the builders
    int vertexNum[3];
    int tVertexNum[3];
    int vertexColors[3];  // -1 or -999 for none
    vxVec3 vertexNormals[3];
};

struct vxMayaTransform {
    vxVec3 translate;
    vxVec3 rotate;  // degrees
    vxVec3 scale;
    vxMayaTransform* parent;
};

// The arrays come from Mem_Alloc and are released with the mesh.
struct vxMayaMesh {
    char name[128];
    int materialRef;  // negative for none
    char shadingGroup[128];
    vxMayaTransform* transform;  // owned by the model's transforms
    int numVertexes;
    vxVec3* vertexes;
    int numVertTransforms;
    vxVec4* vertTransforms;  // offset, and in w the vertex index
    int nextVertTransform;
    int numTVertexes;
    vxVec2* tvertexes;
    int numEdges;
    vxVec3* edges;  // first vertex, second vertex, flag
    int numColors;
    uint8_t* colors;  // 4 bytes each
    int numFaces;
    vxMayaFace* faces;
    int numNormals;
    vxVec3* normals;
    bool normalsParsed;
    int nextNormal;
};

struct vxMayaFileNode {
    char name[128];
    char path[1024];
};

struct vxMayaShaderNode {
    char name[128];
    vxMayaShaderNode* child;
    vxMayaFileNode* file;
};

class vxMayaModel {
public:
    vxMayaModel() : timeStamp(0), materials(32), meshes(32) {}
    ~vxMayaModel();
    vxMayaModel(const vxMayaModel&) = delete;
    vxMayaModel& operator=(const vxMayaModel&) = delete;

    int timeStamp;
    vxList<vxMayaMaterial*> materials;  // Mem_ClearedAlloc records
    vxList<vxMayaMesh*> meshes;         // Mem_ClearedAlloc records
    // Each record is owned by the model (a replaced one too); the tables only find them.
    vxModelNameTable<vxMayaTransform*> transforms;
    vxModelNameTable<vxMayaFileNode*> fileNodes;
    vxModelNameTable<vxMayaShaderNode*> shaders;
    vxList<vxMayaTransform*> ownedTransforms;
    vxList<vxMayaFileNode*> ownedFileNodes;
    vxList<vxMayaShaderNode*> ownedShaders;
};

void FreeMayaModel(vxMayaModel* model);

#endif
