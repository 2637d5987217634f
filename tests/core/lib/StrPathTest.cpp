// vxStr path and file-name cutting, extensions, path joining, colour escapes, number texts
// and the joining and splitting of string lists.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/lib/Color.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

namespace {

// Turns the list into standard strings so that a failed EXPECT_EQ prints the texts themselves.
std::vector<std::string> Items(const vxList<vxStr>& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.Num(); i++) {
        items.push_back(list[i].c_str());
    }
    return items;
}

// The list uses the default granularity, and each literal is turned into a string of its own.
vxList<vxStr> ListOf(std::initializer_list<const char*> texts) {
    vxList<vxStr> list;
    for (const char* text : texts) {
        list.Append(vxStr(text));
    }
    return list;
}

}  // namespace

// ---- paths and file names ----

TEST(StrPath, CutsPathsWithEitherSeparator) {
    // Each row gives one path and what the seven functions make of it. For "a/b.c.d" the extension
    // functions cut at the last dot, giving "a/b.c" and "d", while the file base ends at the first
    // dot of the name, giving "b".
    const struct {
        const char* path;
        const char* noExtension;  // StripFileExtension
        const char* folder;       // StripFilename
        const char* name;         // StripPath
        const char* filePath;     // ExtractFilePath
        const char* fileName;     // ExtractFileName
        const char* fileBase;     // ExtractFileBase
        const char* extension;    // ExtractFileExtension
    } cases[] = {
        {"a/b/c.txt", "a/b/c", "a/b", "c.txt", "a/b/", "c.txt", "c", "txt"},
        {"a\\b\\c.txt", "a\\b\\c", "a\\b", "c.txt", "a\\b\\", "c.txt", "c", "txt"},
        {"a/b\\c.txt", "a/b\\c", "a/b", "c.txt", "a/b\\", "c.txt", "c", "txt"},
        // Dots in folder names count as extension dots; separators do not stop the search.
        {"a.b/c", "a", "a.b", "c", "a.b/", "c", "c", "b/c"},
        {"dir.x/name", "dir", "dir.x", "name", "dir.x/", "name", "name", "x/name"},
        {"a/b.c.d", "a/b.c", "a", "b.c.d", "a/", "b.c.d", "b", "d"},
        // A trailing separator: the name functions never look at the last character.
        {"a/b/", "a/b/", "a/b", "", "a/b/", "b/", "b/", ""},
        {"a\\b\\", "a\\b\\", "a\\b", "", "a\\b\\", "b\\", "b\\", ""},
        {"c", "c", "", "c", "", "c", "c", ""},
        {"/c", "/c", "", "c", "/", "c", "c", ""},
        {"abc.", "abc", "", "abc.", "", "abc.", "abc", ""},
        {".x", "", "", ".x", "", ".x", "", "x"},
        {"", "", "", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        // The Strip functions change the string itself and return it, so `s` is set to the path
        // again before each one.
        vxStr s(c.path);
        EXPECT_STREQ(s.StripFileExtension().c_str(), c.noExtension) << c.path;
        s = c.path;
        EXPECT_STREQ(s.StripFilename().c_str(), c.folder) << c.path;
        s = c.path;
        EXPECT_STREQ(s.StripPath().c_str(), c.name) << c.path;
        // The stored length must follow the cut, which comparing the characters alone would not
        // show.
        EXPECT_EQ(s.Length(), static_cast<int>(strlen(c.name))) << c.path;

        const vxStr path(c.path);
        // The Extract functions write to a separate string. Starting from "old text" shows that
        // the destination is replaced, also where the result is empty.
        vxStr dest("old text");
        path.ExtractFilePath(dest);
        EXPECT_STREQ(dest.c_str(), c.filePath) << c.path;
        dest = "old text";
        path.ExtractFileName(dest);
        EXPECT_STREQ(dest.c_str(), c.fileName) << c.path;
        dest = "old text";
        path.ExtractFileBase(dest);
        EXPECT_STREQ(dest.c_str(), c.fileBase) << c.path;
        dest = "old text";
        path.ExtractFileExtension(dest);
        EXPECT_STREQ(dest.c_str(), c.extension) << c.path;
        EXPECT_EQ(path, c.path);
    }
}

TEST(StrPath, ExtractsIntoTheStringItself) {
    vxStr s("maps/e1/level.map");
    // Source and destination are the same string here, so the function must not overwrite
    // characters it still has to read.
    s.ExtractFilePath(s);
    EXPECT_STREQ(s.c_str(), "maps/e1/");
    s = "maps/e1/level.map";
    s.ExtractFileBase(s);
    EXPECT_STREQ(s.c_str(), "level");
    s = "maps/e1/level.map";
    s.ExtractFileName(s);
    EXPECT_STREQ(s.c_str(), "level.map");
}

TEST(StrPath, SetsAndDefaultsExtensions) {
    // SetFileExtension replaces what follows the last dot, and DefaultFileExtension adds an
    // extension only when it finds no dot. Both supply the dot if the argument lacks one. In
    // "dir.x/name" the folder's dot counts, so the first gives "dir.cfg" and the second changes
    // nothing.
    const struct {
        const char* path;
        const char* extension;
        const char* set;
        const char* defaulted;
    } cases[] = {
        {"pic.jpg", "tga", "pic.tga", "pic.jpg"},
        {"pic.jpg", ".tga", "pic.tga", "pic.jpg"},
        {"pic", "tga", "pic.tga", "pic.tga"},
        {"name", ".cfg", "name.cfg", "name.cfg"},
        {"dir.x/name", "cfg", "dir.cfg", "dir.x/name"},
        {"a.b.c", "d", "a.b.d", "a.b.c"},
        {"", "cfg", ".cfg", ".cfg"},
    };
    for (const auto& c : cases) {
        vxStr s(c.path);
        EXPECT_STREQ(s.SetFileExtension(c.extension).c_str(), c.set) << c.path << " " << c.extension;
        s = c.path;
        EXPECT_STREQ(s.DefaultFileExtension(c.extension).c_str(), c.defaulted) << c.path << " " << c.extension;
    }

    // The cut is at the first dot of the whole string, folders included: "a.b\c.d" becomes "a". A
    // string without a dot stays as it is.
    vxStr s("a.b\\c.d");
    EXPECT_STREQ(s.StripFromFirstDot().c_str(), "a");
    s = "none";
    EXPECT_STREQ(s.StripFromFirstDot().c_str(), "none");
    // Each backslash is turned on its own, so a doubled one becomes two slashes rather than being
    // merged.
    s = "a\\b\\\\c/";
    EXPECT_STREQ(s.BackSlashesToSlashes().c_str(), "a/b//c/");
}

TEST(StrPath, AppendsPathComponents) {
    const struct {
        const char* path;
        const char* component;
        const char* result;
    } cases[] = {
        {"maps", "game1.map", "maps/game1.map"},
        {"maps/", "/x", "maps/x"},
        {"", "a\\b", "a/b"},
        {"", "/a", "a"},
        {"a", "//x", "a//x"},         // only one leading '/' is skipped
        {"a", "\\x", "a//x"},         // a leading '\' is not skipped, only turned
        {"maps\\", "x", "maps\\/x"},  // a trailing '\' is no separator here
        {"a", "", "a"},
        {"a", nullptr, "a"},
    };
    for (const auto& c : cases) {
        vxStr s(c.path);
        s.AppendPath(c.component);
        // The component may be null, and streaming a null character pointer is undefined, so the
        // message prints a word instead.
        EXPECT_STREQ(s.c_str(), c.result) << c.path << " + " << (c.component ? c.component : "null");
        EXPECT_EQ(s.Length(), static_cast<int>(strlen(c.result)));
    }

    // A component taken from the string itself survives the growth.
    vxStr s("base/textures/grey");
    // The offset 5 skips "base/", so the argument is "textures/grey" inside the very buffer that
    // has to grow. It must be copied before that buffer is released.
    s.AppendPath(s.c_str() + 5);
    EXPECT_STREQ(s.c_str(), "base/textures/grey/textures/grey");
}

TEST(StrPath, PrefixesRelativePaths) {
    // A leading slash of either kind marks a path as absolute and leaves it alone. An empty path
    // counts as relative and becomes the prefix itself.
    const struct {
        const char* path;
        const char* result;
    } cases[] = {
        {"x/y", "base/x/y"},
        {"/x", "/x"},
        {"\\x", "\\x"},
        {"", "base/"},
    };
    for (const auto& c : cases) {
        vxStr s(c.path);
        EXPECT_STREQ(s.PrefixIfRelative("base/").c_str(), c.result) << c.path;
    }
}

TEST(StrPath, MediaNamesAndExtensionChecks) {
    vxStr dest("old");
    // The name is lower-cased, its backslashes are turned and it is cut at the first dot of the
    // file name, so both ".Big" and ".TGA" go.
    vxStr::CanonicalMediaName("Textures\\Base\\Wall.Big.TGA", dest);
    EXPECT_STREQ(dest.c_str(), "textures/base/wall");
    vxStr::CanonicalMediaName("", dest);
    EXPECT_STREQ(dest.c_str(), "");

    // The comparison covers as many trailing characters as the extension has: "pictga" is checked
    // by its last four, "ctga", whose "c" is skipped. A name shorter than the extension fails, as
    // "tga" does, and so does an empty extension.
    const struct {
        const char* name;
        const char* extension;
        bool result;
    } cases[] = {
        // The extension's first character is never compared.
        {"pic.TGA", ".tga", true},  {"PIC.tga", ".TgA", true}, {"pic.tga", "xtga", true},
        {"pic.tgb", ".tga", false}, {"pictga", ".tga", true},  {"tga", ".tga", false},
        {"a", ".tga", false},       {"", ".tga", false},       {"pic", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxStr::EndsWithNoCase(c.name, c.extension), c.result) << c.name << " " << c.extension;
    }
}

// ---- colour escapes ----

TEST(StrColor, EscapesAreCaretAndAnyByteButEndAndBlank) {
    // The caret needs a following byte that is neither the terminator nor a space, so a tab
    // counts. The byte 0x80 is included because it is negative where char is signed.
    const struct {
        const char* text;
        bool escape;
    } cases[] = {
        {"^1", true},  {"^a", true}, {"^^", true},  {"^\x80", true}, {"^\t", true},
        {"^ ", false}, {"^", false}, {"1^", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxStr::IsColorEscape(c.text), c.escape) << c.text;
    }
}

TEST(StrColor, LengthAndRemovalSkipEscapes) {
    // Escapes are taken in pairs from the left: in "^^^" the first two carets form one and the
    // third remains, and in "^^1x" the pair "^^" goes and "1x" stays. The caret in "^ x" is
    // ordinary text and is counted.
    const struct {
        const char* text;
        int length;
        const char* removed;
    } cases[] = {
        {"^1red^7", 3, "red"}, {"^", 1, "^"},   {"^ x", 3, "^ x"}, {"^1^2x", 1, "x"},       {"a^", 2, "a^"},
        {"^^", 0, ""},         {"^^^", 1, "^"}, {"^^1x", 2, "1x"}, {"x^5y^ z", 5, "xy^ z"}, {"", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxStr::LengthWithoutColors(c.text), c.length) << c.text;
        char buffer[32];
        strcpy(buffer, c.text);
        // Removal works in place and returns the same buffer. The text can only get shorter, so it
        // fits where it was.
        EXPECT_EQ(vxStr::RemoveColors(buffer), buffer);
        EXPECT_STREQ(buffer, c.removed) << c.text;

        vxStr s(c.text);
        s.RemoveColors();
        EXPECT_STREQ(s.c_str(), c.removed) << c.text;
        // LengthWithoutColors on the original text must agree with the real length after removal.
        EXPECT_EQ(s.Length(), c.length) << c.text;
    }
    // A null text has length 0.
    EXPECT_EQ(vxStr::LengthWithoutColors(nullptr), 0);
}

TEST(StrColor, ColorForIndexMasksToSixteenEntries) {
    // Only the low four bits of the index count: 21 is 16 + 5 and gives entry 5, and the character
    // '5', code 53, gives 5 as well. That lets the character after a caret be passed directly. '^'
    // is 94 and lands on entry 14, -1 on 15 and INT_MIN on 0.
    const struct {
        int index;
        const vxVec4* color;
    } cases[] = {
        {0, &colorBlack},  {1, &colorRed},     {2, &colorGreen},  {3, &colorYellow},      {4, &colorBlue},
        {5, &colorCyan},   {6, &colorMagenta}, {7, &colorWhite},  {8, &colorMediumGrey},  {9, &colorBlack},
        {10, &colorBlack}, {15, &colorBlack},  {21, &colorCyan},  {'5', &colorCyan},      {'7', &colorWhite},
        {'1', &colorRed},  {'^', &colorBlack}, {-1, &colorBlack}, {INT_MIN, &colorBlack},
    };
    for (const auto& c : cases) {
        const vxVec4* color = vxStr::ColorForIndex(c.index);
        // The address is compared first: the result must point into the shared table and not to a
        // copy. The next check compares the colour values.
        EXPECT_EQ(color, &colorEscapeTable[c.index & 15]) << c.index;
        EXPECT_TRUE(color->Compare(*c.color)) << c.index << ": " << color->ToString();
    }
}

// ---- number texts ----

TEST(StrNumber, FormatsWithUnits) {
    // The next unit is taken only when the value is above 1024, not at 1024 itself: 1024 stays
    // "1024.00 B", while 1025 is divided once and prints as "1.00 KB". The same holds at 1048576
    // and 1048577. The return value is the index of the unit, 0 for B up to 3 for GB.
    const struct {
        float value;
        int measure;
        const char* text;
        int unit;
    } cases[] = {
        {0.0f, 0, "0.00 B", 0},
        {1024.0f, 0, "1024.00 B", 0},
        {1025.0f, 0, "1.00 KB", 1},
        {1536.0f, 0, "1.50 KB", 1},
        {1048576.0f, 0, "1024.00 KB", 1},
        {1048577.0f, 0, "1.00 MB", 2},
        {1073741824.0f, 0, "1024.00 MB", 2},
        {3.0f * 1073741824.0f, 0, "3.00 GB", 3},
        {512.0f, 1, "512.00 B/s", 0},
        {1536.0f, 1, "1.50 KB/s", 1},
        {2.0f * 1048576.0f, 1, "2.00 MB/s", 2},
        {5.0f * 1073741824.0f, 1, "5.00 GB/s", 3},
    };
    for (const auto& c : cases) {
        vxStr s("previous text");
        EXPECT_EQ(s.FormatWithUnit("%.2f", c.value, c.measure), c.unit) << c.value;
        EXPECT_STREQ(s.c_str(), c.text) << c.value;
    }

    vxStr s;
    // Here the caller chooses the unit, so the value is divided to fit it whatever its size: 1536
    // in unit 1 is 1.5, and in unit 0 it stays 1536.
    EXPECT_EQ(s.FormatInUnit("%.1f", 1536.0f, 1, vxStr::MEASURE_SIZE), 1);
    EXPECT_STREQ(s.c_str(), "1.5 KB");
    EXPECT_EQ(s.FormatInUnit("%.0f", 1536.0f, 0, vxStr::MEASURE_BANDWIDTH), 0);
    EXPECT_STREQ(s.c_str(), "1536 B/s");
    // Indices outside the tables are held to their ends.
    EXPECT_EQ(s.FormatInUnit("%.2f", 3.0f * 1073741824.0f, 9, 0), 3);
    EXPECT_STREQ(s.c_str(), "3.00 GB");
    // Unit -2 is held to 0 and measure 7 to the last one, the bandwidth, hence "B/s".
    EXPECT_EQ(s.FormatInUnit("%.0f", 100.0f, -2, 7), 0);
    EXPECT_STREQ(s.c_str(), "100 B/s");
}

TEST(StrNumber, FormatsThousandsRightAligned) {
    // The text is padded on the left to 11 characters, and a longer one such as "2,147,483,647"
    // with 13 is kept whole. Groups after the first keep their zeros, so 1001 reads "1,001" and
    // not "1,1".
    const struct {
        int number;
        const char* text;
    } cases[] = {
        {0, "          0"},       {999, "        999"},          {1000, "      1,000"},
        {1001, "      1,001"},    {12345, "     12,345"},        {1234567, "  1,234,567"},
        {1000000, "  1,000,000"}, {1000000001, "1,000,000,001"}, {2147483647, "2,147,483,647"},
        {-5, "         -5"},      {-1234567, "   -1234567"},  // negative numbers get no separators
        {INT_MIN, "-2147483648"},
    };
    for (const auto& c : cases) {
        const vxStr text = vxStr::FormatNumber(c.number);
        EXPECT_STREQ(text.c_str(), c.text) << c.number;
    }
}

// ---- lists of strings ----

TEST(StrList, SplitsWithoutEmptyTokens) {
    // Leading, trailing and doubled separators produce no tokens: ",a,,b,a," gives a, b and a.
    // Both functions return the number of tokens found, so SplitUnique also returns 3 there
    // although it stores two.
    const struct {
        const char* text;
        char separator;
        std::vector<std::string> tokens;
        std::vector<std::string> uniqueTokens;
        int count;
    } cases[] = {
        {",a,,b,a,", ',', {"a", "b", "a"}, {"a", "b"}, 3},
        {"abc", ',', {"abc"}, {"abc"}, 1},
        {"a,b", ',', {"a", "b"}, {"a", "b"}, 2},
        {"x y  x   z", ' ', {"x", "y", "x", "z"}, {"x", "y", "z"}, 4},
        {",,,", ',', {}, {}, 0},
        {",", ',', {}, {}, 0},
        {"", ',', {}, {}, 0},
        {nullptr, ',', {}, {}, 0},
    };
    for (const auto& c : cases) {
        // One row has a null text, which must not be streamed, so the failure message uses a
        // label.
        const char* label = c.text ? c.text : "null";
        vxList<vxStr> list;
        EXPECT_EQ(vxStr::Split(list, c.text, c.separator), c.count) << label;
        EXPECT_EQ(Items(list), c.tokens) << label;
        vxList<vxStr> unique;
        EXPECT_EQ(vxStr::SplitUnique(unique, c.text, c.separator), c.count) << label;
        EXPECT_EQ(Items(unique), c.uniqueTokens) << label;
    }
}

TEST(StrList, SplittingAppendsToWhatTheListHolds) {
    vxList<vxStr> list = ListOf({"b"});
    // The return value counts the tokens of this call, 2, and not the three items the list then
    // holds.
    EXPECT_EQ(vxStr::Split(list, "a;b", ';'), 2);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"b", "a", "b"}));

    // An item that was there before the call is not appended again, but still counts.
    list = ListOf({"b"});
    // Four tokens are counted, but only "a" and "c" are stored: "b" was in the list before and the
    // second "a" repeats one from this call.
    EXPECT_EQ(vxStr::SplitUnique(list, "a;b;c;a", ';'), 4);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"b", "a", "c"}));

    // Comparison is exact.
    list.Clear();
    // "A" and "a" are different items, since case matters, while the second "A" is dropped.
    EXPECT_EQ(vxStr::SplitUnique(list, "A a A", ' '), 3);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"A", "a"}));

    // More tokens than one growth step of the list.
    std::string many;
    // 40 tokens exceed the default step of 16, so the list grows while it is being filled. The
    // comma after the last token must not add an empty one.
    for (int i = 0; i < 40; i++) {
        many += "t" + std::to_string(i) + ",";
    }
    list.Clear();
    EXPECT_EQ(vxStr::Split(list, many.c_str(), ','), 40);
    ASSERT_EQ(list.Num(), 40);
    EXPECT_STREQ(list[39].c_str(), "t39");
}

TEST(StrList, JoinsAfterTheDestinationsText) {
    const vxList<vxStr> xyz = ListOf({"x", "y", "z"});
    vxStr dest;
    vxStr::Join(dest, xyz, ", ");
    EXPECT_STREQ(dest.c_str(), "x, y, z");
    dest = "pre:";
    // A null separator joins the items with nothing between them.
    vxStr::Join(dest, xyz, nullptr);
    EXPECT_STREQ(dest.c_str(), "pre:xyz");
    dest = "pre";
    // Separators go between items only. None is put between the text already there and the first
    // item, so "pre" and "only" give "preonly".
    vxStr::Join(dest, ListOf({"only"}), ",");
    EXPECT_STREQ(dest.c_str(), "preonly");
    dest = "kept";
    vxStr::Join(dest, vxList<vxStr>(), ",");
    EXPECT_STREQ(dest.c_str(), "kept");

    dest.MakeEmpty();
    // Each text is kept at its first appearance and later repeats are dropped along with their
    // separator. "X" stays because it differs from "x" in case.
    vxStr::JoinUnique(dest, ListOf({"x", "y", "x", "z", "y", "X"}), ",");
    EXPECT_STREQ(dest.c_str(), "x,y,z,X");
    dest = "kept";
    vxStr::JoinUnique(dest, vxList<vxStr>(), ",");
    EXPECT_STREQ(dest.c_str(), "kept");

    // Long joins grow the destination and keep its text.
    vxList<vxStr> words;
    for (int i = 0; i < 30; i++) {
        words.Append(vxStr("word"));
    }
    dest = "start";
    vxStr::Join(dest, words, "-");
    // "start" has 5 characters, the 30 words add 120 and the 29 separators between them 29, which
    // makes 154.
    EXPECT_EQ(dest.Length(), 5 + 30 * 4 + 29);
    // The old text must still be at the very beginning after the destination has grown.
    EXPECT_EQ(dest.Find("start"), 0);
}
