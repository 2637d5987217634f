// PSK skeletal meshes and PSA skeletal animations read into plain record lists: chunks of fixed
// records, little-endian, nothing converted and no cross-reference checked. The static-model
// import and the converters share them.
#ifndef VX_TOOLS_CONVERT_PSKREADER_H
#define VX_TOOLS_CONVERT_PSKREADER_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"

class vxObjModel;

// Names are 64 bytes in the file; one without a zero byte ends at 64 characters.
const int PSK_NAME_BYTES = 64;

struct vxPskChunkHeader {
    char identifier[20];
    int32_t typeFlag;
    int32_t recordSize;
    int32_t recordCount;
};

struct vxPskWedge {
    uint32_t point;
    float u, v;
    uint8_t material;
    uint8_t reserved[3];
};

struct vxPskFace {
    int32_t wedges[3];
    uint8_t material;
    uint8_t auxMaterial;
    uint32_t smoothingGroups;
};

struct vxPskMaterial {
    char name[PSK_NAME_BYTES + 1];
    uint8_t rest[24];  // as read
};

struct vxPskRawWeight {
    float weight;
    int32_t point;
    int32_t bone;
};

struct vxPskBone {
    char name[PSK_NAME_BYTES + 1];
    int32_t flags;
    int32_t children;
    int32_t parent;
    float orientation[4];  // w, x, y, z: the file's fourth value first
    vxVec3 position;
    float length;
    vxVec3 size;
};

struct vxPskMorphInfo {
    char name[PSK_NAME_BYTES + 1];
    int32_t numVertexes;
};

struct vxPskMorphDelta {
    vxVec3 positionDelta;
    vxVec3 normalDelta;
    int32_t point;
};

struct vxPskColor {
    uint8_t c[4];
};

class vxPskReader {
public:
    vxPskReader();
    ~vxPskReader();

    // Reads the file through the file system; false (the reader empty) after a warning.
    bool Load(const char* path);
    // The same from bytes in memory; name is what the warnings call it.
    bool LoadMemory(const uint8_t* data, int size, const char* name);
    void Clear();
    void SetFlag(int bit) { flags |= 1u << bit; }
    int HasFlag(int bit) const { return (flags >> bit) & 1; }

    // The faces grouped by material name (case-sensitive, in order of first use), pointing into
    // the reader. A face whose material index names no material warns and joins no group.
    int GroupFacesByMaterial(vxList<vxList<const vxPskFace*>>& groups, vxList<vxStr>& names) const;
    // One OBJ object per material group; with onePerCorner every corner is its own vertex.
    // False after a warning when a face names a wedge or a wedge a point that is not there.
    bool BuildObjSurfaces(vxObjModel& model, bool onePerCorner) const;
    // The lists on the terminal.
    void Print() const;

    vxList<vxVec3> points;
    vxList<vxPskWedge> wedges;
    vxList<vxPskFace> faces;
    vxList<vxPskMaterial> materials;
    vxList<vxPskRawWeight> rawWeights;
    vxList<vxPskBone> bones;
    vxList<vxVec3> normals;
    vxList<vxVec2> extraUVs;
    vxList<vxPskColor> colors;
    vxList<vxPskMorphInfo> morphInfos;
    vxList<vxPskMorphDelta> morphDeltas;
    uint32_t flags;
    vxPskChunkHeader header;
    vxStr fileName;  // what the warnings call the file

private:
    vxPskReader(const vxPskReader&) = delete;
    vxPskReader& operator=(const vxPskReader&) = delete;
};

struct vxPsaAnimInfo {
    char action[PSK_NAME_BYTES + 1];
    char group[PSK_NAME_BYTES + 1];
    int32_t bones;
    int32_t rootInclude;
    int32_t keyCompressionStyle;
    int32_t keyQuotum;
    float keyReduction;
    float trackTime;
    float animRate;
    int32_t startBone;
    int32_t firstRawFrame;
    int32_t numRawFrames;
};

struct vxPsaKey {
    vxVec3 position;
    vxQuat orientation;  // x, y, z, w as in the file
    float time;
};

class vxPsaReader {
public:
    vxPsaReader();
    ~vxPsaReader();

    bool Load(const char* path);
    bool LoadMemory(const uint8_t* data, int size, const char* name);
    void Clear();
    void SetFlag(int bit) { flags |= 1u << bit; }
    int HasFlag(int bit) const { return (flags >> bit) & 1; }
    void Print() const;

    vxList<vxPskBone> bones;
    vxList<vxPsaAnimInfo> animations;
    vxList<vxPsaKey> keys;
    uint32_t flags;
    vxPskChunkHeader header;

private:
    vxPsaReader(const vxPsaReader&) = delete;
    vxPsaReader& operator=(const vxPsaReader&) = delete;
};

#endif
