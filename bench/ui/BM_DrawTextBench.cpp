// DrawText on a page of wrapped text beside a minimal loop that looks each glyph up and emits
// the same quads into the same recording render system.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/decls/DeclManager.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/ui/RecordingRenderSystem.h"
#include "ui/DeviceContextLocal.h"

namespace {

// Draws the same 400-word page in two ways and reports the number of quads beside the time, so a
// difference in the work done shows up too. vxTextBenchSetup owns the render system, declarations
// and drawing context and places the first two in globals for its lifetime, so only one may exist
// at a time. The hand-written loop borrows the context's active font and then bypasses its
// DrawText, sending quads through EmitGlyph.
const char* const pageWords[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "again"};

std::string Page() {
    std::string page;
    // Ten words with their spaces take 48 characters, so 40 rounds give 1,920, ending in a space.
    for (int i = 0; i < 400; i++) {
        page += pageWords[i % 10];
        page += ' ';
    }
    return page;
}

struct vxTextBenchSetup {
    vxRecordingRenderSystem rs;
    vxDeclManagerDouble decls;
    vxGuiDrawContextLocal dc;
    std::string page = Page();
    // The width of 600 forces wrapping, while the huge height leaves room for every line.
    vxRectangle rect{0, 0, 600, 100000};
    vxTextBenchSetup() {
        renderSystem = &rs;
        declManager = &decls;
        // Every font name gets the same fixed font and reports success, so no font files are
        // needed. This is set before Init so that it is ready for any font request made there.
        rs.fontSource = [](const char*, fontInfoEx_t& f) {
            vxFixedFont::Fill(f, 9, 17);
            return true;
        };
        dc.Init();
        // Room for more than one quad per character of the page, so recording them does not regrow
        // the vector in the loop; clear() keeps the capacity.
        rs.quads.reserve(4096);
    }
    ~vxTextBenchSetup() {
        // The context shuts down while the globals it was set up with are still in place.
        dc.Shutdown();
        renderSystem = nullptr;
        declManager = nullptr;
    }
};

void BM_DrawText_ours(benchmark::State& state) {
    vxTextBenchSetup s;
    const vxVec4 white(1, 1, 1, 1);
    for (auto _ : state) {
        s.rs.quads.clear();
        s.dc.DrawText(s.page.c_str(), 1.0f, 0, white, s.rect, true, -1, false, nullptr, 0);
        benchmark::DoNotOptimize(s.rs.quads.data());
    }
    state.counters["quads"] = static_cast<double>(s.rs.quads.size());
}

void EmitGlyph(vxRecordingRenderSystem& rs, const vxGlyph& g, float x, float y) {
    // Two triangles, 3-0-2 and 2-0-1, over corners numbered clockwise from the top left.
    static const int indexes[6] = {3, 0, 2, 2, 0, 1};
    vxDrawVert v[4];
    // y is the baseline and top the glyph's height above it: with y = 17 and top = 12 the quad
    // starts at 5.
    const float gy = y - g.top;
    const float px[4] = {x, x + g.imageWidth, x + g.imageWidth, x};
    const float py[4] = {gy, gy, gy + g.imageHeight, gy + g.imageHeight};
    const float ps[4] = {g.s, g.s2, g.s2, g.s};
    const float pt[4] = {g.t, g.t, g.t2, g.t2};
    for (int i = 0; i < 4; i++) {
        v[i].position.Set(px[i], py[i], 0.0f);
        v[i].texCoord.Set(ps[i], pt[i]);
        v[i].normal.Set(0, 0, 1);
        v[i].tangents[0].Set(1, 0, 0);
        v[i].tangents[1].Set(0, 1, 0);
    }
    rs.DrawStretchPicVerts(v, indexes, 4, 6, g.glyph, false, 0, 0, 640, 480);
}

// Greedy word wrap by advances, one quad per glyph.
void BM_DrawText_loop(benchmark::State& state) {
    vxTextBenchSetup s;
    s.dc.SetFont(0);
    s.dc.SetFontByScale(1.0f);
    // Valid only after the font and scale have been chosen above; fetched once, outside the
    // timing.
    const vxFontSize* font = s.dc.GetActiveFont();
    const vxVec4 white(1, 1, 1, 1);
    for (auto _ : state) {
        s.rs.quads.clear();
        s.rs.SetColor(white);
        float x = 0.0f, y = 17.0f;
        const char* p = s.page.c_str();
        // A space is held back until the next word is measured, since it is drawn only if that
        // word stays on the line.
        bool pendingSpace = false;
        while (*p) {
            const char* end = p;
            float width = 0.0f;
            while (*end && *end != ' ') {
                // The cast keeps characters above 127 from becoming negative indexes.
                width += font->glyphs[static_cast<byte>(*end)].xSkip;
                end++;
            }
            const float space = pendingSpace ? font->glyphs[' '].xSkip : 0.0f;
            // With x = 560, a space of 10 and a word of 35, the sum 605 exceeds 600 and the word
            // moves down. A word wider than the rectangle is not split.
            if (x + space + width > s.rect.w) {
                x = 0.0f;
                y += 22.0f;  // the space before a break is dropped
            } else if (pendingSpace) {
                EmitGlyph(s.rs, font->glyphs[' '], x, y);
                x += space;
            }
            for (; p < end; p++) {
                const vxGlyph& g = font->glyphs[static_cast<byte>(*p)];
                EmitGlyph(s.rs, g, x, y);
                x += g.xSkip;
            }
            pendingSpace = *p == ' ';
            if (pendingSpace) {
                p++;
            }
        }
        benchmark::DoNotOptimize(s.rs.quads.data());
    }
    state.counters["quads"] = static_cast<double>(s.rs.quads.size());
}

BENCHMARK(BM_DrawText_ours);
BENCHMARK(BM_DrawText_loop);

}  // namespace
