// The md5mesh and md5anim text of version 6 read into plain records: bones with bind matrices
// and parent names, sub-meshes as they stand, and per-joint channels of keys.
#ifndef VX_TOOLS_CONVERT_MD5V6READER_H
#define VX_TOOLS_CONVERT_MD5V6READER_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "renderer/models/MD5Converted.h"

struct vxMd5V6Bone {
    int32_t index = 0;  // as read, not used
    vxStr name;
    float bindPos[3] = {0.0f, 0.0f, 0.0f};                                      // object space
    float bindMat[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};  // rows in file order
    vxStr parentName;                                                           // empty for a root
};

struct vxMd5V6SubMesh {
    int32_t index = 0;
    vxStr shader;
    vxList<vxMd5ConvertVert> verts;
    vxList<vxMd5ConvertTri> tris;
    vxList<vxMd5ConvertWeight> weights;  // joint is the bone number
};

struct vxMd5V6Mesh {
    // As constructed: version 6, no command line, no bones or sub-meshes.
    void Clear();
    // Bones and sub-meshes listed on the terminal.
    void Print() const;

    int32_t version = 6;
    vxStr commandLine;
    vxList<vxMd5V6Bone> bones;
    vxList<vxMd5V6SubMesh> meshes;
};

// One animated value of one joint, one key a frame of its range.
struct vxMd5V6Channel {
    int32_t index = 0;
    vxStr joint;
    vxStr attribute;
    float startTime = 0.0f;
    float endTime = 0.0f;
    float frameRate = 0.0f;
    int32_t strings = 0;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    vxList<float> keys;
};

struct vxMd5V6Anim {
    void Clear();
    // Channels listed on the terminal.
    void Print() const;

    int32_t version = 6;
    vxStr commandLine;  // an md5anim's command line is read and dropped
    vxList<vxMd5V6Channel> channels;
};

class vxMd5V6Reader {
public:
    // 1 when the file was read; 0 when it cannot be loaded (no message), is not version 6 (a
    // warning, version set back to 6) or is malformed (a warning naming the file and line).
    static int ParseMesh(vxMd5V6Mesh& mesh, const char* path);
    static int ParseAnim(vxMd5V6Anim& anim, const char* path);
    static int ParseMeshText(vxMd5V6Mesh& mesh, const char* text, int length, const char* name);
    static int ParseAnimText(vxMd5V6Anim& anim, const char* text, int length, const char* name);
};

#endif
