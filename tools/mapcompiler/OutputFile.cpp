// The render and portal file.
#include "tools/mapcompiler/OutputFile.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/geometry/MapFile.h"
#include "core/geometry/Winding.h"
#include "core/lib/HashIndex.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/Material.h"
#include "renderer/shadows/TriSurf.h"
#include "tools/mapcompiler/Areas.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/FaceBsp.h"
#include "tools/mapcompiler/TreePortals.h"

namespace {

// Builds the whole map file as text in one string, then hands it to the file system in a single
// write. WriteOutputFile drives the work: entity models first, then the world's portals and area
// nodes when it has more than one area, then the lights' shadow volumes. A surface goes from
// optimise groups to a gathered triangle list, to a welded triSurf_t, to text. The node tree has
// to be pruned before it is numbered and numbered before it is written. Writing uses up its input:
// groups are flagged, subtrees collapsed and shadow surfaces freed.
void AppendFormat(std::string& out, const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
// Lines are never cut: names of entities and materials may be of any length, and a cut one
// would leave its string open for the reader.
void AppendFormat(std::string& out, const char* fmt, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    // The first vsnprintf uses up args, so the second, made when the text did not fit, needs its
    // own copy.
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (length > 0 && length < static_cast<int>(sizeof(buffer))) {
        out.append(buffer, static_cast<size_t>(length));
    } else if (length > 0) {
        // vsnprintf also writes a terminating null, so the string grows by one byte more than the
        // text and is then cut back by that byte.
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(length) + 1);
        vsnprintf(&out[at], static_cast<size_t>(length) + 1, fmt, again);
        out.resize(at + static_cast<size_t>(length));
    }
    va_end(again);
}

// Count items a line, each line ended by "\n", a last partial line too.
void EndLineEvery(std::string& out, int i, int count, int perLine) {
    // With 7 items at 3 a line, the breaks follow items 2, 5 and 6. With 6 items they follow 2 and
    // 5, and the last is not doubled, because both conditions share one append.
    if ((i + 1) % perLine == 0 || i + 1 == count) {
        out += "\n";
    }
}

// Writes eight numbers for each vertex (position, texture coordinates, normal), then the indexes,
// 18 to a line, which is six triangles.
void AppendSurface(std::string& out, const triSurf_t* tri) {
    for (int i = 0; i < tri->numVerts; i++) {
        const vxDrawVert& v = tri->verts[i];
        out += "( ";
        AppendProcNumber(out, v.position.x);
        AppendProcNumber(out, v.position.y);
        AppendProcNumber(out, v.position.z);
        AppendProcNumber(out, v.texCoord.x);
        AppendProcNumber(out, v.texCoord.y);
        AppendProcNumber(out, v.normal.x);
        AppendProcNumber(out, v.normal.y);
        AppendProcNumber(out, v.normal.z);
        out += ") ";
        EndLineEvery(out, i, tri->numVerts, 3);
    }
    for (int i = 0; i < tri->numIndexes; i++) {
        AppendFormat(out, "%i ", tri->indexes[i]);
        EndLineEvery(out, i, tri->numIndexes, 18);
    }
}

// Used both for counting the surfaces and for gathering them. The two passes must agree, or the
// count in the model header would not match the surfaces that follow it.
bool SameSurface(const vxOptimizeGroup* a, const vxOptimizeGroup* b) {
    return a->material == b->material && a->mergeKey == b->mergeKey;
}

// Works in two passes, since the header holds the surface count and comes before the surfaces. The
// written flags set by the second pass are not reset here, so an area's groups can be written out
// once.
void WriteOutputSurfaces(std::string& out, int entityNum, int areaNum) {
    vxDmapEntity& e = dmapGlobals.entities[entityNum];
    vxDmapArea& area = e.areas[areaNum];
    int numSurfaces = 0;
    for (const vxOptimizeGroup* g = area.groups; g; g = g->next) {
        if (!g->tris) {
            continue;
        }
        // A group counts only when no earlier group with triangles shares its material and merge
        // key. Groups keyed A, B, A give 2 surfaces.
        bool seen = false;
        for (const vxOptimizeGroup* h = area.groups; h != g && !seen; h = h->next) {
            seen = h->tris && SameSurface(h, g);
        }
        numSurfaces += !seen;
    }
    if (entityNum == 0) {
        AppendFormat(out, "model { /* name = */ \"_area%i\" /* numSurfaces = */ %i\n\n", areaNum, numSurfaces);
    } else {
        const char* name = e.mapEntity->epairs.GetString("name", "");
        if (!name[0]) {
            common->Error("Entity %i has surfaces, but no name key", entityNum);
        }
        AppendFormat(out, "model { /* name = */ \"%s\" /* numSurfaces = */ %i\n\n", name, numSurfaces);
    }
    int surfaceNum = 0;
    for (vxOptimizeGroup* g = area.groups; g; g = g->next) {
        if (g->written) {
            continue;
        }
        // Collects copies of the triangles of this group and of each later one that matches.
        // Starting at g is enough: an earlier match would already have flagged g as written. The
        // groups keep their own lists, and the copies are released below.
        vxMapTri* gathered = nullptr;
        vxMapTri** tail = &gathered;
        for (vxOptimizeGroup* h = g; h; h = h->next) {
            if (!h->written && SameSurface(h, g)) {
                tail = AppendTriListAt(tail, DuplicateTriList(h->tris));
                h->written = true;
            }
        }
        // Every matching group was empty. The count above left these out as well, so no surface
        // number is used.
        if (!gathered) {
            continue;
        }
        if (surfaceNum >= numSurfaces) {
            ReleaseTriList(gathered);
            common->Error("WriteOutputSurfaces: surfaceNum >= numSurfaces");
        }
        // The material name is read from the gathered list, so this has to come before the list is
        // released.
        AppendFormat(out, "/* surface %i */ { \"%s\" ", surfaceNum, gathered->material->GetName());
        surfaceNum++;
        triSurf_t* tri = MapTriListToTriSurface(gathered);
        ReleaseTriList(gathered);
        // The silhouette indexes are needed just for the removal of degenerate triangles and are
        // freed right after it. The counts are printed after that, so that they describe the
        // arrays AppendSurface writes.
        R_RangeCheckIndexes(tri);
        R_BuildSilIndexes(tri);
        R_RemoveDegenerateTriangles(tri);
        R_FreeStaticTriSurfSilIndexes(tri);
        AppendFormat(out, "/* numVerts = */ %i /* numIndexes = */ %i\n", tri->numVerts, tri->numIndexes);
        AppendSurface(out, tri);
        R_FreeStaticTriSurf(tri);
        out += "}\n\n";
    }
    out += "}\n\n";
}

// Each table entry must have a side with a winding, as both are followed unchecked. The two area
// numbers are written in the order the format line names them: area0 on the positive side, area1
// on the negative.
void WriteInterAreaPortals(std::string& out, int numAreas) {
    AppendFormat(out, "interAreaPortals { /* numAreas = */ %i /* numIAP = */ %i\n\n", numAreas, areaPortalCount);
    out += "/* interAreaPortal format is: numPoints positiveSideArea negativeSideArea ( point) ... */\n";
    for (int i = 0; i < areaPortalCount; i++) {
        const vxDmapAreaPortal& ap = areaPortalTable[i];
        const vxWinding* w = ap.side->winding;
        AppendFormat(out, "/* iap %i */ %i %i %i ", i, w->GetNumPoints(), ap.area0, ap.area1);
        for (int j = 0; j < w->GetNumPoints(); j++) {
            out += "( ";
            AppendProcNumber(out, (*w)[j].x);
            AppendProcNumber(out, (*w)[j].y);
            AppendProcNumber(out, (*w)[j].z);
            out += ") ";
        }
        out += "\n";
    }
    out += "}\n\n";
}

void FreeSubtree(vxDmapNode* node);

// The node becomes a leaf of the area; its subtree and the portals in it are released.
void CollapseToLeaf(vxDmapNode* node, int area) {
    FreeSubtree(node->children[0]);
    FreeSubtree(node->children[1]);
    node->children[0] = node->children[1] = nullptr;
    // A plane number of -1 is what marks a leaf throughout the tree code here, and area -1 is the
    // opaque one.
    node->planeNum = -1;
    node->area = area;
    node->opaque = area == -1;
}

// Releases children before their parent. A portal hangs in the lists of both nodes it joins, so it
// is unlinked from the other node before it is deleted; otherwise that node would keep a dangling
// pointer and, if it is freed later, delete the portal again.
void FreeSubtree(vxDmapNode* node) {
    if (node->planeNum != -1) {
        FreeSubtree(node->children[0]);
        FreeSubtree(node->children[1]);
    }
    for (vxDmapPortal* p = node->portals; p;) {
        // The side this node has in the portal, 0 or 1, which also selects the matching next link.
        // That link is read before the portal is deleted.
        const int s = p->nodes[1] == node;
        vxDmapPortal* next = p->next[s];
        if (p->nodes[!s]) {
            RemovePortalFromNode(p, p->nodes[!s]);
        }
        DeleteDmapPortal(p);
        p = next;
    }
    node->portals = nullptr;
    DeleteDmapBrushList(node->brushes);
    ReleaseDmapNode(node);
}

// Not a plain read: for an inner node it prunes the whole subtree, and may turn the child into a
// leaf.
int ChildValue(vxDmapNode* child) { return child->planeNum == -1 ? child->area : PruneAreaNodes(child); }

// Area 0 becomes -1, area 3 becomes -4 and the opaque area -1 becomes 0. Zero cannot be mistaken
// for a node, because node 0 is the head and is nobody's child. Inner nodes must have been
// numbered already.
int ChildNumber(const vxDmapNode* child) { return child->planeNum == -1 ? -1 - child->area : child->nodeNumber; }

// Visits nodes in the same order as NumberAreaNodes, so the lines come out as node 0, 1, 2 and so
// on. Leaves get no line; they appear as child numbers of their parents.
void WriteAreaNodeTree(std::string& out, const vxDmapNode* node) {
    if (node->planeNum == -1) {
        return;
    }
    const vxPlane& p = dmapGlobals.planes[node->planeNum];
    AppendFormat(out, "/* node %i */ ( ", node->nodeNumber);
    AppendProcNumber(out, p.a);
    AppendProcNumber(out, p.b);
    AppendProcNumber(out, p.c);
    AppendProcNumber(out, p.d);
    AppendFormat(out, ") %i %i\n", ChildNumber(node->children[0]), ChildNumber(node->children[1]));
    WriteAreaNodeTree(out, node->children[0]);
    WriteAreaNodeTree(out, node->children[1]);
}

void WriteAreaNodes(std::string& out) {
    vxDmapNode* head = dmapGlobals.entities[0].tree->headNode;
    int numNodes = 0;
    if (head->planeNum != -1) {
        const int a0 = ChildValue(head->children[0]);
        const int a1 = ChildValue(head->children[1]);
        // The value -2 stands for a subtree of mixed areas, so two of them being equal does not
        // mean that both sides are the same area.
        if (a0 == a1 && a0 != -2) {
            CollapseToLeaf(head, a0);
        } else {
            // Numbering from 0 makes the returned next free number the node count as well.
            numNodes = NumberAreaNodes(head, 0);
        }
    }
    AppendFormat(out, "nodes { /* numNodes = */ %i\n\n", numNodes);
    out += "/* node format is: ( planeVector ) positiveChild negativeChild */\n";
    out += "/* a child number of 0 is an opaque, solid area */\n";
    out += "/* negative child numbers are areas: (-1-child) */\n";
    if (head->planeNum == -1) {
        out += "/* node 0 */ ( 0 0 0 0 ) -1 -1\n";
    } else {
        WriteAreaNodeTree(out, head);
    }
    out += "}\n\n";
}

// The light's prebuilt volume, released once written.
void WriteShadowModel(std::string& out, vxDmapLight* light) {
    triSurf_t* tri = light->shadowSurface;
    AppendFormat(out, "shadowModel { /* name = */ \"_prelight_%s\"\n\n", light->name);
    AppendFormat(out,
                 "/* numVerts = */ %i /* noCaps = */ %i /* noFrontCaps = */ %i /* numIndexes = */ %i "
                 "/* planeBits = */ %i\n",
                 tri->numVerts, tri->noCaps, tri->noFrontCaps, tri->numIndexes, tri->capPlaneBits);
    for (int i = 0; i < tri->numVerts; i++) {
        out += "( ";
        AppendProcNumber(out, tri->shadowVerts[i].x);
        AppendProcNumber(out, tri->shadowVerts[i].y);
        AppendProcNumber(out, tri->shadowVerts[i].z);
        out += ") ";
        EndLineEvery(out, i, tri->numVerts, 5);
    }
    for (int i = 0; i < tri->numIndexes; i++) {
        AppendFormat(out, "%i ", tri->indexes[i]);
        EndLineEvery(out, i, tri->numIndexes, 18);
    }
    out += "}\n\n";
    R_FreeStaticTriSurf(tri);
    // Cleared because the surface has just been freed; the light then counts as having no volume.
    light->shadowSurface = nullptr;
}

}  // namespace

void AppendProcNumber(std::string& out, float value) {
    const float rounded = std::floor(value + 0.5f);
    if (std::fabs(value - rounded) < 0.001f) {
        AppendFormat(out, "%i ", vxMath::FloatToIntSat(rounded));
        return;
    }
    char buffer[64];
    int length = snprintf(buffer, sizeof(buffer), "%1.10f", static_cast<double>(value));
    // snprintf returns the length the full text would have had, which may exceed what the buffer
    // holds.
    if (length >= static_cast<int>(sizeof(buffer))) {
        length = static_cast<int>(sizeof(buffer)) - 1;
    }
    // Zeros are trimmed only after a decimal point. Text without one, such as that of an infinity,
    // stays as it is.
    if (strchr(buffer, '.')) {
        while (length > 0 && buffer[length - 1] == '0') {
            length--;
        }
        if (length > 0 && buffer[length - 1] == '.') {
            length--;
        }
    }
    out.append(buffer, static_cast<size_t>(length));
    out += " ";
}

namespace {

// Position and texture coordinates are compared per component, normals by their dot product. A
// difference that is not a number passes the "greater than" tests, so the caller keeps non-finite
// positions away from here.
bool WeldMatches(const vxDrawVert& v, const vxDrawVert& dv) {
    if (std::fabs(dv.position.x - v.position.x) > 0.01f || std::fabs(dv.position.y - v.position.y) > 0.01f ||
        std::fabs(dv.position.z - v.position.z) > 0.01f) {
        return false;
    }
    if (std::fabs(dv.texCoord.x - v.texCoord.x) > 0.001f || std::fabs(dv.texCoord.y - v.texCoord.y) > 0.001f) {
        return false;
    }
    // A zero normal gives a dot product of 0 with anything, which could not reach 0.999. Without
    // this case, vertexes with zero normals would not be shared even when identical.
    const bool zero = v.normal.x == 0.0f && v.normal.y == 0.0f && v.normal.z == 0.0f;
    const bool dvZero = dv.normal.x == 0.0f && dv.normal.y == 0.0f && dv.normal.z == 0.0f;
    return zero ? dvZero : dv.normal * v.normal >= 0.999f;
}

// Emitted vertexes hashed by position in cells of WELD_CELL, wider than twice the position
// tolerance, so a match lies in one of at most two cells per axis; of the matches found the
// lowest index is taken, as the plain search from the first vertex would. The cells are centred
// on whole multiples of the cell, so a corner on the map's grid looks in one cell, not eight.
const float WELD_CELL = 0.025f;

int64_t WeldCell(float v) {
    // Gives the nearest cell: 1.0 / 0.025 is 40, so 1.0 falls in cell 40. The clamp keeps huge
    // values within the range an int64_t can hold, as converting beyond it is undefined.
    const float c = std::floor(v / WELD_CELL + 0.5f);
    return c > 1e15f ? static_cast<int64_t>(1e15)
                     : (c < -1e15f ? static_cast<int64_t>(-1e15) : static_cast<int64_t>(c));
}

// Mixed down to the low bits the hash keeps: corners on the map's grid fall in cells that are
// multiples of a power of two, which would share a few buckets.
int WeldKey(int64_t x, int64_t y, int64_t z) {
    // Unsigned arithmetic lets the products wrap, which signed integers may not do. The final mask
    // keeps the key a non-negative int.
    uint64_t h = static_cast<uint64_t>(x) * 73856093u ^ static_cast<uint64_t>(y) * 19349663u ^
                 static_cast<uint64_t>(z) * 83492791u;
    h ^= h >> 31;
    h *= 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    return static_cast<int>(h & 0x7fffffff);
}

}  // namespace

triSurf_t* MapTriListToTriSurface(const vxMapTri* list) {
    const int numTris = TriListLength(list);
    triSurf_t* tri = R_AllocStaticTriSurf();
    // Room for the worst case, in which no corner is shared. The real counts are set at the end.
    R_AllocStaticTriSurfVerts(tri, numTris * 3);
    R_AllocStaticTriSurfIndexes(tri, numTris * 3);
    // Doubles until there are two buckets per triangle, up to a limit of 1 << 20: 3000 triangles
    // give 8192.
    int hashSize = 1024;
    while (hashSize < numTris * 2 && hashSize < (1 << 20)) {
        hashSize <<= 1;
    }
    vxHashIndex hash(hashSize, numTris * 3 > 16 ? numTris * 3 : 16);
    int numVerts = 0;
    int numIndexes = 0;
    for (; list; list = list->next) {
        for (const vxDrawVert& dv : list->verts) {
            int found = -1;
            // A corner with a non-finite position gets a vertex of its own and is not hashed, so
            // no later corner can be welded to it.
            const bool finite =
                std::isfinite(dv.position.x) && std::isfinite(dv.position.y) && std::isfinite(dv.position.z);
            if (finite) {
                int64_t lo[3], hi[3];
                for (int a = 0; a < 3; a++) {
                    // The reach is slightly more than the 0.01 tolerance, so rounding does not
                    // lose a match at its edge. For 1.0 both ends give cell 40; for 1.01 they give
                    // 40 and 41, and both are searched.
                    lo[a] = WeldCell(dv.position[a] - 0.0101f);
                    hi[a] = WeldCell(dv.position[a] + 0.0101f);
                }
                for (int64_t x = lo[0]; x <= hi[0]; x++) {
                    for (int64_t y = lo[1]; y <= hi[1]; y++) {
                        for (int64_t z = lo[2]; z <= hi[2]; z++) {
                            for (int j = hash.First(WeldKey(x, y, z)); j >= 0; j = hash.Next(j)) {
                                // Chains can also hold vertexes of other cells with the same key,
                                // so each candidate is compared in full. The cheap index test goes
                                // first and skips those that could not improve on the match.
                                if ((found < 0 || j < found) && WeldMatches(tri->verts[j], dv)) {
                                    found = j;
                                }
                            }
                        }
                    }
                }
            }
            if (found < 0) {
                // The first corner at a place sets the stored values, and later matches take them
                // over unchanged. The vertex is hashed under its own cell alone, since the lookup
                // is what covers the neighbours.
                found = numVerts++;
                vxDrawVert& v = tri->verts[found];
                v.position = dv.position;
                v.texCoord = dv.texCoord;
                v.normal = dv.normal;
                if (finite) {
                    hash.Add(WeldKey(WeldCell(v.position.x), WeldCell(v.position.y), WeldCell(v.position.z)), found);
                }
            }
            tri->indexes[numIndexes++] = found;
        }
    }
    tri->numVerts = numVerts;
    tri->numIndexes = numIndexes;
    return tri;
}

// Returns the one area the subtree lies in, or -2 when it holds several. Leaves 3 and 3 turn their
// parent into a leaf of area 3; leaves 3 and -1 leave it standing and return -2.
int PruneAreaNodes(vxDmapNode* node) {
    if (node->planeNum == -1) {
        return node->area;
    }
    // Both children are evaluated before the comparison, so each side is pruned even when the node
    // itself has to stay.
    const int a0 = ChildValue(node->children[0]);
    const int a1 = ChildValue(node->children[1]);
    if (a0 != a1 || a0 == -2) {
        return -2;
    }
    CollapseToLeaf(node, a0);
    return a0;
}

// Numbers a node before its children and returns the next free number. If the head is 0 and its
// first subtree has three inner nodes, they take 1 to 3 and the second subtree starts at 4. Run it
// after pruning, or the removed nodes would leave gaps.
int NumberAreaNodes(vxDmapNode* node, int nextNumber) {
    if (node->planeNum == -1) {
        return nextNumber;
    }
    node->nodeNumber = nextNumber++;
    nextNumber = NumberAreaNodes(node->children[0], nextNumber);
    return NumberAreaNodes(node->children[1], nextNumber);
}

bool WriteOutputFile() {
    common->Printf("----- WriteOutputFile -----\n");
    vxStr name;
    vxStr::Format(name, "%s.proc", dmapGlobals.mapBaseName);
    common->Printf("writing %s\n", name.c_str());
    // The text is made first and written at once, so an error on the way leaves no cut-off file.
    std::string out = "mapProcFile003\n\n";
    // Counts down, so the world, entity 0, has its area models written after those of the other
    // entities.
    for (int i = dmapGlobals.numEntities - 1; i >= 0; i--) {
        vxDmapEntity& e = dmapGlobals.entities[i];
        if (!e.primitives || !e.areas) {
            continue;
        }
        if (i == 0) {
            for (int a = 0; a < e.numAreas; a++) {
                WriteOutputSurfaces(out, 0, a);
            }
            continue;
        }
        // An entity other than the world is written as a single model, from its first area; the
        // count is lowered in the entity itself.
        if (e.numAreas > 1) {
            e.numAreas = 1;
        }
        if (e.numAreas == 0) {
            continue;
        }
        WriteOutputSurfaces(out, i, 0);
    }
    // With a single area there is nothing to connect or tell apart, so neither the portals nor the
    // nodes are written.
    if (dmapGlobals.numEntities > 0 && dmapGlobals.entities[0].numAreas > 1 && dmapGlobals.entities[0].tree) {
        WriteInterAreaPortals(out, dmapGlobals.entities[0].numAreas);
        WriteAreaNodes(out);
    }
    for (int i = 0; i < dmapGlobals.lights.Num(); i++) {
        if (dmapGlobals.lights[i]->shadowSurface) {
            WriteShadowModel(out, dmapGlobals.lights[i]);
        }
    }
    // Replaced whole or not at all: a failed write keeps the earlier file.
    if (fileSystem->WriteFile(name.c_str(), out.data(), static_cast<int>(out.size()), "fs_devpath") !=
        static_cast<int>(out.size())) {
        common->Warning("could not write %s", name.c_str());
        return false;
    }
    return true;
}
