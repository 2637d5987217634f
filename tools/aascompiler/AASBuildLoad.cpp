// The AAS compiler's input: which entity classes use the type, the brushes of the world and the
// obstacle entities (brush primitives and, on request, patches) with their navigation contents,
// and the compiled map's BSP, whose opaque leaves mark brush sides no mover ever reaches.
#include <cmath>
#include <cstring>

#include "core/geometry/MapFile.h"
#include "core/geometry/Winding.h"
#include "core/lib/Heap.h"
#include "core/math/Angles.h"
#include "core/text/Lexer.h"
#include "core/text/Token.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "renderer/Material.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/Brush.h"

namespace {

// The editor's tool bit that keeps entity definitions from precaching their media.
const int EDITOR_AAS_TOOL = 0x800;

// LoadProcBSP expects this as the first token, compared without regard to case, and ignores the
// whole file when it differs.
const char* const PROC_FILE_ID = "mapProcFile003";
const int PROC_LEXER_FLAGS = 40;

// Sets the tool bit for the duration of a scope, also when an error leaves it.
struct vxAASToolFlagScope {
    vxAASToolFlagScope() { editorFlags |= EDITOR_AAS_TOOL; }
    // Clears the bit whatever it was before, so these scopes must not be nested: the inner one
    // would end the outer one's effect.
    ~vxAASToolFlagScope() { editorFlags &= ~EDITOR_AAS_TOOL; }
};

// Two zero components give the third ±1; an exact ±1 zeroes the others. True when it changed.
bool SnapNormal(vxVec3& n) {
    const vxVec3 before = n;
    for (int a = 0; a < 3; a++) {
        const int b = (a + 1) % 3;
        const int c = (a + 2) % 3;
        // (0, 0, 0.9999) becomes (0, 0, 1). A zero vector would come out as (-1, 0, 0), which is
        // why PatchPlane rejects one before it calls this.
        if (n[b] == 0.0f && n[c] == 0.0f) {
            n[a] = n[a] > 0.0f ? 1.0f : -1.0f;
            return n[a] != before[a];
        }
    }
    // Reached when at least two components are non-zero. A component can be exactly 1 in float
    // beside a tiny one: (1, 0.00001, 0) becomes (1, 0, 0).
    for (int a = 0; a < 3; a++) {
        if (n[a] == 1.0f || n[a] == -1.0f) {
            n[(a + 1) % 3] = 0.0f;
            n[(a + 2) % 3] = 0.0f;
            break;
        }
    }
    return n.x != before.x || n.y != before.y || n.z != before.z;
}

int MaterialContents(const char* name) {
    const vxMaterial* material = declManager->FindMaterial(name, true);
    // A material that is not found adds no bits, so it cannot make a brush matter to navigation by
    // itself.
    return material ? material->GetContentFlags() : 0;
}

vxVec3 PatchPoint(const vxSurface_Patch& patch, int column, int row) {
    // Vertices are stored row by row: in a patch 5 wide, column 2 of row 1 is vertex 7.
    return patch.vertices[row * patch.width + column].position;
}

// A plane through p1 with the normal of the two edges, snapped; false for a zero normal.
bool PatchPlane(const vxVec3& p1, const vxVec3& e1, const vxVec3& e2, vxPlane& plane) {
    vxVec3 normal = e1.Cross(e2);
    // The length is zero when the three points lie on one line or coincide; the caller then skips
    // that triangle.
    if (normal.Normalize() == 0.0f) {
        return false;
    }
    SnapNormal(normal);
    // The distance is taken after the snap, so the plane still passes through p1 with the changed
    // normal.
    plane = vxPlane(normal, -(normal * p1));
    return true;
}

}  // namespace

// Returns 0 for a material navigation does not care about, and the converters then make no brush.
// Blocking contents win outright: water combined with solid gives AREACONTENTS_IMPASSABLE alone,
// while water combined with an area portal keeps both bits.
int vxAASBuild::NavContentsFromMaterial(int materialContents) {
    if (materialContents & (CONTENTS_SOLID | CONTENTS_MONSTERCLIP | CONTENTS_AAS_SOLID)) {
        return AREACONTENTS_IMPASSABLE;
    }
    int contents = 0;
    if (materialContents & CONTENTS_WATER) {
        contents |= AREACONTENTS_WATER;
    }
    if (materialContents & CONTENTS_AREAPORTAL) {
        contents |= AREACONTENTS_CLUSTERPORTAL;
    }
    if (materialContents & CONTENTS_AAS_OBSTACLE) {
        contents |= AREACONTENTS_OBSTACLE;
    }
    return contents;
}

// The list serves twice in CompileType: an empty one ends the compile early, and a filled one
// tells RemoveOutside which entities count. An entity without a classname is checked as an empty
// name.
bool vxAASBuild::CollectTypeEntityClasses(const vxMapFile* map, vxList<vxStr>& classNames) const {
    vxAASToolFlagScope toolFlag;
    for (int i = 0; i < map->GetNumEntities(); i++) {
        const vxKeyValue* kv = map->GetEntity(i)->epairs.FindKey("classname");
        const char* className = kv ? kv->GetValue().c_str() : "";
        if (!typeSettings->ValidEntity(className)) {
            continue;
        }
        bool known = false;
        for (int j = 0; j < classNames.Num() && !known; j++) {
            known = vxStr::Compare(classNames[j].c_str(), className) == 0;
        }
        if (!known) {
            classNames.Append(className);
        }
    }
    return classNames.Num() > 0;
}

vxBrushChain& vxAASBuild::LoadMapBrushes(const vxMapFile* map, vxBrushChain& chain) const {
    common->Printf("[Brush Load]\n");
    // Entity 0 is the world and is loaded without a class check; later entities contribute brushes
    // just when they are obstacles.
    if (map->GetNumEntities() > 0) {
        LoadEntityBrushes(map->GetEntity(0), 0, chain);
    }
    for (int i = 1; i < map->GetNumEntities(); i++) {
        const vxKeyValue* kv = map->GetEntity(i)->epairs.FindKey("classname");
        if (kv && vxStr::CompareNoCase(kv->GetValue().c_str(), "func_aas_obstacle") == 0) {
            LoadEntityBrushes(map->GetEntity(i), i, chain);
        }
    }
    common->Printf("%6d brushes\n", chain.count);
    return chain;
}

vxBrushChain& vxAASBuild::LoadEntityBrushes(const vxMapEntity* entity, int entityNum, vxBrushChain& chain) const {
    vxVec3 origin;
    entity->epairs.GetVector("origin", "0 0 0", origin);
    vxMat3 axis;
    // A "rotation" matrix takes precedence over "angle", which is a yaw in degrees. With neither
    // key, or an angle of 0, the brushes keep their orientation.
    if (entity->epairs.FindKey("rotation")) {
        entity->epairs.GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", axis);
    } else {
        const float angle = entity->epairs.GetFloat("angle", "0");
        if (angle != 0.0f) {
            axis = vxAngles(0.0f, angle, 0.0f).ToMat3();
        } else {
            axis = mat3Identity;
        }
    }
    for (int i = 0; i < entity->GetNumPrimitives(); i++) {
        const vxMapPrimitive* primitive = entity->GetPrimitive(i);
        if (primitive->GetType() == vxMapPrimitive::TYPE_BRUSH) {
            ConvertMapBrush(static_cast<const vxMapBrush*>(primitive), origin, axis, entityNum, i, chain);
        } else if (primitive->GetType() == vxMapPrimitive::TYPE_PATCH && typeSettings->usePatches) {
            ConvertMapPatch(static_cast<const vxMapPatch*>(primitive), origin, axis, entityNum, i, chain);
        }
    }
    return chain;
}

// Side contents are combined before they are judged, so a single side with a blocking material
// makes the whole brush impassable. Brushes without navigation contents are dropped silently,
// degenerate ones with a warning.
vxBrushChain& vxAASBuild::ConvertMapBrush(const vxMapBrush* mapBrush, const vxVec3& origin, const vxMat3& axis,
                                          int entityNum, int primitiveNum, vxBrushChain& chain) const {
    int materialContents = 0;
    vxList<vxBrushFace*> sideList;
    for (int i = 0; i < mapBrush->GetNumSides(); i++) {
        const vxMapBrushSide* mapSide = mapBrush->GetSide(i);
        materialContents |= MaterialContents(mapSide->GetMaterial());
        vxPlane plane = mapSide->GetPlane();
        vxVec3 normal = plane.Normal();
        if (SnapNormal(normal)) {
            plane.SetNormal(normal);
            // Once the normal has been snapped, a distance within 0.0001 of a whole number is
            // rounded too: 63.99995 becomes 64, while 63.99 stays. This lets planes meant to be
            // the same compare equal.
            const float rounded = std::floor(plane.d + 0.5f);
            if (std::fabs(plane.d - rounded) < 0.0001f) {
                plane.d = rounded;
            }
        }
        sideList.Append(new vxBrushFace(plane, -1));
    }
    const int contents = NavContentsFromMaterial(materialContents);
    // The contents are known only after the last side, when the faces already exist. No brush has
    // taken them yet, so they are deleted here.
    if (contents == 0) {
        for (int i = 0; i < sideList.Num(); i++) {
            delete sideList[i];
        }
        return chain;
    }
    vxBrush* brush = new vxBrush;
    brush->contents = contents;
    // From here the faces are left to the brush: on failure the brush alone is deleted, not the
    // list's entries.
    if (!brush->InitFromSides(sideList)) {
        common->Warning("brush primitive %d on entity %d is degenerate", primitiveNum, entityNum);
        delete brush;
        return chain;
    }
    brush->entityNum = entityNum;
    brush->primitiveNum = primitiveNum;
    // The sides were built in the entity's own space; this moves the finished brush to its place
    // in the world.
    brush->ApplyTransform(origin, axis);
    chain.Append(brush);
    return chain;
}

vxBrushChain& vxAASBuild::ConvertMapPatch(const vxMapPatch* patch, const vxVec3& origin, const vxMat3& axis,
                                          int entityNum, int primitiveNum, vxBrushChain& chain) const {
    const int contents = NavContentsFromMaterial(MaterialContents(patch->GetMaterial()));
    if (contents == 0) {
        return chain;
    }
    // Subdivision works on a copy, so the map's own patch keeps its control points for the
    // reachability stage, which reads the same map.
    vxSurface_Patch mesh(patch->maxWidth, patch->maxHeight);
    static_cast<vxSurface_Patch&>(mesh) = static_cast<const vxSurface_Patch&>(*patch);
    if (patch->explicitSubdivision) {
        mesh.SubdivideExplicit(patch->horizontalSubdivisions, patch->verticalSubdivisions, false, true);
    } else {
        mesh.Subdivide(24.0f, 24.0f, -1.0f, false);
    }

    int made = 0;
    // Makes one brush from a flat polygon. A polygon that gives no brush is skipped without a
    // word, and made counts those that reached the chain. The patch flag keeps MayMergeBrushes
    // from joining them to others.
    auto addBrush = [&](const vxVec3* points, int numPoints, const vxPlane& plane) {
        vxWinding w;
        for (int k = 0; k < numPoints; k++) {
            w.AddPoint(points[k]);
        }
        vxBrush* brush = new vxBrush;
        brush->contents = contents;
        if (!brush->InitFromWinding(w, plane)) {
            delete brush;
            return;
        }
        brush->entityNum = entityNum;
        brush->primitiveNum = primitiveNum;
        brush->flags |= BRUSH_FROM_PATCH;
        brush->ApplyTransform(origin, axis);
        chain.Append(brush);
        made++;
    };

    // Guards the indexing in PatchPoint. An incomplete grid skips the loops and ends in the
    // warning below; a full 3 by 3 grid has 4 cells and gives at most 8 brushes.
    const bool gridComplete = mesh.width > 0 && mesh.height > 0 && mesh.vertices.Num() >= mesh.width * mesh.height;
    for (int i = 0; gridComplete && i < mesh.width - 1; i++) {
        for (int j = 0; j < mesh.height - 1; j++) {
            const vxVec3 p1 = PatchPoint(mesh, i, j);
            const vxVec3 p2 = PatchPoint(mesh, i + 1, j);
            const vxVec3 p3 = PatchPoint(mesh, i + 1, j + 1);
            const vxVec3 p4 = PatchPoint(mesh, i, j + 1);
            vxPlane plane;
            if (PatchPlane(p1, p2 - p1, p3 - p1, plane)) {
                // The plane comes from p1, p2 and p3. For corners (0,0,0), (8,0,0), (8,8,0) and a
                // p4 at (0,8,0.05) the difference is 0.05, so one four-sided brush will do; with
                // p4 at height 1 the cell becomes two triangles.
                if (std::fabs(plane.Normal() * p4 - plane.Normal() * p1) < 0.1f) {
                    const vxVec3 quad[4] = {p1, p2, p3, p4};
                    addBrush(quad, 4, plane);
                    continue;
                }
                const vxVec3 first[3] = {p1, p2, p3};
                addBrush(first, 3, plane);
            }
            // Also tried when the first triangle has no area, for instance when p1 and p2
            // coincide, since the other half of the cell can still be a real surface.
            if (PatchPlane(p1, p3 - p1, p4 - p1, plane)) {
                const vxVec3 second[3] = {p1, p3, p4};
                addBrush(second, 3, plane);
            }
        }
    }
    if (made == 0) {
        common->Warning("patch primitive %d on entity %d is completely degenerate", primitiveNum, entityNum);
    }
    return chain;
}

void vxAASBuild::FreeProcNodes() {
    Mem_Free(renderNodes);
    // A null pointer is what tells MarkSidesInRenderSolid that there is no BSP to walk.
    renderNodes = nullptr;
    numRenderNodes = 0;
}

// A false result just means that no sides get marked. A file with a valid id but no nodes section
// still gives true, with renderNodes left null.
bool vxAASBuild::LoadProcBSP(const char* name, int minFileTime) {
    vxStr fileName = name;
    fileName.SetFileExtension("proc");
    vxLexer src(fileName.c_str(), PROC_LEXER_FLAGS);
    if (!src.IsLoaded()) {
        common->Warning("vxAASBuild::LoadProcBSP: couldn't load %s", fileName.c_str());
        return false;
    }
    // A file older than the map may describe other geometry, and its opaque leaves could then hide
    // sides that movers do reach.
    if (src.GetFileTime() < minFileTime) {
        return false;
    }
    vxToken token;
    if (!src.ReadToken(&token) || vxStr::CompareNoCase(token.c_str(), PROC_FILE_ID) != 0) {
        common->Warning("vxAASBuild::LoadProcBSP: bad id '%s' instead of '%s'", token.c_str(), PROC_FILE_ID);
        return false;
    }
    FreeProcNodes();
    while (src.ReadToken(&token)) {
        // The sections ahead of the nodes are skipped whole. Reading stops after the nodes, so
        // whatever follows them is not looked at.
        if (token == "model" || token == "shadowModel" || token == "interAreaPortals") {
            src.SkipBracedSection();
            continue;
        }
        if (token == "nodes") {
            ParseProcNodes(src);
            break;
        }
        src.Error("vxAASBuild::LoadProcBSP: bad token \"%s\"", token.c_str());
        return false;
    }
    if (!ProcNodesValid(fileName.c_str())) {
        FreeProcNodes();
        return false;
    }
    return true;
}

void vxAASBuild::ParseProcNodes(vxLexer& src) {
    src.ExpectTokenString("{");
    const int count = src.ParseInt();
    if (count < 0) {
        src.Error("vxAASBuild::ParseProcNodes: bad numProcNodes");
        return;
    }
    FreeProcNodes();
    // Read before the block is allocated, so a count the text cannot hold allocates nothing.
    vxList<vxProcNode> nodes(1024);
    // The count comes from the text, so an overlarge one ends at the first parse error instead of
    // running its full length.
    for (int i = 0; i < count && !src.HadError(); i++) {
        vxProcNode node;
        memset(&node, 0, sizeof(node));
        src.Parse1DMatrix(4, node.plane.ToFloatPtr());
        node.children[0] = src.ParseInt();
        node.children[1] = src.ParseInt();
        nodes.Append(node);
    }
    // With no nodes there is no first element to copy from, and renderNodes stays null.
    if (nodes.Num() > 0) {
        renderNodes = static_cast<vxProcNode*>(Mem_ClearedAlloc(nodes.Num() * static_cast<int>(sizeof(vxProcNode))));
        numRenderNodes = nodes.Num();
        memcpy(renderNodes, &nodes[0], nodes.Num() * sizeof(vxProcNode));
    }
    src.ExpectTokenString("}");
}

// A child must have a higher index than its parent, so every step of the walk goes forward and it
// cannot loop: in a tree of 10 nodes, node 3 may point to 4 but not to 2 or 10. Zero and negative
// children are leaves and are not used as indices.
bool vxAASBuild::ProcNodesValid(const char* fileName) const {
    for (int i = 0; i < numRenderNodes; i++) {
        for (int c = 0; c < 2; c++) {
            const int child = renderNodes[i].children[c];
            if (child > 0 && (child <= i || child >= numRenderNodes)) {
                common->Warning("vxAASBuild::LoadProcBSP: bad child in node %d of %s", i, fileName);
                return false;
            }
        }
    }
    return true;
}

void vxAASBuild::MarkSidesInRenderSolid(vxBrushChain& chain) {
    if (!renderNodes) {
        return;
    }
    int clipped = 0;
    for (vxBrush* b = chain.head; b; b = b->next) {
        for (int i = 0; i < b->GetNumSides(); i++) {
            vxBrushFace* side = b->GetSide(i);
            if (!side->winding) {
                continue;
            }
            vxBounds bounds;
            side->winding->GetBounds(bounds);
            const vxVec3 halfSize = (bounds[1] - bounds[0]) * 0.5f;
            const vxVec3 center = bounds[0] + halfSize;
            // The sphere around the side's bounds lets the walk pass distant planes without
            // splitting. A 64 by 64 square has half size (32, 32, 0) and so a radius of about
            // 45.35; the extra 0.1 matches the tolerance given to Split.
            const float radius = halfSize.Length() + 0.1f;
            if (WindingInRenderSolid_r(0, *side->winding, side->plane.Normal(), center, radius)) {
                // The side stays part of its brush; the flag just keeps it from being chosen to
                // split the BSP.
                side->flags |= SIDE_NO_SPLITTER;
                clipped++;
            }
        }
    }
    common->Printf("%6d brush sides clipped\n", clipped);
}

// True when every piece of the winding ends in an opaque leaf; one piece in an area is enough for
// false. The loop follows one piece and recursion handles the other at each split, so the depth
// grows with splits rather than with every node passed.
bool vxAASBuild::WindingInRenderSolid_r(int nodeNum, const vxWinding& w, const vxVec3& normal, const vxVec3& center,
                                        float radius) const {
    // The winding is cut as the walk goes down; heap windings take any number of points.
    vxWinding* part = w.Copy();
    int n = nodeNum;
    // The test stands at the end because 0 means the root on entry but an opaque leaf once it
    // comes from a child. A continue jumps to that test, so it also ends the walk at a leaf.
    do {
        const vxProcNode& node = renderNodes[n];
        // After a split, center and radius still describe the whole winding. They enclose each
        // piece as well, so the shortcut stays correct and at worst a needless Split is made.
        const float dist = node.plane.Distance(center);
        if (dist > radius) {
            n = node.children[0];
            continue;
        }
        if (dist < -radius) {
            n = node.children[1];
            continue;
        }
        vxWinding* front = nullptr;
        vxWinding* back = nullptr;
        const int side = part->Split(node.plane, 0.1f, &front, &back);
        if (side == PLANESIDE_FRONT) {
            n = node.children[0];
        } else if (side == PLANESIDE_BACK) {
            n = node.children[1];
        } else if (side == PLANESIDE_ON) {
            // A winding lying in the node's plane follows the space its side faces. For a normal
            // of (0, 0, 1), a node plane facing up leads to the front child and one facing down to
            // the back child, both of them the space above.
            n = node.plane.Normal() * normal > 0.0f ? node.children[0] : node.children[1];
        } else {
            // A negative child is an area, and both halves are real pieces, so either one being an
            // area settles the answer at once. A back child of 0 is already opaque and needs no
            // recursion.
            bool solid = node.children[0] >= 0 && node.children[1] >= 0;
            if (solid && node.children[1] > 0) {
                solid = WindingInRenderSolid_r(node.children[1], *back, normal, center, radius);
            }
            if (!solid) {
                delete front;
                delete back;
                delete part;
                return false;
            }
            delete part;
            // The front piece becomes the one being followed, and clearing front keeps the delete
            // below from freeing it. The back piece has been dealt with and is freed there.
            part = front;
            front = nullptr;
            n = node.children[0];
        }
        delete front;
        delete back;
    } while (n > 0);
    delete part;
    // The walk stopped at a leaf: 0 is opaque, a negative number is an area.
    return n == 0;
}
