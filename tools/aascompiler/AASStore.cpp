// Storing the final brush BSP as a navigation file: every non-solid leaf with a usable face an
// area, every portal of one a face shared by the areas on its sides, the interior nodes the
// file's node tree; vertices, edges and planes found through hashes.
#include <cmath>

#include "core/geometry/Winding.h"
#include "core/lib/HashIndex.h"
#include "framework/Common.h"
#include "game/ai/AASFileLocal.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/BrushBSP.h"

namespace {

// Both table sizes are powers of two, because keys are cut to range by masking with the size minus
// one, which also turns a negative cell number into a valid key.
const int VERTEX_HASH_SIZE = 4096;
const int EDGE_HASH_SIZE = 16384;
// What the file's 16-bit fields hold.
const int MAX_STORED_PLANES = 65535;
const int MAX_STORED_AREAS = 32767;

bool IsSolid(const vxBrushBSPTreeNode* node) { return (node->contents & AREACONTENTS_IMPASSABLE) != 0; }

}  // namespace

// A compile names its map: the one of many being compiled that does not fit.
void vxAASBuild::FileLimitError(const char* what, int limit) const {
    const bool named = storeMapName.Length() > 0;
    common->Error("StoreAAS: %s%smore than %d %s", named ? storeMapName.c_str() : "", named ? " has " : "", limit,
                  what);
}

// StoreAAS calls this on entry and at its end, and the limit checks call it before they raise an
// error. Setting each pointer to null lets a repeated call do nothing.
void vxAASBuild::ReleaseStore() {
    delete vertexHash;
    vertexHash = nullptr;
    delete edgeHash;
    edgeHash = nullptr;
    delete storePlanes;
    storePlanes = nullptr;
}

void vxAASBuild::CountTree_r(const vxBrushBSPTreeNode* node, const vxBrushBSPTreeNode* from, int counts[4]) const {
    if (!node || IsSolid(node)) {
        return;
    }
    if (node->children[0] || node->children[1]) {
        counts[0]++;
        CountTree_r(node->children[0], node, counts);
        CountTree_r(node->children[1], node, counts);
        return;
    }
    // A leaf counts just when it is reached through its own parent, so one that several nodes lead
    // to is counted once.
    if (node->parent != from) {
        return;
    }
    counts[1]++;
    // A portal hangs on the lists of both its leaves, and the link to follow depends on which side
    // this leaf is.
    for (const vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
        counts[2]++;
        counts[3] += p->winding ? p->winding->GetNumPoints() : 0;
    }
}

// The sizes are estimates for reserving room, as portals are counted from each open leaf. One
// square portal between two such leaves gives 8 points, 9 with the starting one: room for 3
// vertices, 4 edges and 9 edge indexes.
void vxAASBuild::PresizeFileLists(const vxBrushBSP& bsp) {
    int counts[4] = {1, 1, 1, 1};  // nodes, areas, face references, winding points
    CountTree_r(bsp.root, nullptr, counts);
    const int nodes = counts[0];
    const int areas = counts[1];
    const int faceRefs = counts[2];
    const int points = counts[3];
    file->Planes().SetGranularity(1024);
    file->Planes().Resize(nodes / 2);
    file->Vertices().SetGranularity(1024);
    file->Vertices().Resize(points / 3);
    file->Edges().SetGranularity(1024);
    file->Edges().Resize(points / 2);
    file->EdgeIndexes().SetGranularity(4096);
    file->EdgeIndexes().Resize(points);
    file->Faces().SetGranularity(1024);
    file->Faces().Resize(faceRefs);
    file->FaceIndexes().SetGranularity(4096);
    file->FaceIndexes().Resize(faceRefs);
    file->Areas().SetGranularity(1024);
    file->Areas().Resize(areas);
    file->Nodes().SetGranularity(1024);
    file->Nodes().Resize(nodes);
}

bool vxAASBuild::StoreAAS(const vxBrushBSP& bsp, const char* mapName) {
    common->Printf("[Store AAS]\n");
    storeMapName = mapName ? mapName : "";
    ReleaseStore();
    vertexHash = new vxHashIndex(VERTEX_HASH_SIZE, 1024);
    edgeHash = new vxHashIndex(EDGE_HASH_SIZE, 1024);
    storePlanes = new vxPlaneTable(1024);
    // Vertex keys are measured from this corner, so it must be set before the first vertex is
    // looked up and stay fixed until the walk ends.
    hashMins = bsp.treeBounds[0];

    delete file;
    file = new vxAASFileLocal;
    file->Clear();
    PresizeFileLists(bsp);

    // Record 0 of the edges, faces, areas and nodes is a dummy. That frees 0 to mean "none" and
    // lets the sign of a number carry a direction or kind, which 0 could not.
    file->Edges().Append(vxAASEdge{{0, 0}});
    vxAASFace noFace = {};
    file->Faces().Append(noFace);
    vxAASArea noArea = {};
    file->Areas().Append(noArea);
    vxAASNode noNode = {};
    file->Nodes().Append(noNode);

    vxBrushBSPTreeNode* root = bsp.root;
    if (root && !IsSolid(root)) {
        if (root->children[0] || root->children[1]) {
            StoreNode_r(root);
        } else {
            // A tree that is a single leaf has no node to hold the child number, so the result is
            // dropped and just the area is kept.
            int child;
            StoreLeafArea(root, child);
        }
    }
    // The file's plane list holds the pairs the store numbered.
    for (int i = 0; i < storePlanes->Num(); i++) {
        file->Planes().Append((*storePlanes)[i]);
    }
    file->FinishAreas();
    ReleaseStore();
    common->Printf("\r%6d areas\n", file->Areas().Num());
    return true;
}

int vxAASBuild::StorePlane(const vxPlane& plane) {
    const int planeNum = storePlanes->FindOrAddPlane(plane, 0.00001f, 0.01f);
    // Nodes and faces keep the plane number in an unsigned short: 65535 still fits, while 65536
    // would wrap to 0.
    if (planeNum > MAX_STORED_PLANES) {
        ReleaseStore();
        FileLimitError("planes", MAX_STORED_PLANES);
    }
    return planeNum;
}

// Appends its record before walking the children, so a node has a lower number than the nodes
// below it. The children are written through the list by index, since the recursion appends to
// that list and may move its records.
int vxAASBuild::StoreNode_r(vxBrushBSPTreeNode* node) {
    const int planeNum = StorePlane(node->plane);
    const int nodeNum = file->Nodes().Num();
    vxAASNode record = {};
    record.planeNum = static_cast<unsigned short>(planeNum);
    file->Nodes().Append(record);
    const int front = StoreChild(node->children[0]);
    file->Nodes()[nodeNum].children[0] = front;
    const int back = StoreChild(node->children[1]);
    file->Nodes()[nodeNum].children[1] = back;
    // Nothing open lies below. Nodes further down have removed themselves in the same way, so this
    // record is the last one and removing it shifts no other number.
    if (front == 0 && back == 0) {
        file->Nodes().RemoveIndex(nodeNum);
        return 0;
    }
    return nodeNum;
}

// Encodes a child for the node record: a positive number is a node, a negative one an area, and 0
// is solid or without an area. Area 5 is stored as -5.
int vxAASBuild::StoreChild(vxBrushBSPTreeNode* child) {
    if (!child || IsSolid(child)) {
        return 0;
    }
    if (child->children[0] || child->children[1]) {
        return StoreNode_r(child);
    }
    int out = 0;
    return StoreLeafArea(child, out) ? out : 0;
}

bool vxAASBuild::StoreLeafArea(vxBrushBSPTreeNode* node, int& out) {
    // A leaf met again answers with the area it already has, so it is never stored twice.
    if (node->areaNum) {
        out = -node->areaNum;
        return true;
    }
    // The loop below appends no areas, so this stays the index the record gets. It also appends to
    // the face indexes nowhere but here, which keeps the area's faces in one run from firstFace.
    const int areaNum = file->Areas().Num();
    const int firstFace = file->FaceIndexes().Num();
    int numFaces = 0;
    for (vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
        const int side = p->SideOf(node);
        int faceNum;
        // The leaf on the other side has already made this face. Side 0 refers to it by its
        // positive number and side 1 by the negative one.
        if (p->faceNum > 0) {
            faceNum = side == 1 ? -p->faceNum : p->faceNum;
        } else if (!StorePortalFace(p, side, faceNum)) {
            continue;
        }
        // Tested before the number is narrowed to a short, where 32768 would turn negative. Leaves
        // without a usable face do not get here.
        if (areaNum > MAX_STORED_AREAS) {
            ReleaseStore();
            FileLimitError("areas", MAX_STORED_AREAS);
        }
        file->FaceIndexes().Append(faceNum);
        numFaces++;
        vxAASFace& face = file->Faces()[faceNum > 0 ? faceNum : -faceNum];
        face.areas[faceNum > 0 ? 0 : 1] = static_cast<short>(areaNum);
    }
    // Without faces no area record is made, and StoreChild treats the leaf like a solid one.
    if (numFaces == 0) {
        out = 0;
        return false;
    }
    out = -areaNum;
    node->areaNum = areaNum;
    vxAASArea area = {};
    area.numFaces = numFaces;
    area.firstFace = firstFace;
    area.flags = static_cast<unsigned short>(node->flags & 0xffff);
    area.contents = static_cast<unsigned short>(node->contents & 0xffff);
    file->Areas().Append(area);
    PrintThrottled("\r%6d", file->Areas().Num());
    return true;
}

bool vxAASBuild::StorePortalFace(vxBrushBSPPortal* portal, int side, int& out) {
    const vxWinding* w = portal->winding;
    if (!w) {
        return false;
    }
    // As long as the winding needs: no fixed room.
    vxList<int> edgeNums(64);
    // Each edge starts at the vertex where the last kept edge ended. If that was vertex 7 and the
    // next point also resolves to 7, the edge is dropped and the following one still starts at 7,
    // so the loop stays closed up.
    int previousEnd = 0;
    bool havePrevious = false;
    const int numPoints = w->GetNumPoints();
    for (int i = 0; i < numPoints; i++) {
        const vxVec5& a = (*w)[i];
        const vxVec5& b = (*w)[(i + 1) % numPoints];
        int edgeNum;
        FindOrAddEdge(vxVec3(a.x, a.y, a.z), vxVec3(b.x, b.y, b.z), edgeNum, havePrevious ? &previousEnd : nullptr);
        if (edgeNum == 0) {
            continue;
        }
        edgeNums.Append(edgeNum);
        const vxAASEdge& edge = file->Edges()[edgeNum > 0 ? edgeNum : -edgeNum];
        // A negative number walks the edge backwards, so it ends at the edge's first vertex.
        previousEnd = edgeNum > 0 ? edge.vertexNum[1] : edge.vertexNum[0];
        havePrevious = true;
    }
    if (edgeNums.Num() < 3) {
        return false;
    }
    // An edge used twice, in either direction, means the outline folds onto itself and bounds no
    // proper polygon.
    for (int i = 0; i < edgeNums.Num(); i++) {
        for (int j = i + 1; j < edgeNums.Num(); j++) {
            if (edgeNums[i] == edgeNums[j] || edgeNums[i] == -edgeNums[j]) {
                return false;
            }
        }
    }
    const int faceNum = file->Faces().Num();
    // The portal is marked once the checks have passed. The number is the index of the record
    // appended below, as nothing in between adds a face.
    portal->faceNum = faceNum;
    const int planeNum = StorePlane(portal->plane);
    const int firstEdge = file->EdgeIndexes().Num();
    for (int i = 0; i < edgeNums.Num(); i++) {
        file->EdgeIndexes().Append(edgeNums[i]);
    }
    out = side == 1 ? -faceNum : faceNum;
    vxAASFace face = {};
    face.planeNum = static_cast<unsigned short>(planeNum);
    face.flags = static_cast<unsigned short>(portal->flags & 0xffff);
    face.numEdges = edgeNums.Num();
    face.firstEdge = firstEdge;
    file->Faces().Append(face);
    return true;
}

// Gives 0 when both points resolve to one vertex, a negative number when the edge is stored the
// other way round, and a positive one otherwise.
void vxAASBuild::FindOrAddEdge(const vxVec3& first, const vxVec3& second, int& out, const int* firstVertex) {
    int v1;
    bool found1 = true;
    if (firstVertex) {
        v1 = *firstVertex;
    } else {
        found1 = FindOrAddVertex(first, v1);
    }
    int v2;
    const bool found2 = FindOrAddVertex(second, v2);
    if (v1 == v2) {
        out = 0;
        return;
    }
    // The sum is the same in both directions, so the edge from 3 to 8 and the one from 8 to 3
    // share key 11.
    const int key = (v1 + v2) & (EDGE_HASH_SIZE - 1);
    // A vertex added just now cannot be on a stored edge, so the search is skipped.
    if (found1 && found2) {
        for (int e = edgeHash->First(key); e >= 0; e = edgeHash->Next(e)) {
            const vxAASEdge& edge = file->Edges()[e];
            if (edge.vertexNum[0] == v2 && edge.vertexNum[1] == v1) {
                out = -e;
                return;
            }
            if (edge.vertexNum[0] == v1 && edge.vertexNum[1] == v2) {
                out = e;
                return;
            }
        }
    }
    out = file->Edges().Num();
    edgeHash->Add(key, out);
    file->Edges().Append(vxAASEdge{{v1, v2}});
}

bool vxAASBuild::FindOrAddVertex(const vxVec3& point, int& out) {
    vxVec3 snapped = point;
    for (int a = 0; a < 3; a++) {
        const float r = std::floor(snapped[a] + 0.5f);
        // Coordinates within 0.01 of a whole number are rounded to it: 15.995 becomes 16, while
        // 15.98 stays.
        if (std::fabs(snapped[a] - r) < 0.01f) {
            snapped[a] = r;
        }
    }
    // A point 10 units along x and 6 along y from the corner is in column (10 + 2) >> 2 = 3 and
    // row (6 + 2) >> 2 = 2, which gives key 2 * 64 + 3 = 131. Height is not in the key, so the
    // comparison below must test z too.
    const int ix = vxMath::FloatToIntSat(snapped.x - hashMins.x + 0.5f);
    const int iy = vxMath::FloatToIntSat(snapped.y - hashMins.y + 0.5f);
    // Cells of 4 by 4 units, 64 to a row; a multiplication, as points left of the bounds go negative.
    const int key = ((((iy + 2) >> 2) * 64) + ((ix + 2) >> 2)) & (VERTEX_HASH_SIZE - 1);
    const vxList<vxVec3>& vertices = file->Vertices();
    for (int v = vertexHash->First(key); v >= 0; v = vertexHash->Next(v)) {
        const vxVec3& stored = vertices[v];
        if (std::fabs(snapped.z - stored.z) < 0.1f && std::fabs(snapped.x - stored.x) < 0.1f &&
            std::fabs(snapped.y - stored.y) < 0.1f) {
            // The stored vertex stands for the point, whose own coordinates are dropped.
            out = v;
            return true;
        }
    }
    out = vertices.Num();
    vertexHash->Add(key, out);
    file->Vertices().Append(snapped);
    return false;
}
