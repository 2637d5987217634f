// Linking brushes into chains and the passes over whole chains: numbering, flagging, splitting,
// chopping overlaps and merging.
#include "tools/aascompiler/BrushChain.h"

#include <cmath>
#include <cstdarg>

#include "core/geometry/Winding.h"
#include "core/lib/Str.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "tools/aascompiler/Brush.h"
#include "tools/mapcompiler/PlaneTable.h"

void vxBrushChain::Append(vxBrush* brush) {
    brush->next = nullptr;
    if (tail) {
        tail->next = brush;
    } else {
        head = brush;
    }
    tail = brush;
    count++;
    sideCount += brush->GetNumSides();
}

void vxBrushChain::AppendChain(vxBrushChain& other) {
    vxBrush* b = other.head;
    while (b) {
        vxBrush* following = b->next;
        Append(b);
        b = following;
    }
    other.Clear();
}

void vxBrushChain::Prepend(vxBrush* brush) {
    brush->next = head;
    head = brush;
    if (!tail) {
        tail = brush;
    }
    count++;
    sideCount += brush->GetNumSides();
}

void vxBrushChain::PrependChain(vxBrushChain& other) {
    vxBrush* b = other.head;
    while (b) {
        vxBrush* following = b->next;
        Prepend(b);
        b = following;
    }
    other.Clear();
}

bool vxBrushChain::Contains(const vxBrush* brush) const {
    for (const vxBrush* b = head; b; b = b->next) {
        if (b == brush) {
            return true;
        }
    }
    return false;
}

void vxBrushChain::Unlink(vxBrush* brush) {
    vxBrush* previous = nullptr;
    for (vxBrush* b = head; b; previous = b, b = b->next) {
        if (b != brush) {
            continue;
        }
        if (previous) {
            previous->next = b->next;
        } else {
            head = b->next;
        }
        if (tail == b) {
            tail = previous;
        }
        b->next = nullptr;
        count--;
        sideCount -= b->GetNumSides();
        return;
    }
}

void vxBrushChain::Erase(vxBrush* brush) {
    if (Contains(brush)) {
        Unlink(brush);
        delete brush;
    }
}

vxBrushChain* vxBrushChain::Clone() const {
    vxBrushChain* copy = new vxBrushChain;
    for (const vxBrush* b = head; b; b = b->next) {
        copy->Append(b->Clone());
    }
    return copy;
}

void vxBrushChain::DeleteAll() {
    vxBrush* b = head;
    while (b) {
        vxBrush* following = b->next;
        delete b;
        b = following;
    }
    Clear();
}

vxBounds vxBrushChain::ComputeBounds() const {
    vxBounds bounds;
    bounds.Clear();
    for (const vxBrush* b = head; b; b = b->next) {
        bounds.AddPoint(b->bounds[0]);
        bounds.AddPoint(b->bounds[1]);
    }
    return bounds;
}

void vxBrushChain::FlagSidesOnPlane(const vxPlane& plane, int flag) {
    for (vxBrush* b = head; b; b = b->next) {
        if (std::fabs(b->bounds.PlaneDistance(plane)) > 0.1f) {
            continue;
        }
        for (int i = 0; i < b->GetNumSides(); i++) {
            vxBrushFace* side = b->GetSide(i);
            bool on;
            if (side->winding) {
                on = side->winding->PlaneSide(plane, 0.1f) == PLANESIDE_ON;
            } else {
                const vxPlane& p = side->plane;
                on = std::fabs(p.d - plane.d) <= 0.01f && std::fabs(p.a - plane.a) <= 0.00001f &&
                     std::fabs(p.b - plane.b) <= 0.00001f && std::fabs(p.c - plane.c) <= 0.00001f;
            }
            if (on) {
                side->flags |= flag;
            }
        }
    }
}

void vxBrushChain::NumberPlanes(vxPlaneTable& planes) {
    planes.SetGranularity(128);
    for (vxBrush* b = head; b; b = b->next) {
        for (int i = 0; i < b->GetNumSides(); i++) {
            vxBrushFace* side = b->GetSide(i);
            side->planeNum = planes.FindOrAddPlane(side->plane, 0.00001f, 0.01f);
        }
    }
}

void vxBrushChain::SplitByPlane(const vxPlane& plane, int planeNum, vxBrushChain& front, vxBrushChain& back,
                                bool useBestSide) const {
    front.Clear();
    back.Clear();
    for (const vxBrush* b = head; b; b = b->next) {
        if (useBestSide && (b->bestSide & 3) != 3) {
            // The splitter search's bits: 1 in front, 2 behind.
            if (b->bestSide & 1) {
                front.Append(b->Clone());
            } else {
                back.Append(b->Clone());
            }
            continue;
        }
        vxBrush* frontPiece;
        vxBrush* backPiece;
        b->SplitByPlane(plane, planeNum, &frontPiece, &backPiece);
        if (frontPiece) {
            front.Append(frontPiece);
        }
        if (backPiece) {
            back.Append(backPiece);
        }
    }
}

namespace {

bool BoundsOverlap(const vxBrush* b1, const vxBrush* b2) {
    for (int a = 0; a < 3; a++) {
        if (!(b2->bounds[1][a] > b1->bounds[0][a] && b1->bounds[1][a] > b2->bounds[0][a])) {
            return false;
        }
    }
    return true;
}

// A side of each on opposite planes: the brushes touch there and do not overlap.
bool TouchOnOppositePlanes(const vxBrush* b1, const vxBrush* b2) {
    for (int i = 0; i < b1->GetNumSides(); i++) {
        for (int j = 0; j < b2->GetNumSides(); j++) {
            if ((b1->GetSide(i)->planeNum ^ 1) == b2->GetSide(j)->planeNum) {
                return true;
            }
        }
    }
    return false;
}

const int NOT_CUT = 999999;

}  // namespace

void vxBrushChain::ChopOverlaps(vxBrushTest test) {
    vxPlaneTable planes(16);
    NumberPlanes(planes);
    vxBrushChain keep;

    vxBrush* b1 = head;
    while (b1) {
        bool replaced = false;
        vxBrush* b2 = b1->next;
        while (b2) {
            vxBrush* following = b2->next;
            if (!BoundsOverlap(b1, b2) || TouchOnOppositePlanes(b1, b2)) {
                b2 = following;
                continue;
            }
            vxBrushChain pieces1;
            vxBrushChain pieces2;
            int c1 = NOT_CUT;
            if (!test || test(b2, b1)) {
                if (!b1->SubtractBrush(b2, pieces1)) {
                    b2 = following;
                    continue;
                }
                c1 = pieces1.count;
                if (c1 == 0) {  // b1 lies inside b2
                    Erase(b1);
                    replaced = true;
                    break;
                }
            }
            bool takeFirst;
            if (test && !test(b1, b2)) {
                if (c1 == NOT_CUT || c1 > 2) {
                    pieces1.DeleteAll();
                    b2 = following;
                    continue;
                }
                takeFirst = true;
            } else {
                if (!b2->SubtractBrush(b1, pieces2)) {
                    pieces1.DeleteAll();
                    b2 = following;
                    continue;
                }
                const int c2 = pieces2.count;
                if (c2 == 0) {  // b2 lies inside b1
                    pieces1.DeleteAll();
                    Erase(b2);
                    b2 = following;
                    continue;
                }
                if (c1 <= 2) {
                    takeFirst = c2 > c1;
                } else if (c2 <= 2) {
                    takeFirst = false;
                } else {
                    pieces1.DeleteAll();
                    pieces2.DeleteAll();
                    b2 = following;
                    continue;
                }
            }
            if (takeFirst) {
                pieces2.DeleteAll();
                AppendChain(pieces1);
                Erase(b1);
                replaced = true;
                break;
            }
            pieces1.DeleteAll();
            AppendChain(pieces2);
            Erase(b2);
            b2 = following;
        }
        if (!replaced) {
            Unlink(b1);
            keep.Append(b1);
        }
        b1 = head;
    }
    head = keep.head;
    tail = keep.tail;
    count = keep.count;
    sideCount = keep.sideCount;
}

void vxBrushChain::MergeBrushes(vxBrushTest test) {
    common->Printf("[Brush Merge]\n");
    common->Printf("%6d original brushes\n", count);
    vxPlaneTable planes(16);
    NumberPlanes(planes);
    int merged = 0;
    for (vxBrush* b1 = head; b1; b1 = b1->next) {
        vxBrush* b2 = head;
        while (b2) {
            vxBrush* following = b2->next;
            if (b2 != b1 && (!test || test(b1, b2)) && b1->MergeWith(b2)) {
                Erase(b2);
                merged++;
                PrintThrottled("\r%6d", merged);
                b2 = head;
            } else {
                b2 = following;
            }
        }
    }
    common->Printf("\r%6d brushes merged\n", merged);
}

namespace {

unsigned int lastThrottledPrint = 0;

}  // namespace

void PrintThrottled(const char* fmt, ...) {
    const unsigned int now = Sys_Milliseconds();
    if (now <= lastThrottledPrint + 500) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    common->Printf("%s", text);
    lastThrottledPrint = now;
}
