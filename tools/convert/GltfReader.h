// The glTF 2.0 reader: a JSON document or a GLB container kept as plain records (scenes, nodes,
// buffer views, buffers with their bytes, accessors, material names, meshes, skins and
// animations), the accessor view through which element bytes are found, and the builders that
// turn what was read into OBJ objects and static-model meshes.
#ifndef VX_TOOLS_CONVERT_GLTFREADER_H
#define VX_TOOLS_CONVERT_GLTFREADER_H

#include <cstdint>
#include <cstring>

#include "core/geometry/DrawVert.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxFile;
class vxJSONValue;
class vxLexer;
class vxMat3;
class vxMd5ConvertAnim;
class vxMd5ConvertMesh;
class vxObjModel;
class vxVec3;

// Component types.
enum {
    GLTF_BYTE = 5120,
    GLTF_UNSIGNED_BYTE = 5121,
    GLTF_SHORT = 5122,
    GLTF_UNSIGNED_SHORT = 5123,
    GLTF_UNSIGNED_INT = 5125,
    GLTF_FLOAT = 5126
};

// Section bits of vxGltfReader::flags.
enum {
    GLTF_SECTION_ASSET,
    GLTF_SECTION_SCENES,
    GLTF_SECTION_SCENE,
    GLTF_SECTION_NODES,
    GLTF_SECTION_BUFFER_VIEWS,
    GLTF_SECTION_BUFFERS,
    GLTF_SECTION_ACCESSORS,
    GLTF_SECTION_MATERIALS,
    GLTF_SECTION_MESHES,
    GLTF_SECTION_SKINS,
    GLTF_SECTION_ANIMATIONS
};

const uint32_t GLB_MAGIC = 0x46546C67;
const uint32_t GLB_CHUNK_JSON = 0x4E4F534A;
const uint32_t GLB_CHUNK_BIN = 0x004E4942;

struct vxGltfScene {
    vxList<int> nodes;
    vxStr name;
};

struct vxGltfNode {
    vxList<int> children;
    bool hasMatrix = false;  // "matrix" given: it, not the translation, rotation and scale, places the node
    int skin = -1;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int mesh = -1;
    float rotation[4] = {0, 0, 0, 1};  // x, y, z, w
    float scale[3] = {1, 1, 1};
    float translation[3] = {0, 0, 0};
    vxStr name;
};

struct vxGltfBufferView {
    int buffer = 0;
    int byteOffset = 0;
    int byteLength = 0;
    int byteStride = 0;
    int target = 0;
    vxStr name;
};

struct vxGltfBuffer {
    vxList<uint8_t> data;  // the bytes held
    int byteLength = 0;
    vxStr name;
};

// The "sparse" block of an accessor: count elements replaced, their numbers and values each
// tightly packed in a buffer view.
struct vxGltfSparse {
    int count = 0;
    int indicesView = -1;
    int indicesOffset = 0;
    int indicesType = 0;
    int valuesView = -1;
    int valuesOffset = 0;
};

struct vxGltfAccessor {
    int bufferView = 0;  // the reader sets -1 for an accessor without one: its elements are zeros
    int byteOffset = 0;
    int componentType = 0;
    bool normalized = false;
    int count = 0;
    vxStr type;
    vxStr name;
    bool hasSparse = false;
    vxGltfSparse sparse;
    // A sparse accessor's elements, base and replacements applied, packed; filled once the
    // buffers are loaded. Empty otherwise.
    vxList<uint8_t> resolved;
    bool unreadable = false;  // a sparse block or a count that could not be read: no data
};

struct vxGltfPrimitive {
    int position = -1;
    int normal = -1;
    int tangent = -1;
    vxList<int> texcoord;  // set 0 only: at most one entry each
    vxList<int> color;
    vxList<int> joints;
    vxList<int> weights;
    int indices = -1;
    int material = 0;
    int mode = 4;
    int numTargets = 0;  // morph targets, which the md5 formats cannot hold
};

struct vxGltfMesh {
    vxList<vxGltfPrimitive> primitives;
    vxList<float> weights;
    vxStr name;
};

struct vxGltfSkin {
    int inverseBindMatrices = 0;
    int skeleton = 0;
    vxList<int> joints;
    vxStr name;
};

struct vxGltfChannel {
    int sampler = 0;
    int node = 0;
    vxStr path;
};

struct vxGltfSampler {
    int input = 0;
    vxStr interpolation;  // empty reads as "LINEAR"
    int output = 0;
};

struct vxGltfAnimation {
    vxList<vxGltfChannel> channels;
    vxList<vxGltfSampler> samplers;
    vxStr name;
};

struct vxGltfGlbHeader {
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t length = 0;
};

struct vxGltfGlbChunk {
    uint32_t chunkLength = 0;
    uint32_t chunkType = 0;
    vxList<uint8_t> data;
};

class vxGltfReader {
public:
    vxGltfReader();
    ~vxGltfReader();

    // ".glb" (any case) as a container, anything else as JSON text. Level: 1 geometry, 2 with
    // skins, 0 or above 2 with animations too; a negative level reads the geometry.
    bool Load(const char* path, int level);
    bool LoadGltf(const char* path, int level);
    bool LoadGlb(const char* path, int level);
    bool ReadDocument(vxLexer& lexer, int level, const char* name);
    void Clear();

    // First node with a mesh, depth first, each node visited once; -1 when none.
    int FindMeshNode(const vxList<int>& nodeList) const;
    int FindSceneMeshNode() const;
    // Every node with a mesh under the default scene, depth first, each node once.
    void SceneMeshNodes(vxList<int>& out) const;
    // The nodes with a mesh under the roots, depth first with an explicit stack, each node once
    // (a cycle in the children cannot make the walk run on); only the first when firstOnly.
    void MeshNodesUnder(const vxList<int>& roots, bool firstOnly, vxList<int>& out) const;
    // Per node its parent by the children lists (the first that holds it), -1 for none or for a
    // node that would close a cycle.
    void ParentTable(vxList<int>& parents) const;
    // The first node whose children hold the index, or -1.
    int ParentNode(int node) const;
    const char* ParentNodeName(int node) const;
    const char* AnimationName(int index) const;
    int NumAnimations() const { return animations.Num(); }
    void SetSectionRead(int bit);
    bool IsSectionRead(int bit) const;
    void Print() const;

    // The container and buffer reads.
    int ReadGlbHeader(vxGltfGlbHeader& header);
    int ReadGlbChunk(vxGltfGlbChunk& chunk, int parts);
    int LoadDataUri(const char* uri, const char* mediaType, vxGltfBuffer& buffer);
    int LoadBufferFile(const char* path, vxGltfBuffer& buffer);

    // The md5 mesh of every mesh node of the scene: the joints of their skins by node (the first
    // skin's order first), one sub-mesh per triangle primitive. False without a mesh node, for a
    // mesh node without a skin, or for node transforms the md5 joints cannot hold.
    bool ToMd5Mesh(vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset, const vxMat3* rotation, float scale) const;
    // Animation `index` against the mesh ToMd5Mesh built with the same settings: each channel
    // sampled by its own key times and interpolation at 24 frames a second over the span.
    bool ToMd5Anim(vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh, int index, int flags, const vxVec3* offset,
                   const vxMat3* rotation, float scale) const;
    bool ToMd5AnimByName(vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh, const char* name, int flags,
                         const vxVec3* offset, const vxMat3* rotation, float scale) const;
    // One OBJ object per triangle primitive of every mesh node of the scene, placed by the node's
    // world transform; false without a mesh node.
    bool BuildObjSurfaces(vxObjModel& model, int noMerge) const;
    // Per triangle primitive its vertices, indexes (glTF winding) and material; the count.
    int BuildMeshes(vxList<vxList<int32_t>>& indexLists, vxList<vxList<vxDrawVert>>& vertexLists, vxList<vxStr>& names,
                    int noMerge) const;

    vxStr version;
    float versionNumber;
    int majorVersion;
    int minorVersion;
    vxList<vxGltfScene> scenes;
    int scene;
    vxList<vxGltfNode> nodes;
    vxList<vxGltfBufferView> bufferViews;
    vxList<vxGltfBuffer> buffers;
    vxList<vxGltfAccessor> accessors;
    vxList<vxStr> materials;
    vxList<vxGltfMesh> meshes;
    vxList<vxGltfSkin> skins;
    vxList<vxGltfAnimation> animations;
    const vxJSONValue* root;  // only while ReadDocument runs
    vxFile* file;             // only while LoadGlb runs
    uint32_t flags;

private:
    int ReadAsset();
    int ReadScenes();
    int ReadNodes();
    int ReadBufferViews();
    int ReadBuffers(const char* documentPath);
    int ReadAccessors();
    int ReadMaterials();
    int ReadMeshes();
    int ReadSkins();
    int ReadAnimations();
    void ReadPrimitive(const vxJSONValue& element, vxGltfPrimitive& primitive);
    int ReadChannels(const vxJSONValue& value, vxList<vxGltfChannel>& channels);
    int ReadSamplers(const vxJSONValue& value, vxList<vxGltfSampler>& samplers);
    void LoadBufferBytes(vxGltfBuffer& buffer, const char* uri, const char* documentPath);
    // The sparse accessors' elements made once every buffer holds its bytes; one that cannot be
    // read is warned with the name and marked unreadable, so that no view reads it.
    void ResolveAccessors(const char* name);
    bool ResolveSparse(int index, const char* name);
    // length bytes of the open container into data; -1, nothing allocated, past its end.
    int ReadChunkData(uint32_t length, vxList<uint8_t>& data);
    void CloseFile();

    vxGltfReader(const vxGltfReader&) = delete;
    vxGltfReader& operator=(const vxGltfReader&) = delete;
};

// Four bytes in file order, little-endian whatever the host.
inline uint32_t GltfLittleU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A float stored little-endian, whatever the host.
inline float GltfLittleF32(const uint8_t* p) {
    const uint32_t bits = GltfLittleU32(p);
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Finds the bytes of an accessor's elements; borrows the reader's records.
class vxGltfAccessorView {
public:
    int SetAccessor(int index);
    int Set(const vxGltfReader* owner, int index);
    int SetFirst(const vxGltfReader* owner, const vxList<int>& indexes);
    int NumComponents() const;
    bool HasData() const { return data != nullptr; }
    // 0 for an accessor without a buffer view: every element is the same zeros. The records are
    // read as they stand.
    int Stride() const {
        if (accessor != nullptr && accessor->hasSparse) {
            return elementSize;  // the elements made packed
        }
        if (accessor == nullptr || bufferView == nullptr) {
            return 0;
        }
        return bufferView->byteStride > 0 ? bufferView->byteStride : elementSize;
    }
    // The buffer number of the accessor's view, -1 without one (for messages).
    int BufferNumber() const;
    // Element e's bytes when e is below the accessor's count and its bytes lie in the buffer.
    // The records are read as they stand at each call.
    const uint8_t* Element(int e) const {
        if (accessor == nullptr || e < 0 || e >= accessor->count) {
            return nullptr;
        }
        return Inside(static_cast<long long>(e) * Stride(), elementSize);
    }
    // Three consecutive components from element e, widened to int32 by the component type;
    // false, the output unchanged, when they are not all inside the accessor and the buffer.
    bool ReadTriangle(int e, int32_t out[3]) const {
        if (accessor == nullptr || accessor->componentType != GLTF_UNSIGNED_INT) {
            return ReadOtherTriangle(e, out);
        }
        if (e < 0 || e >= accessor->count) {
            return false;
        }
        const long long first = static_cast<long long>(e) * Stride();
        // The three components must lie inside the accessor's last element too.
        const long long end = (static_cast<long long>(accessor->count) - 1) * Stride() + elementSize;
        const uint8_t* p = first + 12 <= end ? Inside(first, 12) : nullptr;
        if (p == nullptr) {
            return false;
        }
        for (int k = 0; k < 3; k++) {
            out[k] = static_cast<int32_t>(GltfLittleU32(p + 4 * k));
        }
        return true;
    }
    // The first n components of element e as floats, integer types decoded (normalised when
    // the accessor says so); false when the element is not there. Float data, the usual kind,
    // is read here; the rest by ReadOtherFloats.
    bool ReadFloats(int e, int n, float* out) const {
        const uint8_t* p = n <= numComponents ? Element(e) : nullptr;
        if (p == nullptr) {
            return false;
        }
        if (accessor->componentType != GLTF_FLOAT) {
            ReadOtherFloats(p, n, out);
            return true;
        }
        for (int k = 0; k < n; k++) {
            const uint32_t bits = GltfLittleU32(p + 4 * k);
            memcpy(&out[k], &bits, sizeof(bits));
        }
        return true;
    }
    // The first n components of element e as int32 by the component type; unsigned bytes, the
    // usual joint numbers, are read here.
    bool ReadInts(int e, int n, int32_t* out) const {
        const uint8_t* p = n <= numComponents ? Element(e) : nullptr;
        if (p == nullptr) {
            return false;
        }
        if (accessor->componentType != GLTF_UNSIGNED_BYTE) {
            ReadOtherInts(p, n, out);
            return true;
        }
        for (int k = 0; k < n; k++) {
            out[k] = p[k];
        }
        return true;
    }

    int accessorIndex = -1;
    const vxGltfReader* reader = nullptr;
    const vxGltfAccessor* accessor = nullptr;
    const vxGltfBufferView* bufferView = nullptr;
    const vxGltfBuffer* buffer = nullptr;
    const uint8_t* data = nullptr;
    int elementSize = 0;
    int numComponents = 0;  // of the type, found once when the accessor is set
    long long limit = 0;    // bytes readable from data when they were made for the accessor

private:
    // The bytes [first, first + size) after data, when they all lie inside the buffer's bytes
    // and, when it gives a length, inside the buffer view; for elements made without a view,
    // inside those.
    const uint8_t* Inside(long long first, long long size) const {
        if (data == nullptr || first < 0 || size < 0) {
            return nullptr;
        }
        if (bufferView == nullptr || accessor->hasSparse) {
            return first + size > limit ? nullptr : data + first;
        }
        const long long start = data - &buffer->data[0];
        long long end = buffer->data.Num();
        const long long viewEnd = static_cast<long long>(bufferView->byteOffset) + bufferView->byteLength;
        if (bufferView->byteLength > 0 && viewEnd < end) {
            end = viewEnd;
        }
        return start + first + size > end ? nullptr : data + first;
    }
    bool ReadOtherTriangle(int e, int32_t out[3]) const;
    void ReadOtherFloats(const uint8_t* p, int n, float* out) const;
    void ReadOtherInts(const uint8_t* p, int n, int32_t* out) const;
};

// Bytes of one component of the type: 1, 2, else 4.
int GltfComponentSize(int componentType);
// Whether every element of the accessor lies inside its buffer view and the bytes its buffer
// holds, or in the elements made for it without a view; a negative count or offset never does.
bool GltfAccessorFits(const vxGltfReader& reader, int index);
// Components of an accessor type, compared without case; any other text is one.
int GltfComponentsOfType(const char* type);

#endif
