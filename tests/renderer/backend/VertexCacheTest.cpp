// The vertex cache on llvmpipe: static blocks and their deferred release, the frame temporary
// buffer and its overflow, the misuse errors, the system-memory and multi-threaded modes.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/GLimp.h"
#include "renderer/RenderBackend.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/renderer/RenderSystemFixture.h"

namespace {

// The GL buffer targets by number. Contents picks one of them from the block's isIndexBuffer flag.
const GLenum ARRAY_BUFFER = 0x8892;
const GLenum ELEMENT_BUFFER = 0x8893;

// Both entry points are fetched by name at run time, so the calling convention and the
// pointer-wide offset and size have to match what the driver exports.
typedef void(APIENTRY* getBufferSubData_t)(GLenum, ptrdiff_t, ptrdiff_t, void*);
typedef GLboolean(APIENTRY* isBuffer_t)(GLuint);

// Repeatable bytes from a linear congruential generator: the same size and seed give the same
// block, so a test can compare what GL returns with what it uploaded. Each byte comes from bits 16
// to 23 of the state, because the low bits of such a generator repeat after a few steps.
std::vector<unsigned char> Pattern(int size, unsigned seed) {
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    for (unsigned char& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    return bytes;
}

class VertexCacheTest : public RenderSystemTest {
protected:
    // The cvars are set before the base SetUp runs, so whatever it starts already sees them. With
    // r_clearVertexBuffer at 2, a released block loses its buffer object.
    void SetUp() override {
        cvarSystem->SetCVarString("r_useVertexBuffers", "1");
        cvarSystem->SetCVarString("r_clearVertexBuffer", "2");
        cvarSystem->SetCVarString("r_showVertexCache", "0");
        RenderSystemTest::SetUp();
    }
    // A failed ASSERT leaves the test body early and SystemMemoryModeHandsOutPointers ends with
    // vertex buffers off, so the cvars are put back here and not only in the tests.
    void TearDown() override {
        cvarSystem->SetCVarString("r_showVertexCache", "0");
        cvarSystem->SetCVarString("r_useVertexBuffers", "1");
        RenderSystemTest::TearDown();
    }

    // The bytes GL holds for a block, read through its buffer object.
    std::vector<unsigned char> Contents(vertCache_t* block) {
        auto getSub = reinterpret_cast<getBufferSubData_t>(GLimp_ExtensionPointer("glGetBufferSubDataARB"));
        // Position has to come first: it leaves the block's buffer bound, and
        // glGetBufferSubDataARB reads whatever is bound to the target. It also carries out an
        // upload that is still pending. What it returns is an offset into the buffer dressed as a
        // pointer, so this helper only suits blocks that have a buffer object.
        const void* at = vertexCache.Position(block);
        const GLenum target = block->isIndexBuffer ? ELEMENT_BUFFER : ARRAY_BUFFER;
        std::vector<unsigned char> bytes(static_cast<size_t>(block->size));
        getSub(target, reinterpret_cast<intptr_t>(at), block->size, bytes.data());
        return bytes;
    }

    // Ends the current frame with statistics on and returns the line it prints, or an empty string
    // if there is none. The EndFrame is a real one: it releases freed blocks, empties the frame
    // temporaries and starts new counts, so two calls report two different frames.
    std::string StatsLine() {
        testCommon.Reset();
        cvarSystem->SetCVarString("r_showVertexCache", "1");
        vertexCache.EndFrame();
        cvarSystem->SetCVarString("r_showVertexCache", "0");
        std::vector<std::string> lines = Lines(testCommon.printed, "vertex dynamic:");
        return lines.empty() ? std::string() : lines[0];
    }

    // Turns the outcome of a call into text, with the prefix telling a fatal error from a plain
    // one. The parameter is a bare function pointer, so only lambdas without captures convert to
    // it.
    std::string ErrorOf(void (*call)()) {
        try {
            call();
        } catch (const vxTestError& e) {
            return std::string(e.fatal ? "fatal: " : "error: ") + e.what();
        }
        return "no error";
    }
};

TEST_F(VertexCacheTest, StartsWithTwoStreamBuffersAndRaisesTheMegabytes) {
    cvarSystem->SetCVarString("r_vertexBufferMegs", "4");
    // The new megabyte value is looked at when OpenGL starts again. The Reset between the two
    // calls drops the shutdown's messages, so the search below sees only those of the start.
    tr.ShutdownOpenGL();
    testCommon.Reset();
    tr.InitOpenGL();
    EXPECT_EQ(cvarSystem->GetCVarInteger("r_vertexBufferMegs"), 8);
    EXPECT_NE(testCommon.printed.find("using ARB_vertex_buffer_object memory (FAST)\n"), std::string::npos);
    for (int i = 0; i < 2; i++) {
        const vertCache_t* buffer = vertexCache.FrameTempBuffer(i);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->tag, VC_FIXED);
        EXPECT_EQ(buffer->size, 2097152);
        EXPECT_EQ(buffer->usage, 0x88E0u);  // stream
        EXPECT_NE(buffer->bufferName, 0u);
    }
    EXPECT_NE(vertexCache.FrameTempBuffer(0)->bufferName, vertexCache.FrameTempBuffer(1)->bufferName);
    // The two frame buffers count as static blocks although their tag is VC_FIXED. The totals in
    // the later tests start from this 2.
    EXPECT_EQ(vertexCache.StaticBlockCount(), 2);
    EXPECT_EQ(vertexCache.StaticBytes(), 2 * 2097152);
    // SystemMemoryModeHandsOutPointers expects 32 megs in its listing.
    cvarSystem->SetCVarString("r_vertexBufferMegs", "32");
}

TEST_F(VertexCacheTest, StaticBlocksHoldTheirDataAndReuseAnExactSize) {
    const std::vector<unsigned char> verts = Pattern(96, 1);
    const std::vector<unsigned char> indexes = Pattern(24, 2);
    vertCache_t* vertBlock = nullptr;
    vertCache_t* indexBlock = nullptr;
    // Alloc is given the address of the owner's handle, and PurgeAll later nulls the handle
    // through that address. The handles here are locals, so the purge has to run before the test
    // returns. The last argument is 1 for an index block.
    vertexCache.Alloc(verts.data(), 96, &vertBlock, 0);
    vertexCache.Alloc(indexes.data(), 24, &indexBlock, 1);
    ASSERT_NE(vertBlock, nullptr);
    ASSERT_NE(indexBlock, nullptr);
    EXPECT_EQ(Contents(vertBlock), verts);
    EXPECT_EQ(Contents(indexBlock), indexes);
    EXPECT_EQ(boundIndexBuffer, indexBlock->bufferName);
    // Two frame buffers and the two blocks just made.
    EXPECT_EQ(vertexCache.StaticBlockCount(), 4);

    // Freed and released with r_clearVertexBuffer 0: the headers keep their stores, and a
    // request takes the header of its exact size before the head of the free list.
    cvarSystem->SetCVarString("r_clearVertexBuffer", "0");
    vertCache_t* small = nullptr;
    vertexCache.Alloc(verts.data(), 50, &small, 0);
    // Headers are recycled, not deleted, so this copy of the address can still be read after the
    // block is released.
    vertCache_t* const smallBlock = small;
    const uint32_t name = small->bufferName;
    vertexCache.Free(small);
    // A second free header, of 96 bytes, gives the 50-byte request below a wrong one to pick.
    vertexCache.Free(vertBlock);
    vertexCache.EndFrame();
    EXPECT_EQ(smallBlock->tag, VC_FREE);
    vertCache_t* again = nullptr;
    // The source starts 10 bytes further on, so bytes left over from the first upload would fail
    // the comparison.
    vertexCache.Alloc(verts.data() + 10, 50, &again, 0);
    EXPECT_EQ(again, smallBlock);
    EXPECT_EQ(again->bufferName, name);
    EXPECT_EQ(Contents(again), std::vector<unsigned char>(verts.begin() + 10, verts.begin() + 60));
    vertexCache.PurgeAll();
    EXPECT_EQ(indexBlock, nullptr);
    cvarSystem->SetCVarString("r_clearVertexBuffer", "2");
}

TEST_F(VertexCacheTest, AFreedBlockStaysDrawableUntilEndFrameAndPurgeNullsOwners) {
    const std::vector<unsigned char> verts = Pattern(64, 3);
    vertCache_t* kept = nullptr;
    vertCache_t* freed = nullptr;
    vertexCache.Alloc(verts.data(), 64, &kept, 0);
    vertexCache.Alloc(verts.data(), 64, &freed, 0);
    vertCache_t* const freedBlock = freed;
    const uint32_t freedName = freed->bufferName;
    // Free only queues the block. Its tag and buffer object change at EndFrame, so a draw already
    // set up in this frame still finds its data.
    vertexCache.Free(freed);
    EXPECT_EQ(freed, freedBlock) << "the cache leaves the owner's handle to the owner";
    EXPECT_EQ(Contents(freedBlock), verts);
    vertexCache.EndFrame();
    EXPECT_EQ(freedBlock->tag, VC_FREE);
    EXPECT_EQ(freedBlock->bufferName, 0u) << "r_clearVertexBuffer 2 deletes the buffer";
    auto isBuffer = reinterpret_cast<isBuffer_t>(GLimp_ExtensionPointer("glIsBufferARB"));
    EXPECT_FALSE(isBuffer(freedName));

    // The header comes back with a new buffer object before its next upload.
    vertCache_t* reused = nullptr;
    vertexCache.Alloc(verts.data(), 64, &reused, 0);
    EXPECT_EQ(reused, freedBlock);
    EXPECT_NE(reused->bufferName, 0u);
    EXPECT_EQ(Contents(reused), verts);

    // Both live handles are nulled through the addresses given to Alloc, which leaves the count at
    // the two frame buffers.
    vertexCache.PurgeAll();
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(reused, nullptr);
    EXPECT_EQ(vertexCache.StaticBlockCount(), 2) << "only the two frame buffers stay";
}

TEST_F(VertexCacheTest, FrameTempFillsExactlyThenOverflows) {
    const int total = vertexCache.FrameBufferBytes();
    const std::vector<unsigned char> head = Pattern(1000, 4);
    // 1000 and total - 1000 bytes fill the buffer to its last byte. With 2097152 bytes the second
    // block has 2096152, and that must not yet count as an overflow.
    const std::vector<unsigned char> rest = Pattern(total - 1000, 5);
    vertCache_t* a = vertexCache.AllocFrameTemp(head.data(), 1000);
    vertCache_t* b = vertexCache.AllocFrameTemp(rest.data(), total - 1000);
    EXPECT_EQ(a->tag, VC_TEMP);
    EXPECT_EQ(a->offset, 0);
    EXPECT_EQ(b->offset, 1000);
    // The frame buffer of the list this frame fills, whichever the frame count picked.
    EXPECT_EQ(b->bufferName, vertexCache.FrameTempBuffer(vertexCache.ListIndex())->bufferName);
    EXPECT_FALSE(vertexCache.TempOverflow());
    EXPECT_EQ(Contents(a), head);
    EXPECT_EQ(Contents(b), rest);

    const unsigned char one[1] = {42};
    // With no byte left, the request is served by a static block instead, so the caller still gets
    // something it can draw from.
    vertCache_t* c = vertexCache.AllocFrameTemp(one, 1);
    EXPECT_TRUE(vertexCache.TempOverflow());
    EXPECT_EQ(c->tag, VC_STATIC);
    EXPECT_EQ(Contents(c), std::vector<unsigned char>(1, 42));
    // Counted before StatsLine, whose EndFrame releases the overflow block; the printed total
    // still includes it.
    const int staticBefore = vertexCache.StaticBlockCount();
    const std::string line = StatsLine();
    // Two temporaries make 2048k. The one-byte overflow block counts as an allocation but rounds
    // down to 0k, and it likewise disappears from the total of 4096k.
    EXPECT_EQ(line, "vertex dynamic:2=2048k(OVERFLOW), static alloc:1=0k used:0=0k total:" +
                        std::to_string(staticBefore) + "=" + std::to_string(2 * total / 1024) + "k");
    EXPECT_EQ(c->tag, VC_FREE) << "the overflow block goes with the frame";
    EXPECT_EQ(vertexCache.TempBytesThisFrame(0), 0);
    EXPECT_FALSE(vertexCache.TempOverflow());
}

TEST_F(VertexCacheTest, ANewBlockCountsAsUsedOnlyOnceTouched) {
    const std::vector<unsigned char> verts = Pattern(4096, 6);
    vertCache_t* block = nullptr;
    vertexCache.Alloc(verts.data(), 4096, &block, 0);
    // This StatsLine closes the frame of the allocation, so the block shows up under alloc as 4096
    // / 1024 = 4k and not under used.
    EXPECT_NE(StatsLine().find("static alloc:1=4k used:0=0k"), std::string::npos);
    // The touch falls in the next frame, where nothing is allocated: the same 4k moves to used.
    // The total of 3 is this block and the two frame buffers.
    vertexCache.Touch(block);
    EXPECT_NE(StatsLine().find("static alloc:0=0k used:1=4k total:3="), std::string::npos);
    vertexCache.PurgeAll();
}

TEST_F(VertexCacheTest, MisuseRaisesItsMessage) {
    struct Case {
        void (*call)();
        const char* expected;
    };
    // Static, because the lambdas below may not capture anything and can still name static locals.
    static std::vector<unsigned char> verts = Pattern(16, 7);
    static vertCache_t* released = nullptr;
    vertexCache.Alloc(verts.data(), 16, &released, 0);
    vertCache_t* releasedBlock = released;
    vertexCache.Free(released);
    vertexCache.EndFrame();
    // The lambdas need a stale handle: it points at a header that EndFrame has already put back to
    // VC_FREE.
    released = releasedBlock;
    // The order matters little as long as released stays free. The two 16-byte temporaries fit in
    // the frame buffer, so no overflow block comes to claim that header. The unknown target 0x1234
    // is printed in decimal, as 4660.
    const Case cases[] = {
        {[] { vertexCache.Touch(nullptr); }, "error: vxVertexCache Touch: NULL pointer"},
        {[] { vertexCache.Touch(released); }, "fatal: vxVertexCache Touch: freed pointer"},
        {[] { vertexCache.Touch(vertexCache.AllocFrameTemp(verts.data(), 16)); },
         "fatal: vxVertexCache Touch: temporary pointer"},
        {[] { vertexCache.Free(released); }, "fatal: vxVertexCache Free: freed pointer"},
        {[] { vertexCache.Free(vertexCache.AllocFrameTemp(verts.data(), 16)); },
         "fatal: vxVertexCache Free: temporary pointer"},
        {[] { vertexCache.Position(nullptr); }, "fatal: vxVertexCache::Position: bad vertCache_t"},
        {[] { vertexCache.Position(released); }, "fatal: vxVertexCache::Position: bad vertCache_t"},
        {[] {
             vertCache_t* h = nullptr;
             vertexCache.Alloc(verts.data(), 0, &h, 0);
         },
         "error: vxVertexCache::Alloc: size = 0\n"},
        {[] { vertexCache.AllocFrameTemp(verts.data(), -4); }, "error: vxVertexCache::AllocFrameTemp: size = -4\n"},
        {[] { BindIndex(0x1234, 1); }, "fatal: BindIndex : unknown buffer target : 4660\n"},
        {[] { UnbindIndex(0x1234); }, "fatal: UnbindIndex : unknown buffer target : 4660\n"},
        {[] { vertexCache.Free(nullptr); }, "no error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.call), c.expected);
    }
}

TEST_F(VertexCacheTest, SystemMemoryModeHandsOutPointers) {
    // Switched on first, so that the check for false below shows the start turning index buffers
    // off when vertex buffers are not used.
    cvarSystem->SetCVarString("r_useIndexBuffers", "1");
    cvarSystem->SetCVarString("r_useVertexBuffers", "0");
    tr.ShutdownOpenGL();
    testCommon.Reset();
    tr.InitOpenGL();
    EXPECT_NE(testCommon.printed.find("WARNING: vertex array range in virtual memory (SLOW)\n"), std::string::npos);
    EXPECT_FALSE(cvarSystem->GetCVarBool("r_useIndexBuffers"));
    EXPECT_FALSE(vertexCache.IsFast());
    const std::vector<unsigned char> verts = Pattern(40, 8);
    vertCache_t* block = nullptr;
    vertexCache.Alloc(verts.data(), 40, &block, 0);
    EXPECT_EQ(block->bufferName, 0u);
    // Here Position returns a real address, which is why memcmp can read the block directly and
    // Contents is not used.
    EXPECT_EQ(memcmp(vertexCache.Position(block), verts.data(), 40), 0);
    vertCache_t* temp = vertexCache.AllocFrameTemp(verts.data(), 40);
    vertCache_t* temp2 = vertexCache.AllocFrameTemp(verts.data() + 8, 32);
    EXPECT_EQ(memcmp(vertexCache.Position(temp), verts.data(), 40), 0);
    // Temporaries are packed without padding: the first takes 40 bytes, so the second starts 40
    // bytes after it.
    EXPECT_EQ(static_cast<unsigned char*>(vertexCache.Position(temp2)),
              static_cast<unsigned char*>(vertexCache.Position(temp)) + 40);
    testCommon.Reset();
    // EXEC_NOW runs the command before the call returns, so its output is already in testCommon.
    cmdSystem->BufferCommandText(EXEC_NOW, "listVertexCache");
    EXPECT_NE(testCommon.printed.find("32 megs working set\n2 dynamic temp buffers of 2048k\n"), std::string::npos)
        << testCommon.printed;
    // Only block counts here; the two temporaries and the frame buffers do not.
    EXPECT_NE(testCommon.printed.find("    1 active static headers\n"), std::string::npos);
    EXPECT_NE(testCommon.printed.find("Vertex cache is in virtual memory (SLOW)\nIndex buffers are not used.\n"),
              std::string::npos);
    vertexCache.PurgeAll();
}

TEST_F(VertexCacheTest, MultiThreadedBlocksUploadWhenPositioned) {
    const std::vector<unsigned char> verts = Pattern(80, 9);
    vertCache_t* block = nullptr;
    vertCache_t* prior = nullptr;
    // Allocated before the flag goes up, so the purge below has a block from each mode to clear.
    vertexCache.Alloc(verts.data(), 80, &prior, 0);
    multithreadActive = true;
    // In this mode Alloc keeps the bytes in systemCopy and marks the upload as pending. The
    // Position call inside Contents then performs it, which is why the flag is checked on both
    // sides of that call.
    vertexCache.Alloc(verts.data(), 48, &block, 0);
    EXPECT_TRUE(block->uploadPending);
    ASSERT_NE(block->systemCopy, nullptr);
    EXPECT_EQ(memcmp(block->systemCopy, verts.data(), 48), 0);
    EXPECT_EQ(Contents(block), std::vector<unsigned char>(verts.begin(), verts.begin() + 48));
    EXPECT_FALSE(block->uploadPending);
    EXPECT_NE(block->bufferName, 0u);

    // A purge while the render thread holds a frame waits until that frame is done.
    handOff.idle.store(false);
    std::atomic<bool> purged{false};
    std::thread purge([&] {
        vertexCache.PurgeAll();
        purged.store(true);
    });
    // Gives the purge time to reach its wait. One that did not wait would normally have set purged
    // and nulled prior by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(purged.load());
    EXPECT_NE(prior, nullptr);
    // The idle flag is raised before the event, so the woken purge finds the frame done.
    handOff.idle.store(true);
    Sys_TriggerEvent(7);
    // The join comes before multithreadActive is cleared, so the whole purge runs in that mode. It
    // also makes the other thread's writes to prior and block visible to the checks below.
    purge.join();
    multithreadActive = false;
    EXPECT_EQ(prior, nullptr);
    EXPECT_EQ(block, nullptr);
}

TEST_F(VertexCacheTest, TriangleSurfaceGivesBackOnlyItsOwnHandles) {
    const std::vector<unsigned char> verts = Pattern(32, 10);
    struct Case {
        bool interaction;
        bool ownShadow;
    };
    // With ambientSurface null the surface holds its vertices in ambientCache, otherwise in
    // lightingCache. A null verts means that the shadow block belongs to someone else. The cases
    // therefore free 3, 2 and 3 blocks.
    const Case cases[] = {{false, true}, {false, false}, {true, true}};
    for (const Case& c : cases) {
        triSurf_t model = {};
        triSurf_t tri = {};
        vxDrawVert oneVert;
        tri.ambientSurface = c.interaction ? &model : nullptr;
        tri.verts = c.ownShadow ? &oneVert : nullptr;
        vertexCache.Alloc(verts.data(), 32, c.interaction ? &tri.lightingCache : &tri.ambientCache, 0);
        vertexCache.Alloc(verts.data(), 32, &tri.indexCache, 1);
        vertexCache.Alloc(verts.data(), 32, &tri.shadowCache, 0);
        // Kept aside because the call below nulls the handle when the surface owns the shadow.
        vertCache_t* shadow = tri.shadowCache;
        const int before = vertexCache.StaticBlockCount();
        R_FreeTriSurfVertexCaches(&tri);
        EXPECT_EQ(tri.ambientCache, nullptr);
        EXPECT_EQ(tri.lightingCache, nullptr);
        EXPECT_EQ(tri.indexCache, nullptr);
        EXPECT_EQ(tri.shadowCache == nullptr, c.ownShadow);
        // The frees are deferred, so the count drops only after this.
        vertexCache.EndFrame();
        EXPECT_EQ(vertexCache.StaticBlockCount(), before - (c.ownShadow ? 3 : 2));
        EXPECT_EQ(shadow->tag, c.ownShadow ? VC_FREE : VC_STATIC);
        // In the second case the shadow block is still alive and the cache knows it by the address
        // of tri.shadowCache, so it has to go before tri leaves scope.
        vertexCache.PurgeAll();
    }
}

}  // namespace
