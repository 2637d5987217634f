// The Collada document's ownership and lookups, and the release of its animation tree.
#include "renderer/models/ModelCollada.h"

#include <cstring>
#include <vector>

#include "core/math/Math.h"
#include "core/math/Rotation.h"

ColladaParser::ColladaParser()
    : fileTime(0), rootNode(nullptr), unitSize(1.0f), upAxis(UP_Z), format(FORMAT_1_5), reader(nullptr), nodeDepth(0) {}

namespace {

template <class T>
void DeleteAll(vxList<T*>& records) {
    for (int i = 0; i < records.Num(); i++) {
        delete records[i];
    }
    records.Clear();
}

template <class T>
T* Enter(vxModelNameTable<T*>& library, vxList<T*>& owned, const char* id) {
    T* record = new T;
    owned.Append(record);
    library.Set(id, record);
    return record;
}

// A unit vector, or false when the vector has no length.
bool Normalised(const vxVec3& v, vxVec3* out) {
    const float lengthSqr = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(lengthSqr > 0.0f)) {
        return false;
    }
    *out = v * vxMath::InvSqrt(lengthSqr);
    return true;
}

// Columns right, up, -dir and eye; an eye at its target, or an up that is zero or along the
// view, has no frame and gives the identity.
vxMat4 LookAtMatrix(const float* v) {
    vxMat4 m;
    m.Identity();
    const vxVec3 eye(v[0], v[1], v[2]);
    vxVec3 dir, up, right;
    if (!Normalised(vxVec3(v[3], v[4], v[5]) - eye, &dir) || !Normalised(vxVec3(v[6], v[7], v[8]), &up) ||
        !Normalised(dir.Cross(up), &right)) {
        return m;
    }
    const vxVec3 columns[4] = {right, up, -dir, eye};
    for (int c = 0; c < 4; c++) {
        m[0][c] = columns[c].x;
        m[1][c] = columns[c].y;
        m[2][c] = columns[c].z;
    }
    return m;
}

vxMat4 TransformMatrix(const ColladaTransform& t) {
    vxMat4 m;
    m.Identity();
    const float* v = t.values;
    switch (t.kind) {
        case TRANSFORM_LOOKAT: return LookAtMatrix(v);
        case TRANSFORM_ROTATE: return vxRotation(vxVec3(0.0f, 0.0f, 0.0f), vxVec3(v[0], v[1], v[2]), v[3]).ToMat4();
        case TRANSFORM_TRANSLATE:
            m[0][3] = v[0];
            m[1][3] = v[1];
            m[2][3] = v[2];
            return m;
        case TRANSFORM_SCALE:
            m[0][0] = v[0];
            m[1][1] = v[1];
            m[2][2] = v[2];
            return m;
        case TRANSFORM_MATRIX:
            for (int r = 0; r < 4; r++) {
                m[r] = vxVec4(v[r * 4 + 0], v[r * 4 + 1], v[r * 4 + 2], v[r * 4 + 3]);
            }
            return m;
        default:  // skew is read and not applied
            return m;
    }
}

}  // namespace

ColladaParser::~ColladaParser() { Release(); }

void ColladaParser::Release() {
    dataLibrary.Clear();
    accessorLibrary.Clear();
    meshLibrary.Clear();
    nodeLibrary.Clear();
    materialLibrary.Clear();
    rootNode = nullptr;
    DeleteAll(ownedDataArrays);
    DeleteAll(ownedAccessors);
    DeleteAll(ownedMeshes);
    DeleteAll(ownedNodes);
    DeleteAll(ownedMaterials);
    FreeColladaNodeTree(&animations);
}

ColladaDataArray* ColladaParser::NewDataArray(const char* id) { return Enter(dataLibrary, ownedDataArrays, id); }
ColladaAccessor* ColladaParser::NewAccessor(const char* id) { return Enter(accessorLibrary, ownedAccessors, id); }
ColladaMesh* ColladaParser::NewMesh(const char* id) { return Enter(meshLibrary, ownedMeshes, id); }
ColladaNode* ColladaParser::NewNode(const char* id) { return Enter(nodeLibrary, ownedNodes, id); }
ColladaMaterial* ColladaParser::NewMaterial(const char* id) { return Enter(materialLibrary, ownedMaterials, id); }

vxMat4 ColladaParser::ComputeNodeTransform(const vxList<ColladaTransform>& transforms) const {
    vxMat4 result;
    result.Identity();
    for (int i = 0; i < transforms.Num(); i++) {
        if (transforms[i].kind != TRANSFORM_SKEW) {
            result = result * TransformMatrix(transforms[i]);
        }
    }
    return result;
}

// Walks the tree with an explicit stack rather than by recursion, so a deep tree cannot
// exhaust the call stack. Every node's children are released (each grandchild before its
// parent's storage), then its channels, then its name.
void FreeColladaNodeTree(colladaAnimation_t* node) {
    struct frame_t {
        colladaAnimation_t* node;
        int nextChild;
    };
    std::vector<frame_t> stack;  // grows geometrically, so a long chain stays linear
    stack.push_back(frame_t{node, 0});
    while (!stack.empty()) {
        frame_t& top = stack.back();
        colladaAnimation_t* current = top.node;
        if (top.nextChild < current->children.Num()) {
            colladaAnimation_t* child = current->children[top.nextChild++];
            if (child) {
                stack.push_back(frame_t{child, 0});
            }
            continue;
        }
        // All children released: free their storage, then this node's own contents.
        for (int i = 0; i < current->children.Num(); i++) {
            delete current->children[i];
        }
        current->children.Clear();
        current->channels.Clear();
        current->name.Clear();
        stack.pop_back();
    }
}
