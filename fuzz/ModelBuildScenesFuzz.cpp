// libFuzzer target for the surface builders: the input is decoded into a small ASE scene, a
// LightWave object and a Collada document (counts, indexes and map references taken from the
// bytes, so they may point anywhere), each built into a static model. Every surface a builder
// leaves must index only its own vertices. A crash, a read past an array, a leak or undefined
// behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/lib/Heap.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Material.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelCollada.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelScene.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/DeclManagerDouble.h"

namespace {

// Turns the first byte into a choice of builder and of surface merging, then passes the rest
// through one byte cursor that the builder reads in a fixed order. Each builder fills a scene,
// converts it into a local static model and hands that to the index check. Since all values come
// from the same cursor, adding, dropping or reordering a read changes the meaning of the bytes
// after it, and so of saved inputs. The material manager and default material are made once at
// start-up and shared by all inputs.
vxFuzzFiles files;

class vxFuzzMaterials : public vxDeclManagerDouble {
public:
    // Entries are not erased between inputs, so the pointers handed out stay valid and a name
    // keeps the flags it got on its first lookup for the life of the process.
    std::map<std::string, std::unique_ptr<vxMaterial>> materials;
    const vxMaterial* FindMaterial(const char* name, bool) override {
        // operator[] inserts the empty slot first, so size() below already counts the new name:
        // the third name is discrete, the fifth gets the bump text and the fifteenth gets both.
        std::unique_ptr<vxMaterial>& slot = materials[name];
        if (!slot) {
            slot.reset(new vxMaterial);
            // Every third name is discrete, every fifth wants bump-rendered normals.
            if (materials.size() % 3 == 0) {
                slot->surfaceFlags |= SURF_DISCRETE;
            }
            if (materials.size() % 5 == 0) {
                slot->renderBump = "-size 16 16 x";
            }
        }
        return slot.get();
    }
};

vxFuzzMaterials* decls = nullptr;

// Returns by value, so a c_str() taken from the result lasts only to the end of that full
// expression.
std::string Named(const char* prefix, int n) { return std::string(prefix) + std::to_string(n); }
vxMaterial* defaultMaterial = nullptr;

// Bytes taken in order; zero once the input is used up.
struct vxFuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    // The limit is included: Count(3) turns byte 7 into 3 and byte 4 into 0. The limit must not be
    // -1, which would divide by zero. A used-up input gives 0, so loops bounded by a count stop.
    int Count(int limit) { return Byte() % (limit + 1); }
    // Signed, from -128 to 127: byte 0xff gives -1.
    int Index() { return static_cast<int8_t>(Byte()); }
    // Steps of 0.25 from -32 to 31.75, so the value is always finite; byte 6 gives 1.5.
    float Coord() { return static_cast<int8_t>(Byte()) * 0.25f; }
    vxVec3 Vec3() {
        // Read into locals because the order in which call arguments are evaluated is unspecified;
        // this way x, y and z always take their bytes in that order.
        const float x = Coord(), y = Coord();
        return vxVec3(x, y, Coord());
    }
};

// A surface without geometry is passed over. One with no vertices passes only if it has no indexes
// either, since even index 0 is then out of range.
void CheckSurfaces(const vxRenderModelStatic& model) {
    for (int s = 0; s < model.NumSurfaces(); s++) {
        const triSurf_t* tri = model.surfaces[s].geometry;
        if (!tri) {
            continue;
        }
        for (int i = 0; i < tri->numIndexes; i++) {
            if (tri->indexes[i] < 0 || tri->indexes[i] >= tri->numVerts) {
                __builtin_trap();
            }
        }
    }
}

void BuildAse(vxFuzzBytes& in) {
    vxAseModel ase;
    const int numMaterials = in.Count(3);
    for (int m = 0; m < numMaterials; m++) {
        // Raw memory cast to the type: no constructor runs, so fields not set here hold what the
        // allocator left.
        vxAseMaterial* material = static_cast<vxAseMaterial*>(Mem_ClearedAlloc(sizeof(vxAseMaterial)));
        snprintf(material->bitmap, sizeof(material->bitmap), "m%d", in.Count(7));
        material->uTiling = 1.0f;
        material->vTiling = 1.0f;
        material->angle = in.Coord();
        ase.materials.Append(material);
    }
    const int numObjects = in.Count(3);
    for (int o = 0; o < numObjects; o++) {
        vxAseObject* object = static_cast<vxAseObject*>(Mem_ClearedAlloc(sizeof(vxAseObject)));
        ase.objects.Append(object);
        // Anything from -128 to 127 against at most three materials, so most values name no
        // material.
        object->materialRef = in.Index();
        vxAseMesh& mesh = object->mesh;
        mesh.numVertexes = in.Count(12);
        // The extra element keeps the request above zero bytes for an empty mesh; it is left unset
        // and not counted in numVertexes.
        mesh.vertexes = static_cast<vxVec3*>(Mem_Alloc((mesh.numVertexes + 1) * sizeof(vxVec3)));
        for (int v = 0; v < mesh.numVertexes; v++) {
            mesh.vertexes[v] = in.Vec3();
        }
        mesh.numTVertexes = in.Count(6);
        mesh.tVertexes = static_cast<vxVec2*>(Mem_Alloc((mesh.numTVertexes + 1) * sizeof(vxVec2)));
        for (int v = 0; v < mesh.numTVertexes; v++) {
            const float s = in.Coord();
            mesh.tVertexes[v] = vxVec2(s, in.Coord());
        }
        mesh.numFaces = in.Count(10);
        const uint8_t flags = in.Byte();
        // With bit 0 clear the two face counts are independent, and one more byte is read. The
        // faces array is sized by numFaces alone, so numTVFaces may be 10 while only 2 faces were
        // filled.
        mesh.numTVFaces = (flags & 1) ? mesh.numFaces : in.Count(10);
        mesh.hasVertexColors = (flags & 2) != 0;
        mesh.hasNormals = (flags & 4) != 0;
        mesh.faces = static_cast<vxAseFace*>(Mem_ClearedAlloc((mesh.numFaces + 1) * sizeof(vxAseFace)));
        for (int f = 0; f < mesh.numFaces; f++) {
            vxAseFace& face = mesh.faces[f];
            for (int k = 0; k < 3; k++) {
                // The remainder keeps its sign, so this gives -13 to 13 against at most 12
                // vertexes: byte 0xf1 is -15 and becomes -1. Small values keep many faces valid
                // while others fall just outside. The texture index does the same with -7 to 7
                // against at most 6.
                face.vertexIndex[k] = in.Index() % 14;
                face.tVertexIndex[k] = in.Index() % 8;
                face.vertexNormal[k] = in.Vec3();
                memset(face.vertexColor[k], in.Byte(), 4);
            }
        }
    }
    vxRenderModelStatic model;
    model.name = "fuzz.ase";
    model.partialLoad = (in.Byte() & 1) != 0;
    ConvertASEToModelSurfaces(&model, &ase);
    CheckSurfaces(model);
}

void BuildLwo(vxFuzzBytes& in) {
    vxLwoObject lwo;
    const int numSurfaces = in.Count(3);
    for (int s = 0; s < numSurfaces; s++) {
        vxLwoSurface* surface = new vxLwoSurface;
        // Six possible names for up to three surfaces, so duplicates occur.
        surface->name = Named("s", in.Count(5)).c_str();
        for (float& c : surface->color) {
            c = in.Coord();
        }
        lwo.surfaces.Append(surface);
    }
    if (in.Byte() & 1) {
        lwo.layer = new vxLwoLayer;
        const int numMaps = in.Count(3);
        for (int m = 0; m < numMaps; m++) {
            vxLwoVMap* vmap = new vxLwoVMap;
            vmap->type = (in.Byte() & 1) ? ID_TXUV : ID_RGBA;
            vmap->dim = in.Count(4);
            vmap->nverts = in.Count(5);
            vmap->converterBase = 0;
            // Holds exactly nverts * dim floats, 20 at most. A dim of 0 leaves the list empty even
            // when nverts is not.
            for (int i = 0; i < vmap->nverts * vmap->dim; i++) {
                vmap->values.Append(in.Coord());
            }
            lwo.layer->vmaps.Append(vmap);
        }
        const int numPoints = in.Count(10);
        for (int p = 0; p < numPoints; p++) {
            vxLwoPoint point;
            const vxVec3 pos = in.Vec3();
            point.pos[0] = pos.x;
            point.pos[1] = pos.y;
            point.pos[2] = pos.z;
            // The numMaps test must come first: with no maps, Count(numMaps - 1) would take a
            // remainder by zero. The reference's index runs from -128 to 127, while a map has at
            // most 5 entries.
            if (numMaps > 0 && (in.Byte() & 1)) {
                point.vmaps.Append(vxLwoVMapRef{lwo.layer->vmaps[in.Count(numMaps - 1)], in.Index()});
            }
            lwo.layer->points.Append(point);
        }
        const int numPolygons = in.Count(8);
        for (int p = 0; p < numPolygons; p++) {
            vxLwoPolygon polygon;
            polygon.surf = numSurfaces > 0 ? lwo.surfaces[in.Count(numSurfaces - 1)] : nullptr;
            const vxVec3 n = in.Vec3();
            polygon.norm[0] = n.x;
            polygon.norm[1] = n.y;
            polygon.norm[2] = n.z;
            // Two to four corners, so degenerate two-corner polygons and quads come up as well as
            // triangles.
            const int numCorners = 2 + in.Count(2);
            for (int k = 0; k < numCorners; k++) {
                vxLwoPolygonVertex corner;
                // From -11 to 11 against at most 10 points, so both negative and too large indexes
                // occur.
                corner.index = in.Index() % 12;
                const vxVec3 cn = in.Vec3();
                corner.norm[0] = cn.x;
                corner.norm[1] = cn.y;
                corner.norm[2] = cn.z;
                if (numMaps > 0 && (in.Byte() & 1)) {
                    corner.vmaps.Append(vxLwoVMapRef{lwo.layer->vmaps[in.Count(numMaps - 1)], in.Index()});
                }
                polygon.verts.Append(corner);
            }
            lwo.layer->polygons.Append(polygon);
        }
    }
    // The same object goes through both converters, the ASE one first. Its result is only freed,
    // not checked for indexes; the static model built next is.
    vxAseModel* ase = ConvertLWOToASE("fuzz.lwo", &lwo, "fuzz.lwo");
    FreeAseModel(ase);
    vxRenderModelStatic model;
    model.name = "fuzz.lwo";
    ConvertLWOToModelSurfaces(&model, &lwo);
    CheckSurfaces(model);
}

void BuildDae(vxFuzzBytes& in) {
    ColladaParser dae;
    const int numMaterials = in.Count(2);
    for (int m = 0; m < numMaterials; m++) {
        dae.NewMaterial(Named("material", m).c_str());
    }
    const int numMeshes = in.Count(2);
    for (int m = 0; m < numMeshes; m++) {
        ColladaMesh* mesh = dae.NewMesh(Named("mesh", m).c_str());
        const int numPositions = in.Count(9);
        for (int i = 0; i < numPositions; i++) {
            mesh->positions.Append(in.Vec3());
        }
        const int numNormals = in.Count(9);
        for (int i = 0; i < numNormals; i++) {
            mesh->normals.Append(in.Vec3());
        }
        const int numTexCoords = in.Count(9);
        for (int i = 0; i < numTexCoords; i++) {
            const float s = in.Coord();
            mesh->texCoords.Append(vxVec2(s, in.Coord()));
        }
        const int numColors = in.Count(9);
        for (int i = 0; i < numColors; i++) {
            // Repeats the byte in all four channels: 0x80 becomes 0x80808080. The unsigned
            // constant keeps the product from overflowing a signed int.
            mesh->colors.Append(in.Byte() * 0x01010101u);
        }
        const int numCorners = in.Count(12);
        for (int i = 0; i < numCorners; i++) {
            // Corners count up from 0 to at most 11 whatever the number of positions, so with 4
            // positions and 6 corners the last two point past the end. The count need not be a
            // multiple of three.
            mesh->facePositionIndices.Append(i);
        }
    }
    const int numNodes = in.Count(3);
    for (int n = 0; n < numNodes; n++) {
        ColladaNode* node = dae.NewNode(Named("node", n).c_str());
        if (in.Byte() & 1) {
            ColladaGeometryInstance instance;
            // Picks mesh0 to mesh2, but at most mesh0 and mesh1 are defined, so an instance may
            // name a missing mesh.
            instance.geometry = Named("mesh", in.Count(2)).c_str();
            if (in.Byte() & 1) {
                instance.materials.Append(vxStr((Named("a_b", in.Count(3)) + "-material").c_str()));
            }
            node->geometryInstances.Append(instance);
        }
        if (in.Byte() & 1) {
            ColladaTransform transform;
            transform.kind = TRANSFORM_MATRIX;
            // Sixteenths of the input are not reserved for this: once the bytes run out the
            // remaining values are zero, so a singular matrix is an ordinary case.
            for (float& v : transform.values) {
                v = in.Coord();
            }
            node->transforms.Append(transform);
        }
    }
    vxRenderModelStatic model;
    model.name = "fuzz.dae";
    ConvertDAEToModelSurfaces(&model, &dae);
    CheckSurfaces(model);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    // Kept in a global and not deleted, so it stays reachable and a leak checker does not report
    // it at exit.
    decls = new vxFuzzMaterials;
    declManager = decls;
    defaultMaterial = new vxMaterial;
    tr.defaultMaterial = defaultMaterial;
    R_InitTriSurfData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxFuzzBytes in{data, size};
    const uint8_t which = in.Byte();
    // Set for every input, so the last run's value does not carry over. Bit 2 and the remainder by
    // 3 combine freely: byte 1 is LightWave without merging, byte 4 LightWave with it, byte 6 ASE
    // with it. An empty input reads as 0, an ASE scene with nothing in it.
    r_mergeModelSurfaces.SetBool((which & 4) != 0);
    switch (which % 3) {
        case 0: BuildAse(in); break;
        case 1: BuildLwo(in); break;
        default: BuildDae(in); break;
    }
    // Runs after the builder has returned, when its scene and model are already destroyed.
    testCommon.Reset();
    return 0;
}
