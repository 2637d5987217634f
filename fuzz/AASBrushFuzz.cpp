// libFuzzer targets of the AAS compiler's brushes and ".proc" reader. aasbrush_fuzz: brushes made
// from the input bytes (random planes, slivers, coplanar and mirrored sides, huge ones, flat
// polygons) are built, expanded, split, subtracted, merged, chopped and merged as a chain.
// aasproc_fuzz: a ".proc" text whose "nodes" section the bytes change is read and walked by the
// side clipping of a few cubes. Drop errors are caught; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/geometry/Winding.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "game/ai/AASSettings.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushChain.h"
#include "tools/mapcompiler/PlaneTable.h"

namespace {

struct vxFuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : 0; }
    float Coordinate() { return static_cast<float>(static_cast<int16_t>(Byte() | (Byte() << 8))) * 0.25f; }
    float Unit() { return static_cast<float>(Byte() - 128) / 127.0f; }
};

vxFuzzFiles files;

bool Start() {
    StartFuzzEngineCore(&files);
    return true;
}

vxPlane PlaneFromBytes(vxFuzzBytes& in) {
    vxVec3 normal(in.Unit(), in.Unit(), in.Unit());
    const int kind = in.Byte() & 7;
    if (kind == 0) {
        normal = vxVec3(0, 0, 0);
        normal[in.Byte() % 3] = (in.Byte() & 1) ? 1.0f : -1.0f;
    }
    if (normal.Normalize() == 0.0f) {
        normal = vxVec3(0, 0, 1);
    }
    float d = in.Coordinate();
    if (kind == 7) {
        d *= 4096.0f;  // far beyond the world
    }
    return vxPlane(normal, d);
}

// A box with extra planes cut through it, or a flat polygon, or a plain box.
vxBrush* BrushFromBytes(vxFuzzBytes& in) {
    vxBrush* b = new vxBrush;
    b->contents = 1 + (in.Byte() & 3);
    b->primitiveNum = static_cast<int>(in.at);
    const vxVec3 mins(in.Coordinate(), in.Coordinate(), in.Coordinate());
    const vxVec3 size(1.0f + (in.Byte() & 127), 0.05f + (in.Byte() & 127), 1.0f + (in.Byte() & 127));
    const int kind = in.Byte() % 3;
    if (kind == 0) {
        b->InitFromBounds(vxBounds(mins, mins + size));
        return b;
    }
    if (kind == 1) {
        vxWinding w;
        const int points = 3 + (in.Byte() & 3);
        for (int i = 0; i < points; i++) {
            w.AddPoint(vxVec3(mins.x + (i == 1 || i == 2 ? size.x : 0.0f), mins.y + (i >= 2 ? size.y : 0.0f),
                              mins.z + (in.Byte() & 1 ? size.z : 0.0f) * in.Unit()));
        }
        vxPlane plane;
        w.GetPlane(plane);
        if (!b->InitFromWinding(w, plane)) {
            delete b;
            return nullptr;
        }
        return b;
    }
    vxList<vxBrushFace*> sides;
    vxBrush box;
    box.InitFromBounds(vxBounds(mins, mins + size));
    for (int i = 0; i < box.GetNumSides(); i++) {
        sides.Append(new vxBrushFace(box.GetSide(i)->plane, -1));
    }
    const int extra = in.Byte() & 7;
    for (int i = 0; i < extra; i++) {
        vxPlane p = PlaneFromBytes(in);
        p.FitThroughPoint(mins + size * (0.25f + 0.5f * (in.Byte() / 255.0f)));
        sides.Append(new vxBrushFace(p, -1));
        if (in.Byte() & 1) {
            sides.Append(new vxBrushFace(p, -1));  // coplanar twin
        }
    }
    if (!b->InitFromSides(sides)) {
        delete b;
        return nullptr;
    }
    return b;
}

void FuzzBrushes(vxFuzzBytes& in) {
    vxBrushChain chain;
    try {
        const int count = 1 + (in.Byte() & 3);
        for (int i = 0; i < count; i++) {
            vxBrush* b = BrushFromBytes(in);
            if (b) {
                chain.Append(b);
            }
        }
        if (!chain.head) {
            return;
        }
        const vxPlane cut = PlaneFromBytes(in);
        vxBrush* front = nullptr;
        vxBrush* back = nullptr;
        chain.head->SplitByPlane(cut, 2 * (in.Byte() & 15), &front, &back);
        chain.head->SplitByPlane(cut, -1, nullptr, nullptr);
        delete front;
        delete back;
        if (chain.head != chain.tail) {
            vxBrushChain pieces;
            chain.head->SubtractBrush(chain.tail, pieces);
            pieces.DeleteAll();
            vxPlaneTable planes;
            chain.NumberPlanes(planes);
            // Owned here: a merge that ends in a compiler error throws past this frame.
            std::unique_ptr<vxBrush> copy(chain.head->Clone());
            copy->MergeAdjacent(chain.tail);
        }
        vxBrushChain* copies = chain.Clone();
        copies->ChopOverlaps(nullptr);
        copies->DeleteAll();
        delete copies;
        chain.MergeBrushes(vxAASBuild::MayMergeBrushes);
        const vxBounds box(vxVec3(-16, -16, 0), vxVec3(16 + (in.Byte() & 31), 16, 72));
        for (vxBrush* b = chain.head; b; b = b->next) {
            b->ExpandForAxialBox(box);
        }
    } catch (const vxTestError&) {
    }
    chain.DeleteAll();
}

// A ".proc" with its node section written from the bytes: counts, planes and children.
void FuzzProc(vxFuzzBytes& in) {
    std::string text = "mapProcFile003\nmodel { \"_area0\" { 0 } }\nnodes {\n";
    const int count = (in.Byte() & 15) - 1;
    text += std::to_string(count) + "\n";
    for (int i = 0; i < count && in.at < in.size; i++) {
        const vxPlane p = PlaneFromBytes(in);
        text += "( " + std::to_string(p.a) + " " + std::to_string(p.b) + " " + std::to_string(p.c) + " " +
                std::to_string(p.d) + " ) ";
        text += std::to_string(static_cast<int8_t>(in.Byte()) % 20) + " " +
                std::to_string(static_cast<int8_t>(in.Byte()) % 20) + "\n";
    }
    if (in.Byte() & 1) {
        text += "}\n";
    }
    files.files["maps/fuzz.proc"] = text;
    vxAASSettings settings;
    vxAASBuild build;
    build.typeSettings = &settings;
    vxBrushChain chain;
    for (int i = 0; i < 3; i++) {
        vxBrush* b = new vxBrush;
        const vxVec3 mins(in.Coordinate(), in.Coordinate(), in.Coordinate());
        b->InitFromBounds(vxBounds(mins, mins + vxVec3(64, 64, 64)));
        chain.Append(b);
    }
    try {
        if (build.LoadProcBSP("maps/fuzz.map", 0)) {
            build.MarkSidesInRenderSolid(chain);
        }
    } catch (const vxTestError&) {
    }
    chain.DeleteAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    vxFuzzBytes in{data, size};
    testCommon.Reset();
#if VX_FUZZ_AASPROC
    FuzzProc(in);
#else
    FuzzBrushes(in);
#endif
    return 0;
}
