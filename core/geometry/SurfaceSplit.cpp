// Cutting a triangle surface by a plane: the split into two surfaces and the clip in place.
// Vertices made on cut edges come first in every output, numbered alike in both halves; the
// input vertices follow in the order in which the output's triangles first use them.
#include "core/geometry/Surface.h"

#include <cstdlib>
#include <memory>

// Vertex side codes as bits: bit 0 back, bit 1 on.
static constexpr byte SIDE_FRONT = 0;
static constexpr byte SIDE_BACK = 1;
static constexpr byte SIDE_ON = 2;

// Corner symbols of the case tables: the triangle's corners and the vertices cut on its edges.
enum { CORNER_A, CORNER_B, CORNER_C, SPLIT_AB, SPLIT_BC, SPLIT_CA };

struct vxCutTriangles {
    int count;
    int tri[2][3];
};

// For a cut case (bit 0: edge ab cut, bit 1: bc, bit 2: ca): the corner whose side decides, and
// the triangles of that corner's side and of the other side.
struct vxCutCase {
    int named;
    vxCutTriangles namedSide;
    vxCutTriangles otherSide;
};

static const vxCutCase splitCases[7] = {
    {0, {0, {}}, {0, {}}},
    {CORNER_A, {1, {{SPLIT_AB, CORNER_C, CORNER_A}}}, {1, {{CORNER_C, SPLIT_AB, CORNER_B}}}},
    {CORNER_B, {1, {{SPLIT_BC, CORNER_A, CORNER_B}}}, {1, {{CORNER_A, SPLIT_BC, CORNER_C}}}},
    {CORNER_B,
     {1, {{SPLIT_BC, SPLIT_AB, CORNER_B}}},
     {2, {{SPLIT_AB, SPLIT_BC, CORNER_A}, {SPLIT_BC, CORNER_C, CORNER_A}}}},
    {CORNER_C, {1, {{SPLIT_CA, CORNER_B, CORNER_C}}}, {1, {{CORNER_B, SPLIT_CA, CORNER_A}}}},
    {CORNER_A,
     {1, {{SPLIT_AB, SPLIT_CA, CORNER_A}}},
     {2, {{SPLIT_CA, SPLIT_AB, CORNER_B}, {CORNER_B, CORNER_C, SPLIT_CA}}}},
    {CORNER_C,
     {1, {{SPLIT_CA, SPLIT_BC, CORNER_C}}},
     {2, {{SPLIT_BC, SPLIT_CA, CORNER_B}, {CORNER_A, CORNER_B, SPLIT_CA}}}},
};

// The front part of a cut triangle, by whether the named corner lies in front or behind: the
// triangles the split gives the front, with their corners rotated.
static const vxCutCase clipCases[7] = {
    {0, {0, {}}, {0, {}}},
    {CORNER_A, {1, {{CORNER_A, SPLIT_AB, CORNER_C}}}, {1, {{SPLIT_AB, CORNER_B, CORNER_C}}}},
    {CORNER_B, {1, {{CORNER_B, SPLIT_BC, CORNER_A}}}, {1, {{SPLIT_BC, CORNER_C, CORNER_A}}}},
    {CORNER_B,
     {1, {{CORNER_B, SPLIT_BC, SPLIT_AB}}},
     {2, {{CORNER_A, SPLIT_AB, SPLIT_BC}, {SPLIT_BC, CORNER_C, CORNER_A}}}},
    {CORNER_C, {1, {{CORNER_C, SPLIT_CA, CORNER_B}}}, {1, {{SPLIT_CA, CORNER_A, CORNER_B}}}},
    {CORNER_A,
     {1, {{CORNER_A, SPLIT_AB, SPLIT_CA}}},
     {2, {{SPLIT_AB, CORNER_B, SPLIT_CA}, {CORNER_B, CORNER_C, SPLIT_CA}}}},
    {CORNER_C,
     {1, {{CORNER_C, SPLIT_CA, SPLIT_BC}}},
     {2, {{SPLIT_CA, CORNER_B, SPLIT_BC}, {CORNER_A, CORNER_B, SPLIT_CA}}}},
};

static void ClassifyVertices(const vxList<vxDrawVert>& vertices, const vxPlane& plane, float epsilon,
                             vxSurfaceScratch<float>& dists, vxSurfaceScratch<byte>& sides, int counts[3]) {
    counts[0] = counts[1] = counts[2] = 0;
    for (int i = 0; i < vertices.Num(); i++) {
        const float d = plane.Distance(vertices[i].position);
        dists[i] = d;
        sides[i] = d > epsilon ? SIDE_FRONT : (d < -epsilon ? SIDE_BACK : SIDE_ON);
        counts[sides[i]]++;
    }
}

// Numbers the edges that cross the plane (-1 for the others) and appends their cut vertices to
// each output. Uncut edges count towards the side they lie on, and towards the on count when
// countOn is set. Returns the number of cut vertices.
static int CutEdges(const vxSurface& surface, vxSurfaceScratch<float>& dists, vxSurfaceScratch<byte>& sides,
                    int counts[3], bool countOn, vxSurfaceScratch<int>& edgeSplitVertex,
                    vxList<vxDrawVert>* outputs[2]) {
    const int numEdges = surface.edges.Num();
    int numSplits = 0;
    for (int i = 0; i < numEdges; i++) {
        const int v0 = surface.edges[i].vertexNum[0];
        const int v1 = surface.edges[i].vertexNum[1];
        const int sidesOr = sides[v0] | sides[v1];
        if (sides[v0] == sides[v1] || (sidesOr & SIDE_ON)) {
            edgeSplitVertex[i] = -1;
            counts[sidesOr & SIDE_BACK]++;
            if (countOn && (sidesOr & SIDE_ON)) {
                counts[SIDE_ON]++;
            }
        } else {
            edgeSplitVertex[i] = numSplits++;
        }
    }
    for (int k = 0; k < 2; k++) {
        if (outputs[k] != nullptr) {
            outputs[k]->Resize(numSplits);
        }
    }
    for (int i = 0; i < numEdges; i++) {
        if (edgeSplitVertex[i] < 0) {
            continue;
        }
        const int v0 = surface.edges[i].vertexNum[0];
        const int v1 = surface.edges[i].vertexNum[1];
        vxDrawVert cut;
        cut.Interpolate(surface.vertices[v0], surface.vertices[v1], dists[v0] / (dists[v0] - dists[v1]));
        for (int k = 0; k < 2; k++) {
            if (outputs[k] != nullptr) {
                outputs[k]->Append(cut);
            }
        }
    }
    return numSplits;
}

// One output of a cut: its triangles and the numbering of the input vertices it uses.
class vxCutOutput {
public:
    vxCutOutput(vxList<int>* outIndexes, int numInputVerts, int numSplits)
        : indexes(outIndexes), remap(numInputVerts), copyOf(numInputVerts), next(numSplits), first(numSplits) {
        for (int i = 0; i < numInputVerts; i++) {
            remap[i] = -1;
        }
    }

    // corners: the three input vertex numbers, then the three cut vertex numbers. Returns the
    // index offset of the first triangle appended.
    int Append(const vxCutTriangles& triangles, const int corners[6]) {
        const int offset = indexes->Num();
        for (int t = 0; t < triangles.count; t++) {
            for (int k = 0; k < 3; k++) {
                const int symbol = triangles.tri[t][k];
                indexes->Append(symbol >= SPLIT_AB ? corners[symbol] : Use(corners[symbol]));
            }
        }
        return offset;
    }

    int AppendWhole(int a, int b, int c) {
        const int offset = indexes->Num();
        indexes->Append(Use(a));
        indexes->Append(Use(b));
        indexes->Append(Use(c));
        return offset;
    }

    // Grows the vertices to the numbers handed out and fills in the copied input vertices.
    void FinishVertices(const vxList<vxDrawVert>& input, vxList<vxDrawVert>& output) {
        vxSurfaceSetListNum(output, next);
        for (int i = first; i < next; i++) {
            output[i] = input[copyOf[i - first]];
        }
    }

private:
    vxList<int>* indexes;
    vxSurfaceScratch<int> remap;   // input vertex -> output number, -1 unused
    vxSurfaceScratch<int> copyOf;  // output number - first -> input vertex
    int next;
    int first;

    int Use(int vertexNum) {
        if (remap[vertexNum] == -1) {
            remap[vertexNum] = next;
            copyOf[next - first] = vertexNum;
            next++;
        }
        return remap[vertexNum];
    }
};

static void BeginOnPlaneList(vxList<int>* list, int capacity) {
    if (list != nullptr) {
        list->Clear();
        list->Resize(capacity);
    }
}

static void RecordOnPlane(vxList<int>* list, int offset) {
    if (list != nullptr) {
        list->Append(offset);
    }
}

int vxSurface::Split(const vxPlane& plane, float epsilon, vxSurface** front, vxSurface** back,
                     vxList<int>* frontOnPlaneEdges, vxList<int>* backOnPlaneEdges) const {
    const int numVerts = vertices.Num();
    vxSurfaceScratch<float> dists(numVerts);
    vxSurfaceScratch<byte> sides(numVerts);
    int counts[3];
    ClassifyVertices(vertices, plane, epsilon, dists, sides, counts);
    *front = nullptr;
    *back = nullptr;

    int wholeSide = -1;
    if (counts[SIDE_FRONT] == 0 && counts[SIDE_BACK] == 0) {
        // Without a triangle there is no facing to go by: such a surface counts as in front.
        wholeSide = indexes.Num() >= 3 ? CoplanarSide(plane, 0) : PLANESIDE_FRONT;
    } else if (counts[SIDE_FRONT] == 0) {
        wholeSide = PLANESIDE_BACK;
    } else if (counts[SIDE_BACK] == 0) {
        wholeSide = PLANESIDE_FRONT;
    }
    if (wholeSide != -1) {
        *(wholeSide == PLANESIDE_BACK ? back : front) = new vxSurface(*this);
        return wholeSide;
    }

    // Owned here until complete, so an allocation error leaks nothing.
    std::unique_ptr<vxSurface> surfaces[2] = {std::unique_ptr<vxSurface>(new vxSurface),
                                              std::unique_ptr<vxSurface>(new vxSurface)};
    vxList<int>* onPlaneEdges[2] = {frontOnPlaneEdges, backOnPlaneEdges};
    const int onPlaneCount = counts[SIDE_ON];
    counts[0] = counts[1] = counts[2] = 0;

    vxSurfaceScratch<int> edgeSplitVertex(edges.Num());
    vxList<vxDrawVert>* cutOutputs[2] = {&surfaces[0]->vertices, &surfaces[1]->vertices};
    const int numSplits = CutEdges(*this, dists, sides, counts, true, edgeSplitVertex, cutOutputs);

    for (int s = 0; s < 2; s++) {
        surfaces[s]->indexes.Resize((counts[s] + counts[SIDE_ON]) * 2 + numSplits * 4);
        BeginOnPlaneList(onPlaneEdges[s], 4 * (onPlaneCount + numSplits) + 1);
    }
    vxCutOutput outputs[2] = {vxCutOutput(&surfaces[0]->indexes, numVerts, numSplits),
                              vxCutOutput(&surfaces[1]->indexes, numVerts, numSplits)};

    for (int i = 0; i + 2 < indexes.Num(); i += 3) {
        const int a = indexes[i];
        const int b = indexes[i + 1];
        const int c = indexes[i + 2];
        const int corners[6] = {a,
                                b,
                                c,
                                edgeSplitVertex[std::abs(edgeIndexes[i])],
                                edgeSplitVertex[std::abs(edgeIndexes[i + 1])],
                                edgeSplitVertex[std::abs(edgeIndexes[i + 2])]};
        const int cutCase =
            (corners[SPLIT_AB] >= 0) | ((corners[SPLIT_BC] >= 0) << 1) | ((corners[SPLIT_CA] >= 0) << 2);
        if (cutCase == 0) {
            int s;
            if (sides[a] & sides[b] & sides[c] & SIDE_ON) {
                s = CoplanarSide(plane, i);
            } else {
                s = (sides[a] | sides[b] | sides[c]) & SIDE_BACK;
            }
            const int n = outputs[s].AppendWhole(a, b, c);
            if (sides[a] & sides[b] & SIDE_ON) {
                RecordOnPlane(onPlaneEdges[s], n);
            }
            if (sides[b] & sides[c] & SIDE_ON) {
                RecordOnPlane(onPlaneEdges[s], n + 1);
            }
            if (sides[c] & sides[a] & SIDE_ON) {
                RecordOnPlane(onPlaneEdges[s], n + 2);
            }
        } else if (cutCase != 7) {
            const vxCutCase& rule = splitCases[cutCase];
            const int s = sides[corners[rule.named]] & SIDE_BACK;
            RecordOnPlane(onPlaneEdges[s], outputs[s].Append(rule.namedSide, corners));
            RecordOnPlane(onPlaneEdges[s ^ 1], outputs[s ^ 1].Append(rule.otherSide, corners));
        }
    }

    for (int s = 0; s < 2; s++) {
        outputs[s].FinishVertices(vertices, surfaces[s]->vertices);
        surfaces[s]->BuildEdges();
        RecordOnPlane(onPlaneEdges[s], -1);
    }
    *front = surfaces[0].release();
    *back = surfaces[1].release();
    return PLANESIDE_CROSS;
}

bool vxSurface::ClipInPlace(const vxPlane& plane, float epsilon, bool keepOn) {
    const int numVerts = vertices.Num();
    vxSurfaceScratch<float> dists(numVerts);
    vxSurfaceScratch<byte> sides(numVerts);
    int counts[3];
    ClassifyVertices(vertices, plane, epsilon, dists, sides, counts);

    if (counts[SIDE_FRONT] == 0 && counts[SIDE_BACK] == 0) {
        // Without a triangle there is no facing to go by: such a surface counts as in front.
        if (indexes.Num() >= 3 && CoplanarSide(plane, 0) == PLANESIDE_BACK) {
            Clear();
            return false;
        }
        return true;
    }
    if (counts[SIDE_FRONT] == 0) {
        Clear();
        return false;
    }
    if (counts[SIDE_BACK] == 0) {
        return true;
    }

    counts[0] = counts[1] = counts[2] = 0;
    vxList<vxDrawVert> newVertices(16);
    vxList<int> newIndexes(16);
    vxSurfaceScratch<int> edgeSplitVertex(edges.Num());
    vxList<vxDrawVert>* cutOutputs[2] = {&newVertices, nullptr};
    const int numSplits = CutEdges(*this, dists, sides, counts, false, edgeSplitVertex, cutOutputs);
    newIndexes.Resize(counts[SIDE_FRONT] * 2 + numSplits * 4);

    vxCutOutput output(&newIndexes, numVerts, numSplits);

    for (int i = 0; i + 2 < indexes.Num(); i += 3) {
        const int a = indexes[i];
        const int b = indexes[i + 1];
        const int c = indexes[i + 2];
        const int corners[6] = {a,
                                b,
                                c,
                                edgeSplitVertex[std::abs(edgeIndexes[i])],
                                edgeSplitVertex[std::abs(edgeIndexes[i + 1])],
                                edgeSplitVertex[std::abs(edgeIndexes[i + 2])]};
        const int cutCase =
            (corners[SPLIT_AB] >= 0) | ((corners[SPLIT_BC] >= 0) << 1) | ((corners[SPLIT_CA] >= 0) << 2);
        if (cutCase == 0) {
            if ((sides[a] | sides[b] | sides[c]) & SIDE_BACK) {
                continue;
            }
            if ((sides[a] & sides[b] & sides[c] & SIDE_ON) && (!keepOn || CoplanarSide(plane, i) == PLANESIDE_BACK)) {
                continue;
            }
            output.AppendWhole(a, b, c);
        } else if (cutCase != 7) {
            const vxCutCase& rule = clipCases[cutCase];
            const bool namedInFront = (sides[corners[rule.named]] & SIDE_BACK) == 0;
            output.Append(namedInFront ? rule.namedSide : rule.otherSide, corners);
        }
    }

    output.FinishVertices(vertices, newVertices);
    vertices = newVertices;
    indexes = newIndexes;
    BuildEdges();
    return true;
}
