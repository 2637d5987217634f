// The game PVS: a portal-to-portal flood with separating-plane passages at map load, boiled
// down to one bit row per area, and the pool of current sets the game asks at run time.
#include "game/Pvs.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/geometry/Winding.h"
#include "framework/Sys.h"
#include "game/GameServices.h"
#include "renderer/RenderWorld.h"

namespace {

// Bounds and points within this of a plane count as on it.
const float PVS_SIDE_EPSILON = 0.1f;
// A candidate separating plane from nearly parallel vectors is left out.
const float MIN_NORMAL_LENGTH = 0.01f;
// Two boundary planes closer than these are the same plane.
const float NORMAL_MATCH_EPSILON = 0.001f;
const float DIST_MATCH_EPSILON = 0.01f;
// Shared by both directions of one passage. Each direction adds at most one plane per edge, so two
// windings with 128 edges or fewer between them cannot fill it.
const int MAX_PASSAGE_BOUNDS = 128;

// Debug drawing colours: red for the portals of the areas looked from, cyan for those of the other
// areas in the set.
const vxVec4 SOURCE_AREA_COLOR(1.0f, 0.0f, 0.0f, 1.0f);
const vxVec4 SEEN_AREA_COLOR(0.0f, 1.0f, 1.0f, 1.0f);

// Bit rows are allocated as words so that whole-row operations run a word at a time; they are
// addressed as bytes (bit j is byte j >> 3, bit j & 7), which makes them endian-neutral.
uint8_t* AllocBits(int longs) { return reinterpret_cast<uint8_t*>(new uint32_t[longs]()); }

// The array was allocated as 32-bit words and has to be deleted as such, hence the cast. The
// caller's pointer is cleared through the reference, so freeing twice does nothing the second
// time.
void FreeBits(uint8_t*& bits) {
    delete[] reinterpret_cast<uint32_t*>(bits);
    bits = nullptr;
}

// Meant for rows made by AllocBits or lying a whole number of rows into such a block; another byte
// pointer might not be aligned for word access.
uint32_t* Words(uint8_t* bits) { return reinterpret_cast<uint32_t*>(bits); }
const uint32_t* Words(const uint8_t* bits) { return reinterpret_cast<const uint32_t*>(bits); }

// Bit 13 is byte 1, bit 5. There is no range check here, so callers test the index first, often
// with InRange.
bool TestBit(const uint8_t* bits, int n) { return (bits[n >> 3] & (1 << (n & 7))) != 0; }
void SetBit(uint8_t* bits, int n) { bits[n >> 3] |= static_cast<uint8_t>(1 << (n & 7)); }
void ClearBit(uint8_t* bits, int n) { bits[n >> 3] &= static_cast<uint8_t>(~(1 << (n & 7))); }

// Filling with ones also sets the padding bits past the last area. That does no harm as long as
// readers stop at the real count, which the loops and range checks in this class do.
void FillWords(uint8_t* bits, int longs, uint32_t value) {
    uint32_t* w = Words(bits);
    for (int i = 0; i < longs; i++) {
        w[i] = value;
    }
}

void CopyWords(uint8_t* to, const uint8_t* from, int longs) {
    uint32_t* t = Words(to);
    const uint32_t* f = Words(from);
    for (int i = 0; i < longs; i++) {
        t[i] = f[i];
    }
}

void OrWords(uint8_t* to, const uint8_t* from, int longs) {
    uint32_t* t = Words(to);
    const uint32_t* f = Words(from);
    for (int i = 0; i < longs; i++) {
        t[i] |= f[i];
    }
}

// The compiler's generic vectors of four words (plain scalars on targets without vectors),
// loaded and stored through memcpy: rows are only word aligned.
typedef uint32_t vxWords4 __attribute__((vector_size(16)));

// to = a | b, four words a step.
void UnionWords(uint8_t* to, const uint8_t* a, const uint8_t* b, int longs) {
    // A row of 7 words is 28 bytes: one vector step covers bytes 0 to 15 and the word loop takes
    // those at 16, 20 and 24. The output may be one of the inputs, as each step loads both before
    // storing.
    const int bytes = longs * 4;
    int i = 0;
    for (; i + 16 <= bytes; i += 16) {
        vxWords4 x;
        vxWords4 y;
        memcpy(&x, a + i, sizeof(x));
        memcpy(&y, b + i, sizeof(y));
        x |= y;
        memcpy(to + i, &x, sizeof(x));
    }
    for (; i < bytes; i += 4) {
        uint32_t x;
        uint32_t y;
        memcpy(&x, a + i, sizeof(x));
        memcpy(&y, b + i, sizeof(y));
        x |= y;
        memcpy(to + i, &x, sizeof(x));
    }
}

// Looks at the first count bits alone, so padding bits never enter the total.
int CountBits(const uint8_t* bits, int count) {
    int n = 0;
    for (int j = 0; j < count; j++) {
        n += TestBit(bits, j) ? 1 : 0;
    }
    return n;
}

// Keeps the position of a winding point and drops its other two components.
vxVec3 Position(const vxVec5& v) { return vxVec3(v.x, v.y, v.z); }

// Bytes of a row of count bits, padded to whole 32-bit words.
int RowBytes(int count) { return ((count + 31) & ~31) >> 3; }

// Also turns away the -1 that stands for a point in no area, and everything on a map without
// areas.
bool InRange(int area, int numAreas) { return area >= 0 && area < numAreas; }

// Compares signed components, so the same plane facing the other way does not match. That matters
// for the passage planes, whose front side carries meaning.
bool PlanesMatch(const vxPlane& p1, const vxPlane& p2) {
    return std::fabs(p1.a - p2.a) < NORMAL_MATCH_EPSILON && std::fabs(p1.b - p2.b) < NORMAL_MATCH_EPSILON &&
           std::fabs(p1.c - p2.c) < NORMAL_MATCH_EPSILON && std::fabs(p1.d - p2.d) < DIST_MATCH_EPSILON;
}

}  // namespace

// The bits of the portals a destination portal lets the source portal see; null when the
// source cannot see the destination at all.
struct vxPVSPassage {
    // A row of portalVisLongs words, one bit per portal, owned by the passage and freed in
    // DestroyPassages.
    uint8_t* canSee;
};

// One portal side, as the build sees it: its plane faces the area it leads into.
struct vxPVSPortal {
    int areaNum;  // the area the side leads into
    // A copy owned by this record, deleted in DestroyPVSData.
    vxWinding* w;
    vxBounds bounds;
    vxPlane plane;
    vxPVSPassage* passages;  // one per portal of areaNum, while passages exist
    bool done;               // vis is final
    // Portals seen, one bit each. It first holds the result of the coarse flood, is cleared, and
    // then receives the exact result of the passage flood.
    uint8_t* vis;
    // Portals that may be seen: a superset that later steps narrow, and never a final answer.
    uint8_t* mightSee;
};

// The bounds enclose the portals of the area, not its whole volume. The portals pointer is a slice
// of areaPortalList and is not freed by itself.
struct vxPVSArea {
    int numPortals;
    vxBounds bounds;
    vxPVSPortal** portals;
};

// One depth of the passage flood; the bits follow the record in the same allocation.
struct vxPVSFloodEntry {
    // Leads to the entry one level deeper; the chain is kept from one source portal to the next.
    vxPVSFloodEntry* next;
    uint32_t* mightSee;
};

vxPVS::vxPVS()
    : numAreas(0),
      numPortals(0),
      connectedAreas(nullptr),
      areaQueue(nullptr),
      areaPVS(nullptr),
      portalVisBytes(0),
      portalVisLongs(0),
      areaVisBytes(0),
      areaVisLongs(0),
      pvsPortals(nullptr),
      pvsAreas(nullptr),
      areaPortalList(nullptr),
      floodEntries(nullptr),
      passageMemory(0) {
    // An index of -1 marks a free slot. The rows stay null until Init knows how many areas the map
    // has.
    for (vxPVSCurrent& current : currentPVS) {
        current.handle.i = -1;
        current.handle.h = 0;
        current.pvs = nullptr;
    }
}

vxPVS::~vxPVS() { Shutdown(); }

// Frees what lives as long as the map. The portal records are not touched, since Init destroys
// them before it returns. Pointers are cleared as they are freed, so the destructor can run this
// again after an earlier call.
void vxPVS::Shutdown() {
    delete[] connectedAreas;
    connectedAreas = nullptr;
    delete[] areaQueue;
    areaQueue = nullptr;
    FreeBits(areaPVS);
    for (vxPVSCurrent& current : currentPVS) {
        FreeBits(current.pvs);
    }
}

// Overwrites the row pointers without freeing them, so Shutdown has to come first. Marking each
// slot free also voids every handle given out before. With a row length of zero the allocation
// still yields a non-null pointer.
void vxPVS::GiveSlotsStorage() {
    for (int i = 0; i < MAX_CURRENT_PVS; i++) {
        currentPVS[i].handle.i = -1;
        currentPVS[i].handle.h = 0;
        currentPVS[i].pvs = AllocBits(areaVisLongs);
    }
}

// Builds the visibility table for the loaded map and replaces all state of the previous one. The
// work runs from coarse to exact: portals in front of each other, those reachable through such
// portals, passages between portal pairs, and finally the flood through the passages. Handles from
// before the call must not be used after it.
void vxPVS::Init() {
    Shutdown();

    numAreas = gameRenderWorld ? gameRenderWorld->NumAreas() : 0;
    if (numAreas <= 0) {
        // Nothing to build, but the slots still get (empty) storage so that set-ups on such a
        // map answer empty sets instead of writing through null rows.
        numAreas = 0;
        numPortals = 0;
        portalVisBytes = portalVisLongs = 0;
        areaVisBytes = areaVisLongs = 0;
        GiveSlotsStorage();
        return;
    }

    connectedAreas = new uint8_t[numAreas];
    areaQueue = new int[numAreas];
    // Rows are padded to whole words: 33 areas take 8 bytes, or 2 words.
    areaVisBytes = RowBytes(numAreas);
    areaVisLongs = areaVisBytes / 4;
    areaPVS = AllocBits(numAreas * areaVisLongs);
    // Starts with every area seeing every other. A map with areas but no portals keeps this table,
    // because the step that would replace it is skipped below.
    memset(areaPVS, 0xFF, static_cast<size_t>(numAreas) * areaVisBytes);

    numPortals = 0;
    for (int i = 0; i < numAreas; i++) {
        // Portals are counted area by area, so an opening listed by both areas it joins counts
        // twice, once for each direction of view.
        numPortals += gameRenderWorld->NumPortalsInArea(i);
    }
    portalVisBytes = RowBytes(numPortals);
    portalVisLongs = portalVisBytes / 4;

    GiveSlotsStorage();

    const unsigned int startTime = sys ? sys->GetClockTicks() : 0;

    // Each step reads what the one before it left in the portal records, so the order is fixed,
    // and the records can go only after the area table has been filled from them.
    CreatePVSData();
    FrontPortalPVS();
    CopyPortalPVSToMightSee();
    CreatePassages();
    PassagePVS();
    // Without portals the per-area records were never made, so the conversion must not run.
    const int totalVisibleAreas = numPortals ? AreaPVSFromPortalPVS() : 0;
    DestroyPVSData();

    const unsigned int endTime = sys ? sys->GetClockTicks() : 0;
    gameLocal->Print("%5u msec to calculate PVS\n", endTime - startTime);
    gameLocal->Print("%5d areas\n", numAreas);
    gameLocal->Print("%5d portals\n", numPortals);
    gameLocal->Print("%5d areas visible on average\n", totalVisibleAreas / numAreas);
    const int dataBytes = numAreas * areaVisBytes;
    if (dataBytes < 1024) {
        gameLocal->Print("%5d bytes PVS data\n", dataBytes);
    } else {
        gameLocal->Print("%5d KB PVS data\n", dataBytes >> 10);
    }
}

// Numbers the portals in the order they are met, area by area, and that number is the portal's bit
// in every row. If area 0 has 2 portals and area 1 has 3, those of area 1 are bits 2 to 4.
void vxPVS::CreatePVSData() {
    if (!numPortals) {
        return;
    }
    pvsPortals = new vxPVSPortal[numPortals];
    pvsAreas = new vxPVSArea[numAreas];
    areaPortalList = new vxPVSPortal*[numPortals];

    int portalIndex = 0;
    for (int i = 0; i < numAreas; i++) {
        vxPVSArea* area = &pvsAreas[i];
        area->bounds.Clear();
        // The area's list starts where the previous area's ended; all lists share one array with
        // room for every portal.
        area->portals = areaPortalList + portalIndex;
        area->numPortals = 0;
        const int n = gameRenderWorld->NumPortalsInArea(i);
        for (int j = 0; j < n; j++) {
            const portalInfo_t info = gameRenderWorld->GetPortal(i, j);
            vxPVSPortal* p = &pvsPortals[portalIndex++];
            // The render world checks its portals; an empty winding still keeps the build whole.
            p->w = info.winding ? info.winding->Copy() : new vxWinding();
            // The second area of the pair is the one the portal leads into.
            p->areaNum = info.areas[1];
            p->vis = AllocBits(portalVisLongs);
            p->mightSee = AllocBits(portalVisLongs);
            p->w->GetBounds(p->bounds);
            p->w->GetPlane(p->plane);
            // The winding faces the area it leaves; the build wants the plane facing onwards.
            p->plane = -p->plane;
            p->passages = nullptr;
            p->done = false;
            area->portals[area->numPortals++] = p;
            area->bounds.AddBounds(p->bounds);
        }
    }
}

// Passages must already be gone, since freeing them needs the area records deleted here. A null
// pvsPortals means the map had no portals and nothing was built.
void vxPVS::DestroyPVSData() {
    if (!pvsPortals) {
        return;
    }
    for (int i = 0; i < numPortals; i++) {
        FreeBits(pvsPortals[i].vis);
        FreeBits(pvsPortals[i].mightSee);
        delete pvsPortals[i].w;
    }
    delete[] areaPortalList;
    areaPortalList = nullptr;
    delete[] pvsAreas;
    pvsAreas = nullptr;
    delete[] pvsPortals;
    pvsPortals = nullptr;
}

// Whether some point of the winding lies more than the epsilon in front of (sign 1) or behind
// (sign -1) the plane.
static bool WindingReaches(const vxWinding& w, const vxPlane& plane, float sign) {
    // Stops at the first point far enough out. A winding without points never reaches anything, so
    // an empty portal fails this test.
    for (int i = 0; i < w.GetNumPoints(); i++) {
        if (sign * plane.Distance(Position(w[i])) > PVS_SIDE_EPSILON) {
            return true;
        }
    }
    return false;
}

// Gives each portal p a first set of portals q that it may see. Some of q must lie in front of p's
// plane, and some of p must lie behind q's plane, because a view passes through both in the
// direction they face. A flood then keeps the ones that can actually be reached.
void vxPVS::FrontPortalPVS() {
    for (int i = 0; i < numPortals; i++) {
        vxPVSPortal* p = &pvsPortals[i];
        for (int j = 0; j < numAreas; j++) {
            const vxPVSArea* area = &pvsAreas[j];
            // One test on the area's bounds settles many portals: wholly behind skips them all,
            // wholly in front spares each its own test against this plane.
            const int areaSide = area->bounds.PlaneSide(p->plane, PVS_SIDE_EPSILON);
            if (areaSide == PLANESIDE_BACK) {
                continue;
            }
            for (int k = 0; k < area->numPortals; k++) {
                const vxPVSPortal* q = area->portals[k];
                int side1 = areaSide;
                if (areaSide != PLANESIDE_FRONT) {
                    side1 = q->bounds.PlaneSide(p->plane, PVS_SIDE_EPSILON);
                    if (side1 == PLANESIDE_BACK) {
                        continue;
                    }
                }
                const int side2 = p->bounds.PlaneSide(q->plane, PVS_SIDE_EPSILON);
                // The viewing portal lies wholly beyond q, so nothing seen through it can go on
                // through q in q's direction.
                if (side2 == PLANESIDE_FRONT) {
                    continue;
                }
                // A box may cross a plane that the winding inside it does not, so an undecided box
                // is settled by the winding's own points. The next test does the same for the
                // other direction.
                if (side1 != PLANESIDE_FRONT && !WindingReaches(*q->w, p->plane, 1.0f)) {
                    continue;
                }
                if (side2 != PLANESIDE_BACK && !WindingReaches(*p->w, q->plane, -1.0f)) {
                    continue;
                }
                // The distance from the start of the array is the portal's bit number.
                SetBit(p->mightSee, static_cast<int>(q - pvsPortals));
            }
        }
    }
    for (int i = 0; i < numPortals; i++) {
        FloodFrontPortalPVS(&pvsPortals[i], pvsPortals[i].areaNum);
    }
}

// Walks from area to area through portals the starting portal may see, recording them in its vis
// row. The row also serves as the visited mark, which ends the recursion on maps with loops.
void vxPVS::FloodFrontPortalPVS(vxPVSPortal* portal, int areaNum) {
    const vxPVSArea* area = &pvsAreas[areaNum];
    for (int i = 0; i < area->numPortals; i++) {
        const vxPVSPortal* p = area->portals[i];
        const int n = static_cast<int>(p - pvsPortals);
        if (!TestBit(portal->mightSee, n) || TestBit(portal->vis, n)) {
            continue;
        }
        SetBit(portal->vis, n);
        FloodFrontPortalPVS(portal, p->areaNum);
    }
}

// The reachable set becomes the new upper limit, which leaves fewer pairs and candidates for the
// costly passage step. It is copied because PassagePVS clears vis and uses it again.
void vxPVS::CopyPortalPVSToMightSee() {
    for (int i = 0; i < numPortals; i++) {
        CopyWords(pvsPortals[i].mightSee, pvsPortals[i].vis, portalVisLongs);
    }
}

// Finds planes that hold an edge of source and a point of pass and keep the two windings on
// opposite sides. A sight line that goes from one through the other continues on the far side, so
// each plane bounds what can be seen. New planes are appended after the first numBounds, and the
// new count is returned.
int vxPVS::AddPassageBoundaries(const vxWinding& source, const vxWinding& pass, bool flipClip, vxPlane* bounds,
                                int numBounds, int maxBounds) const {
    const int numSource = source.GetNumPoints();
    const int numPass = pass.GetNumPoints();
    for (int i = 0; i < numSource; i++) {
        // The end of the edge wraps round, so the last point joins the first.
        const int l = (i + 1) % numSource;
        const vxVec3 edge = Position(source[l]) - Position(source[i]);

        for (int j = 0; j < numPass; j++) {
            // The cross product is at right angles to the edge and to the line from it to the pass
            // point. It is nearly zero when the point lies along the edge, and then gives no
            // usable direction.
            vxVec3 normal = edge.Cross(Position(pass[j]) - Position(source[i]));
            const float length = normal.Length();
            if (length < MIN_NORMAL_LENGTH) {
                continue;
            }
            normal *= 1.0f / length;
            float dist = normal * Position(pass[j]);

            // The source winding must lie behind the plane: the first point off the edge decides.
            bool decided = false;
            // Points of the edge itself lie on the plane and are skipped. A point at distance 0.5
            // flips the plane so that the source ends up behind; one at -0.5 leaves it as it is.
            // If all points are within the epsilon, no side can be chosen and the next pass point
            // is tried.
            for (int k = 0; k < numSource; k++) {
                if (k == i || k == l) {
                    continue;
                }
                const float d = normal * Position(source[k]) - dist;
                if (d < -PVS_SIDE_EPSILON) {
                    decided = true;
                    break;
                }
                if (d > PVS_SIDE_EPSILON) {
                    normal = -normal;
                    dist = -dist;
                    decided = true;
                    break;
                }
            }
            if (!decided) {
                continue;
            }

            // And the pass winding wholly on or in front of it, some of it clearly in front.
            bool behind = false;
            bool front = false;
            for (int k = 0; k < numPass; k++) {
                if (k == j) {
                    continue;
                }
                // Points within the epsilon count as lying on the plane and neither reject nor
                // confirm it. One point clearly behind means the plane cuts the pass winding and
                // does not separate the two.
                const float d = normal * Position(pass[k]) - dist;
                if (d < -PVS_SIDE_EPSILON) {
                    behind = true;
                    break;
                }
                if (d > PVS_SIDE_EPSILON) {
                    front = true;
                }
            }
            if (behind || !front) {
                continue;
            }

            // The plane stores its constant negated, so normal and dist become (normal, -dist).
            // The flipped form is the same plane facing the other way, used when the windings were
            // passed in reverse, so that what can be seen is in front in both cases.
            const vxPlane plane = flipClip ? vxPlane(-normal, dist) : vxPlane(normal, -dist);
            bool known = false;
            // Different edges can give the same plane. Keeping one copy saves room in the array
            // and tests for every candidate portal.
            for (int k = 0; k < numBounds; k++) {
                if (PlanesMatch(plane, bounds[k])) {
                    known = true;
                    break;
                }
            }
            if (!known) {
                // A plane that does not fit is dropped with a warning. Fewer planes cut away less,
                // so the result can only show too much, never hide something visible.
                if (numBounds >= maxBounds) {
                    gameLocal->PrintWarning("max passage boundaries.");
                } else {
                    bounds[numBounds++] = plane;
                }
            }
            break;  // one plane per edge
        }
    }
    return numBounds;
}

// Whether anything of the winding is left after cutting it by the planes it crosses.
static bool WindingSurvives(const vxWinding& w, const vxPlane* bounds, const int* sides, int numBounds) {
    vxFixedWinding fixedWinding;
    vxWinding heapWinding;
    // A winding too big for the fixed one is cut as a heap copy: copying it into the fixed one
    // would leave no points, and the portal would wrongly count as hidden.
    vxWinding* clipped = &fixedWinding;
    if (w.GetNumPoints() > MAX_POINTS_ON_WINDING) {
        clipped = &heapWinding;
    }
    *clipped = w;
    for (int i = 0; i < numBounds; i++) {
        // Only planes the portal's bounds cross are cut with, as the others cannot remove
        // anything. The sides must have been filled for all planes by the caller.
        if (sides[i] == PLANESIDE_CROSS && !clipped->ClipInPlace(bounds[i], PVS_SIDE_EPSILON)) {
            return false;
        }
    }
    return clipped->GetNumPoints() > 0;
}

// For each portal and each portal of the area it leads into, works out which portals can be seen
// looking through both. Separating planes taken in both directions enclose the region in view, and
// each candidate is tested against them.
void vxPVS::CreatePassages() {
    vxPlane passageBounds[MAX_PASSAGE_BOUNDS];
    int sides[MAX_PASSAGE_BOUNDS];

    passageMemory = 0;
    for (int i = 0; i < numPortals; i++) {
        vxPVSPortal* source = &pvsPortals[i];
        const vxPVSArea* area = &pvsAreas[source->areaNum];
        // Indexed like the portal list of the area led into; the flood depends on the two running
        // in parallel.
        source->passages = new vxPVSPassage[area->numPortals];

        for (int j = 0; j < area->numPortals; j++) {
            const vxPVSPortal* target = area->portals[j];
            const int n = static_cast<int>(target - pvsPortals);
            vxPVSPassage* passage = &source->passages[j];
            // Null both tells the flood to skip this pair and lets DestroyPassages free every
            // element without a separate test.
            if (!TestBit(source->mightSee, n)) {
                passage->canSee = nullptr;
                continue;
            }
            passage->canSee = AllocBits(portalVisLongs);
            passageMemory += portalVisBytes;

            // The second call swaps the windings and flips the result, which adds the planes
            // through the target's edges to those through the source's edges.
            int numBounds = AddPassageBoundaries(*source->w, *target->w, false, passageBounds, 0, MAX_PASSAGE_BOUNDS);
            numBounds =
                AddPassageBoundaries(*target->w, *source->w, true, passageBounds, numBounds, MAX_PASSAGE_BOUNDS);

            // Eight portals at a time: the cheap bounds tests first, clipping only where needed.
            for (int b = 0; b < portalVisBytes; b++) {
                // A portal must be a candidate for both source and target. Bit 3 of byte 2 is
                // portal 19; padding bits are never set in these rows, so the index stays within
                // the array.
                const int m = source->mightSee[b] & target->mightSee[b];
                uint8_t canSee = 0;
                for (int k = 0; k < 8; k++) {
                    if (!(m & (1 << k))) {
                        continue;
                    }
                    const vxPVSPortal* p = &pvsPortals[b * 8 + k];
                    // Skips portals that lead back into the area the view has just passed through
                    // on its way to the target.
                    if (p->areaNum == source->areaNum) {
                        continue;
                    }
                    bool allFront = true;
                    bool anyBack = false;
                    // One plane with the portal wholly behind it rules the portal out, and the
                    // remaining sides are left unset because they will not be read. Wholly in
                    // front of all of them accepts it without clipping; only the mixed case needs
                    // the winding cut.
                    for (int l = 0; l < numBounds; l++) {
                        sides[l] = p->bounds.PlaneSide(passageBounds[l], PVS_SIDE_EPSILON);
                        if (sides[l] == PLANESIDE_BACK) {
                            anyBack = true;
                            break;
                        }
                        if (sides[l] != PLANESIDE_FRONT) {
                            allFront = false;
                        }
                    }
                    if (anyBack) {
                        continue;
                    }
                    if (!allFront && !WindingSurvives(*p->w, passageBounds, sides, numBounds)) {
                        continue;
                    }
                    canSee |= static_cast<uint8_t>(1 << k);
                }
                passage->canSee[b] = canSee;
            }
            // Marks the target as seen through its own passage. It comes after the loop because
            // the loop writes whole bytes and would erase the bit.
            SetBit(passage->canSee, n);
        }
    }

    if (passageMemory < 1024) {
        gameLocal->Print("%5d bytes passage memory used to build PVS\n", passageMemory);
    } else {
        gameLocal->Print("%5d KB passage memory used to build PVS\n", passageMemory >> 10);
    }
}

// The number of passages is not stored with them but read from the area the portal leads into, so
// this has to run while the area records still exist.
void vxPVS::DestroyPassages() {
    for (int i = 0; i < numPortals; i++) {
        vxPVSPortal* p = &pvsPortals[i];
        if (!p->passages) {
            continue;
        }
        const vxPVSArea* area = &pvsAreas[p->areaNum];
        for (int j = 0; j < area->numPortals; j++) {
            FreeBits(p->passages[j].canSee);
        }
        delete[] p->passages;
        p->passages = nullptr;
    }
}

// Makes the record and its row in one block of raw memory, with mightSee pointing just past the
// record. Such a block must be released with operator delete. The row is not cleared; the flood
// writes it before reading it.
static vxPVSFloodEntry* AllocFloodEntry(int portalVisBytes) {
    void* memory = ::operator new(sizeof(vxPVSFloodEntry) + portalVisBytes);
    vxPVSFloodEntry* entry = new (memory) vxPVSFloodEntry;
    entry->next = nullptr;
    entry->mightSee = reinterpret_cast<uint32_t*>(entry + 1);
    return entry;
}

// Runs the flood from every portal to get its exact vis row, then frees the flood entries and the
// passages, which have no further use.
void vxPVS::PassagePVS() {
    floodEntries = AllocFloodEntry(portalVisBytes);
    for (int i = 0; i < numPortals; i++) {
        vxPVSPortal* source = &pvsPortals[i];
        // The row still holds the coarse flood's result, which has been copied to mightSee. Left
        // in place, it would mark portals as seen and stop the flood early.
        FillWords(source->vis, portalVisLongs, 0);
        memcpy(floodEntries->mightSee, source->mightSee, portalVisBytes);
        // The flood starts at the source itself, with all it may see as the first limit.
        FloodPassagePVS(source, source, floodEntries);
        // From here on later sources may use this row as a limit when they look through this
        // portal.
        source->done = true;
    }
    while (floodEntries) {
        vxPVSFloodEntry* next = floodEntries->next;
        ::operator delete(floodEntries);
        floodEntries = next;
    }
    DestroyPassages();
}

// Follows sight from source through portal into the next area, marking each portal that can be
// seen. The set in prevEntry is what may still be seen after the portals passed so far; it is
// narrowed for each further portal and handed one level down.
void vxPVS::FloodPassagePVS(vxPVSPortal* source, const vxPVSPortal* portal, vxPVSFloodEntry* prevEntry) {
    // One entry per depth, made the first time the flood gets that deep and kept for later sources.
    vxPVSFloodEntry* entry = prevEntry->next;
    if (!entry) {
        entry = AllocFloodEntry(portalVisBytes);
        prevEntry->next = entry;
    }
    const uint8_t* prevMightSee = reinterpret_cast<const uint8_t*>(prevEntry->mightSee);
    uint32_t* sourceVis = Words(source->vis);

    const vxPVSArea* area = &pvsAreas[portal->areaNum];
    for (int i = 0; i < area->numPortals; i++) {
        vxPVSPortal* p = area->portals[i];
        const int n = static_cast<int>(p - pvsPortals);
        // The passages of a portal are in the order of the area's portal list, so the same index
        // serves both.
        const uint8_t* canSee = portal->passages[i].canSee;
        if (!canSee || !TestBit(prevMightSee, n)) {
            continue;
        }
        SetBit(source->vis, n);

        const uint32_t* prev = prevEntry->mightSee;
        const uint32_t* pass = Words(canSee);
        uint32_t* might = entry->mightSee;
        uint32_t more = 0;
        // What is seen through p cannot exceed what p itself sees, so a finished row limits the
        // set further. With prev 1110, pass 0111 and vis 0110 the result is 0110; if source
        // already has 0010, the new part is 0100 and the flood goes on.
        if (p->done) {
            const uint32_t* vis = Words(p->vis);
            for (int j = 0; j < portalVisLongs; j++) {
                might[j] = prev[j] & pass[j] & vis[j];
                more |= might[j] & ~sourceVis[j];
            }
        } else {
            for (int j = 0; j < portalVisLongs; j++) {
                might[j] = prev[j] & pass[j];
                more |= might[j] & ~sourceVis[j];
            }
        }
        // Goes deeper only if something not yet marked could be found there, which keeps the flood
        // short and makes it end. The deeper call writes to its own entry, so this one can be
        // refilled for the next portal in the loop.
        if (more) {
            FloodPassagePVS(source, p, entry);
        }
    }
}

// Turns the portal rows into one row per area: an area sees itself and every area that a portal in
// its combined view leads into. Returns the sum of areas seen, from which Init prints the average.
int vxPVS::AreaPVSFromPortalPVS() {
    // Replaces the all-visible table that Init filled in.
    memset(areaPVS, 0, static_cast<size_t>(numAreas) * areaVisBytes);
    int totalVisibleAreas = 0;
    for (int i = 0; i < numAreas; i++) {
        uint8_t* row = areaPVS + i * areaVisBytes;
        SetBit(row, i);
        const vxPVSArea* area = &pvsAreas[i];
        if (!area->numPortals) {
            continue;
        }
        // The union of what the area's portals see, and the portals themselves, gathered in the
        // first portal's bits (the build is done with them).
        uint8_t* seen = area->portals[0]->vis;
        for (int j = 1; j < area->numPortals; j++) {
            OrWords(seen, area->portals[j]->vis, portalVisLongs);
        }
        // The area's own portals are in view from inside it whether or not another portal sees
        // them, and they bring in the direct neighbours.
        for (int j = 0; j < area->numPortals; j++) {
            SetBit(seen, static_cast<int>(area->portals[j] - pvsPortals));
        }
        for (int j = 0; j < numPortals; j++) {
            if (TestBit(seen, j)) {
                SetBit(row, pvsPortals[j].areaNum);
            }
        }
        totalVisibleAreas += CountBits(row, numAreas);
    }
    return totalVisibleAreas;
}

// Gives -1 when there is no render world; the callers treat -1 as being in no area.
int vxPVS::GetPVSArea(const vxVec3& point) const { return gameRenderWorld ? gameRenderWorld->PointInArea(point) : -1; }

int vxPVS::GetPVSAreas(const vxBounds& bounds, int* areas, int maxAreas) const {
    return gameRenderWorld ? gameRenderWorld->BoundsInAreas(bounds, areas, maxAreas) : 0;
}

// Claims the first free slot and stores h in it, so that a handle is both an index and a value to
// compare. The row keeps its old bits, which is why every set-up writes it in full. Running out of
// slots raises an error, so each handle has to be freed.
vxPVSHandle vxPVS::AllocCurrentPVS(unsigned int h) {
    for (int i = 0; i < MAX_CURRENT_PVS; i++) {
        if (currentPVS[i].handle.i == -1) {
            currentPVS[i].handle.i = i;
            currentPVS[i].handle.h = h;
            return currentPVS[i].handle;
        }
    }
    gameLocal->RaiseError("vxPVS::AllocCurrentPVS: no free PVS left");
    return vxPVSHandle{-1, 0};  // not reached: the error leaves the operation
}

bool vxPVS::HandleIsValid(vxPVSHandle handle) const {
    // A freed slot keeps its hash, so the slot must also be in use: a second free of the same
    // handle would otherwise pass and could free another caller's set.
    return handle.i >= 0 && handle.i < MAX_CURRENT_PVS && currentPVS[handle.i].handle.i == handle.i &&
           currentPVS[handle.i].handle.h == handle.h;
}

// A breadth-first walk through portals that do not block the view, marking each area reached. It
// does not clear the marks, so the caller must do so first, and can then flood from several areas
// into one result.
void vxPVS::FloodConnectivity(int areaNum) {
    connectedAreas[areaNum] = 1;
    int head = 0;
    int tail = 0;
    // Areas are marked when queued rather than when taken out, so each enters at most once and a
    // queue of numAreas entries is enough.
    areaQueue[tail++] = areaNum;
    while (head < tail) {
        const int area = areaQueue[head++];
        const int n = gameRenderWorld->NumPortalsInArea(area);
        for (int i = 0; i < n; i++) {
            const portalInfo_t portal = gameRenderWorld->GetPortal(area, i);
            // A closed portal stops the walk here, but the area behind it may still be reached
            // another way.
            if (portal.blockingMask & PS_BLOCK_VIEW) {
                continue;
            }
            const int next = portal.areas[1];
            if (InRange(next, numAreas) && !connectedAreas[next]) {
                connectedAreas[next] = 1;
                areaQueue[tail++] = next;
            }
        }
    }
}

// Removes the areas the last flood did not reach. Padding bits are left alone.
void vxPVS::KeepConnectedAreas(uint8_t* bits) const {
    for (int j = 0; j < numAreas; j++) {
        if (!connectedAreas[j]) {
            ClearBit(bits, j);
        }
    }
}

vxPVSHandle vxPVS::SetupCurrentPVSFromPoint(const vxVec3& source, vxPVSType type) {
    return SetupCurrentPVSFromArea(GetPVSArea(source), type);
}

vxPVSHandle vxPVS::SetupCurrentPVSFromBounds(const vxBounds& source, vxPVSType type) {
    // The array has room for a fixed number of areas and its size is passed on as the limit.
    int areas[MAX_BOUNDS_AREAS];
    const int numSourceAreas = GetPVSAreas(source, areas, MAX_BOUNDS_AREAS);
    return SetupCurrentPVSFromAreas(areas, numSourceAreas, type);
}

// Fills a slot with the areas seen from one area. By default that is the precomputed row cut down
// to what open portals connect; one type skips the row and another skips the cut. An area out of
// range gives an empty set, whose handle still has to be freed.
vxPVSHandle vxPVS::SetupCurrentPVSFromArea(int sourceArea, vxPVSType type) {
    const vxPVSHandle handle = AllocCurrentPVS(static_cast<unsigned int>(sourceArea));
    uint8_t* bits = currentPVS[handle.i].pvs;
    if (!InRange(sourceArea, numAreas)) {
        FillWords(bits, areaVisLongs, 0);
        return handle;
    }
    if (type == PVS_TYPE_CONNECTED_AREAS) {
        // Starts from everything, so that the cut below leaves exactly the connected areas.
        FillWords(bits, areaVisLongs, ~0u);
    } else {
        CopyWords(bits, areaPVS + sourceArea * areaVisBytes, areaVisLongs);
    }
    // Treats every portal as open: the table alone decides, and the connectivity flood is not run.
    if (type == PVS_TYPE_ALL_PORTALS_OPEN) {
        return handle;
    }
    memset(connectedAreas, 0, numAreas);
    FloodConnectivity(sourceArea);
    KeepConnectedAreas(bits);
    return handle;
}

// Like the single-area form, but joins the rows of all source areas and counts an area as
// connected if any source reaches it.
vxPVSHandle vxPVS::SetupCurrentPVSFromAreas(const int* sourceAreas, int numSourceAreas, vxPVSType type) {
    unsigned int h = 0;
    for (int i = 0; i < numSourceAreas; i++) {
        // Areas 3 and 5 give 6. The order of the areas does not matter; the value merely helps to
        // recognise the handle.
        h ^= static_cast<unsigned int>(sourceAreas[i]);
    }
    const vxPVSHandle handle = AllocCurrentPVS(h);
    uint8_t* bits = currentPVS[handle.i].pvs;
    // The count is tested first, so the first element of an empty list is never read. A first area
    // out of range empties the whole set.
    if (numSourceAreas <= 0 || !InRange(sourceAreas[0], numAreas)) {
        FillWords(bits, areaVisLongs, 0);
        return handle;
    }
    // Later areas out of range are left out rather than read past the table.
    if (type == PVS_TYPE_CONNECTED_AREAS) {
        FillWords(bits, areaVisLongs, ~0u);
    } else {
        CopyWords(bits, areaPVS + sourceAreas[0] * areaVisBytes, areaVisLongs);
        for (int i = 1; i < numSourceAreas; i++) {
            if (InRange(sourceAreas[i], numAreas)) {
                OrWords(bits, areaPVS + sourceAreas[i] * areaVisBytes, areaVisLongs);
            }
        }
    }
    if (type == PVS_TYPE_ALL_PORTALS_OPEN) {
        return handle;
    }
    memset(connectedAreas, 0, numAreas);
    for (int i = 0; i < numSourceAreas; i++) {
        // An area reached by an earlier flood has already been walked on from, so starting there
        // again would find nothing new.
        if (InRange(sourceAreas[i], numAreas) && !connectedAreas[sourceAreas[i]]) {
            FloodConnectivity(sourceAreas[i]);
        }
    }
    KeepConnectedAreas(bits);
    return handle;
}

// Puts the union of two sets into a slot of its own. Both inputs stay in use, so the caller has
// three handles to free.
vxPVSHandle vxPVS::MergeCurrentPVS(vxPVSHandle pvs1, vxPVSHandle pvs2) {
    if (!HandleIsValid(pvs1) || !HandleIsValid(pvs2)) {
        gameLocal->RaiseError("vxPVS::MergeCurrentPVS: invalid handle");
    }
    // Both inputs are in use, so the new slot cannot be one of them and neither set is
    // overwritten.
    const vxPVSHandle handle = AllocCurrentPVS(pvs1.h ^ pvs2.h);
    uint8_t* bits = currentPVS[handle.i].pvs;
    UnionWords(bits, currentPVS[pvs1.i].pvs, currentPVS[pvs2.i].pvs, areaVisLongs);
    return handle;
}

void vxPVS::FreeCurrentPVS(vxPVSHandle handle) {
    if (!HandleIsValid(handle)) {
        gameLocal->RaiseError("vxPVS::FreeCurrentPVS: invalid handle");
    }
    // Resetting the index is enough to free the slot. The row keeps its memory for the next set-up
    // and is released by Shutdown.
    currentPVS[handle.i].handle.i = -1;
}

// Answers null for a bad handle where the queries raise an error. The pointer leads into the slot
// itself, so its contents change once the handle is freed and the slot is taken again.
const uint8_t* vxPVS::CurrentBits(vxPVSHandle handle) const {
    return HandleIsValid(handle) ? currentPVS[handle.i].pvs : nullptr;
}

// A point in no area is never in the set.
bool vxPVS::InCurrentPVS(vxPVSHandle handle, const vxVec3& target) const {
    if (!HandleIsValid(handle)) {
        gameLocal->RaiseError("vxPVS::InCurrentPVS: invalid handle");
    }
    const int area = GetPVSArea(target);
    return InRange(area, numAreas) && TestBit(currentPVS[handle.i].pvs, area);
}

// One visible area among those the bounds touch is enough. Bounds that touch no area are not in
// the set.
bool vxPVS::InCurrentPVS(vxPVSHandle handle, const vxBounds& target) const {
    if (!HandleIsValid(handle)) {
        gameLocal->RaiseError("vxPVS::InCurrentPVS: invalid handle");
    }
    int areas[MAX_BOUNDS_AREAS];
    const int n = GetPVSAreas(target, areas, MAX_BOUNDS_AREAS);
    for (int i = 0; i < n; i++) {
        if (InRange(areas[i], numAreas) && TestBit(currentPVS[handle.i].pvs, areas[i])) {
            return true;
        }
    }
    return false;
}

// An area number out of range counts as not visible instead of raising an error; only a bad handle
// does that.
bool vxPVS::InCurrentPVS(vxPVSHandle handle, int targetArea) const {
    if (!HandleIsValid(handle)) {
        gameLocal->RaiseError("vxPVS::InCurrentPVS: invalid handle");
    }
    return InRange(targetArea, numAreas) && TestBit(currentPVS[handle.i].pvs, targetArea);
}

// Entries out of range are passed over, so a list may hold -1 without hiding its other areas. An
// empty list gives false.
bool vxPVS::InCurrentPVS(vxPVSHandle handle, const int* targetAreas, int numTargetAreas) const {
    if (!HandleIsValid(handle)) {
        gameLocal->RaiseError("vxPVS::InCurrentPVS: invalid handle");
    }
    for (int i = 0; i < numTargetAreas; i++) {
        if (InRange(targetAreas[i], numAreas) && TestBit(currentPVS[handle.i].pvs, targetAreas[i])) {
            return true;
        }
    }
    return false;
}

void vxPVS::DrawAreaPortals(int area, const vxVec4& color) const {
    const int n = gameRenderWorld->NumPortalsInArea(area);
    for (int i = 0; i < n; i++) {
        const portalInfo_t portal = gameRenderWorld->GetPortal(area, i);
        if (!portal.winding) {
            continue;
        }
        const vxWinding& w = *portal.winding;
        vxPlane plane;
        w.GetPlane(plane);
        // Lifted off the portal towards the area it leaves, so both sides show.
        const vxVec3 offset = plane.Normal() * 4.0f;
        const int numPoints = w.GetNumPoints();
        // The index wraps, so the last line closes the outline.
        for (int j = 0; j < numPoints; j++) {
            gameRenderWorld->DebugLine(color, Position(w[j]) + offset, Position(w[(j + 1) % numPoints]) + offset, 0,
                                       false);
        }
    }
}

// Draws the portals of every area in the set. A source area is coloured as such only if it is in
// the set itself, as the loop runs over the set and not over the sources.
void vxPVS::DrawSet(const uint8_t* bits, const int* sourceAreas, int numSourceAreas) const {
    for (int j = 0; j < numAreas; j++) {
        if (!TestBit(bits, j)) {
            continue;
        }
        bool isSource = false;
        for (int k = 0; k < numSourceAreas; k++) {
            if (sourceAreas[k] == j) {
                isSource = true;
                break;
            }
        }
        DrawAreaPortals(j, isSource ? SOURCE_AREA_COLOR : SEEN_AREA_COLOR);
    }
}

void vxPVS::DrawPVS(const vxVec3& source, vxPVSType type) {
    const int sourceArea = GetPVSArea(source);
    // Leaves before a slot is taken, so nothing needs freeing on this path.
    if (sourceArea == -1) {
        return;
    }
    // Borrows a slot for the length of the call, so drawing needs one to be free.
    const vxPVSHandle handle = SetupCurrentPVSFromArea(sourceArea, type);
    DrawSet(currentPVS[handle.i].pvs, &sourceArea, 1);
    FreeCurrentPVS(handle);
}

void vxPVS::DrawPVS(const vxBounds& source, vxPVSType type) {
    int areas[MAX_BOUNDS_AREAS];
    const int n = GetPVSAreas(source, areas, MAX_BOUNDS_AREAS);
    if (n == 0) {
        return;
    }
    const vxPVSHandle handle = SetupCurrentPVSFromAreas(areas, n, type);
    DrawSet(currentPVS[handle.i].pvs, areas, n);
    FreeCurrentPVS(handle);
}

// Draws a set the caller already holds and leaves its handle in use. The source point merely
// decides which area gets the source colour.
void vxPVS::DrawCurrentPVS(vxPVSHandle handle, const vxVec3& source) const {
    if (!HandleIsValid(handle)) {
        gameLocal->RaiseError("vxPVS::DrawCurrentPVS: invalid handle");
    }
    const int sourceArea = GetPVSArea(source);
    if (sourceArea == -1) {
        return;
    }
    DrawSet(currentPVS[handle.i].pvs, &sourceArea, 1);
}

// Tells whether any area in the set has a portal sky. A bad handle or an origin outside all areas
// answers false without an error, unlike the visibility queries.
bool vxPVS::CheckAreasForPortalSky(vxPVSHandle handle, const vxVec3& origin) const {
    if (!HandleIsValid(handle) || GetPVSArea(origin) == -1) {
        return false;
    }
    for (int j = 0; j < numAreas; j++) {
        if (TestBit(currentPVS[handle.i].pvs, j) && gameRenderWorld->CheckAreaForPortalSky(j)) {
            return true;
        }
    }
    return false;
}
