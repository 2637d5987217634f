// libFuzzer target for the skeletal surface builders and the readers' shared operations: the
// input is decoded into IQM, PSK, glTF and md5mesh records (counts, offsets, component types
// and indexes taken from the bytes), the IQM arrays are read from the input itself through a
// memory file, and each record is built into a static model. Every surface left must index only
// its own vertices. A crash, a read past an array, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "framework/files/File.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Material.h"
#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelSkeletalScene.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/DeclManagerDouble.h"

namespace {

// Chooses one of four record builders and the merge setting from the first byte, then lets that
// builder decode its records from the same cursor and convert them into a model owned by the entry
// point. The entry point checks the indexes, purges the model and resets the shared test state, in
// that order. Most decoded indexes are deliberately left unclamped, so the converters meet
// negative and oversized values. IQM differs in that its arrays are read by offset from the whole
// input, including bytes the cursor has already used.
vxFuzzFiles files;

class vxFuzzMaterials : public vxDeclManagerDouble {
public:
    std::map<std::string, std::unique_ptr<vxMaterial>> materials;
    const vxMaterial* FindMaterial(const char* name, bool) override {
        // The slot exists before size() is read, so the third, sixth and ninth new names get the
        // bump text. Later lookups return the same material unchanged.
        std::unique_ptr<vxMaterial>& slot = materials[name];
        if (!slot) {
            slot.reset(new vxMaterial);
            if (materials.size() % 3 == 0) {
                slot->renderBump = "-size 16 16 x";
            }
        }
        return slot.get();
    }
};

struct vxFuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    // Count(255) passes a byte through whole, while the form Count(5) - 1 used below gives -1 to
    // 4.
    int Count(int limit) { return Byte() % (limit + 1); }
    int Index() { return static_cast<int8_t>(Byte()); }
    float Coord() { return static_cast<int8_t>(Byte()) * 0.25f; }
    vxVec3 Vec3() {
        const float x = Coord(), y = Coord();
        return vxVec3(x, y, Coord());
    }
};

void CheckSurfaces(const vxRenderModelStatic& model) {
    for (int s = 0; s < model.NumSurfaces(); s++) {
        const triSurf_t* tri = model.surfaces[s].geometry;
        // The null test sits in the loop condition, so a surface without geometry runs no
        // iterations.
        for (int i = 0; tri && i < tri->numIndexes; i++) {
            if (tri->indexes[i] < 0 || tri->indexes[i] >= tri->numVerts) {
                __builtin_trap();
            }
        }
    }
}

vxDrawVert FuzzVert(vxFuzzBytes& in) {
    vxDrawVert v;
    // Clears the fields that are not decoded below, so the converter does not read leftover stack
    // bytes.
    memset(&v, 0, sizeof(v));
    v.position = in.Vec3();
    v.texCoord.Set(in.Coord(), in.Coord());
    v.normal = in.Vec3();
    return v;
}

void BuildIqm(vxFuzzBytes& in, vxRenderModelStatic& model) {
    // Starts at the first input byte, not at the cursor, so offset 0 is the byte that chose the
    // builder.
    vxFile_Memory file("fuzz.iqm", reinterpret_cast<const char*>(in.data), static_cast<int>(in.size));
    vxIqmReader iqm;
    iqm.file = &file;
    // Must be set before the array reads. A zero byte gives -1, which becomes 4294967295 as
    // unsigned; other values run from 0 to 11.
    iqm.header.num_vertexes = static_cast<uint32_t>(in.Count(12) - 1);
    iqm.ReadPositions(static_cast<uint32_t>(in.Count(255)));
    iqm.ReadTexcoords(static_cast<uint32_t>(in.Count(255)));
    if (in.Byte() & 1) {
        iqm.ReadNormals(static_cast<uint32_t>(in.Count(255)));
    }
    iqm.ReadByteColors(static_cast<uint32_t>(in.Count(255)));
    iqm.ReadFloatColors(static_cast<uint32_t>(in.Count(255)));
    // The names from a text block somewhere in the input.
    iqm.header.num_text = static_cast<uint32_t>(in.Count(8));
    iqm.header.ofs_text = static_cast<uint32_t>(in.Count(255));
    // The whole text block must lie inside the input: offset 250 with 8 bytes needs at least 258.
    // Otherwise ReadText is not called.
    if (static_cast<size_t>(iqm.header.ofs_text) + iqm.header.num_text <= in.size) {
        iqm.ReadText();
    }
    // The conversion gets only the arrays read so far, with no file behind them.
    iqm.file = nullptr;
    for (int i = in.Count(6); i > 0; i--) {
        // Braced initialisers are evaluated left to right, so the three bytes are taken in a fixed
        // order.
        iqm.triangles.Append(vxIqmTriangle{{in.Index(), in.Index(), in.Index()}});
    }
    for (int i = in.Count(3); i > 0; i--) {
        // Negative values wrap to huge unsigned ones, so a range's end can wrap too: first 2 with
        // count 4294967295 adds up to 1.
        const uint32_t name = static_cast<uint32_t>(in.Index()), material = static_cast<uint32_t>(in.Index());
        const uint32_t first = static_cast<uint32_t>(in.Index()), count = static_cast<uint32_t>(in.Index());
        iqm.meshes.Append(vxIqmMesh{name, material, 0, 0, first, count});
    }
    ConvertIQMToModelSurfaces(&model, &iqm);
}

void BuildPsk(vxFuzzBytes& in, vxRenderModelStatic& model) {
    vxPskReader psk;
    for (int i = in.Count(6); i > 0; i--) {
        psk.points.Append(in.Vec3());
        psk.normals.Append(in.Vec3());
    }
    // Either 0 or 1, whatever the length of the normals list, which always matches the points.
    psk.numNormals = in.Byte() & 1;
    for (int i = in.Count(8); i > 0; i--) {
        psk.wedges.Append(vxPskWedge{in.Index(), in.Coord(), in.Coord(), 0});
    }
    for (int i = in.Count(3); i > 0; i--) {
        psk.materials.Append(std::to_string(in.Count(3)).c_str());
    }
    for (int i = in.Count(6); i > 0; i--) {
        // Three corner values against at most 8 wedges, then a fourth value, each from -128 to
        // 127.
        psk.faces.Append(vxPskFace{{in.Index(), in.Index(), in.Index()}, in.Index()});
    }
    ConvertPSKToModelSurfaces(&model, &psk);
}

void BuildGltf(vxFuzzBytes& in, vxRenderModelStatic& model) {
    // The Count limits used to pick from these two tables are their last positions, 5 and 3; a new
    // entry needs its limit raised to be reached.
    static const int types[] = {GLTF_BYTE,           GLTF_UNSIGNED_BYTE, GLTF_SHORT,
                                GLTF_UNSIGNED_SHORT, GLTF_UNSIGNED_INT,  GLTF_FLOAT};
    static const char* const shapes[] = {"SCALAR", "VEC2", "VEC3", "VEC4"};
    vxGltfReader gltf;
    // One buffer of what is left of the input after the records below are decoded.
    const int numAccessors = in.Count(5);
    for (int a = 0; a < numAccessors; a++) {
        vxGltfBufferView view;
        // From -1 to 31. The stride may be smaller than an element, so elements can overlap, and
        // buffer 1 does not exist because a single buffer is appended below.
        view.byteOffset = in.Count(32) - 1;
        view.byteStride = in.Count(16);
        view.buffer = in.Count(1);
        gltf.bufferViews.Append(view);
        vxGltfAccessor accessor;
        // Accessor and view are appended in pairs, so accessor a always has its own view a.
        accessor.bufferView = a;
        accessor.componentType = types[in.Count(5)];
        accessor.type = shapes[in.Count(3)];
        accessor.count = in.Count(24);
        accessor.normalized = (in.Byte() & 1) != 0;
        gltf.accessors.Append(accessor);
    }
    for (int m = in.Count(2); m > 0; m--) {
        gltf.materials.Append(std::to_string(m).c_str());
    }
    // Refers to the element stored in the list, so the primitives added below land in the reader's
    // mesh.
    vxGltfMesh& mesh = gltf.meshes[gltf.meshes.Append(vxGltfMesh())];
    for (int p = in.Count(2); p > 0; p--) {
        vxGltfPrimitive prim;
        // Modes 0 to 4; glTF numbers triangles 4, so other primitive kinds come up as well.
        prim.mode = in.Count(4);
        // From -1 to 4, while there are at most 5 accessors and possibly none, so a reference may
        // be negative or past the end.
        prim.indices = in.Count(5) - 1;
        prim.position = in.Count(5) - 1;
        prim.normal = in.Count(5) - 1;
        prim.texcoord.Append(in.Count(5) - 1);
        prim.material = in.Count(2) - 1;
        mesh.primitives.Append(prim);
    }
    vxGltfNode node;
    // An odd byte gives mesh 0, an even one -1, a node without a valid mesh index.
    node.mesh = in.Count(1) - 1;
    gltf.nodes.Append(node);
    gltf.scenes.Append(vxGltfScene());
    gltf.scenes[0].nodes.Append(0);
    gltf.scene = 0;
    vxGltfBuffer& buffer = gltf.buffers[gltf.buffers.Append(vxGltfBuffer())];
    // Takes everything left, so it has to stay the last decoding step: any later read would return
    // 0.
    while (in.pos < in.size) {
        buffer.data.Append(in.Byte());
    }
    buffer.byteLength = buffer.data.Num();
    ConvertGLTFToModelSurfaces(&model, &gltf);
}

void BuildMd5(vxFuzzBytes& in, vxRenderModelStatic& model) {
    vxMd5ConvertMesh md5;
    vxList<vxList<vxDrawVert>> verts;
    for (int m = in.Count(2); m > 0; m--) {
        vxMd5ConvertSubMesh mesh;
        mesh.shader = std::to_string(in.Count(2)).c_str();
        for (int t = in.Count(4); t > 0; t--) {
            vxMd5ConvertTri tri;
            tri.indexes[0] = in.Index();
            tri.indexes[1] = in.Index();
            tri.indexes[2] = in.Index();
            mesh.tris.Append(tri);
        }
        md5.meshes.Append(mesh);
        vxList<vxDrawVert> list;
        // One vertex list is appended per submesh, so both lists share their indexes. Triangle
        // indexes are decoded without regard to this length, which is at most 6.
        for (int i = in.Count(6); i > 0; i--) {
            list.Append(FuzzVert(in));
        }
        verts.Append(list);
    }
    // Only byte 0xff drops the vertex lists, leaving submeshes without a matching list. A used-up
    // input reads 0 and keeps them.
    if (in.Byte() == 0xff) {
        verts.SetNum(0);
    }
    ConvertMD5MeshToModelSurfaces(&model, &md5, verts);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    declManager = new vxFuzzMaterials;
    tr.defaultMaterial = new vxMaterial;
    R_InitTriSurfData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxFuzzBytes in{data, size};
    const uint8_t which = in.Byte();
    // The low two bits choose the builder and bit 2 the merging, so they vary independently: byte
    // 2 is glTF without merging, byte 6 glTF with it.
    r_mergeModelSurfaces.SetBool((which & 4) != 0);
    vxRenderModelStatic model;
    model.name = "models/fuzz";
    switch (which % 4) {
        case 0: BuildIqm(in, model); break;
        case 1: BuildPsk(in, model); break;
        case 2: BuildGltf(in, model); break;
        default: BuildMd5(in, model); break;
    }
    // Must precede the purge, since it reads the surfaces' geometry. The purge in turn comes
    // before the reset, while the model's destructor runs only on return.
    CheckSurfaces(model);
    model.PurgeModel();
    testCommon.Reset();
    return 0;
}
