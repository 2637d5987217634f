// The Collada document as the surface builder reads it: nodes with their transforms and mesh
// instances, meshes with one entry per triangle corner, and the (always empty) animation tree.
#ifndef VX_RENDERER_MODELS_MODELCOLLADA_H
#define VX_RENDERER_MODELS_MODELCOLLADA_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"

// One transform of a node, already as a 4 x 4 row-major matrix.
struct ColladaTransform {
    float m[16];
};

struct ColladaInstance {
    vxStr meshName;
    vxList<vxStr> materials;
};

struct ColladaNode {
    vxStr name;
    vxList<ColladaTransform> transforms;
    vxList<ColladaInstance> instances;
};

// Per-corner arrays; normals, texture coordinates and colours may be empty.
struct ColladaMesh {
    vxStr name;
    vxList<vxVec3> positions;
    vxList<vxVec3> normals;
    vxList<vxVec2> texCoords;
    vxList<uint32_t> colors;  // 4 bytes each, in memory order r, g, b, a
    int numCorners;
};

struct colladaChannel_t {
    vxStr source;
    vxStr target;
    vxStr semantic;
};

struct colladaAnimation_t {
    colladaAnimation_t() : channels(16), children(16) {}
    vxStr name;
    vxList<colladaChannel_t> channels;
    vxList<colladaAnimation_t*> children;  // each owned and on the heap
};

// Releases what the node owns, children first; the node's own storage stays with its owner.
void FreeColladaNodeTree(colladaAnimation_t* node);

class ColladaParser {
public:
    ColladaParser() : fileTime(0), numMaterials(0), nodes(16), meshes(16) {}
    ~ColladaParser();
    ColladaParser(const ColladaParser&) = delete;
    ColladaParser& operator=(const ColladaParser&) = delete;

    // The node's transforms multiplied in order, row-major.
    static void ComputeNodeTransform(const ColladaParser* parser, const vxList<ColladaTransform>& transforms,
                                     float out[16]);
    const ColladaMesh* FindMesh(const char* name) const;

    int fileTime;
    int numMaterials;
    vxList<ColladaNode*> nodes;   // owned, in the node library's enumeration order
    vxList<ColladaMesh*> meshes;  // owned
    colladaAnimation_t animations;
};

#endif
