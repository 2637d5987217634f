// Registering fonts from files built byte by byte: the classic part read field by field with
// its glyph materials and maxima, the wide extension and its lookups against a brute-force
// reference over the stored tables, the packed format, and broken files of every kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/decls/DeclManager.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/renderer/images/ImageTestSupport.h"
#include "tests/renderer/world/FontTestSupport.h"

namespace {

// Feeds hand-built font files to tr.RegisterFont through an in-memory file system and compares the
// resulting fontInfoEx_t with the values that went into the files. A classic file is 256 glyph
// records, a scale and a name, and may be followed by a wide extension with an index table and
// further glyphs; a packed font instead fills all three sizes from one 48.dat. Most tests build
// good files, patch single fields at known byte offsets and register again. The fixture's font
// owns the tables a registration allocates, so they are freed before the next one and in TearDown.
const char* const FONT = "fonts/english";

std::string SizePath(const char* font, int size) {
    return std::string(font) + "/fontImage_" + std::to_string(size) + ".dat";
}

// Every test gets an empty file system, a material double that remembers what it was asked for,
// and a zeroed font. Zeroing matters because Register and TearDown pass the font to
// FreeWideFontTables even if nothing was loaded.
class FontTest : public testing::Test {
protected:
    void SetUp() override {
        testCommon.Reset();
        memset(&font, 0, sizeof(font));
    }
    void TearDown() override { FreeWideFontTables(&font); }

    // The three classic sizes with glyph scales 4, 2 and 1; edit() may change the 12-point file.
    void AddClassic(const char* name, const std::function<void(vxFontBytes&)>& edit = nullptr) {
        for (int size : {12, 24, 48}) {
            vxFontBytes file = ClassicFont(size, 48.0f / size);
            // Only the small size is altered; the other two stay good, so a changed result can be
            // traced to that one file.
            if (size == 12 && edit) {
                edit(file);
            }
            files.Add(SizePath(name, size), file);
        }
    }
    // Tests register repeatedly into the same font. The previous tables are released first, while
    // the font still points at them.
    bool Register(const char* name) {
        FreeWideFontTables(&font);
        return tr.RegisterFont(name, font);
    }
    // Looks in the ordinary log output, which is kept apart from testCommon.warnings.
    bool Printed(const std::string& text) const { return testCommon.printed.find(text) != std::string::npos; }

    vxMemoryFileSystem files;
    // The guard holds the address of files, so files has to be declared first and be destroyed
    // last.
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxFontDecls decls;
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
    fontInfoEx_t font;
};

// Overwrites four bytes in place, lowest first, and never grows the file, so at + 4 must not pass
// its end. Negative numbers are given in two's complement: 0xFFFFFFFF is read back as -1.
void SetInt(vxFontBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Compares all that is stored in the file except the material pointer, which callers check
// themselves. The loader drops the first FONT_NAME_DROPPED characters of a name, so the same
// number is cut here; a spec's name must be at least that long, or substr throws.
void ExpectGlyph(const glyphInfo_t& g, const vxGlyphSpec& want, const std::string& where) {
    EXPECT_EQ(g.height, want.height) << where;
    EXPECT_EQ(g.top, want.top) << where;
    EXPECT_EQ(g.bottom, want.bottom) << where;
    EXPECT_EQ(g.pitch, want.pitch) << where;
    EXPECT_EQ(g.xSkip, want.xSkip) << where;
    EXPECT_EQ(g.imageWidth, want.imageWidth) << where;
    EXPECT_EQ(g.imageHeight, want.imageHeight) << where;
    EXPECT_FLOAT_EQ(g.s, want.s) << where;
    EXPECT_FLOAT_EQ(g.t, want.t) << where;
    EXPECT_FLOAT_EQ(g.s2, want.s2) << where;
    EXPECT_FLOAT_EQ(g.t2, want.t2) << where;
    EXPECT_STREQ(g.materialName, want.name.substr(FONT_NAME_DROPPED).c_str()) << where;
}

TEST_F(FontTest, ClassicSizesReadWithMaterialsAndMaxima) {
    // Glyph 255 of the small size is the tallest and widest, yet counts for nothing.
    AddClassic(FONT, [](vxFontBytes& b) {
        // A record takes 80 bytes, so glyph 255 starts at 20400. Its height is at offset 0 and its
        // advance, xSkip, at offset 16.
        SetInt(b, 255 * 80, 500);
        SetInt(b, 255 * 80 + 16, 500);
    });
    ASSERT_TRUE(Register(FONT));
    EXPECT_TRUE(testCommon.warnings.empty());
    // The oversized values are kept in the glyph itself; only the maxima leave them out.
    EXPECT_EQ(font.fontInfoSmall.glyphs[255].height, 500);
    const fontInfo_t* sizes[3] = {&font.fontInfoSmall, &font.fontInfoMedium, &font.fontInfoLarge};
    const int* maxima[3][2] = {{&font.maxHeightSmall, &font.maxWidthSmall},
                               {&font.maxHeightMedium, &font.maxWidthMedium},
                               {&font.maxHeightLarge, &font.maxWidthLarge}};
    const int pointSizes[3] = {12, 24, 48};
    for (int i = 0; i < 3; i++) {
        const fontInfo_t& f = *sizes[i];
        const int size = pointSizes[i];
        EXPECT_STREQ(f.name, SizePath(FONT, size).c_str());
        EXPECT_FLOAT_EQ(f.glyphScale, 48.0f / size);
        EXPECT_FALSE(f.IsWide());
        int maxHeight = 0, maxWidth = 0;
        for (int c = 0; c < 256; c++) {
            vxGlyphSpec want = GlyphFor(c, size);
            const std::string where = "size " + std::to_string(size) + " code " + std::to_string(c);
            if (c == 255 && size == 12) {
                want.height = want.xSkip = 500;
            }
            ExpectGlyph(f.glyphs[c], want, where);
            // Code 255 gets no material, and the continue keeps it out of the expected maxima too.
            if (c == 255) {
                EXPECT_EQ(f.glyphs[c].glyph, nullptr) << where;
                continue;
            }
            // Materials are asked for by the registered font path plus the stored name without its
            // 6-character "fonts/" prefix.
            const vxMaterial* m = decls.Material(std::string(FONT) + "/" + want.name.substr(6));
            ASSERT_NE(m, nullptr) << where;
            EXPECT_EQ(f.glyphs[c].glyph, m) << where;
            EXPECT_FLOAT_EQ(m->GetSort(), -2.0f) << where;
            maxHeight = std::max(maxHeight, want.height);
            // The maximum width is taken from the advance, not from the width of the image.
            maxWidth = std::max(maxWidth, want.xSkip);
        }
        EXPECT_EQ(*maxima[i][0], maxHeight) << size;
        EXPECT_EQ(*maxima[i][1], maxWidth) << size;
        EXPECT_TRUE(Printed("Font 'fonts/english (" + std::to_string(size) + ")' is old format.")) << size;
    }
}

TEST_F(FontTest, GlyphsWithoutATextureNameGetNoMaterial) {
    // Codes the exporter had no picture for are stored with an empty name, or the bare prefix.
    AddClassic(FONT, [](vxFontBytes& b) {
        // The name fills bytes 48 to 79 of a record. Glyph 7 loses it altogether, while glyph 8
        // keeps just the prefix, of which nothing is left once the prefix is dropped.
        memset(&b[7 * 80 + 48], 0, 32);
        memset(&b[8 * 80 + 48], 0, 32);
        memcpy(&b[8 * 80 + 48], "fonts/", 6);
    });
    ASSERT_TRUE(Register(FONT));
    EXPECT_EQ(font.fontInfoSmall.glyphs[7].glyph, nullptr);
    EXPECT_EQ(font.fontInfoSmall.glyphs[8].glyph, nullptr);
    EXPECT_NE(font.fontInfoSmall.glyphs[9].glyph, nullptr);
    // The 24-point file was not edited, so the same code still has its material there.
    EXPECT_NE(font.fontInfoMedium.glyphs[7].glyph, nullptr);
    // An empty name joined to the font path would end in a slash, so no such request may have
    // reached the declaration manager.
    for (const std::string& name : decls.asked) {
        EXPECT_NE(name.back(), '/') << name;
    }
}

TEST_F(FontTest, ClassicLengthsUpToTheWideHeaderAreOldFormat) {
    // 256 * 80 bytes of records, 4 of scale and 64 of name make 20548. Twenty more bytes still end
    // before the index count, and they pass as an old file with no complaint, even though the
    // filler is no valid header.
    for (int extra : {0, 20}) {
        testCommon.Reset();
        AddClassic("fonts/len", [extra](vxFontBytes& b) { b.resize(b.size() + extra, 0xAB); });
        ASSERT_EQ(files.files["fonts/len/fontImage_12.dat"].data.size(), static_cast<size_t>(20548 + extra));
        ASSERT_TRUE(Register("fonts/len")) << extra;
        EXPECT_FALSE(font.fontInfoSmall.IsWide()) << extra;
        EXPECT_TRUE(Printed("Font 'fonts/len (12)' is old format.")) << extra;
        EXPECT_TRUE(testCommon.warnings.empty()) << extra;
    }
}

TEST_F(FontTest, StoredNamesAreBoundedByTheirField) {
    AddClassic(FONT, [](vxFontBytes& b) {
        // 'A' fills its 32 bytes with no terminator; 'B' is shorter than the dropped prefix.
        memset(&b['A' * 80 + 48], 'x', 32);
        // Dropping six bytes without regard to the terminator after "abc" would land inside
        // "fonts/zz" and give "nts/zz". The reader has to stop at the terminator, which leaves an
        // empty name.
        memset(&b['B' * 80 + 48], 0, 32);
        memcpy(&b['B' * 80 + 48], "abc\0fonts/zz", 12);
    });
    ASSERT_TRUE(Register(FONT));
    // Of the 32 bytes 6 are dropped, so 26 remain, and the copy has to end them itself.
    EXPECT_EQ(std::string(font.fontInfoSmall.glyphs['A'].materialName), std::string(26, 'x'));
    EXPECT_STREQ(font.fontInfoSmall.glyphs['B'].materialName, "");
}

// A wide table with good entries and entries that point nowhere.
struct wideFixture_t {
    // Indexed by character code; the value is a position in glyphs, or -1 for no glyph.
    std::vector<int> indexes;
    std::vector<vxGlyphSpec> glyphs;
};

wideFixture_t WideTable() {
    wideFixture_t w;
    // 0x4E2E entries, so 0x4E2D is the last code the table covers and 0x4E2E the first one past
    // it.
    w.indexes.assign(0x4E2E, -1);
    for (int i = 0; i < 7; i++) {
        w.glyphs.push_back(GlyphFor(1000 + i));
    }
    w.indexes[0x4E2D] = 5;
    w.indexes[0x4E2C] = 6;
    w.indexes[300] = 0;
    // With seven glyphs the valid numbers are 0 to 6.
    w.indexes[301] = 7;  // one past the glyphs
    w.indexes[302] = -7;
    w.indexes[303] = 1000000;
    w.indexes[65] = 1;         // a byte code never reaches the wide table
    w.glyphs[5].height = 99;   // counts toward the maxima: an entry names it
    w.glyphs[2].height = 200;  // named by no entry: counts for nothing
    return w;
}

// The glyph a code should give, found by scanning what was stored; null for none.
const vxGlyphSpec* ReferenceGlyph(const wideFixture_t& w, uint32_t code, std::vector<vxGlyphSpec>& basics) {
    // Byte codes are answered from the basic glyphs before the table is looked at, so the entry
    // stored for code 65 has no effect.
    if (code < 256) {
        return &basics[code];
    }
    for (size_t c = 0; c < w.indexes.size(); c++) {
        if (c == code) {
            const int n = w.indexes[c];
            // Comparing with each valid number replaces a range check: -7, 7 and 1000000 simply
            // match nothing, so the reference can't share a bounds mistake with the code under
            // test.
            for (size_t g = 0; g < w.glyphs.size(); g++) {
                if (static_cast<int>(g) == n) {
                    return &w.glyphs[g];
                }
            }
            return nullptr;
        }
    }
    return nullptr;
}

TEST_F(FontTest, WideLookupsMatchABruteForceReference) {
    const wideFixture_t w = WideTable();
    AddClassic(FONT, [&w](vxFontBytes& b) { AppendWide(b, w.indexes, w.glyphs); });
    ASSERT_TRUE(Register(FONT));
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_TRUE(Printed("Font 'fonts/english (12)' is new format."));
    // 0x4E2E is 20014.
    EXPECT_TRUE(Printed("RegisterWideFont: read 20014 indexes."));
    const fontInfo_t& f = font.fontInfoSmall;
    ASSERT_TRUE(f.IsWide());
    ASSERT_EQ(f.extraGlyphCount, 7);
    EXPECT_FALSE(font.fontInfoMedium.IsWide());
    // Glyph 5 counts because the entry for 0x4E2D names it; glyph 2 with its height of 200 has no
    // entry, so it neither raises the maximum nor gets a material.
    EXPECT_EQ(font.maxHeightSmall, 99);
    EXPECT_NE(f.extraGlyphs[5].glyph, nullptr);
    EXPECT_EQ(f.extraGlyphs[2].glyph, nullptr);

    EXPECT_EQ(&FontGlyphLookup(f, 0x4E2D), &f.extraGlyphs[5]);
    // A code without a glyph is drawn as '?' but measured as '*', so the two fallbacks have to be
    // checked apart.
    EXPECT_EQ(&FontGlyphLookup(f, 0x4E2B), &f.glyphs['?']);
    EXPECT_FLOAT_EQ(FontGlyphAdvance(f, 0x4E2B, 1.0f), f.glyphs['*'].xSkip * 4.0f);
    EXPECT_FLOAT_EQ(FontGlyphHeight(f, 0x4E2B, 1.0f), f.glyphs['*'].height * 4.0f);

    std::vector<vxGlyphSpec> basics;
    for (int c = 0; c < 256; c++) {
        basics.push_back(GlyphFor(c));
    }
    std::vector<uint32_t> codes;
    // Goes one by one through the byte range with the patched codes after it, and through the end
    // of the table with some codes beyond; the long stretch between is sampled every 97 codes.
    for (uint32_t c = 0; c < 0x4E40; c += (c < 400 || c > 0x4E20) ? 1 : 97) {
        codes.push_back(c);
    }
    // The last Unicode code, the first one past it, and two values that would turn negative as a
    // signed index. All of them must take the fallback, not read outside the table.
    for (uint32_t c : {0x10FFFFu, 0x110000u, 0x80000000u, 0xFFFFFFFFu}) {
        codes.push_back(c);
    }
    const float scale = 0.5f;
    for (uint32_t c : codes) {
        const vxGlyphSpec* want = ReferenceGlyph(w, c, basics);
        const std::string where = "code " + std::to_string(c);
        ExpectGlyph(FontGlyphLookup(f, c), want ? *want : basics['?'], where);
        const vxGlyphSpec& metric = want ? *want : basics['*'];
        // The requested scale is multiplied by the small size's glyph scale of 4, so 0.5 doubles
        // the stored metric.
        EXPECT_FLOAT_EQ(FontGlyphAdvance(f, c, scale), metric.xSkip * scale * 4.0f) << where;
        EXPECT_FLOAT_EQ(FontGlyphHeight(f, c, scale), metric.height * scale * 4.0f) << where;
    }

    FreeWideFontTables(&font);
    // f refers into font, so it shows the cleared state at once. With the tables gone, a code that
    // had a glyph before falls back to '?'.
    EXPECT_FALSE(f.IsWide());
    EXPECT_EQ(f.indexTable, nullptr);
    EXPECT_EQ(f.extraGlyphs, nullptr);
    EXPECT_EQ(f.extraGlyphCount, 0);
    EXPECT_EQ(&FontGlyphLookup(f, 0x4E2D), &f.glyphs['?']);
    FreeWideFontTables(nullptr);
}

// Sizes whose index tables are equal share one copy, a size with another table keeps its own,
// every size still finds its own glyphs, and freeing releases each table once.
TEST_F(FontTest, EqualIndexTablesOfTheSizesAreSharedAndFreedOnce) {
    const wideFixture_t w = WideTable();
    std::vector<int> otherIndexes = w.indexes;
    // One differing entry is enough to keep the 24-point table from being shared.
    otherIndexes[0x4E2D] = -1;
    for (int size : {12, 24, 48}) {
        vxFontBytes file = ClassicFont(size, 48.0f / size);
        AppendWide(file, size == 24 ? otherIndexes : w.indexes, w.glyphs);
        files.Add(SizePath(FONT, size), file);
    }
    ASSERT_TRUE(Register(FONT));
    const fontInfo_t& small = font.fontInfoSmall;
    const fontInfo_t& medium = font.fontInfoMedium;
    const fontInfo_t& large = font.fontInfoLarge;
    EXPECT_EQ(large.indexTable, small.indexTable);
    EXPECT_NE(medium.indexTable, small.indexTable);
    EXPECT_EQ(&FontGlyphLookup(small, 0x4E2D), &small.extraGlyphs[5]);
    // Sharing covers only the index table. Each size keeps its own glyphs, so equal indexes still
    // lead to different records.
    EXPECT_EQ(&FontGlyphLookup(large, 0x4E2D), &large.extraGlyphs[5]);
    EXPECT_EQ(&FontGlyphLookup(medium, 0x4E2D), &medium.glyphs['?']);

    allocStats_t before;
    // Small and large share one index table and medium has its own, which makes two, plus a glyph
    // table for each of the three sizes. A shared table left behind would show up as a smaller
    // difference.
    Mem_GetStats(before);
    FreeWideFontTables(&font);
    allocStats_t after;
    Mem_GetStats(after);
    EXPECT_EQ(before.count - after.count, 5) << "two index tables and three glyph tables";
    EXPECT_EQ(large.indexTable, nullptr);
}

// The extension from its magic on, for the broken-file table.
vxFontBytes WideBytes(const std::vector<int>& indexes, int glyphs, uint32_t magic = WIDE_FONT_MAGIC,
                      uint32_t version = 0x10001) {
    // Starts from an empty buffer, so offsets into the result count from the magic: the index
    // count is at 20, the indexes start at 24, and the glyph count follows them.
    vxFontBytes b;
    std::vector<vxGlyphSpec> specs;
    for (int i = 0; i < glyphs; i++) {
        specs.push_back(GlyphFor(500 + i));
    }
    AppendWide(b, indexes, specs, magic, version);
    return b;
}

TEST_F(FontTest, BrokenClassicFilesGiveOneWarningEach) {
    // Three indexes put the glyph count at 20 + 4 + 3 * 4 = 36 and the first wide glyph at 40; the
    // cases below patch those places.
    const vxFontBytes good = WideBytes({0, -1, 1}, 2);
    // A broken classic part makes the whole registration fail, while a broken extension costs only
    // the wide table and leaves the 256 basic glyphs usable. A null edit also tells the loop to
    // remove the 24-point file.
    struct brokenCase_t {
        const char* what;
        std::function<void(vxFontBytes&)> edit;  // on the 12-point file; null removes the 24-point one
        bool registered;
        bool wide;
        const char* warning;  // null: none
    };
    const std::vector<brokenCase_t> cases = {
        {"a size file missing", nullptr, false, false,
         "RegisterFont: couldn't find font: 'fonts/bad/fontImage_24.dat'"},
        {"an empty file", [](vxFontBytes& b) { b.clear(); }, false, false,
         "RegisterFont: couldn't find font: 'fonts/bad/fontImage_12.dat'"},
        {"the classic part cut", [](vxFontBytes& b) { b.resize(20000); }, false, false, "is truncated (20000 bytes"},
        {"a good extension", [&](vxFontBytes& b) { b.insert(b.end(), good.begin(), good.end()); }, true, true, nullptr},
        {"version 0x10000 is accepted",
         [](vxFontBytes& b) {
             const vxFontBytes w = WideBytes({0}, 1, WIDE_FONT_MAGIC, 0x10000);
             b.insert(b.end(), w.begin(), w.end());
         },
         true, true, nullptr},
        {"a wrong magic",
         [](vxFontBytes& b) {
             const vxFontBytes w = WideBytes({0}, 1, 0x66747876);
             b.insert(b.end(), w.begin(), w.end());
         },
         true, false, "new font file magic is wrong"},
        {"a later version",
         [](vxFontBytes& b) {
             const vxFontBytes w = WideBytes({0}, 1, WIDE_FONT_MAGIC, 0x10002);
             b.insert(b.end(), w.begin(), w.end());
         },
         true, false, "new font file version is wrong: File(10002) != System(10001)"},
        {"the index count cut", [&](vxFontBytes& b) { b.insert(b.end(), good.begin(), good.begin() + 22); }, true,
         false, "truncated before its index count"},
        {"no indexes",
         [](vxFontBytes& b) {
             // An extension without indexes is no error: the font registers as a classic one and
             // nothing is reported.
             const vxFontBytes w = WideBytes({}, 1);
             b.insert(b.end(), w.begin(), w.end());
         },
         true, false, nullptr},
        {"a negative index count",
         [&](vxFontBytes& b) {
             // The offset has to be worked out before the insert, while b.size() is still the
             // place where the extension's magic will go.
             const size_t at = b.size() + 20;
             b.insert(b.end(), good.begin(), good.end());
             SetInt(b, at, 0xFFFFFFFF);
         },
         true, false, "bad index count -1"},
        {"more indexes than code points",
         [&](vxFontBytes& b) {
             const size_t at = b.size() + 20;
             b.insert(b.end(), good.begin(), good.end());
             // Codes run from 0 to 0x10FFFF, so 0x110000 entries are the most a table can need;
             // this is one more, 1114113.
             SetInt(b, at, 0x110001);
         },
         true, false, "bad index count 1114113"},
        {"the index table cut",
         [&](vxFontBytes& b) {
             const size_t at = b.size() + 20;
             b.insert(b.end(), good.begin(), good.end());
             // A thousand indexes are within the allowed range but would take 4000 bytes, more
             // than the extension has left.
             SetInt(b, at, 1000);
         },
         true, false, "truncated in its index table (1000 indexes)"},
        {"no glyphs",
         [](vxFontBytes& b) {
             // The single index names glyph 0, yet no glyphs are stored. The table is dropped
             // without a warning, so nothing can point at a glyph that isn't there.
             const vxFontBytes w = WideBytes({0}, 0);
             b.insert(b.end(), w.begin(), w.end());
         },
         true, false, nullptr},
        {"more glyphs than the file holds",
         [&](vxFontBytes& b) {
             const size_t at = b.size() + 20 + 4 + 3 * 4;
             b.insert(b.end(), good.begin(), good.end());
             // Two glyphs are stored, so a count of 3 would read one record past the end of the
             // file.
             SetInt(b, at, 3);
         },
         true, false, "bad glyph count 3"},
        {"a negative glyph count",
         [&](vxFontBytes& b) {
             const size_t at = b.size() + 20 + 4 + 3 * 4;
             b.insert(b.end(), good.begin(), good.end());
             SetInt(b, at, 0x80000000);
         },
         true, false, "bad glyph count -2147483648"},
        // Widgets multiply and add glyph sizes: sizes past any texture are clamped as read.
        {"a glyph of a huge width", [](vxFontBytes& b) { SetInt(b, 'W' * 80 + 16, 0x7fffffff); }, true, false,
         "RegisterFont: 'fonts/bad/fontImage_12.dat' has 1 glyphs with sizes beyond 4096 pixels; they are clamped."},
        {"glyphs of huge negative sizes",
         [](vxFontBytes& b) {
             // The lowest int has no positive counterpart, so a clamp that relied on abs would
             // overflow on it. 0xFFFF0000 is -65536. Two different glyphs are hit, and the warning
             // counts glyphs.
             SetInt(b, 'a' * 80 + 4, 0x80000000);
             SetInt(b, 'b' * 80 + 0, 0xFFFF0000);
         },
         true, false, "has 2 glyphs with sizes beyond 4096 pixels"},
        {"a wide glyph of a huge height",
         [&](vxFontBytes& b) {
             const size_t at = b.size() + 20 + 4 + 3 * 4 + 4;  // the first wide glyph's height
             b.insert(b.end(), good.begin(), good.end());
             SetInt(b, at, 100000);
         },
         true, true, "has 1 glyphs with sizes beyond 4096 pixels"},
        {"an infinite glyph scale", [](vxFontBytes& b) { SetInt(b, FONT_GLYPH_RECORDS_SIZE, 0x7f800000); }, true, false,
         "RegisterFont: 'fonts/bad/fontImage_12.dat' has a glyph scale of inf; 4 is used."},
        {"a glyph scale that is not a number", [](vxFontBytes& b) { SetInt(b, FONT_GLYPH_RECORDS_SIZE, 0x7fc00000); },
         true, false, "has a glyph scale of nan; 4 is used."},
        {"a negative glyph scale", [](vxFontBytes& b) { SetInt(b, FONT_GLYPH_RECORDS_SIZE, 0xbf800000); }, true, false,
         "has a glyph scale of -1; 4 is used."},
    };
    for (const brokenCase_t& c : cases) {
        testCommon.Reset();
        // Starts each case with no files, so a size removed or damaged by one case can't be
        // covered by a leftover from another.
        files.files.clear();
        AddClassic("fonts/bad", c.edit);
        if (!c.edit) {
            files.files.erase("fonts/bad/fontImage_24.dat");
        }
        EXPECT_EQ(Register("fonts/bad"), c.registered) << c.what;
        EXPECT_EQ(font.fontInfoSmall.IsWide(), c.wide) << c.what;
        if (!c.wide) {
            // A refused extension has to leave both pointers null, not a half-built table that the
            // lookups or the later free would use.
            EXPECT_EQ(font.fontInfoSmall.indexTable, nullptr) << c.what;
            EXPECT_EQ(font.fontInfoSmall.extraGlyphs, nullptr) << c.what;
        }
        if (!c.warning) {
            // The message is built only on failure, so warnings[0] is not read from an empty list.
            EXPECT_TRUE(testCommon.warnings.empty()) << c.what << ": " << testCommon.warnings[0];
            continue;
        }
        // Exactly one: a broken file must be reported, but not again by each later step that meets
        // the damage.
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.what;
        EXPECT_NE(testCommon.warnings[0].find(c.warning), std::string::npos)
            << c.what << ": " << testCommon.warnings[0];
        if (!c.registered) {
            continue;
        }
        // Whatever was read lies inside the bounds.
        const fontInfo_t& small = font.fontInfoSmall;
        // Comparisons with a NaN are false, so this form also fails for a scale that is not a
        // number.
        EXPECT_TRUE(small.glyphScale > 0.0f && small.glyphScale <= FONT_MAX_GLYPH_SCALE) << c.what;
        // Runs over both tables with one counter: 0 to 255 are the basic glyphs, and from 256 on g
        // - 256 is the wide glyph.
        for (int g = 0; g < 256 + small.extraGlyphCount; g++) {
            const glyphInfo_t& glyph = g < 256 ? small.glyphs[g] : small.extraGlyphs[g - 256];
            for (int metric : {glyph.height, glyph.top, glyph.bottom, glyph.pitch, glyph.xSkip, glyph.imageWidth,
                               glyph.imageHeight}) {
                ASSERT_LE(std::abs(metric), FONT_MAX_GLYPH_METRIC) << c.what << " glyph " << g;
            }
        }
    }
    // 'W' is 87, and 87 % 13 + 2 = 11. The last case edits only the scale, so the width clamped in
    // an earlier case must not have stayed in the reused font.
    EXPECT_EQ(font.fontInfoSmall.glyphs['W'].xSkip, 'W' % 13 + 2);  // the last case's glyphs are as written
}

// Packed fonts: a big-endian binary-image header that gives the texture's size.
vxFontBytes BimageHeader(int width, int height) {
    // Writes 13 words, 52 bytes, highest byte first, unlike the font files built above. The size
    // appears twice, and no pixels follow.
    vxFontBytes b;
    auto big = [&b](uint32_t v) {
        b.insert(b.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v)});
    };
    for (uint32_t v : {1u, 0x0A4D4942u, 2u, 7u, 0u, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1u}) {
        big(v);
    }
    for (uint32_t v : {0u, 0u, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0u}) {
        big(v);
    }
    return b;
}

// The lower-case "newfonts/" at the front selects the packed format, as the last case of the
// broken-file test shows.
const char* const PACKED = "newfonts/Sans";
const char* const PACKED_TEXTURE = "generated/images/newfonts/Sans/48#__0400.bimage";

// Metrics are divided by the scale and truncated, but texture coordinates are not, since every
// size draws from the same texture. With scale 4 a height of 30 becomes 7 and a top of 25 becomes
// 6; bottom is 6 - 7 = -1, taken from the truncated values. Pitch adds the first and fourth packed
// values before dividing: (20 - 3) / 4 = 4. The rectangle is widened by half a texel on each side:
// 100 - 0.5 = 99.5 and 100 + 20 + 0.5 = 120.5.
TEST_F(FontTest, PackedGlyphsConvertPerScale) {
    struct converted_t {
        int height, top, bottom, pitch, xSkip, imageWidth, imageHeight;
        float s, t, s2, t2;
    };
    struct conversion_t {
        packedGlyph_t packed;
        int scale;
        converted_t want;
    };
    const vxMaterial* material = decls.FindMaterial("m", true);
    const conversion_t table[] = {
        {{20, 30, 25, -3, 22, 0, 100, 50},
         4,
         {7, 6, -1, 4, 5, 5, 7, 99.5f / 256, 49.5f / 128, 120.5f / 256, 80.5f / 128}},
        {{20, 30, 25, -3, 22, 0, 100, 50},
         1,
         {30, 25, -5, 17, 22, 20, 30, 99.5f / 256, 49.5f / 128, 120.5f / 256, 80.5f / 128}},
        // A glyph below the baseline: top truncates toward zero before bottom is taken from it.
        {{9, 5, -5, 2, 7, 0, 0, 0}, 2, {2, -2, -4, 5, 3, 4, 2, -0.5f / 256, -0.5f / 128, 9.5f / 256, 5.5f / 128}},
    };
    for (const conversion_t& c : table) {
        glyphInfo_t got;
        R_ConvertPackedGlyph(c.packed, c.scale, 256, 128, material, got);
        const std::string where = "scale " + std::to_string(c.scale) + " top " + std::to_string(c.packed.top);
        EXPECT_EQ(got.height, c.want.height) << where;
        EXPECT_EQ(got.top, c.want.top) << where;
        EXPECT_EQ(got.bottom, c.want.bottom) << where;
        EXPECT_EQ(got.pitch, c.want.pitch) << where;
        EXPECT_EQ(got.xSkip, c.want.xSkip) << where;
        EXPECT_EQ(got.imageWidth, c.want.imageWidth) << where;
        EXPECT_EQ(got.imageHeight, c.want.imageHeight) << where;
        EXPECT_FLOAT_EQ(got.s, c.want.s) << where;
        EXPECT_FLOAT_EQ(got.t, c.want.t) << where;
        EXPECT_FLOAT_EQ(got.s2, c.want.s2) << where;
        EXPECT_FLOAT_EQ(got.t2, c.want.t2) << where;
        EXPECT_EQ(got.glyph, material) << where;
    }
}

TEST_F(FontTest, PackedFontFillsThreeSizesFromOneFile) {
    const std::vector<packedGlyph_t> glyphs = {{40, 48, 40, 2, 44, 0, 0, 0},
                                               {8, 8, 8, 0, 9, 0, 48, 0},
                                               {60, 64, 56, 0, 62, 0, 100, 0},
                                               {12, 12, 12, 0, 13, 0, 0, 64}};
    // 'A' is listed twice, with glyphs 0 and 3, to show which of them each table takes.
    files.Add("newfonts/Sans/48.dat", PackedFont(glyphs, {'A', 255, 0x4E2D, 'A'}));
    files.Add(PACKED_TEXTURE, BimageHeader(256, 128));
    // The 24-point maxima come from an old_ file: its largest height and advance, unscaled.
    vxFontBytes old = ClassicFont(24, 2.0f);
    // Cut right after the 256 records, without scale or name. That is enough for an old_ file and
    // brings no warning.
    old.resize(FONT_GLYPH_RECORDS_SIZE);
    files.Add("newfonts/Sans/old_24.dat", old);

    ASSERT_TRUE(Register(PACKED));
    EXPECT_TRUE(testCommon.warnings.empty());
    // The material goes by the font's own folder and 48.bimage, not by the path of the file that
    // supplies the texture's size.
    const vxMaterial* material = decls.Material("newfonts/Sans/48.bimage");
    ASSERT_NE(material, nullptr);
    EXPECT_FLOAT_EQ(material->GetSort(), -2.0f);
    EXPECT_EQ(font.maxHeightSmall, 16);  // the tallest packed glyph, 64, x 0.25
    EXPECT_EQ(font.maxWidthSmall, 15);   // 62 x 0.25, truncated
    // Halving the packed maxima of 64 and 62 would give 32 and 31; the old_ file's values replace
    // them. The small and large sizes have no such file and use the packed glyphs.
    EXPECT_EQ(font.maxHeightMedium, 17);
    EXPECT_EQ(font.maxWidthMedium, 14);
    EXPECT_EQ(font.maxHeightLarge, 64);
    EXPECT_EQ(font.maxWidthLarge, 62);

    const fontInfo_t* sizes[3] = {&font.fontInfoSmall, &font.fontInfoMedium, &font.fontInfoLarge};
    const int scales[3] = {4, 2, 1};
    for (int i = 0; i < 3; i++) {
        const fontInfo_t& f = *sizes[i];
        EXPECT_FLOAT_EQ(f.glyphScale, static_cast<float>(scales[i]));
        // The first glyph of a code fills the basic table, the last one the index table.
        EXPECT_EQ(f.glyphs['A'].xSkip, 44 / scales[i]);
        EXPECT_EQ(f.glyphs['A'].glyph, material);
        // The table ends at the largest code, so it has 0x4E2D + 1 entries.
        ASSERT_EQ(f.indexCount, 0x4E2E);
        EXPECT_EQ(f.indexTable['A'], 3);
        EXPECT_EQ(f.indexTable[255], 1);
        EXPECT_EQ(f.indexTable[0x4E2D], 2);
        EXPECT_EQ(f.indexTable[0x4E2C], -1);
        // Code 255 stays empty among the basic glyphs even though the packed file has a glyph for
        // it, which only the index table names.
        EXPECT_EQ(f.glyphs[255].xSkip, 0);
        EXPECT_EQ(f.glyphs[255].glyph, nullptr);
        ASSERT_EQ(f.extraGlyphCount, 4);
        // Integer division: 9 gives 2, 4 and 9 for the scales 4, 2 and 1.
        EXPECT_EQ(f.extraGlyphs[1].xSkip, 9 / scales[i]);
        EXPECT_EQ(&FontGlyphLookup(f, 0x4E2D), &f.extraGlyphs[2]);
        // (100 + 60 + 0.5) / 256, the same at every size.
        EXPECT_FLOAT_EQ(f.extraGlyphs[2].s2, 160.5f / 256);
    }
}

TEST_F(FontTest, PackedFontWithoutGlyphsHasOneEmptyIndex) {
    files.Add("newfonts/Sans/48.dat", PackedFont({}, {}));
    files.Add(PACKED_TEXTURE, BimageHeader(64, 64));
    ASSERT_TRUE(Register(PACKED));
    for (const fontInfo_t* f : {&font.fontInfoSmall, &font.fontInfoMedium, &font.fontInfoLarge}) {
        // With no codes the table still has one entry, holding -1, so there is an index table to
        // read even where the glyph array is null.
        ASSERT_EQ(f->indexCount, 1);
        EXPECT_EQ(f->indexTable[0], -1);
        EXPECT_EQ(f->extraGlyphCount, 0);
        EXPECT_EQ(f->extraGlyphs, nullptr);
    }
}

TEST_F(FontTest, BrokenPackedFontsGiveOneWarningEach) {
    const std::vector<packedGlyph_t> two = {{8, 8, 8, 0, 9, 0, 0, 0}, {8, 8, 8, 0, 9, 0, 8, 0}};
    vxFontBytes cut = PackedFont(two, {'a', 'b'});
    // One byte short of the 40 that two glyphs with their codes need.
    cut.resize(cut.size() - 1);
    vxFontBytes shortOld(100, 0);
    // Two kinds of fault leave the font usable: a glyph with an impossible code is left out, and a
    // short old_ file is passed over, each with a warning. An absent 48.dat or texture makes
    // registration fail without a warning.
    struct packedCase_t {
        const char* what;
        const char* name;
        vxFontBytes file;  // empty: no 48.dat
        vxFontBytes texture;
        bool addShortOld;
        bool registered;
        const char* warning;
        int indexCount;  // of a registered font
    };
    const std::vector<packedCase_t> cases = {
        {"no packed file", PACKED, {}, BimageHeader(64, 64), false, false, nullptr, 0},
        {"a wrong magic", PACKED, PackedFont(two, {'a', 'b'}, PACKED_FONT_MAGIC + 1), BimageHeader(64, 64), false,
         false, "Wrong version in newfonts/Sans/48.dat", 0},
        {"the codes cut", PACKED, cut, BimageHeader(64, 64), false, false,
         "is truncated (39 bytes, 40 needed for 2 glyphs)", 0},
        {"a code beyond Unicode", PACKED, PackedFont(two, {0x110000, 'b'}), BimageHeader(64, 64), false, true,
         "1 glyphs with character codes beyond 0x10FFFF", 'b' + 1},
        {"no texture", PACKED, PackedFont(two, {'a', 'b'}), {}, false, false, nullptr, 0},
        {"a texture of no size", PACKED, PackedFont(two, {'a', 'b'}), BimageHeader(0, 64), false, false,
         "has a texture of 0 x 64", 0},
        {"a short old_ file", PACKED, PackedFont(two, {'a', 'b'}), BimageHeader(64, 64), true, true,
         "newfonts/Sans/old_12.dat' is truncated (100 bytes", 'b' + 1},
        {"the prefix is case-sensitive", "NEWFONTS/Sans", PackedFont(two, {'a'}), BimageHeader(64, 64), false, false,
         "couldn't find font: 'NEWFONTS/Sans/fontImage_12.dat'", 0},
    };
    for (const packedCase_t& c : cases) {
        testCommon.Reset();
        files.files.clear();
        if (!c.file.empty()) {
            files.Add("newfonts/Sans/48.dat", c.file);
            // The same bytes are stored under the upper-case path too, so that case can't fail for
            // want of a file. The name is simply not taken as packed, and the loader goes on to
            // look for the classic sizes.
            files.Add("NEWFONTS/Sans/48.dat", c.file);
        }
        if (!c.texture.empty()) {
            files.Add(PACKED_TEXTURE, c.texture);
        }
        if (c.addShortOld) {
            files.Add("newfonts/Sans/old_12.dat", shortOld);
        }
        EXPECT_EQ(Register(c.name), c.registered) << c.what;
        if (c.registered) {
            // Only 'b' is left when the other code is out of range, and in the short old_ case it
            // is the largest; both give 98 + 1 = 99 entries.
            EXPECT_EQ(font.fontInfoLarge.indexCount, c.indexCount) << c.what;
        }
        if (!c.warning) {
            EXPECT_TRUE(testCommon.warnings.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.what;
        EXPECT_NE(testCommon.warnings[0].find(c.warning), std::string::npos)
            << c.what << ": " << testCommon.warnings[0];
    }
}

}  // namespace
