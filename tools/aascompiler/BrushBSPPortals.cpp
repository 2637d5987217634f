// Portalizing the brush BSP, flooding it from the type's entities, making the unreached leaves
// solid, and the leak file that leads from the outside to the entity when the flood gets out.
#include <cstdio>

#include "core/geometry/MapFile.h"
#include "core/geometry/Winding.h"
#include "core/lib/Dict.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushBSP.h"

// Builds the portals between the leaves of a brush BSP, then floods through them from chosen
// entities to tell inside from outside. Portalize wraps the tree in six portals to an outside node
// and pushes them down, adding at most one per split, until the leaves hold them. RemoveOutside
// needs those portals: it marks reached leaves in their occupied field and, if the outside node
// stays unmarked, gives the unreached ones the solid contents. After a leak the marks stay in
// place, and WriteLeakFile follows them from the outside back to the entity.
void vxBrushBSP::Portalize() {
    common->Printf("[Portalize BSP]\n");
    // A binary tree with n splits has 2n + 1 nodes: 10 splits with 3 pruned leave 7, so 15 nodes.
    common->Printf("%6d nodes\n", (numSplits - numPrunedSplits) * 2 + 1);
    numPortalizedNodes = 0;
    CreateOutsideBox();
    PortalizeNode_r(root);
    common->Printf("\r%6d nodes portalized\n", numPortalizedNodes);
}

void vxBrushBSP::CreateOutsideBox() {
    vxBounds box = treeBounds;
    for (int a = 0; a < 3; a++) {
        // The margin keeps the box walls off the planes that bound the tree: an x range of -64 to
        // 192 becomes -96 to 224.
        box[0][a] -= 32.0f;
        box[1][a] += 32.0f;
        if (!(box[0][a] <= box[1][a])) {
            common->Error("empty BSP tree");
        }
    }
    if (!root) {
        common->Error("empty BSP tree");
    }
    delete outside;
    outside = new vxBrushBSPTreeNode;
    vxBrushBSPPortal* sides[6];
    for (int a = 0; a < 3; a++) {
        for (int end = 0; end < 2; end++) {
            vxVec3 normal(0.0f, 0.0f, 0.0f);
            // Both normals point into the box, so root is on the front side, nodes[0], and outside
            // on the back. For a maximum of 224 the normal is -1 and dist is -224, which keeps x
            // <= 224 in front.
            normal[a] = end == 0 ? 1.0f : -1.0f;
            const float dist = end == 0 ? box[0][a] : -box[1][a];
            vxBrushBSPPortal* p = new vxBrushBSPPortal;
            p->plane = vxPlane(normal, -dist);
            p->winding = new vxWinding;
            p->winding->BaseForPlane(normal, dist);
            p->AddToNode(root, outside);
            sides[a * 2 + end] = p;
        }
    }
    // Each wall starts as an oversized polygon on its plane and is cut down to a box face by the
    // other five.
    for (int i = 0; i < 6; i++) {
        for (int j = 0; j < 6 && sides[i]->winding; j++) {
            if (j != i) {
                sides[i]->winding = sides[i]->winding->Clip(sides[j]->plane, 0.1f, false);
            }
        }
    }
}

// A node's portal list must be complete before its children are visited, because it is what gets
// divided between them. Only the front child costs a call; the back child continues the loop. A
// leaf returns with its portals still linked, and those are the ones the flood uses.
void vxBrushBSP::PortalizeNode_r(vxBrushBSPTreeNode* node) {
    while (node) {
        numPortalizedNodes++;
        PrintThrottled("\r%6d", numPortalizedNodes);
        const vxBounds bounds = node->PortalBounds();
        for (int a = 0; a < 3; a++) {
            if (bounds[0][a] < -BRUSH_WORLD_LIMIT || bounds[1][a] > BRUSH_WORLD_LIMIT) {
                common->Warning("node with unbounded volume");
                break;
            }
        }
        if (!node->children[0] || !node->children[1]) {
            return;
        }
        MakeNodePortal(node);
        SplitNodePortals(node);
        PortalizeNode_r(node->children[0]);
        node = node->children[1];
    }
}

// Cuts a large polygon on the node's plane by each ancestor's plane, keeping the side this branch
// lies on: the front for children[0], the back, through the flipped plane, for children[1]. The
// result is null when nothing is left, and otherwise belongs to the caller.
vxWinding* vxBrushBSP::NodeBaseWinding(const vxBrushBSPTreeNode* node) const {
    vxWinding* w = new vxWinding;
    w->BaseForPlane(node->plane.Normal(), -node->plane.d);
    for (const vxBrushBSPTreeNode* n = node; n->parent && w; n = n->parent) {
        const vxBrushBSPTreeNode* parent = n->parent;
        w = w->Clip(parent->children[0] == n ? parent->plane : -parent->plane, 0.001f, false);
    }
    return w;
}

// Adds the portal between the two children: the part of the node's plane that lies inside the
// node's own portals. It has to run before SplitNodePortals, which empties that list. No portal is
// made when the plane misses the node's volume or leaves only a tiny piece.
void vxBrushBSP::MakeNodePortal(vxBrushBSPTreeNode* node) {
    vxWinding* w = NodeBaseWinding(node);
    for (vxBrushBSPPortal* p = node->portals; p && w;) {
        int s = 0;
        if (p->nodes[0] == node) {
            s = 0;
        } else if (p->nodes[1] == node) {
            s = 1;
        } else {
            delete w;
            common->Error("MakeNodePortal: mislinked portal");
        }
        // A portal's plane faces nodes[0], so a node at nodes[1] is behind it and needs the
        // flipped plane to keep its own side.
        w = w->Clip(s == 0 ? p->plane : -p->plane, 0.1f, false);
        p = p->next[s];
    }
    if (!w) {
        return;
    }
    if (w->IsTiny()) {
        delete w;
        return;
    }
    vxBrushBSPPortal* p = new vxBrushBSPPortal;
    p->plane = node->plane;
    p->winding = w;
    p->AddToNode(node->children[0], node->children[1]);
}

// Moves each portal of the node to the child it borders, or cuts it in two when it borders both.
// The child takes the node's old place, s, in the portal, so the plane still faces nodes[0].
void vxBrushBSP::SplitNodePortals(vxBrushBSPTreeNode* node) {
    vxBrushBSPTreeNode* front = node->children[0];
    vxBrushBSPTreeNode* back = node->children[1];
    vxBrushBSPPortal* following = nullptr;
    for (vxBrushBSPPortal* p = node->portals; p; p = following) {
        int s = 0;
        if (p->nodes[0] == node) {
            s = 0;
        } else if (p->nodes[1] == node) {
            s = 1;
        } else {
            common->Error("vxBrushBSP::SplitNodePortals: mislinked portal");
        }
        // Read before p is unlinked, since p's links are set anew when it joins a child's list.
        following = p->next[s];
        vxBrushBSPTreeNode* other = p->nodes[!s];
        p->RemoveFromNode(node);
        if (other) {
            p->RemoveFromNode(other);
        }

        vxWinding* parts[2] = {nullptr, nullptr};
        p->winding->Split(node->plane, 0.001f, &parts[0], &parts[1]);
        for (vxWinding*& part : parts) {
            if (part && part->IsTiny()) {
                delete part;
                part = nullptr;
            }
        }
        auto link = [&](vxBrushBSPPortal* portal, vxBrushBSPTreeNode* child) {
            if (!other) {
                delete portal;
            } else if (s == 0) {
                portal->AddToNode(child, other);
            } else {
                portal->AddToNode(other, child);
            }
        };
        if (!parts[0] && !parts[1]) {
            delete p;  // lies in neither child
            continue;
        }
        // With one usable part the portal goes whole to that child, keeping its original winding,
        // so a tiny sliver on the other side is not trimmed off.
        if (!parts[0] || !parts[1]) {
            vxBrushBSPTreeNode* child = parts[0] ? front : back;
            delete parts[0];
            delete parts[1];
            link(p, child);
            continue;
        }
        vxBrushBSPPortal* copy = new vxBrushBSPPortal;
        copy->plane = p->plane;
        copy->planeNum = p->planeNum;
        copy->flags = p->flags;
        copy->faceNum = p->faceNum;
        copy->winding = parts[1];
        delete p->winding;
        p->winding = parts[0];
        link(p, front);
        link(copy, back);
    }
    // Inner nodes end up without portals; only leaves and the outside node have them.
    node->portals = nullptr;
}

// Returns false when no entity could start the flood or when it leaked; no leaf's contents have
// been changed then, but the occupied marks remain.
bool vxBrushBSP::RemoveOutside(const vxMapFile* map, int contents, const vxList<vxStr>& classNames) {
    common->Printf("[Remove Outside]\n");
    numSolidLeafNodes = numOutsideLeafNodes = numInsideLeafNodes = 0;
    if (!FloodFromInsideEntities(map, contents, classNames)) {
        return false;
    }
    SolidifyOutside_r(root, contents);
    common->Printf("%6d solid leaf nodes\n", numSolidLeafNodes);
    common->Printf("%6d outside leaf nodes\n", numOutsideLeafNodes);
    common->Printf("%6d inside leaf nodes\n", numInsideLeafNodes);
    return true;
}

bool vxBrushBSP::FloodFromInsideEntities(const vxMapFile* map, int contents, const vxList<vxStr>& classNames) {
    if (!outside || !root) {
        common->Warning("no entities inside");
        return false;
    }
    // Only the outside node's mark is cleared here, so the leaves are expected to come in with
    // occupied at 0.
    outside->occupied = 0;
    if (map->GetNumEntities() <= 1) {
        common->Warning("no entities inside");
        return false;
    }
    bool started = false;
    int leakEntity = 0;
    const char* leakClass = "";
    // Entity 0 is never a starting point, which is why a map with a single entity is turned down
    // above.
    for (int i = 1; i < map->GetNumEntities(); i++) {
        const vxDict& keys = map->GetEntity(i)->epairs;
        vxVec3 origin;
        if (!keys.GetVector("origin", "", origin)) {
            continue;
        }
        const vxKeyValue* className = keys.FindKey("classname");
        if (!className) {
            continue;
        }
        bool listed = false;
        for (int j = 0; j < classNames.Num() && !listed; j++) {
            listed = vxStr::CompareNoCase(className->GetValue().c_str(), classNames[j].c_str()) == 0;
        }
        if (!listed) {
            continue;
        }
        // An origin lying exactly on a floor at z = 0 is looked up at z = 1, above the floor's
        // plane. The leak file's last point has the same lift.
        origin.z += 1.0f;
        vxBrushBSPTreeNode* leaf = PointLeaf(origin);
        // An entity in a solid leaf, or in one an earlier entity's flood has reached, starts
        // nothing.
        if (!(leaf->contents & contents) && leaf->occupied == 0) {
            FloodThroughPortals_r(leaf, contents, 1);
            started = true;
        }
        if (outside->occupied) {
            leakOrigin = origin;
            leakEntity = i;
            leakClass = className->GetValue().c_str();
            break;
        }
    }
    // Going on without a flooded leaf would make SolidifyOutside_r fill the whole tree.
    if (!started) {
        common->Warning("no entities inside");
        return false;
    }
    if (outside->occupied) {
        common->Warning("reached outside from entity %d (%s)", leakEntity, leakClass);
        return false;
    }
    return true;
}

// Marks each leaf reached with its number of steps along the depth-first path, the start being 1.
// That is not always the shortest way, but every leaf marked after the start has a neighbour
// numbered one lower, which WriteLeakFile relies on.
void vxBrushBSP::FloodThroughPortals_r(vxBrushBSPTreeNode* node, int contents, int distance) {
    if (!node) {
        common->Error("FloodThroughPortals_r: NULL node\n");
    }
    if (node->occupied) {
        common->Error("FloodThroughPortals_r: node already occupied\n");
    }
    // A stack of the recursion's frames: the same depth-first order and distances without a
    // call per leaf of the path.
    struct frame_t {
        vxBrushBSPTreeNode* node;
        vxBrushBSPPortal* portal;
        int distance;
    };
    vxList<frame_t> stack(256);
    node->occupied = distance;
    stack.Append({node, node->portals, distance});
    while (stack.Num() > 0) {
        frame_t& top = stack[stack.Num() - 1];
        vxBrushBSPPortal* p = top.portal;
        if (!p) {
            stack.RemoveIndex(stack.Num() - 1);
            continue;
        }
        const int s = p->SideOf(top.node);
        // The frame moves to its next portal before anything is pushed: Append may move the frames
        // as the stack grows, so top is not used after it.
        top.portal = p->next[s];
        vxBrushBSPTreeNode* other = p->nodes[!s];
        if (other && other->occupied == 0 && !(other->contents & contents)) {
            const int next = top.distance + 1;
            // Marking on push rather than on pop keeps a leaf with several portals from being
            // pushed twice.
            other->occupied = next;
            stack.Append({other, other->portals, next});
        }
    }
}

void vxBrushBSP::SolidifyOutside_r(vxBrushBSPTreeNode* node, int contents) {
    vxList<vxBrushBSPTreeNode*> stack(256);
    if (node) {
        stack.Append(node);
    }
    while (stack.Num() > 0) {
        vxBrushBSPTreeNode* n = stack[stack.Num() - 1];
        stack.RemoveIndex(stack.Num() - 1);
        if (n->children[0] || n->children[1]) {
            for (int c = 1; c >= 0; c--) {
                // A child is followed only if it names this node as its parent, so a node linked
                // from two places is counted once.
                if (n->children[c] && n->children[c]->parent == n) {
                    stack.Append(n->children[c]);
                }
            }
            continue;
        }
        if (n->occupied) {
            numInsideLeafNodes++;
        } else if (n->contents & contents) {
            numSolidLeafNodes++;
        } else {
            numOutsideLeafNodes++;
            // Other content bits are kept: with contents 1, an unreached leaf holding 4 becomes 5.
            n->contents |= contents;
        }
    }
}

// Writes the centre of each portal crossed on the way in, then the entity's origin. Does nothing
// unless the last flood reached the outside, and needs that flood's marks and portals intact.
void vxBrushBSP::WriteLeakFile(const vxStr& fileName) {
    if (!outside || outside->occupied == 0) {
        return;
    }
    vxStr name = fileName;
    name.SetFileExtension("lin");
    common->Printf("writing %s...\n", name.c_str());
    vxFile* file = fileSystem->OpenFileWrite(name.c_str(), "fs_devpath");
    if (!file) {
        common->Error("Couldn't open %s\n", name.c_str());
    }
    char line[128];
    const vxBrushBSPTreeNode* node = outside;
    while (node->occupied > 1) {
        const vxBrushBSPPortal* best = nullptr;
        const vxBrushBSPTreeNode* bestNode = nullptr;
        for (const vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
            const vxBrushBSPTreeNode* other = p->nodes[!p->SideOf(node)];
            // Picks the lowest mark below the current one, which shortcuts the flood's detours.
            // From 7 with neighbours 6, 3 and 9, it takes 6, then 3, and rejects 9. Marks fall at
            // every step, so the walk ends.
            const int limit = bestNode ? bestNode->occupied : node->occupied;
            if (other && other->occupied > 0 && other->occupied < limit) {
                best = p;
                bestNode = other;
            }
        }
        if (!best) {
            break;  // a broken trail ends at the entity
        }
        const vxVec3 center = best->winding->GetCenter();
        const int length = snprintf(line, sizeof(line), "%f %f %f\n", center.x, center.y, center.z);
        file->Write(line, length);
        node = bestNode;
    }
    const int length = snprintf(line, sizeof(line), "%f %f %f\n", leakOrigin.x, leakOrigin.y, leakOrigin.z);
    file->Write(line, length);
    fileSystem->CloseFile(file);
}
