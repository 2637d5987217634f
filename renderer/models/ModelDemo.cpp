// The static model inside a render demo (the DC_DEFINE_MODEL record) and its list and print
// lines.
#include <vector>

#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/DemoFile.h"
#include "renderer/Material.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

// Fields go out one by one in a fixed order that ReadDemoVert mirrors; changing one side alone
// shifts everything after it in the stream. The reader expects 60 bytes a vertex: 12 + 8 + 12 + 12
// + 12 for the vectors and 4 for the colour.
void WriteDemoVert(vxDemoFile* f, const vxDrawVert& v) {
    f->WriteVec3(v.position);
    f->WriteVec2(v.texCoord);
    f->WriteVec3(v.normal);
    f->WriteVec3(v.tangents[0]);
    f->WriteVec3(v.tangents[1]);
    for (int i = 0; i < 4; i++) {
        f->WriteUnsignedChar(v.color[i]);
    }
}

bool ReadDemoVert(vxDemoFile* f, vxDrawVert& v) {
    bool ok = f->ReadVec3(v.position) == 12;
    // The read stands left of the && so it still runs after an earlier failure, while one short
    // read keeps ok false to the end.
    ok = f->ReadVec2(v.texCoord) == 8 && ok;
    ok = f->ReadVec3(v.normal) == 12 && ok;
    ok = f->ReadVec3(v.tangents[0]) == 12 && ok;
    ok = f->ReadVec3(v.tangents[1]) == 12 && ok;
    for (int i = 0; i < 4; i++) {
        ok = f->ReadUnsignedChar(v.color[i]) == 1 && ok;
    }
    return ok;
}

// Growing with what the stream really holds, so a damaged count cannot make us allocate
// more than the record's bytes.
const int DEMO_READ_RESERVE = 4096;

bool ReadDemoIndexes(vxDemoFile* f, std::vector<int32_t>& indexes) {
    int count = 0;
    // Triangles need whole triples: 0 and 6 pass, 7 is refused because one index is left over.
    if (f->ReadInt(count) != 4 || count < 0 || count % 3 != 0) {
        return false;
    }
    indexes.reserve(static_cast<size_t>(count < DEMO_READ_RESERVE ? count : DEMO_READ_RESERVE));
    for (int i = 0; i < count; i++) {
        int index = 0;
        if (f->ReadInt(index) != 4) {
            return false;
        }
        indexes.push_back(index);
    }
    return true;
}

bool ReadDemoVerts(vxDemoFile* f, std::vector<vxDrawVert>& verts) {
    int count = 0;
    if (f->ReadInt(count) != 4 || count < 0) {
        return false;
    }
    verts.reserve(static_cast<size_t>(count < DEMO_READ_RESERVE ? count : DEMO_READ_RESERVE));
    for (int i = 0; i < count; i++) {
        vxDrawVert v;
        if (!ReadDemoVert(f, v)) {
            return false;
        }
        verts.push_back(v);
    }
    return true;
}

// Valid indexes run from 0 to numVerts - 1. An empty list passes even with no vertices, so a
// surface written without geometry is accepted; with numVerts 0 a single index fails.
bool IndexesInRange(const std::vector<int32_t>& indexes, int numVerts) {
    for (int32_t index : indexes) {
        if (index < 0 || index >= numVerts) {
            return false;
        }
    }
    return true;
}

}  // namespace

void vxRenderModelStatic::WriteToDemoFile(vxDemoFile* f) {
    archivedFrame = tr.frameCount;
    if (r_showDemo.GetBool()) {
        common->Printf("write DC_DEFINE_MODEL\n");
    }
    // The tag comes first, yet ReadFromDemoFile starts at the name, so its caller must already
    // have consumed the tag.
    f->WriteInt(DC_DEFINE_MODEL);
    f->WriteHashString(Name());
    f->WriteInt(surfaces.Num());
    for (int i = 0; i < surfaces.Num(); i++) {
        const modelSurface_t& surf = surfaces[i];
        const triSurf_t* tri = surf.geometry;
        f->WriteHashString(surf.material ? surf.material->GetName() : "");
        // Missing geometry is stored as two zero counts, and reads back as an allocated surface
        // with no vertices or indexes rather than as a null pointer.
        const int numIndexes = tri ? tri->numIndexes : 0;
        const int numVerts = tri ? tri->numVerts : 0;
        f->WriteInt(numIndexes);
        for (int j = 0; j < numIndexes; j++) {
            f->WriteInt(tri->indexes[j]);
        }
        f->WriteInt(numVerts);
        for (int j = 0; j < numVerts; j++) {
            WriteDemoVert(f, tri->verts[j]);
        }
    }
}

// Rebuilds the model in place from one record, reading in exactly the order WriteToDemoFile wrote.
// The first bad count, short read or out-of-range index ends the loop, and the model becomes the
// default one.
void vxRenderModelStatic::ReadFromDemoFile(vxDemoFile* f) {
    PurgeModel();
    InitEmpty(f->ReadHashString());

    int numSurfaces = 0;
    bool ok = f->ReadInt(numSurfaces) == 4 && numSurfaces >= 0;
    std::vector<int32_t> indexes;
    std::vector<vxDrawVert> verts;
    for (int i = 0; ok && i < numSurfaces; i++) {
        const vxMaterial* material = declManager->FindMaterial(f->ReadHashString(), true);
        // Both buffers are reused across surfaces and the readers only append, so without
        // clearing, a second surface would also contain the first one's data.
        indexes.clear();
        verts.clear();
        // Indexes precede the vertices in the stream, so their range can be checked only once both
        // lists are in.
        ok = ReadDemoIndexes(f, indexes) && ReadDemoVerts(f, verts) &&
             IndexesInRange(indexes, static_cast<int>(verts.size()));
        if (!ok) {
            break;
        }
        // Allocated only after the data has passed, so a damaged surface leaves no half-filled
        // geometry behind.
        triSurf_t* tri = R_AllocStaticTriSurf();
        tri->numIndexes = static_cast<int>(indexes.size());
        tri->numVerts = static_cast<int>(verts.size());
        if (tri->numIndexes > 0) {
            R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
            memcpy(tri->indexes, indexes.data(), indexes.size() * sizeof(int32_t));
        }
        if (tri->numVerts > 0) {
            R_AllocStaticTriSurfVerts(tri, tri->numVerts);
            memcpy(tri->verts, verts.data(), verts.size() * sizeof(vxDrawVert));
        }
        modelSurface_t surf;
        // The record holds no identifier, so every surface read back gets 0.
        surf.identifier = 0;
        surf.material = material;
        surf.geometry = tri;
        AddSurface(surf);
    }
    if (!ok) {
        common->Warning("DC_DEFINE_MODEL: damaged model record '%s' in demo '%s'", name.c_str(), f->GetName());
        MakeDefaultModel();
        return;
    }
    // Bounds are not in the record; they are worked out here from the surfaces just added.
    FinishSurfaces();
}

void vxRenderModelStatic::List() const {
    int totalTris = 0;
    int totalVerts = 0;
    // Stays 'C' unless some surface with geometry is not a closed hull, so a model without any
    // geometry also shows it.
    char closed = 'C';
    for (int j = 0; j < NumSurfaces(); j++) {
        const triSurf_t* tri = Surface(j)->geometry;
        // Skipped surfaces add nothing to the totals but still count in the NumSurfaces() column.
        if (!tri) {
            continue;
        }
        if (!tri->closedHull) {
            closed = ' ';
        }
        totalTris += tri->numIndexes / 3;
        totalVerts += tri->numVerts;
    }
    // Whole kilobytes, rounded down: 1536 bytes print as 1k.
    common->Printf("%c%4ik %3i %4i %4i %s", closed, Memory() / 1024, NumSurfaces(), totalVerts, totalTris, Name());
    if (IsDynamicModel() == DM_CACHED) {
        common->Printf(" (DM_CACHED)");
    }
    if (IsDynamicModel() == DM_CONTINUOUS) {
        common->Printf(" (DM_CONTINUOUS)");
    }
    if (defaulted) {
        common->Printf(" (DEFAULTED)");
    }
    // Only the x extent is tested. The zero bounds FinishSurfaces leaves on a model without
    // surfaces give 0 <= 0 and earn the tag.
    if (bounds[1][0] <= bounds[0][0]) {
        common->Printf(" (EMPTY BOUNDS)");
    }
    if (bounds[1][0] - bounds[0][0] > 100000) {
        common->Printf(" (HUGE BOUNDS)");
    }
    common->Printf("\n");
}

void vxRenderModelStatic::Print() const {
    common->Printf("%s\n", name.c_str());
    common->Printf("Static model.\n");
    common->Printf("bounds: (%f %f %f) to (%f %f %f)\n", bounds[0][0], bounds[0][1], bounds[0][2], bounds[1][0],
                   bounds[1][1], bounds[1][2]);
    common->Printf("    verts  tris material\n");
    for (int i = 0; i < NumSurfaces(); i++) {
        const modelSurface_t* surf = Surface(i);
        const char* materialName = surf->material ? surf->material->GetName() : "";
        const triSurf_t* tri = surf->geometry;
        if (!tri) {
            common->Printf("%2i: %s, NULL surface geometry\n", i, materialName);
            continue;
        }
        common->Printf("%2i: %5i %5i %s", i, tri->numVerts, tri->numIndexes / 3, materialName);
        // Ends the line begun by the previous call, so both branches must carry the newline.
        common->Printf(tri->deriveNormals ? " (smoothed)\n" : "\n");
    }
}
