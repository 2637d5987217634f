// What the skeletal-format surface builders read of the converters' file readers (IQM, PSK,
// SMD, glTF/GLB): the records each reader fills, the IQM vertex-array reads, the grouping of
// faces by material and the glTF accessor's element read. The file-level parsing is the
// readers' own; until it exists their Load answers false. The PSK and SMD readers are the
// converters' own (tools/convert).
#ifndef VX_RENDERER_MODELS_MODELSKELETALSCENE_H
#define VX_RENDERER_MODELS_MODELSKELETALSCENE_H

#include <cstdint>

#include "core/geometry/DrawVert.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "tools/convert/PskReader.h"
#include "tools/convert/SmdReader.h"

class vxFile;

// The row vector times the 3 x 3 matrix: x * row 0 + y * row 1 + z * row 2.
vxVec3 R_Vec3TimesMat3(const vxVec3& v, const vxMat3& m);
// True when no element differs from the identity's by more than 1e-6.
bool R_Mat3IsIdentity(const vxMat3& m);

struct vxIqmByte4 {
    uint8_t b[4];
};

struct vxIqmMesh {
    int32_t name;  // offsets into the text table
    int32_t material;
    int32_t firstVertex;
    int32_t numVertexes;
    int32_t firstTriangle;
    int32_t numTriangles;
};

struct vxIqmTriangle {
    int32_t vertex[3];
};

class vxIqmReader {
public:
    vxIqmReader();
    ~vxIqmReader();

    // True when the file was read; flags select what is read besides the meshes.
    bool Load(const char* fileName, int flags);
    // The text stored at that offset of the text table; null when there is none.
    const char* NameForNumber(int number) const;

    // Each reads numVertexes elements from the byte offset into its list and returns the new
    // element count. An offset or count that runs past the file warns and leaves the list empty.
    int ReadVec3Array(int offset, vxList<vxVec3>& list);
    int ReadVec2Array(int offset);
    int ReadByte4Array(int offset, vxList<vxIqmByte4>& list);
    // Four floats per vertex, each times 255 stored as a byte, into blendWeights.
    int ReadFloat4AsByte4Array(int offset);

    vxFile* file;  // the file being read; not owned
    int numVertexes;
    vxList<vxVec3> positions;
    vxList<vxVec3> normals;
    vxList<vxVec3> tangents;
    vxList<vxVec2> texCoords;
    vxList<vxIqmByte4> blendWeights;
    vxList<vxIqmByte4> blendIndexes;
    vxList<vxIqmByte4> colors;
    int numNormals;  // non-zero when the file has normals
    vxList<vxIqmMesh> meshes;
    vxList<vxIqmTriangle> triangles;
    vxList<char> text;  // zero-terminated names, one after another

private:
    // Empties the list and answers whether count elements of elementSize bytes lie at offset.
    bool SeekArray(int offset, int elementSize);

    vxIqmReader(const vxIqmReader&) = delete;
    vxIqmReader& operator=(const vxIqmReader&) = delete;
};

// glTF component types.
enum {
    GLTF_BYTE = 5120,
    GLTF_UNSIGNED_BYTE = 5121,
    GLTF_SHORT = 5122,
    GLTF_UNSIGNED_SHORT = 5123,
    GLTF_UNSIGNED_INT = 5125,
    GLTF_FLOAT = 5126
};

class vxGltfAccessor {
public:
    // Reads the first three components of element i, widened to 32 bits (floats toward zero as
    // unsigned). False, with nothing written, when there is no data or the three components
    // do not lie inside the accessor's bytes.
    bool ReadInt3(int i, int32_t out[3]) const;

    const uint8_t* data = nullptr;  // none when the accessor has no data
    int dataSize = 0;               // bytes readable from data
    int elementSize = 0;
    int byteStride = 0;  // of its buffer view; 0 when packed
    int componentType = 0;
    int count = 0;
};

// One primitive as the reader decoded it: the index accessor, the vertices and the material.
struct vxGltfPrimitive {
    vxGltfAccessor indexes;
    vxList<vxDrawVert> vertices;
    vxStr material;
};

class vxGltfReader {
public:
    vxGltfReader();
    ~vxGltfReader();

    // ".gltf" as JSON text, ".glb" as the container form.
    bool Load(const char* fileName);
    // Per mesh an index list (three per triangle), its vertices and its material name. Returns
    // the mesh count; 0 after a warning when an index read falls outside its accessor.
    int BuildMeshes(vxList<vxList<int32_t>>& indexLists, vxList<vxList<vxDrawVert>>& vertexLists, vxList<vxStr>& names,
                    int flags) const;

    vxStr fileName;
    vxList<vxGltfPrimitive> primitives;
    vxList<uint8_t> buffer;  // the binary data the accessors point into

private:
    vxGltfReader(const vxGltfReader&) = delete;
    vxGltfReader& operator=(const vxGltfReader&) = delete;
};

#endif
