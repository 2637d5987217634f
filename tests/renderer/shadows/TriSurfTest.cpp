// Triangle surfaces: records, arrays, deferred release through the frame data, copies, merges,
// bounds, index checks, memory counts and the memory report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lib/CmdArgs.h"
#include "framework/System.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/shadows/TriSurfLocal.h"
#include "renderer/world/FrameData.h"
#include "tests/support/TestCommon.h"

namespace {

// Frame data is not started here: tests that want deferred release call R_InitFrameData
// themselves, and in the others a release is immediate.
class TriSurfTest : public testing::Test {
protected:
    void SetUp() override {
        R_InitTriSurfData();
        testCommon.Reset();
    }
    void TearDown() override {
        // Goes first because surfaces waiting in the frame data chain live in the surface
        // allocators, which must still exist when the chain is dropped. It also runs after tests
        // that never started the frame data.
        R_ShutdownFrameData();
        R_ShutdownTriSurfData();
        multithreadActive = false;
    }
};

// Returns the text of the error that the action raises, or an empty string when it returns
// normally. The parameter is a plain function pointer, so functions and lambdas without captures
// both fit.
std::string ErrorOf(void (*action)(triSurf_t*), triSurf_t* tri) {
    try {
        action(tri);
    } catch (const vxTestError& e) {
        return e.what();
    }
    return "";
}

// A surface of n vertices at (i, 2i, -i) and the given indexes.
triSurf_t* MakeSurface(int numVerts, const std::vector<int>& indexes) {
    triSurf_t* tri = R_AllocStaticTriSurf();
    tri->numVerts = numVerts;
    R_AllocStaticTriSurfVerts(tri, numVerts);
    for (int i = 0; i < numVerts; i++) {
        // Clears normals, tangents and texture coordinates too, so that copies can be compared
        // with memcmp over the whole vertex.
        memset(&tri->verts[i], 0, sizeof(vxDrawVert));
        tri->verts[i].position.Set(static_cast<float>(i), 2.0f * i, -1.0f * i);
    }
    tri->numIndexes = static_cast<int>(indexes.size());
    R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
    for (size_t k = 0; k < indexes.size(); k++) {
        tri->indexes[k] = indexes[k];
    }
    return tri;
}

TEST_F(TriSurfTest, ANewSurfaceIsZeroAndItsArraysAreAligned) {
    triSurf_t* tri = R_AllocStaticTriSurf();
    const triSurf_t zero = {};
    // Compares the record byte by byte, so every pointer, count and flag of a new surface has to
    // start at zero.
    EXPECT_EQ(memcmp(static_cast<const void*>(tri), static_cast<const void*>(&zero), sizeof(zero)), 0);
    R_AllocStaticTriSurfVerts(tri, 7);
    R_AllocStaticTriSurfIndexes(tri, 9);
    R_AllocStaticTriSurfShadowVerts(tri, 5);
    R_AllocStaticTriSurfPlanes(tri, 9);
    for (const void* p : {static_cast<const void*>(tri->verts), static_cast<const void*>(tri->indexes),
                          static_cast<const void*>(tri->shadowVerts), static_cast<const void*>(tri->facePlanes)}) {
        ASSERT_NE(p, nullptr);
        // The low four address bits must be clear, as aligned 16-byte SIMD loads and stores
        // require.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    }
    triSurf_t* empty = R_AllocStaticTriSurf();
    // A request for no vertices leaves the pointer null and takes no block.
    R_AllocStaticTriSurfVerts(empty, 0);
    EXPECT_EQ(empty->verts, nullptr);
    R_FreeStaticTriSurfNow(tri);
    R_FreeStaticTriSurfNow(empty);
    EXPECT_EQ(triSurfPool.GetAllocCount(), 0);
    EXPECT_EQ(vertexArrays.GetNumUsedBlocks(), 0);
    EXPECT_EQ(indexArrays.GetNumUsedBlocks(), 0);
    EXPECT_EQ(shadowVertArrays.GetNumUsedBlocks(), 0);
    EXPECT_EQ(planeArrays.GetNumUsedBlocks(), 0);
}

TEST_F(TriSurfTest, ResizeKeepsTheContents) {
    triSurf_t* tri = MakeSurface(4, {0, 1, 2});
    // Only the array grows; numVerts stays 4. The fourth vertex must still be (3, 6, -3) after the
    // move to a larger block.
    R_ResizeStaticTriSurfVerts(tri, 5000);
    R_ResizeStaticTriSurfIndexes(tri, 3000);
    EXPECT_EQ(tri->verts[3].position.y, 6.0f);
    EXPECT_EQ(tri->indexes[2], 2);
    R_FreeStaticTriSurfNow(tri);
    // Also shows that the old, smaller block was given back when the contents moved.
    EXPECT_EQ(vertexArrays.GetNumUsedBlocks(), 0);
}

TEST_F(TriSurfTest, WithFrameDataReleasesAreChainedAndHappenWhenTheSetIsReused) {
    R_InitFrameData();
    // A null surface is accepted and adds nothing to the chain: a is the first entry further down.
    R_FreeStaticTriSurf(nullptr);
    triSurf_t* a = MakeSurface(3, {0, 1, 2});
    triSurf_t* b = MakeSurface(3, {0, 2, 1});
    R_FreeStaticTriSurf(a);
    R_FreeStaticTriSurf(b);
    // Surfaces are appended at the end, so the chain runs in the order of release: a, then b, then
    // null.
    EXPECT_EQ(currentFrameData->firstDeferredTriSurf, a);
    EXPECT_EQ(currentFrameData->lastDeferredTriSurf, b);
    EXPECT_EQ(a->nextDeferred, b);
    EXPECT_EQ(b->nextDeferred, nullptr);
    EXPECT_EQ(a->verts[2].position.x, 2.0f);  // still readable by the back end
    // Both records still count as allocated, since a deferred release has only linked them.
    EXPECT_EQ(triSurfPool.GetAllocCount(), 2);
    // Toggling releases the waiting surfaces with their arrays and leaves the current set with an
    // empty chain.
    R_ToggleFrameData();
    EXPECT_EQ(triSurfPool.GetAllocCount(), 0);
    EXPECT_EQ(vertexArrays.GetNumUsedBlocks(), 0);
    EXPECT_EQ(currentFrameData->firstDeferredTriSurf, nullptr);
    EXPECT_EQ(currentFrameData->lastDeferredTriSurf, nullptr);
}

TEST_F(TriSurfTest, ASecondReleaseIsAnErrorAlsoForTheLastOfTheChain) {
    R_InitFrameData();
    triSurf_t* a = MakeSurface(3, {0, 1, 2});
    triSurf_t* b = MakeSurface(3, {0, 1, 2});
    R_FreeStaticTriSurf(a);
    R_FreeStaticTriSurf(b);
    EXPECT_EQ(ErrorOf(R_FreeStaticTriSurf, a), "R_FreeStaticTriSurf: freed a freed triangle");
    // b is last, so its nextDeferred is null just as in a surface that was never released. The
    // link alone cannot tell them apart; lastDeferredTriSurf can.
    EXPECT_EQ(ErrorOf(R_FreeStaticTriSurf, b), "R_FreeStaticTriSurf: freed a freed triangle");
    // The chain is unchanged by the refused releases.
    EXPECT_EQ(a->nextDeferred, b);
    EXPECT_EQ(b->nextDeferred, nullptr);
    EXPECT_EQ(currentFrameData->lastDeferredTriSurf, b);
}

TEST_F(TriSurfTest, WithoutFrameDataAReleaseIsImmediate) {
    triSurf_t* a = MakeSurface(3, {0, 1, 2});
    R_FreeStaticTriSurf(a);
    EXPECT_EQ(triSurfPool.GetAllocCount(), 0);
}

TEST_F(TriSurfTest, PurgeReleasesTheChainAndEmptyBaseBlocksButKeepsLiveArrays) {
    R_InitFrameData();
    triSurf_t* kept = MakeSurface(3, {0, 1, 2});
    // 30000 vertices of 60 bytes are 1,800,000 bytes, more than the 1024 kB of an ordinary vertex
    // base block.
    triSurf_t* big = MakeSurface(30000, {0, 1, 2});  // a vertex base block of its own
    R_FreeStaticTriSurf(big);
    // The release is only deferred, so the large block is still in use and both base blocks
    // remain.
    EXPECT_EQ(vertexArrays.GetNumBaseBlocks(), 2);
    // The chain has to be released before empty base blocks are looked for; otherwise the large
    // one would still count as used. The block that holds kept stays.
    R_PurgeTriSurfAllocators(currentFrameData);
    EXPECT_EQ(currentFrameData->firstDeferredTriSurf, nullptr);
    EXPECT_EQ(vertexArrays.GetNumBaseBlocks(), 1);
    EXPECT_EQ(kept->verts[1].position.y, 2.0f);
    R_FreeStaticTriSurfNow(kept);
    // Null stands for no frame data: there is no chain to release, but empty base blocks still go.
    R_PurgeTriSurfAllocators(nullptr);
    EXPECT_EQ(vertexArrays.GetNumBaseBlocks(), 0);
}

TEST_F(TriSurfTest, SharedAndBorrowedArraysAreNotFreedWithTheSurface) {
    triSurf_t* model = MakeSurface(4, {0, 1, 2, 0, 2, 3});
    triSurf_t* lit = R_AllocStaticTriSurf();
    // Names the surface that owns the arrays shared below. Freeing lit must then leave them alone,
    // and model has to outlive it.
    lit->ambientSurface = model;
    R_ShareTriSurfVerts(lit, model);
    R_ShareTriSurfIndexes(lit, model);
    lit->numVerts = model->numVerts;
    lit->numIndexes = model->numIndexes;
    // The counts are set, yet shared arrays add nothing; they are counted with the owner only.
    EXPECT_EQ(R_TriSurfMemory(lit), static_cast<int>(sizeof(triSurf_t)));
    R_FreeStaticTriSurfNow(lit);
    EXPECT_EQ(vertexArrays.GetNumUsedBlocks(), 1);
    EXPECT_EQ(indexArrays.GetNumUsedBlocks(), 1);

    triSurf_t* deformed = R_AllocStaticTriSurf();
    // The second way of not owning arrays: there is no ambientSurface here, and the flag alone
    // protects the indexes.
    deformed->topologyBorrowed = true;
    deformed->indexes = model->indexes;
    R_FreeStaticTriSurfNow(deformed);
    EXPECT_EQ(indexArrays.GetNumUsedBlocks(), 1);
    R_FreeStaticTriSurfNow(model);
}

TEST_F(TriSurfTest, MemoryCountsOnlyPresentArrays) {
    triSurf_t* tri = MakeSurface(4, {0, 1, 2, 0, 2, 3});
    const int base = static_cast<int>(sizeof(triSurf_t));
    // Vertices take 60 bytes and indexes 4, so the arrays add 240 + 24 = 264 bytes to the record.
    EXPECT_EQ(R_TriSurfMemory(tri), base + 4 * 60 + 6 * 4);
    // The argument is the index count, not the plane count: 6 indexes make 2 triangles and so 2
    // planes of 16 bytes, 32 more.
    R_AllocStaticTriSurfPlanes(tri, tri->numIndexes);
    EXPECT_EQ(R_TriSurfMemory(tri), base + 4 * 60 + 6 * 4 + 2 * 16);
    triSurf_t* shadow = R_AllocStaticTriSurf();
    // numVerts counts shadow vertices here and verts stays null, so the sum must go by which
    // arrays exist and not by the count alone.
    shadow->numVerts = 8;
    R_AllocStaticTriSurfShadowVerts(shadow, 8);
    EXPECT_EQ(R_TriSurfMemory(shadow), base + 8 * 16);
    EXPECT_EQ(R_TriSurfMemory(nullptr), 0);
    // A pointer with all bits set is treated like null and must not be read through.
    EXPECT_EQ(R_TriSurfMemory(reinterpret_cast<const triSurf_t*>(~uintptr_t(0))), 0);
    R_FreeStaticTriSurfNow(tri);
    R_FreeStaticTriSurfNow(shadow);
}

TEST_F(TriSurfTest, ACopyHasOwnArraysAndNothingDerived) {
    triSurf_t* tri = MakeSurface(3, {0, 1, 2});
    R_BoundTriSurf(tri);
    R_AllocStaticTriSurfPlanes(tri, 3);
    tri->tangentsDerived = true;
    triSurf_t* copy = R_CopyStaticTriSurf(tri);
    EXPECT_NE(copy->verts, tri->verts);
    EXPECT_NE(copy->indexes, tri->indexes);
    EXPECT_EQ(copy->numVerts, 3);
    EXPECT_EQ(copy->numIndexes, 3);
    EXPECT_EQ(memcmp(copy->verts, tri->verts, 3 * sizeof(vxDrawVert)), 0);
    EXPECT_EQ(copy->indexes[1], 1);
    EXPECT_EQ(copy->facePlanes, nullptr);
    EXPECT_FALSE(copy->tangentsDerived);
    // The source has a maximum x of 2 after R_BoundTriSurf, so 0 shows that bounds are not carried
    // over either and must be computed again for the copy.
    EXPECT_EQ(copy->bounds[1].x, 0.0f);
    R_FreeStaticTriSurfNow(tri);
    R_FreeStaticTriSurfNow(copy);
}

TEST_F(TriSurfTest, MergeAppendsVerticesAndRaisesTheSecondSurfacesIndexes) {
    triSurf_t* a = MakeSurface(3, {0, 1, 2});
    triSurf_t* b = MakeSurface(4, {0, 1, 2, 0, 2, 3});
    triSurf_t* merged = R_MergeTriSurfs(a, b);
    EXPECT_EQ(merged->numVerts, 7);
    EXPECT_EQ(merged->numIndexes, 9);
    // The first three entries are those of a. The six of b are raised by the 3 vertices of a, so
    // (0, 2, 3) becomes (3, 5, 6).
    const int expected[9] = {0, 1, 2, 3, 4, 5, 3, 5, 6};
    for (int k = 0; k < 9; k++) {
        EXPECT_EQ(merged->indexes[k], expected[k]) << k;
    }
    // Vertex 6 of the result is vertex 3 of b, after the three of a.
    EXPECT_EQ(merged->verts[6].position.x, 3.0f);
    EXPECT_EQ(merged->verts[2].position.x, 2.0f);
    R_FreeStaticTriSurfNow(a);
    R_FreeStaticTriSurfNow(b);
    R_FreeStaticTriSurfNow(merged);
}

TEST_F(TriSurfTest, BoundsCoverThePositionsAndStayClearedWithoutVertices) {
    triSurf_t* tri = MakeSurface(5, {0, 1, 2});
    // The vertices are (i, 2i, -i) for i from 0 to 4, so y reaches 8 and z goes down to -4.
    R_BoundTriSurf(tri);
    EXPECT_EQ(tri->bounds[0].x, 0.0f);
    EXPECT_EQ(tri->bounds[0].z, -4.0f);
    EXPECT_EQ(tri->bounds[1].y, 8.0f);
    EXPECT_EQ(tri->bounds[1].z, 0.0f);
    triSurf_t* empty = R_AllocStaticTriSurf();
    R_BoundTriSurf(empty);
    // Minimum above maximum is the cleared state: the first point added to such bounds sets both
    // ends.
    EXPECT_EQ(empty->bounds[0].x, 1e30f);
    EXPECT_EQ(empty->bounds[1].x, -1e30f);
    R_FreeStaticTriSurfNow(tri);
    R_FreeStaticTriSurfNow(empty);
}

TEST_F(TriSurfTest, RangeCheckReportsTheFirstFailingTest) {
    struct rangeCase_t {
        int numVerts;
        int numIndexes;
        // 0 means that the case has no bad index; the middle index then keeps its valid value 1.
        int badIndex;
        const char* error;
    } cases[] = {
        {3, 3, 0, ""},
        {3, -3, 0, "R_RangeCheckIndexes: numIndexes < 0"},
        {-1, 3, 0, "R_RangeCheckIndexes: numVerts < 0"},
        {3, 4, 0, "R_RangeCheckIndexes: numIndexes % 3"},
        {3, 3, 3, "R_RangeCheckIndexes: index out of range"},
        {3, 3, -1, "R_RangeCheckIndexes: index out of range"},
    };
    for (const rangeCase_t& c : cases) {
        // Four indexes are allocated, so the case with a count of 4 stays within the array and
        // fails only because 4 is not a multiple of 3.
        triSurf_t* tri = MakeSurface(3, {0, 1, 2, 1});
        tri->indexes[1] = c.badIndex ? c.badIndex : 1;
        tri->numVerts = c.numVerts;
        tri->numIndexes = c.numIndexes;
        EXPECT_EQ(ErrorOf([](triSurf_t* t) { R_RangeCheckIndexes(t); }, tri), c.error) << c.error;
        tri->numVerts = 3;
        R_FreeStaticTriSurfNow(tri);
    }
}

TEST_F(TriSurfTest, TheMemoryReportListsTheNineAllocatorsInOrder) {
    // Ten vertices take 600 bytes and three indexes 12, each in a base block of its own: 1024 kB
    // and 256 kB. Free space is rounded down, hence 1023 and 255, and the total adds the base
    // blocks, 1280 kB, not the bytes in use.
    triSurf_t* tri = MakeSurface(10, {0, 1, 2});
    testCommon.Reset();
    vxCmdArgs args;
    R_ShowTriSurfMemory_f(args);
    const std::string expected =
        "     0 kB in 1 triangle surfaces\n"
        "  1024 kB vertex memory (1023 kB free in 1 blocks, 0 empty base blocks)\n"
        "   256 kB index memory (255 kB free in 1 blocks, 0 empty base blocks)\n"
        "     0 kB shadow vert memory (0 kB free in 0 blocks, 0 empty base blocks)\n"
        "     0 kB tri plane memory (0 kB free in 0 blocks, 0 empty base blocks)\n"
        "     0 kB sil index memory (0 kB free in 0 blocks, 0 empty base blocks)\n"
        "     0 kB sil edge memory (0 kB free in 0 blocks, 0 empty base blocks)\n"
        "     0 kB dominant tri memory (0 kB free in 0 blocks, 0 empty base blocks)\n"
        "     0 kB mirror vert memory (0 kB free in 0 blocks, 0 empty base blocks)\n"
        "     0 kB dup vert memory (0 kB free in 0 blocks, 0 empty base blocks)\n"
        "  1280 kB total triangle memory\n";
    // Compares the whole text, so the order of the allocators, the column width and the line ends
    // are fixed as well.
    EXPECT_EQ(testCommon.printed, expected);
    R_FreeStaticTriSurfNow(tri);
}

}  // namespace
