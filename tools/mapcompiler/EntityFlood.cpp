// The entity flood with its leak report, and the outside fill.
#include "tools/mapcompiler/EntityFlood.h"

#include <cstring>
#include <vector>

#include "core/geometry/MapFile.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"
#include "tools/mapcompiler/DmapState.h"

namespace {

int floodedLeafs;
int fillFilled, fillSolid, fillInside;

// One leaf of the flood path: the leaf, the next portal to try and the leaf's distance.
struct floodFrame_t {
    vxDmapNode* node;
    vxDmapPortal* portal;
    int dist;
};

bool EntersFlood(const vxDmapNode* node) { return node->floodDistance == 0 && !node->opaque; }

bool SkippedLight(const vxDict& keys) {
    if (strcmp(keys.GetString("classname", ""), "light") != 0) {
        return false;
    }
    if (keys.GetString("light_start", "")[0]) {
        return true;
    }
    const char* texture = keys.GetString("texture", "");
    if (!texture[0]) {
        return false;
    }
    const vxMaterial* material = declManager->FindMaterial(texture);
    return material && material->fogLight;
}

}  // namespace

void FloodLeafDistances_r(vxDmapNode* node, int dist) {
    if (!EntersFlood(node)) {
        return;
    }
    std::vector<floodFrame_t> stack;
    node->floodDistance = dist;
    floodedLeafs++;
    stack.push_back({node, node->portals, dist});
    while (!stack.empty()) {
        floodFrame_t& top = stack.back();
        vxDmapPortal* p = top.portal;
        if (!p) {
            stack.pop_back();
            continue;
        }
        const int s = p->nodes[1] == top.node;
        top.portal = p->next[s];
        vxDmapNode* other = p->nodes[!s];
        if (EntersFlood(other)) {
            const int d = top.dist + 1;
            other->floodDistance = d;
            floodedLeafs++;
            stack.push_back({other, other->portals, d});
        }
    }
}

bool PlaceEntityInLeaf(vxDmapNode* node, const vxVec3& origin, vxDmapEntity* entity) {
    while (node->planeNum != -1) {
        const float d = dmapGlobals.planes[node->planeNum].Distance(origin);
        node = d < 0.0f ? node->children[1] : node->children[0];
    }
    if (node->opaque) {
        return false;
    }
    node->floodEntity = entity;
    FloodLeafDistances_r(node, 1);
    return true;
}

bool FloodEntities(vxDmapTree* tree) {
    common->Printf("--- FloodEntities ---\n");
    tree->outsideNode.floodDistance = 0;
    floodedLeafs = 0;
    bool placed = false;
    bool reported = false;
    for (int i = 1; i < dmapGlobals.numEntities; i++) {
        const vxDict& keys = dmapGlobals.entities[i].mapEntity->epairs;
        vxVec3 origin;
        if (!keys.GetVector("origin", "", origin)) {
            continue;
        }
        if (keys.FindKey("noFlood")) {
            continue;
        }
        if (SkippedLight(keys)) {
            continue;
        }
        if (PlaceEntityInLeaf(tree->headNode, origin, &dmapGlobals.entities[i])) {
            placed = true;
        }
        if (tree->outsideNode.floodDistance != 0 && !reported) {
            common->Printf("Leak on entity # %d\n", i);
            common->Printf("Entity classname was: %s\n", keys.GetString("classname", ""));
            common->Printf("Entity name was: %s\n", keys.GetString("name", ""));
            common->Printf("Entity origin is: %f %f %f\n\n\n", origin.x, origin.y, origin.z);
            reported = true;
        }
    }
    common->Printf("%5i flooded leafs\n", floodedLeafs);
    if (!placed) {
        common->Printf("no entities in open -- no filling\n");
        return false;
    }
    if (tree->outsideNode.floodDistance != 0) {
        common->Printf("entity reached from outside -- no filling\n");
        return false;
    }
    return true;
}

void FillOutsideLeafs_r(vxDmapNode* node) {
    if (node->planeNum != -1) {
        FillOutsideLeafs_r(node->children[0]);
        FillOutsideLeafs_r(node->children[1]);
        return;
    }
    if (node->floodDistance != 0) {
        fillInside++;
        return;
    }
    if (node->opaque) {
        fillSolid++;
    } else {
        node->opaque = true;
        fillFilled++;
    }
}

void FillOutside(vxDmapEntity* e) {
    fillFilled = fillSolid = fillInside = 0;
    common->Printf("--- FillOutside ---\n");
    FillOutsideLeafs_r(e->tree->headNode);
    common->Printf("%5i solid leafs\n", fillSolid);
    common->Printf("%5i leafs filled\n", fillFilled);
    common->Printf("%5i inside leafs\n", fillInside);
}
