// The PSK and PSA readers and their builders. convert_psk loads the input (after its first byte)
// as a PSK from memory, groups its faces, builds its OBJ objects both ways and its md5 mesh under
// the options the first byte picks, and writes the mesh into memory. convert_psa loads the input
// as a PSA and builds it against the shipped semaphore's PSK (or a one-bone PSK when the file
// is not found).
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/ConvertFuzzSupport.h"
#include "renderer/models/ModelObj.h"
#include "tools/convert/PskConvert.h"
#include "tools/convert/PskReader.h"

namespace {

vxFuzzFiles files;
vxPskReader* modelPsk = nullptr;
vxMd5ConvertMesh* modelMesh[4] = {};

// A PSK of one bone, one point, wedge and face, for a run without the seed folder.
std::string OneBonePsk() {
    std::string bytes;
    auto chunk = [&bytes](const char* id, int size, int count) {
        std::string header(20, '\0');
        header.replace(0, 8, id);
        bytes += header;
        for (int v : {0, size, count}) {
            for (int i = 0; i < 4; i++) {
                bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
            }
        }
    };
    chunk("REFSKELT", 120, 1);
    std::string bone(120, '\0');
    bone.replace(0, 4, "root");
    bone[90] = static_cast<char>(0x80), bone[91] = 0x3f;  // w = 1.0 at offset 88
    bytes += bone;
    return bytes;
}

void LoadModel() {
    std::string bytes;
#ifdef VX_SEMAPHORE_PSK
    std::ifstream in(VX_SEMAPHORE_PSK, std::ios::binary);
    bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
#endif
    if (bytes.empty()) {
        bytes = OneBonePsk();
    }
    modelPsk = new vxPskReader;
    modelPsk->LoadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), "model.psk");
    for (int flags = 0; flags < 4; flags++) {
        modelMesh[flags] = new vxMd5ConvertMesh;
        if (!R_LoadPSK(*modelPsk, *modelMesh[flags], flags, nullptr, nullptr, -1.0f)) {
            delete modelMesh[flags];
            modelMesh[flags] = nullptr;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    LoadModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    testCommon.Reset();
    const vxConvertFuzzOptions o = ConvertFuzzOptions(data[0]);
#if defined(VX_CONVERT_FUZZ_PSK)
    vxPskReader psk;
    if (psk.LoadMemory(data + 1, static_cast<int>(size - 1), "fuzz.psk")) {
        vxList<vxList<const vxPskFace*>> groups;
        vxList<vxStr> names;
        psk.GroupFacesByMaterial(groups, names);
        for (const bool onePerCorner : {false, true}) {
            vxObjModel obj;
            psk.BuildObjSurfaces(obj, onePerCorner);
        }
        vxMd5ConvertMesh mesh;
        if (R_LoadPSK(psk, mesh, o.flags, o.offset, o.rotation, o.scale)) {
            vxStr text;
            vxMd5MeshWriter::Format(mesh, text);
        }
    }
#else
    vxPsaReader psa;
    const vxMd5ConvertMesh* mesh = modelMesh[o.flags];
    if (mesh != nullptr && psa.LoadMemory(data + 1, static_cast<int>(size - 1), "fuzz.psa")) {
        vxMd5ConvertAnim anim;
        if (R_LoadPSA(psa, *modelPsk, anim, *mesh, o.flags, o.offset, o.rotation, o.scale)) {
            vxStr text;
            vxMd5AnimWriter::Format(anim, text);
        }
    }
#endif
    testCommon.Reset();
    return 0;
}
