// The Collada document's ownership and lookups, and the release of its animation tree.
#include "renderer/models/ModelCollada.h"

#include <cstring>
#include <vector>

ColladaParser::~ColladaParser() {
    for (int i = 0; i < nodes.Num(); i++) {
        delete nodes[i];
    }
    for (int i = 0; i < meshes.Num(); i++) {
        delete meshes[i];
    }
    FreeColladaNodeTree(&animations);
}

void ColladaParser::ComputeNodeTransform(const ColladaParser*, const vxList<ColladaTransform>& transforms,
                                         float out[16]) {
    float result[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int t = 0; t < transforms.Num(); t++) {
        const float* m = transforms[t].m;
        float product[16];
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++) {
                product[r * 4 + c] = result[r * 4 + 0] * m[0 * 4 + c] + result[r * 4 + 1] * m[1 * 4 + c] +
                                     result[r * 4 + 2] * m[2 * 4 + c] + result[r * 4 + 3] * m[3 * 4 + c];
            }
        }
        memcpy(result, product, sizeof(result));
    }
    memcpy(out, result, sizeof(result));
}

const ColladaMesh* ColladaParser::FindMesh(const char* name) const {
    for (int i = 0; i < meshes.Num(); i++) {
        if (strcmp(meshes[i]->name.c_str(), name) == 0) {
            return meshes[i];
        }
    }
    return nullptr;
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
