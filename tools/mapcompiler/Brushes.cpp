// Whole-brush geometry, the filtering of brushes into a tree, and the brush debugging outputs.
#include "tools/mapcompiler/Brushes.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/LeakFile.h"
#include "tools/mapcompiler/MapLoad.h"

// Builds, measures and cuts convex brushes, and sorts an entity's brushes into the leaves of its
// tree. FilterBrushesIntoTree sends a copy of each primitive's brush to FilterBrushDownTree_r,
// which calls CutBrushByPlane at every interior node and links the surviving pieces into the
// leaves. Side planes face outward, and a plane number with its low bit flipped is the same plane
// facing the other way; the cutting relies on both. A brush owns its side windings, so each piece
// gets its own. The last functions print, draw or write brushes for debugging.
vxDmapBrush* MakeBoxBrush(const vxBounds& bounds) {
    vxDmapBrush* b = NewDmapBrush(6);
    b->numSides = 6;
    for (int k = 0; k < 3; k++) {
        // Outward planes, negative inside the box. For x from -8 to 16 they are x - 16 and -x - 8;
        // at x = 0 these give -16 and -8.
        vxPlane plane(0.0f, 0.0f, 0.0f, -bounds[1][k]);
        (&plane.a)[k] = 1.0f;
        b->sides[k].planeNum = FindOrAddMapPlane(plane);
        plane = vxPlane(0.0f, 0.0f, 0.0f, bounds[0][k]);
        (&plane.a)[k] = -1.0f;
        b->sides[k + 3].planeNum = FindOrAddMapPlane(plane);
    }
    BuildBrushWindings(b);
    return b;
}

// Sums pyramids that share one corner of the brush as apex, each a third of base area times
// height. Sides touching the corner have height 0. A cube of edge 2 has three far sides giving 2 *
// 4 each, and 24 / 3 = 8. A null brush or one without windings has volume 0.
float ComputeBrushVolume(const vxDmapBrush* brush) {
    if (!brush) {
        return 0.0f;
    }
    int first = 0;
    while (first < brush->numSides && !brush->sides[first].winding) {
        first++;
    }
    if (first == brush->numSides) {
        return 0.0f;
    }
    const vxVec3 corner = WindingPoint(*brush->sides[first].winding, 0);
    float volume = 0.0f;
    for (int i = first; i < brush->numSides; i++) {
        const vxWinding* w = brush->sides[i].winding;
        if (!w) {
            continue;
        }
        // Planes face outward, so the corner lies behind them and the sign is flipped to get a
        // positive height.
        const float d = -dmapGlobals.planes[brush->sides[i].planeNum].Distance(corner);
        volume += d * w->GetArea();
    }
    return volume * (1.0f / 3.0f);
}

// The side holding the point farthest from the plane wins. Equal distances keep the one found
// first, and a brush without windings counts as front.
int BrushPlaneSide(const vxDmapBrush* brush, const vxPlane& plane) {
    float most = 0.0f;
    int side = PSIDE_FRONT;
    for (int i = 0; i < brush->numSides; i++) {
        const vxWinding* w = brush->sides[i].winding;
        for (int j = 0; w && j < w->GetNumPoints(); j++) {
            const float d = plane.Distance(WindingPoint(*w, j));
            if (d > most) {
                most = d;
                side = PSIDE_FRONT;
            }
            if (-d > most) {
                most = -d;
                side = PSIDE_BACK;
            }
        }
    }
    return side;
}

namespace {

// A half of a cut: the header of b with room for one side more and no sides yet.
vxDmapBrush* NewCutHalf(const vxDmapBrush* b) {
    vxDmapBrush* half = NewDmapBrush(b->numSides + 1);
    // Only the fields ahead of the sides array are copied. The link and the side count are then
    // reset, so the half is in no list and its sides can be appended one by one.
    memcpy(static_cast<void*>(half), b, offsetof(vxDmapBrush, sides));
    half->next = nullptr;
    half->numSides = 0;
    return half;
}

// The half takes over the winding. NewCutHalf left room for exactly this one extra side.
void AddClosingSide(vxDmapBrush* half, int planeNum, vxWinding* w) {
    vxDmapBrushSide& side = half->sides[half->numSides++];
    memset(static_cast<void*>(&side), 0, sizeof(side));
    side.planeNum = planeNum;
    side.winding = w;
}

}  // namespace

// Three early exits hand a whole copy of the brush to one side; only a real cut builds two halves.
// Both results can be null when the halves turn out too small.
void CutBrushByPlane(const vxDmapBrush* b, int planeNum, vxDmapBrush** front, vxDmapBrush** back) {
    *front = nullptr;
    *back = nullptr;
    const vxPlane& plane = dmapGlobals.planes[planeNum];
    float dFront = 0.0f, dBack = 0.0f;
    for (int i = 0; i < b->numSides; i++) {
        const vxWinding* w = b->sides[i].winding;
        for (int j = 0; w && j < w->GetNumPoints(); j++) {
            const float d = plane.Distance(WindingPoint(*w, j));
            if (d > 0.0f && d > dFront) {
                dFront = d;
            }
            if (d < 0.0f && d < dBack) {
                dBack = d;
            }
        }
    }
    // A brush reaching less than 0.1 past the plane is not cut. With points from 0.05 in front to
    // 40 behind, the whole brush goes to the back.
    if (dFront < 0.1f) {
        *back = DuplicateDmapBrush(b);
        return;
    }
    if (dBack > -0.1f) {
        *front = DuplicateDmapBrush(b);
        return;
    }

    // The cut face starts as a huge polygon on the plane and is trimmed by every side. The sides
    // face outward, so the flipped planes are used to keep the part inside the brush. Clip may
    // leave nothing, hence the test of mid in the loop.
    vxWinding* mid = new vxWinding;
    mid->BaseForPlane(plane);
    for (int i = 0; i < b->numSides && mid; i++) {
        mid = mid->Clip(dmapGlobals.planes[b->sides[i].planeNum ^ 1], 0.0f, false);
    }
    if (!mid || mid->IsTiny()) {
        delete mid;
        // With no usable cut face the brush barely touches the plane, so it goes whole to the side
        // it reaches farthest into.
        if (BrushPlaneSide(b, plane) == PSIDE_BACK) {
            *back = DuplicateDmapBrush(b);
        } else {
            *front = DuplicateDmapBrush(b);
        }
        return;
    }
    if (mid->IsHuge()) {
        common->Printf("WARNING: huge winding\n");
    }

    vxDmapBrush* halves[2] = {NewCutHalf(b), NewCutHalf(b)};
    for (int i = 0; i < b->numSides; i++) {
        const vxDmapBrushSide& side = b->sides[i];
        if (!side.winding) {
            continue;
        }
        vxWinding* pieces[2] = {nullptr, nullptr};
        side.winding->Split(plane, 0.0f, &pieces[0], &pieces[1]);
        for (int h = 0; h < 2; h++) {
            if (!pieces[h]) {
                continue;
            }
            vxDmapBrushSide& copy = halves[h]->sides[halves[h]->numSides++];
            copy = side;
            copy.winding = pieces[h];
            // The struct copy also copied the pointer to the original's visible winding; clearing
            // it keeps two brushes from owning one winding.
            copy.visibleWinding = nullptr;
        }
    }
    for (int h = 0; h < 2; h++) {
        if (!ComputeBrushBounds(halves[h])) {
            break;
        }
        // The closing side is still to come, so three sides here make four in the end, the fewest
        // that can enclose a volume.
        if (halves[h]->numSides < 3) {
            DeleteDmapBrush(halves[h]);
            halves[h] = nullptr;
        }
    }
    if (!halves[0] || !halves[1]) {
        common->Printf(!halves[0] && !halves[1] ? "split removed brush\n" : "split not on both sides\n");
        if (halves[0]) {
            DeleteDmapBrush(halves[0]);
            *front = DuplicateDmapBrush(b);
        }
        if (halves[1]) {
            DeleteDmapBrush(halves[1]);
            *back = DuplicateDmapBrush(b);
        }
        delete mid;
        return;
    }
    // Each closing side must face out of its half: the front half's looks backward, so it takes
    // the flipped plane. The front gets a copy and the back takes mid itself, so each half owns
    // one winding.
    AddClosingSide(halves[0], planeNum ^ 1, mid->Copy());
    AddClosingSide(halves[1], planeNum, mid);
    for (int h = 0; h < 2; h++) {
        // Slivers below one cubic unit are dropped, and the caller receives null for that half.
        if (ComputeBrushVolume(halves[h]) < 1.0f) {
            DeleteDmapBrush(halves[h]);
            halves[h] = nullptr;
        }
    }
    *front = halves[0];
    *back = halves[1];
}

// Null is accepted because a cut may leave either half empty. At a leaf the brush is put at the
// head of the leaf's list, which owns it from then on, and one opaque brush makes the whole leaf
// opaque.
int FilterBrushDownTree_r(vxDmapBrush* b, vxDmapNode* node) {
    if (!b) {
        return 0;
    }
    if (node->planeNum == -1) {
        b->next = node->brushes;
        node->brushes = b;
        if (b->opaque) {
            node->opaque = true;
        }
        return 1;
    }
    vxDmapBrush* front;
    vxDmapBrush* back;
    CutBrushByPlane(b, node->planeNum, &front, &back);
    // The cut results are new brushes even when nothing was split, so the input is freed here at
    // each level.
    DeleteDmapBrush(b);
    int count = FilterBrushDownTree_r(front, node->children[0]);
    count += FilterBrushDownTree_r(back, node->children[1]);
    return count;
}

void FilterBrushesIntoTree(vxDmapEntity* e) {
    common->Printf("----- FilterBrushesIntoTree -----\n");
    int brushes = 0, references = 0;
    for (const vxDmapPrimitive* prim = e->primitives; prim; prim = prim->next) {
        if (!prim->brush) {
            continue;
        }
        brushes++;
        // The filtering consumes its brush, so a copy goes down and the primitive keeps the
        // original for ClipSidesByTree. A brush split into two leaves adds 2 to the references.
        references += FilterBrushDownTree_r(DuplicateDmapBrush(prim->brush), e->tree->headNode);
    }
    common->Printf("%5i total brushes\n", brushes);
    common->Printf("%5i cluster references\n", references);
}

void PrintDmapBrush(const vxDmapBrush* brush) {
    common->Printf("brush: %p\n", static_cast<const void*>(brush));
    for (int i = 0; i < brush->numSides; i++) {
        if (brush->sides[i].winding) {
            brush->sides[i].winding->Print();
        }
        // Sides without a winding still print an empty line, so a side's position can be read from
        // the output.
        common->Printf("\n");
    }
}

void DebugDrawBrushes(const vxDmapBrush* brushes) {
    DebugBeginScene(brushes);
    for (const vxDmapBrush* b = brushes; b; b = b->next) {
        for (int i = 0; i < b->numSides; i++) {
            if (b->sides[i].winding) {
                DebugDrawBrushWinding(b->sides[i].winding);
            }
        }
    }
    DebugEndScene(brushes);
}

// Writes the brushes as one worldspawn entity in map text, each side given by three points on its
// plane.
void WriteBrushDebugMap(const char* name, const vxDmapBrush* brushes) {
    common->Printf("writing %s\n", name);
    vxFile* file = fileSystem->OpenFileWrite(name, "fs_savepath");
    if (!file) {
        common->Error("Can't write %s\b", name);
    }
    const char* header = "{\n\"classname\" \"worldspawn\"\n";
    file->Write(header, static_cast<int>(strlen(header)));
    for (const vxDmapBrush* b = brushes; b; b = b->next) {
        file->Write("{\n", 2);
        for (int i = 0; i < b->numSides; i++) {
            // The points come from the plane, not the side's winding, so sides whose winding was
            // clipped away are written too. They are stored as whole numbers, so slanted planes
            // are only approximated.
            vxWinding w;
            w.BaseForPlane(dmapGlobals.planes[b->sides[i].planeNum]);
            char line[512];
            int length = 0;
            for (int j = 0; j < 3; j++) {
                length += snprintf(line + length, sizeof(line) - static_cast<size_t>(length), "( %i %i %i ) ",
                                   vxMath::FloatToIntSat(w[j].x), vxMath::FloatToIntSat(w[j].y),
                                   vxMath::FloatToIntSat(w[j].z));
            }
            length += snprintf(line + length, sizeof(line) - static_cast<size_t>(length), "notexture 0 0 0 1 1\n");
            file->Write(line, length);
        }
        file->Write("}\n", 2);
    }
    file->Write("}\n", 2);
    fileSystem->CloseFile(file);
}
