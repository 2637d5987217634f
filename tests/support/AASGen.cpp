// The test navigation files' generator and the memory file system they are written through.
#include "tests/support/AASGen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

#include "core/math/Math.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"

namespace {

// A written file that hands its text to the memory file system when it is closed.
class vxAASMemoryWriteFile : public vxFile_Memory {
public:
    vxAASMemoryWriteFile(std::map<std::string, std::string>& owner, const char* fileName)
        : vxFile_Memory(fileName), files(owner), key(fileName) {}
    // The base's buffer is still alive while this body runs. A file nothing was written to may
    // have no buffer and gives an empty text, and the explicit length keeps zero bytes inside the
    // data. Writing a name again replaces its former text.
    ~vxAASMemoryWriteFile() override { files[key] = std::string(filePtr ? filePtr : "", fileSize); }

private:
    // A reference to the owner's map, so the file system must outlive the files it has handed out.
    std::map<std::string, std::string>& files;
    std::string key;
};

// Generation has no error return, so a bad spec ends the program. Callers rely on this not coming
// back: Node would otherwise go on with axis -1.
[[noreturn]] void GenFailed(const char* what) {
    fprintf(stderr, "vxAASGen: %s\n", what);
    abort();
}

// An axis rectangle on a box side: the two other axes' ranges.
struct Rect {
    // Which axes u and v are depends on the side and comes from OtherAxes.
    float u0, u1, v0, v1;
    // Zero width counts as empty, so boxes that meet just along an edge or at a corner share no
    // face.
    bool Empty() const { return u1 <= u0 || v1 <= v0; }
};

// The rectangle minus another: up to four pieces.
void SubtractRect(const Rect& a, const Rect& b, std::vector<Rect>& out) {
    // Pieces are added to what out already holds. Taking u 4 to 6 over the full height from a
    // square of 0 to 10 leaves 0 to 4 and 6 to 10; the other two pieces have no height and are
    // dropped.
    const Rect cut = {std::max(a.u0, b.u0), std::min(a.u1, b.u1), std::max(a.v0, b.v0), std::min(a.v1, b.v1)};
    if (cut.Empty()) {
        out.push_back(a);
        return;
    }
    // The first two pieces take the full v range and the last two just the width of the cut, so no
    // two overlap.
    const Rect pieces[4] = {{a.u0, cut.u0, a.v0, a.v1},
                            {cut.u1, a.u1, a.v0, a.v1},
                            {cut.u0, cut.u1, a.v0, cut.v0},
                            {cut.u0, cut.u1, cut.v1, a.v1}};
    for (const Rect& piece : pieces) {
        if (!piece.Empty()) {
            out.push_back(piece);
        }
    }
}

// Turns a list of boxes into a complete navigation file, box i becoming area i + 1. The steps of
// Build feed one another: shared faces record where boxes touch, solid faces fill what is left of
// each side, and the face index needs both. Clusters read the neighbours and reachabilities made
// with the shared faces. The maps from coordinates to numbers let faces reuse planes, vertices and
// edges, and they compare floats exactly, so boxes meant to touch must have equal coordinates.
class vxAASGenerator {
public:
    vxAASGenerator(const vxAASGenSpec& s, vxAASFileLocal& f) : spec(s), file(f) {}

    void Build() {
        // Area numbers are 16-bit in faces, portals and reachabilities.
        if (spec.boxes.size() > 32767) {
            GenFailed("more boxes than 16-bit area numbers hold");
        }
        file.Settings() = spec.settings;
        // Entry 0 of each list is a placeholder. Edges and faces are referred to by signed
        // numbers, and 0 has no sign; in the tree a child of 0 means solid, and on a face area 0
        // is the solid side.
        file.Edges().Append(vxAASEdge{{0, 0}});
        file.Faces().Append(vxAASFace{0, 0, 0, 0, {0, 0}});
        file.Nodes().Append(vxAASNode{0, {0, 0}});
        AddArea(vxBounds(vxVec3(0, 0, 0), vxVec3(0, 0, 0)), false);
        for (size_t i = 0; i < spec.boxes.size(); i++) {
            const bool water =
                std::find(spec.waterBoxes.begin(), spec.waterBoxes.end(), static_cast<int>(i)) != spec.waterBoxes.end();
            AddArea(spec.boxes[i], water);
            auto flags = spec.boxFlags.find(static_cast<int>(i));
            if (flags != spec.boxFlags.end()) {
                // The given flags replace the floor and walk flags that AddArea set; they are not
                // added to them.
                file.Areas()[static_cast<int>(i) + 1].flags = static_cast<unsigned short>(flags->second);
            }
        }
        // Both lists are indexed by area number, hence one slot more than there are boxes.
        areaFaces.resize(spec.boxes.size() + 1);
        neighbours.resize(spec.boxes.size() + 1);
        MakeSharedFaces();
        MakeSolidFaces();
        StoreFaceIndex();
        MakeTree();
        MakeClusters();
        // Needs all reachabilities in place, so it follows the face steps.
        file.LinkReversedReachability();
        file.FinishAreas();
    }

private:
    struct AreaFace {
        int side;  // axis * 2 + (0 for the box's minimum side, 1 for its maximum)
        // The face number as the area refers to it: positive when the area is on the front of the
        // face's plane, negative when it is behind.
        int entry;
    };

    void AddArea(const vxBounds&, bool water) {
        vxAASArea area = {};
        // The first area added is the solid area 0, which gets no floor or walk flag.
        if (file.Areas().Num() > 0) {
            area.flags = AREA_FLOOR | AREA_REACHABLE_WALK;
        }
        area.contents = water ? AREACONTENTS_WATER : 0;
        area.travelFlags = water ? TRAVEL_WATER : TRAVEL_AIR;
        area.bounds.Zero();
        area.center.Zero();
        file.Areas().Append(area);
    }

    // The pair of planes of an axis at a coordinate: the even one faces up the axis.
    int AxisPlane(int axis, float c, bool positive) {
        const auto key = std::make_pair(axis, c);
        auto found = planes.find(key);
        int num;
        if (found == planes.end()) {
            vxVec3 normal(0, 0, 0);
            normal[axis] = 1.0f;
            // Points on the plane satisfy normal * p + d = 0, so x = 100 is stored as (1, 0, 0)
            // with -100, followed at once by its opposite (-1, 0, 0) with 100.
            num = file.Planes().Append(vxPlane(normal, -c));
            file.Planes().Append(vxPlane(-normal, c));
            planes[key] = num;
        } else {
            num = found->second;
        }
        // Planes are added two at a time to a list that starts empty, so the one facing up the
        // axis has an even number. AddFace reads the facing back from that low bit.
        return positive ? num : num + 1;
    }

    int Vertex(const vxVec3& v) {
        // Equal coordinates give the same number, which is what lets neighbouring faces share
        // edges.
        const auto key = std::make_tuple(v.x, v.y, v.z);
        auto found = vertexNums.find(key);
        if (found != vertexNums.end()) {
            return found->second;
        }
        const int num = file.Vertices().Append(v);
        vertexNums[key] = num;
        return num;
    }

    // The signed edge from a to b.
    int Edge(int a, int b) {
        // The key holds the smaller vertex first, so an edge is found from either direction.
        auto found = edgeNums.find(std::make_pair(std::min(a, b), std::max(a, b)));
        if (found != edgeNums.end()) {
            // The sign tells the direction: if edge 5 was stored from vertex 3 to 7, asking for 7
            // to 3 gives -5.
            return file.Edges()[found->second].vertexNum[0] == a ? found->second : -found->second;
        }
        const int num = file.Edges().Append(vxAASEdge{{a, b}});
        edgeNums[std::make_pair(std::min(a, b), std::max(a, b))] = num;
        return num;
    }

    // Gives (1, 2) for x, (0, 2) for y and (0, 1) for z. For an upright side v is therefore z,
    // which AddFace and AddWalk count on to find the bottom edge.
    static void OtherAxes(int axis, int& u, int& v) {
        u = axis == 0 ? 1 : 0;
        v = axis == 2 ? 1 : 2;
    }

    vxVec3 Corner(int axis, float c, float uc, float vc) const {
        int u, v;
        OtherAxes(axis, u, v);
        vxVec3 p;
        p[axis] = c;
        p[u] = uc;
        p[v] = vc;
        return p;
    }

    // A face on the rectangle with its four edges; returns its number.
    int AddFace(int planeNum, int flags, int front, int back, int axis, float c, const Rect& r) {
        vxAASFace face = {};
        face.planeNum = static_cast<unsigned short>(planeNum);
        face.flags = static_cast<unsigned short>(flags);
        face.areas[0] = static_cast<short>(front);
        face.areas[1] = static_cast<short>(back);
        face.firstEdge = file.EdgeIndexes().Num();
        // Corners 0 and 1 both lie at v0, so the edge between them is the bottom one on an upright
        // face.
        const int corners[4] = {Vertex(Corner(axis, c, r.u0, r.v0)), Vertex(Corner(axis, c, r.u1, r.v0)),
                                Vertex(Corner(axis, c, r.u1, r.v1)), Vertex(Corner(axis, c, r.u0, r.v1))};
        // Counter-clockwise seen from the axis' positive side; the reversed order starts at the
        // same first edge (the bottom one of an upright face).
        static const int forward[4] = {0, 1, 2, 3};
        static const int backward[4] = {1, 0, 3, 2};
        const bool facesUpAxis = (planeNum & 1) == 0;
        // The reversed order runs 1 to 0, 0 to 3, 3 to 2, 2 to 1. It begins with the same edge as
        // the forward order, just with the other sign.
        const int* order = spec.clockwise && facesUpAxis ? backward : forward;
        for (int i = 0; i < 4; i++) {
            file.EdgeIndexes().Append(Edge(corners[order[i]], corners[order[(i + 1) % 4]]));
        }
        face.numEdges = 4;
        return file.Faces().Append(face);
    }

    // The box's minimum and maximum sides on an axis have the same rectangle, so no side is asked
    // for.
    Rect SideRect(const vxBounds& b, int axis) const {
        int u, v;
        OtherAxes(axis, u, v);
        return Rect{b[0][u], b[1][u], b[0][v], b[1][v]};
    }

    void MakeSharedFaces() {
        const int n = static_cast<int>(spec.boxes.size());
        // The boxes by the coordinate of each side, so a box finds the ones it touches without
        // trying every pair.
        std::map<float, std::vector<int>> byMin[3], byMax[3];
        for (int i = 0; i < n; i++) {
            for (int axis = 0; axis < 3; axis++) {
                byMin[axis][spec.boxes[i][0][axis]].push_back(i);
                byMax[axis][spec.boxes[i][1][axis]].push_back(i);
            }
        }
        for (int i = 0; i < n; i++) {
            std::vector<int> touching;
            for (int axis = 0; axis < 3; axis++) {
                for (auto* side : {&byMin[axis], &byMax[axis]}) {
                    // A box's maximum is looked up among the others' minimums and its minimum
                    // among their maximums. A box from x 0 to 64 finds those that start at 64 and
                    // those that end at 0.
                    const float c = spec.boxes[i][side == &byMin[axis] ? 1 : 0][axis];
                    auto found = side->find(c);
                    if (found != side->end()) {
                        for (int j : found->second) {
                            // Taking just the higher numbers handles a pair once, from its
                            // lower-numbered box.
                            if (j > i) {
                                touching.push_back(j);
                            }
                        }
                    }
                }
            }
            // A box can be found through more than one axis, and a second entry would make its
            // faces twice. Sorting also fixes the order in which faces and reachabilities are
            // numbered.
            std::sort(touching.begin(), touching.end());
            touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
            for (int j : touching) {
                for (int axis = 0; axis < 3; axis++) {
                    const vxBounds& a = spec.boxes[i];
                    const vxBounds& b = spec.boxes[j];
                    int upper, lower;  // the box on the plane's front and the one behind it
                    if (a[0][axis] == b[1][axis]) {
                        upper = i;
                        lower = j;
                    } else if (b[0][axis] == a[1][axis]) {
                        upper = j;
                        lower = i;
                    } else {
                        continue;
                    }
                    const Rect ra = SideRect(a, axis);
                    const Rect rb = SideRect(b, axis);
                    const Rect overlap = {std::max(ra.u0, rb.u0), std::min(ra.u1, rb.u1), std::max(ra.v0, rb.v0),
                                          std::min(ra.v1, rb.v1)};
                    // Equal coordinates on one axis do not make a contact: the rectangles must
                    // overlap by an area as well.
                    if (overlap.Empty()) {
                        continue;
                    }
                    const float c = spec.boxes[upper][0][axis];
                    // The plane faces up the axis, so the upper box is on its front and becomes
                    // areas[0].
                    const int faceNum = AddFace(AxisPlane(axis, c, true), 0, upper + 1, lower + 1, axis, c, overlap);
                    areaFaces[upper + 1].push_back(AreaFace{axis * 2, faceNum});
                    // The lower box sees the same face from behind, on its maximum side, hence the
                    // negative number and the odd side index.
                    areaFaces[lower + 1].push_back(AreaFace{axis * 2 + 1, -faceNum});
                    // Kept for MakeSolidFaces, which cuts these rectangles out of both boxes'
                    // sides.
                    shared[upper + 1][axis * 2].push_back(overlap);
                    shared[lower + 1][axis * 2 + 1].push_back(overlap);
                    neighbours[upper + 1].push_back(lower + 1);
                    neighbours[lower + 1].push_back(upper + 1);
                    // A shared face lying flat makes the boxes neighbours for the clusters but
                    // gives no way to walk between them.
                    if (axis != 2) {
                        AddWalk(upper + 1, lower + 1, axis, c, overlap, faceNum);
                    }
                }
            }
        }
    }

    // Walking both ways across an upright shared face, over its bottom edge.
    void AddWalk(int upper, int lower, int axis, float c, const Rect& r, int faceNum) {
        const vxAASFace& face = file.Faces()[faceNum];
        // AddFace puts the bottom edge first whichever way the face is wound; the sign is dropped
        // further down because a reachability stores the plain edge number.
        const int bottomEdge = file.EdgeIndexes()[face.firstEdge];
        int u, v;
        OtherAxes(axis, u, v);
        vxVec3 crossing;
        crossing[axis] = c;
        crossing[u] = (r.u0 + r.u1) * 0.5f;
        // For upright faces v is z, so this is the lowest height of the overlap, at the middle of
        // its width.
        crossing[v] = r.v0;
        vxVec3 step(0, 0, 0);
        // One unit to either side of the face puts the start on the side being left and the end on
        // the side being entered.
        step[axis] = 1.0f;
        const vxVec3 upperCentre = spec.boxes[upper - 1].GetCenter();
        const vxVec3 lowerCentre = spec.boxes[lower - 1].GetCenter();
        vxVec3 delta = upperCentre - lowerCentre;
        delta.z = 0.0f;
        // A quarter of the level distance between the centres, plus 1 so that it is not zero: 64
        // units give 17.
        const int travelTime = 1 + vxMath::FloatToIntSat(delta.Length() * 0.25f);
        AddReach(lower, upper, crossing - step, crossing + step, bottomEdge < 0 ? -bottomEdge : bottomEdge, travelTime);
        AddReach(upper, lower, crossing + step, crossing - step, bottomEdge < 0 ? -bottomEdge : bottomEdge, travelTime);
    }

    void AddReach(int from, int to, const vxVec3& start, const vxVec3& end, int edgeNum, int travelTime) {
        vxAASReachability* reach = new vxAASReachability;
        // Both areas must be water. Between water and dry ground the link is a walk.
        const bool swim = file.Areas()[from].contents & file.Areas()[to].contents & AREACONTENTS_WATER;
        reach->travelType = swim ? TRAVEL_SWIM : TRAVEL_WALK;
        reach->fromAreaNum = static_cast<short>(from);
        reach->toAreaNum = static_cast<short>(to);
        reach->start = start;
        reach->end = end;
        reach->edgeNum = edgeNum;
        // Limited before the cast, since a larger time would wrap round to a small one in 16 bits.
        reach->travelTime = static_cast<unsigned short>(std::min(travelTime, 65535));
        // Appended, so the list runs in the order the faces were made.
        vxAASReachability** tail = &file.Areas()[from].reach;
        // Follows the link fields themselves rather than the entries, so an empty list needs no
        // case of its own.
        while (*tail) {
            tail = &(*tail)->next;
        }
        *tail = reach;
    }

    void MakeSolidFaces() {
        for (size_t i = 0; i < spec.boxes.size(); i++) {
            const int areaNum = static_cast<int>(i) + 1;
            const vxBounds& box = spec.boxes[i];
            for (int side = 0; side < 6; side++) {
                const int axis = side / 2;
                const bool maxSide = side & 1;
                // Starts with the whole side and takes away one shared rectangle after another. A
                // side 64 wide and 128 high with a doorway 64 by 96 at its foot keeps the strip
                // from 96 to 128 above it.
                std::vector<Rect> rest = {SideRect(box, axis)};
                for (const Rect& cut : shared[areaNum][side]) {
                    std::vector<Rect> next;
                    for (const Rect& piece : rest) {
                        SubtractRect(piece, cut, next);
                    }
                    rest.swap(next);
                }
                const float c = box[maxSide ? 1 : 0][axis];
                // The plane faces into the area: up the axis on the minimum side.
                const int planeNum = AxisPlane(axis, c, !maxSide);
                // Just the bottom of the box is floor; walls and ceiling are solid.
                const int flags = (axis == 2 && !maxSide) ? FACE_FLOOR : FACE_SOLID;
                for (const Rect& piece : rest) {
                    // Area 0 behind the face is solid. The area itself is on the front, so its
                    // entry is positive.
                    const int faceNum = AddFace(planeNum, flags, areaNum, 0, axis, c, piece);
                    areaFaces[areaNum].push_back(AreaFace{side, faceNum});
                }
            }
        }
    }

    void StoreFaceIndex() {
        for (int areaNum = 1; areaNum < file.Areas().Num(); areaNum++) {
            std::vector<AreaFace>& list = areaFaces[areaNum];
            // Groups an area's faces by side. The stable sort keeps shared faces ahead of solid
            // ones within a side, in the order they were made.
            std::stable_sort(list.begin(), list.end(),
                             [](const AreaFace& a, const AreaFace& b) { return a.side < b.side; });
            vxAASArea& area = file.Areas()[areaNum];
            area.firstFace = file.FaceIndexes().Num();
            area.numFaces = static_cast<int>(list.size());
            for (const AreaFace& face : list) {
                file.FaceIndexes().Append(face.entry);
            }
        }
    }

    void MakeTree() {
        vxBounds world;
        world.Clear();
        std::vector<int> all;
        for (size_t i = 0; i < spec.boxes.size(); i++) {
            world.AddBounds(spec.boxes[i]);
            all.push_back(static_cast<int>(i));
        }
        // Solid all round, so every side of the outer boxes is a node.
        world[0] -= vxVec3(8, 8, 8);
        // Node skips a cut lying on the border of its region, so without this margin the outermost
        // sides would get no plane.
        world[1] += vxVec3(8, 8, 8);
        const int root = Node(all, world);
        // Node 0 is the placeholder and a node is stored before its children, so the root must be
        // 1. With no boxes Node returns 0 and generation stops here.
        if (root != 1) {
            GenFailed("the boxes give no tree");
        }
    }

    // The subtree over the boxes inside the region: a plane that cuts no box and splits the
    // boxes most evenly, until one box fills its region.
    int Node(const std::vector<int>& boxes, const vxBounds& region) {
        // Space without a box is solid, which a child of 0 stands for.
        if (boxes.empty()) {
            return 0;
        }
        int bestAxis = -1;
        float bestCut = 0.0f;
        size_t bestScore = ~size_t(0);
        const size_t count = boxes.size();
        for (int axis = 0; axis < 3; axis++) {
            std::vector<float> mins, maxs;
            for (int b : boxes) {
                mins.push_back(spec.boxes[b][0][axis]);
                maxs.push_back(spec.boxes[b][1][axis]);
            }
            std::sort(mins.begin(), mins.end());
            std::sort(maxs.begin(), maxs.end());
            std::vector<float> cuts(mins);
            cuts.insert(cuts.end(), maxs.begin(), maxs.end());
            std::sort(cuts.begin(), cuts.end());
            cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
            for (float c : cuts) {
                // A cut on the border would leave one part as large as before, and the recursion
                // would not end.
                if (c <= region[0][axis] || c >= region[1][axis]) {
                    continue;
                }
                // Boxes starting below the cut less those ending at or below it straddle it.
                const size_t startBelow = std::lower_bound(mins.begin(), mins.end(), c) - mins.begin();
                const size_t endAtOrBelow = std::upper_bound(maxs.begin(), maxs.end(), c) - maxs.begin();
                // For boxes 0 to 64 and 64 to 128, a cut at 64 has one starting below and one
                // ended, so nothing is split. A single box from 0 to 128 gives 1 against 0 there
                // and rules the cut out.
                if (startBelow != endAtOrBelow) {
                    continue;
                }
                const size_t front = count - startBelow;
                const size_t back = startBelow;
                const size_t score = front > back ? front - back : back - front;
                // The strict comparison keeps the first of equal cuts, x before y before z and the
                // lower coordinate first, so the same boxes give the same tree.
                if (score < bestScore) {
                    bestScore = score;
                    bestAxis = axis;
                    bestCut = c;
                }
            }
        }
        // No cut is left when a lone box fills its region. The leaf is its negated area number:
        // box 4 is area 5, stored as -5.
        if (bestAxis < 0) {
            if (boxes.size() == 1) {
                return -(boxes[0] + 1);
            }
            GenFailed("boxes that no axis plane separates");
        }
        // The number is kept rather than a reference, because building the children appends to the
        // same list and may move it.
        const int nodeNum =
            file.Nodes().Append(vxAASNode{static_cast<unsigned short>(AxisPlane(bestAxis, bestCut, true)), {0, 0}});
        std::vector<int> front, back;
        for (int b : boxes) {
            (spec.boxes[b][0][bestAxis] >= bestCut ? front : back).push_back(b);
        }
        vxBounds frontRegion = region;
        vxBounds backRegion = region;
        frontRegion[0][bestAxis] = bestCut;
        backRegion[1][bestAxis] = bestCut;
        const int frontChild = Node(front, frontRegion);
        const int backChild = Node(back, backRegion);
        file.Nodes()[nodeNum].children[0] = frontChild;
        file.Nodes()[nodeNum].children[1] = backChild;
        return nodeNum;
    }

    bool IsPortal(int areaNum) const {
        return std::find(spec.portalBoxes.begin(), spec.portalBoxes.end(), areaNum - 1) != spec.portalBoxes.end();
    }

    void MakeClusters() {
        // Portal 0 and cluster 0 are placeholders. A 0 in clusterOf or portalOf can then mean that
        // there is none.
        file.Portals().Append(vxAASPortal{});
        file.Clusters().Append(vxAASCluster{});
        const int numAreas = file.Areas().Num();
        std::vector<int> clusterOf(numAreas, 0);
        int numClusters = 0;
        for (int start = 1; start < numAreas; start++) {
            // Starts a new cluster at an area not yet reached. The fill spreads over neighbours
            // but stops at portals, so the portals are what separates one cluster from the next.
            if (clusterOf[start] || IsPortal(start)) {
                continue;
            }
            numClusters++;
            std::vector<int> pending = {start};
            clusterOf[start] = numClusters;
            while (!pending.empty()) {
                const int at = pending.back();
                pending.pop_back();
                for (int next : neighbours[at]) {
                    if (!clusterOf[next] && !IsPortal(next)) {
                        clusterOf[next] = numClusters;
                        pending.push_back(next);
                    }
                }
            }
        }
        // Each portal joins the two clusters it touches.
        std::vector<int> portalOf(numAreas, 0);
        for (int areaNum = 1; areaNum < numAreas; areaNum++) {
            if (!IsPortal(areaNum)) {
                continue;
            }
            std::vector<int> touching;
            for (int next : neighbours[areaNum]) {
                // A neighbour that is itself a portal has no cluster and is passed over, and a
                // cluster touched through several areas counts once.
                if (clusterOf[next] && std::find(touching.begin(), touching.end(), clusterOf[next]) == touching.end()) {
                    touching.push_back(clusterOf[next]);
                }
            }
            // The portal record has room for exactly two clusters. A doorway between two parts of
            // one cluster, or at a dead end, is refused.
            if (touching.size() != 2) {
                GenFailed("a portal box that does not join two clusters");
            }
            vxAASPortal portal = {};
            portal.areaNum = static_cast<short>(areaNum);
            portal.clusters[0] = static_cast<short>(touching[0]);
            portal.clusters[1] = static_cast<short>(touching[1]);
            portalOf[areaNum] = file.Portals().Append(portal);
            vxAASArea& area = file.Areas()[areaNum];
            // A negative cluster number marks the area as a portal and gives the portal's number:
            // -3 is portal 3.
            area.cluster = static_cast<short>(-portalOf[areaNum]);
            area.contents |= AREACONTENTS_CLUSTERPORTAL;
        }
        for (int cluster = 1; cluster <= numClusters; cluster++) {
            // Its own areas, then the portals into it; those with reachabilities first.
            std::vector<int> members;
            std::vector<int> clusterPortals;
            for (int areaNum = 1; areaNum < numAreas; areaNum++) {
                if (clusterOf[areaNum] == cluster) {
                    members.push_back(areaNum);
                }
            }
            for (int p = 1; p < file.Portals().Num(); p++) {
                const vxAASPortal& portal = file.Portals()[p];
                if (portal.clusters[0] == cluster || portal.clusters[1] == cluster) {
                    members.push_back(portal.areaNum);
                    clusterPortals.push_back(p);
                }
            }
            // Members with a reachability come first, so a number in the cluster below
            // numReachableAreas tells that the area has one. Stable, so both groups keep their
            // order.
            std::stable_partition(members.begin(), members.end(),
                                  [this](int areaNum) { return file.Areas()[areaNum].reach != nullptr; });
            vxAASCluster record = {};
            record.numAreas = static_cast<int>(members.size());
            for (size_t i = 0; i < members.size(); i++) {
                const int areaNum = members[i];
                record.numReachableAreas += file.Areas()[areaNum].reach != nullptr;
                vxAASArea& area = file.Areas()[areaNum];
                if (portalOf[areaNum]) {
                    vxAASPortal& portal = file.Portals()[portalOf[areaNum]];
                    // A portal is a member of two clusters and has a number of its own in each.
                    // Both go into the portal record, while the area keeps the one from the first
                    // cluster.
                    const int which = portal.clusters[0] == cluster ? 0 : 1;
                    portal.clusterAreaNum[which] = static_cast<short>(i);
                    if (which == 0) {
                        area.clusterAreaNum = static_cast<short>(i);
                    }
                } else {
                    area.cluster = static_cast<short>(cluster);
                    area.clusterAreaNum = static_cast<short>(i);
                }
            }
            record.firstPortal = file.PortalIndexes().Num();
            record.numPortals = static_cast<int>(clusterPortals.size());
            for (int p : clusterPortals) {
                file.PortalIndexes().Append(p);
            }
            file.Clusters().Append(record);
        }
    }

    // Both are held by reference and must outlive the generator.
    const vxAASGenSpec& spec;
    vxAASFileLocal& file;
    std::map<std::pair<int, float>, int> planes;
    std::map<std::tuple<float, float, float>, int> vertexNums;
    std::map<std::pair<int, int>, int> edgeNums;
    std::vector<std::vector<AreaFace>> areaFaces;
    std::vector<std::vector<int>> neighbours;
    std::map<int, std::map<int, std::vector<Rect>>> shared;  // area, side: the faces shared there
};

}  // namespace

// Boxes run along x first: with nx = 4, the cell x 1, y 2 is box 9 and area 10. A cell's end and
// its neighbour's start come from the same product, so they are equal as floats and the faces
// join.
vxAASGenSpec vxAASGenGrid(int nx, int ny, float cell, float height) {
    vxAASGenSpec spec;
    for (int y = 0; y < ny; y++) {
        for (int x = 0; x < nx; x++) {
            spec.boxes.push_back(
                vxBounds(vxVec3(x * cell, y * cell, 0), vxVec3((x + 1) * cell, (y + 1) * cell, height)));
        }
    }
    return spec;
}

vxAASGenSpec vxAASGenBlocks(int blocksX, int blocksY, int blockCells, float cell, float height, unsigned int seed) {
    vxAASGenSpec spec;
    const int stride = blockCells + 1;  // a block and the solid line after it
    unsigned int state = seed * 2654435761u + 12345u;
    // Gives 0 to n - 1, so n must be positive. The low 8 bits are dropped because they repeat
    // soonest in this kind of generator. The same seed gives the same doorways as long as the
    // draws keep their order.
    auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<unsigned int>(n));
    };
    auto add = [&](int x, int y) {
        spec.boxes.push_back(vxBounds(vxVec3(x * cell, y * cell, 0), vxVec3((x + 1) * cell, (y + 1) * cell, height)));
    };
    for (int by = 0; by < blocksY; by++) {
        for (int bx = 0; bx < blocksX; bx++) {
            for (int y = 0; y < blockCells; y++) {
                for (int x = 0; x < blockCells; x++) {
                    add(bx * stride + x, by * stride + y);
                }
            }
            // The doorways east and north of the block.
            if (bx + 1 < blocksX) {
                // Taken before the doorway is added, so the list size is the index it is about to
                // get.
                spec.portalBoxes.push_back(static_cast<int>(spec.boxes.size()));
                add(bx * stride + blockCells, by * stride + next(blockCells));
            }
            if (by + 1 < blocksY) {
                spec.portalBoxes.push_back(static_cast<int>(spec.boxes.size()));
                add(bx * stride + next(blockCells), by * stride + blockCells);
            }
        }
    }
    return spec;
}

vxAASGenSpec vxAASGenTwoRooms() {
    // Inside the walls of the demo map: the west room y 8 to 256, the east room y -256 to -8,
    // both x -128 to 128 and z 0 to 128; the doorway x -32 to 32, y -8 to 8, z 0 to 96. The
    // areas are where the mover's origin fits, so each room shrinks by the box.
    vxAASGenSpec spec;
    const vxBounds& box = spec.settings.boundingBoxes[0];
    const float sideIn = box[1].x;  // the box reaches this far each way (16)
    const float roomTop = 128.0f - box[1].z;
    const float doorTop = 96.0f - box[1].z;
    const vxBounds west(vxVec3(-128 + sideIn, 8 + sideIn, 0), vxVec3(128 - sideIn, 256 - sideIn, roomTop));
    // The doorway narrows across x but grows along y. With 16 it spans y -24 to 24, which is
    // exactly where the west room starts and the east room ends, so it shares a face with both.
    const vxBounds door(vxVec3(-32 + sideIn, -8 - sideIn, 0), vxVec3(32 - sideIn, 8 + sideIn, doorTop));
    const vxBounds east(vxVec3(-128 + sideIn, -256 + sideIn, 0), vxVec3(128 - sideIn, -8 - sideIn, roomTop));
    spec.boxes = {west, door, east};
    // Box 1 is the doorway, the portal between the two room clusters.
    spec.portalBoxes = {1};
    return spec;
}

// The caller owns the returned file.
vxAASFileLocal* vxAASGenBuild(const vxAASGenSpec& spec) {
    vxAASFileLocal* file = new vxAASFileLocal();
    vxAASGenerator(spec, *file).Build();
    return file;
}

int vxAASMemoryFiles::ReadFile(const char* relativePath, void** buffer, int* timestamp) {
    if (timestamp) {
        *timestamp = 0;
    }
    if (buffer) {
        *buffer = nullptr;
    }
    std::string text;
    // A file in memory hides one of the same name in the host folder.
    auto found = files.find(relativePath);
    if (found != files.end()) {
        text = found->second;
    } else {
        if (hostFolder.empty()) {
            return -1;
        }
        std::ifstream in(hostFolder + "/" + relativePath, std::ios::binary);
        if (!in) {
            return -1;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    // Without a buffer the call just reports the length.
    if (buffer) {
        // The extra byte ends the text with a zero for parsers and is not part of the returned
        // length.
        char* block = new char[text.size() + 1];
        memcpy(block, text.data(), text.size());
        block[text.size()] = '\0';
        *buffer = block;
    }
    return static_cast<int>(text.size());
}

// Matches the new[] in ReadFile.
void vxAASMemoryFiles::FreeFile(void* buffer) { delete[] static_cast<char*>(buffer); }

// The text appears in the map when the returned file is deleted, not while it is being written.
vxFile* vxAASMemoryFiles::OpenFileWrite(const char* relativePath, const char*) {
    return new vxAASMemoryWriteFile(files, relativePath);
}

std::string vxAASGenText(vxAASFileLocal& file, unsigned int mapFileCRC) {
    vxAASMemoryFiles scratch;
    // Write goes through the global file system, so a scratch one stands in for the call. The
    // former one is put back before the scratch one goes out of scope.
    vxFileSystem* saved = fileSystem;
    fileSystem = &scratch;
    file.Write("generated.aas", mapFileCRC);
    fileSystem = saved;
    return scratch.files["generated.aas"];
}
