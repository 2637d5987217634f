// The IQM model reader (versions 1 and 2): the header checked against the file, the arrays a
// load mode asks for read into lists (version 1 joints and poses turned into version 2 ones),
// the text block's names, and the builders that turn what was read into converted md5 records
// and OBJ objects.
#ifndef VX_TOOLS_CONVERT_IQMREADER_H
#define VX_TOOLS_CONVERT_IQMREADER_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"

class vxFile;
class vxMat3;
class vxMd5ConvertAnim;
class vxMd5ConvertMesh;
class vxObjModel;

// The 124-byte file header in file order.
struct vxIqmHeader {
    char magic[16];
    uint32_t version;
    uint32_t filesize;
    uint32_t flags;
    uint32_t num_text, ofs_text;
    uint32_t num_meshes, ofs_meshes;
    uint32_t num_vertexarrays, num_vertexes, ofs_vertexarrays;
    uint32_t num_triangles, ofs_triangles, ofs_adjacency;
    uint32_t num_joints, ofs_joints;
    uint32_t num_poses, ofs_poses;
    uint32_t num_anims, ofs_anims;
    uint32_t num_frames, num_framechannels, ofs_frames, ofs_bounds;
    uint32_t num_comment, ofs_comment;
    uint32_t num_extensions, ofs_extensions;
};

struct vxIqmByte4 {
    uint8_t b[4];
};

// name and material are offsets into the text block.
struct vxIqmMesh {
    uint32_t name;
    uint32_t material;
    uint32_t firstVertex;
    uint32_t numVertexes;
    uint32_t firstTriangle;
    uint32_t numTriangles;
};

struct vxIqmTriangle {
    int32_t vertex[3];
};

struct vxIqmBounds {
    float bbmin[3];
    float bbmax[3];
    float xyradius;
    float radius;
};

// Version 2 form whatever the file's version.
struct vxIqmJoint {
    uint32_t name;
    int32_t parent;  // -1 for none
    float translate[3];
    float rotate[4];  // x, y, z, w
    float scale[3];
};

struct vxIqmTextEntry {
    vxStr text;
    uint32_t offset;  // where the text starts in the block
};

struct vxIqmAnim {
    uint32_t name;
    uint32_t firstFrame;
    uint32_t numFrames;
    float framerate;
    uint32_t flags;
};

// Version 2 channel layout (translation 3, rotation 4, scale 3); the mask keeps the numbering
// of the file's version.
struct vxIqmPose {
    int32_t parent;
    uint32_t channelmask;
    float channeloffset[10];
    float channelscale[10];
};

// The file offsets of the accepted vertex arrays; 0 when absent.
struct vxIqmVertexArrayOffsets {
    uint32_t normal;
    uint32_t position;
    uint32_t tangent;
    uint32_t texcoord;
    uint32_t floatColor;
    uint32_t blendIndexes;
    uint32_t blendWeights;
    uint32_t byteColor;
};

// Loaded-parts bits.
enum {
    IQM_POSITION = 0x1,
    IQM_TEXCOORD = 0x2,
    IQM_NORMAL = 0x4,
    IQM_TANGENT = 0x8,
    IQM_BLENDINDEXES = 0x10,
    IQM_BLENDWEIGHTS = 0x20,
    IQM_COLOR = 0x40,
    IQM_CUSTOM = 0x10000,
    IQM_TRIANGLE = 0x20000,
    IQM_MESH = 0x40000,
    IQM_BOUNDS = 0x80000,
    IQM_JOINT = 0x100000,
    IQM_TEXT = 0x200000,
    IQM_ANIM = 0x400000,
    IQM_POSE = 0x800000,
    IQM_FRAMES = 0x1000000
};

// Load modes; 0 means IQM_LOAD_ANIMATED.
enum {
    IQM_LOAD_STATIC = 1,
    IQM_LOAD_SKINNED = 2,
    IQM_LOAD_ANIMS_ONLY = 3,
    IQM_LOAD_ANIMATED = 4,
    IQM_LOAD_ANIMATED_TANGENTS = 5
};

class vxIqmReader {
public:
    vxIqmReader();
    ~vxIqmReader();

    // Empties every list, closes the file and zeroes the header and the loaded parts.
    void Clear();
    // Clear, open through the file system, Parse. 1 on success.
    int Load(const char* path, int mode);
    // Parses the file already held in `file`; path names it in messages. Closes the file on
    // success; clears the reader on failure.
    int Parse(const char* path, int mode);

    // The name starting exactly at that offset of the text block; null when none does.
    const char* NameForNumber(uint32_t offset) const;
    const char* AnimationName(uint32_t index) const;
    int NumAnims() const { return static_cast<int>(header.num_anims); }
    void SetLoaded(int bit) { loaded |= 1u << bit; }
    bool IsLoaded(int bit) const { return (loaded >> bit) & 1u; }
    bool HasLoaded(uint32_t mask) const { return (loaded & mask) == mask; }
    // The diagnostic dump on the terminal.
    void Print() const;

    // Array reads; each sizes its list once and returns the number of elements read.
    int ReadTriangles();
    int ReadMeshes();
    int ReadBounds();
    int ReadJoints();
    int ReadJointsV1();
    int ReadJointsV2();
    int ReadAnims();
    int ReadPoses();
    int ReadPosesV1();
    int ReadPosesV2();
    int ReadFrames();
    int ReadText();
    // The first list read that holds a NaN or an infinity (for the warning), or null.
    const char* NonFiniteBlock() const;
    // Vertex arrays of num_vertexes elements from the file offset; an array that runs past the
    // file warns and leaves its list empty.
    int ReadPositions(uint32_t offset);
    int ReadTexcoords(uint32_t offset);
    int ReadNormals(uint32_t offset);
    int ReadTangents(uint32_t offset);  // four floats a vertex, the fourth skipped
    int ReadBlendIndexes(uint32_t offset);
    int ReadBlendWeights(uint32_t offset);
    int ReadByteColors(uint32_t offset);
    int ReadFloatColors(uint32_t offset);  // x 255, truncated, low 8 bits
    int ReadPositionsIfPresent(uint32_t offset) { return offset ? ReadPositions(offset) : 0; }
    int ReadTexcoordsIfPresent(uint32_t offset) { return offset ? ReadTexcoords(offset) : 0; }
    int ReadNormalsIfPresent(uint32_t offset) { return offset ? ReadNormals(offset) : 0; }
    int ReadFloatColorsIfPresent(uint32_t offset) { return offset ? ReadFloatColors(offset) : 0; }
    int ReadByteColorsIfPresent(uint32_t offset) { return offset ? ReadByteColors(offset) : 0; }
    int ReadTangentsIfPresent(uint32_t offset) { return offset ? ReadTangents(offset) : 0; }
    int ReadBlendIndexesIfPresent(uint32_t offset) { return offset ? ReadBlendIndexes(offset) : 0; }
    int ReadBlendWeightsIfPresent(uint32_t offset) { return offset ? ReadBlendWeights(offset) : 0; }

    // The md5 mesh of the joints and meshes read (mode 2 or 4). 1 on success; 0 after a
    // warning naming the entry that refuses it.
    int ToMd5Mesh(vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset, const vxMat3* rotation, float scale) const;
    // Animation `index` against the mesh ToMd5Mesh built with the same settings (mode 4).
    int ToMd5Anim(vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh, int index, int flags, const vxVec3* offset,
                  const vxMat3* rotation, float scale) const;
    int ToMd5AnimByName(vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh, const char* name, int flags,
                        const vxVec3* offset, const vxMat3* rotation, float scale) const;
    // One OBJ object per mesh, a vertex per corner (mode 1). False after a warning when an
    // index leaves its list.
    bool BuildObjSurfaces(vxObjModel& model) const;

    vxIqmHeader header;
    vxList<vxVec3> positions;
    vxList<vxVec2> texCoords;
    vxList<vxVec3> normals;
    vxList<vxIqmByte4> colors;
    vxList<vxVec3> tangents;
    vxList<vxIqmByte4> blendIndexes;
    vxList<vxIqmByte4> blendWeights;
    vxList<vxIqmTriangle> triangles;
    vxList<vxIqmMesh> meshes;
    vxList<vxIqmBounds> bounds;
    vxList<vxIqmJoint> joints;
    vxList<vxIqmTextEntry> names;  // in block order, so their offsets ascend
    vxList<vxIqmAnim> anims;
    vxList<vxIqmPose> poses;
    vxList<uint16_t> frames;
    vxFile* file;  // open between Load and the end of Parse
    uint32_t loaded;

private:
    int ReadHeader();
    bool CheckSizes(const char* path) const;
    bool LocateVertexArrays(vxIqmVertexArrayOffsets& offsets);
    // Seeks to a vertex array of elementSize bytes a vertex; false (warned) when it leaves the file.
    bool SeekVertexArray(uint32_t offset, int elementSize);
    bool SeekTo(uint32_t offset);
    void CloseFile();

    vxIqmReader(const vxIqmReader&) = delete;
    vxIqmReader& operator=(const vxIqmReader&) = delete;
};

#endif
