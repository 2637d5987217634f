// vxStr: storage growth, aliasing assignment, hashes, comparisons, filters, editing and the
// bounded formatters with their warnings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/lib/HashTable.h"
#include "core/lib/Str.h"
#include "tests/support/TestCommon.h"

namespace {

// The text is in the base buffer when its pointer falls inside the bytes of the object itself. The
// range is half open, since an address at object + sizeof(s) already belongs to whatever follows.
bool UsesBaseBuffer(const vxStr& s) {
    const char* object = reinterpret_cast<const char*>(&s);
    return s.c_str() >= object && s.c_str() < object + sizeof(s);
}

// Packs the variable arguments into a va_list, the form vsnPrintf takes. The result is held in a
// local so that va_end runs before the return.
int CallVsnPrintf(char* dest, int size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int result = vxStr::vsnPrintf(dest, size, fmt, args);
    va_end(args);
    return result;
}

// Strings are compared from static constructors on, possibly before the string code's own
// statics are set up; the results must be the same either way.
const int staticCompares[] = {vxStr::CompareNoCase("ABC", "abd"), vxStr::CompareNoCase("_", "A"),
                              vxStr::CompareNoCase("\xc0", "\xe0"), vxStr::CompareNoCaseN("ABCx", "abcy", 3),
                              vxStr::CompareNoCase("Abc", "aBC")};

}  // namespace

// ---- storage ----

TEST(StrStorage, GrowsIn32ByteStepsAndNeverShrinks) {
    // An empty string already owns 20 bytes inside the object, so c_str() gives a valid empty text
    // with no allocation.
    vxStr empty;
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.Allocated(), 20);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(UsesBaseBuffer(empty));

    // The size needed is the length plus one for the terminator. Up to 20 bytes stay in the
    // object, and more is rounded up to a multiple of 32: length 31 needs 32 and gets 32, while
    // length 32 needs 33 and gets 64.
    const struct {
        int length;
        int allocated;
    } cases[] = {{0, 20}, {19, 20}, {20, 32}, {31, 32}, {32, 64}, {63, 64}, {64, 96}};
    for (const auto& c : cases) {
        const std::string text(c.length, 'x');
        vxStr s(text.c_str());
        EXPECT_EQ(s.Allocated(), c.allocated) << c.length;
        EXPECT_EQ(s.Length(), c.length);
        // A size of 20 stands for the base buffer and any larger size for a separate block, so the
        // two checks have to agree.
        EXPECT_EQ(UsesBaseBuffer(s), c.allocated == 20) << c.length;
        vxStr copy(s);
        EXPECT_EQ(copy.Allocated(), c.allocated) << c.length;
        EXPECT_STREQ(copy.c_str(), text.c_str());
    }

    // ReAllocate rounds its request as construction does: 33 becomes 64, and a request for exactly
    // 64 stays 64. With true as the second argument the old text is carried over.
    vxStr s("abc");
    s.ReAllocate(33, true);
    EXPECT_EQ(s.Allocated(), 64);
    EXPECT_STREQ(s.c_str(), "abc");
    s.ReAllocate(64, true);
    EXPECT_EQ(s.Allocated(), 64);
    s.Reserve(40);  // below what it has: nothing
    EXPECT_EQ(s.Allocated(), 64);

    // Assigning a shorter text keeps the 64-byte block although five characters would fit in the
    // object. Clear is what gives the block up and goes back to the base buffer.
    s = "short";
    EXPECT_EQ(s.Allocated(), 64);
    EXPECT_FALSE(UsesBaseBuffer(s));
    s.Clear();
    EXPECT_EQ(s.Allocated(), 20);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_TRUE(UsesBaseBuffer(s));
}

// With false the text is not promised to survive, so its contents go unchecked here. The length
// still reads 10, and a caller that writes new text must set it to match.
TEST(StrStorage, GrowthWithoutKeepLeavesLengthForTheCaller) {
    vxStr s("abcdefghij");
    s.ReAllocate(33, false);
    EXPECT_EQ(s.Allocated(), 64);
    EXPECT_EQ(s.Length(), 10);
    EXPECT_FALSE(UsesBaseBuffer(s));
}

// A changed c_str() counts as one reallocation, including the first move out of the base buffer.
// 200 characters and a terminator need 201 bytes, which round up to 224 = 7 * 32, hence seven
// moves.
TEST(StrStorage, AppendingReallocatesOncePer32Characters) {
    vxStr s;
    int reallocations = 0;
    const char* last = s.c_str();
    for (int i = 0; i < 200; i++) {
        s.Append('a');
        if (s.c_str() != last) {
            reallocations++;
            last = s.c_str();
        }
        EXPECT_TRUE(s.Allocated() % 32 == 0 || s.Allocated() == 20);
    }
    EXPECT_EQ(s.Length(), 200);
    EXPECT_EQ(s.Allocated(), 224);
    EXPECT_EQ(reallocations, 7);  // 32, 64, ... 224
}

TEST(StrStorage, ConstructsFromNumbersAndBooleans) {
    EXPECT_STREQ(vxStr(0).c_str(), "0");
    // The lowest int is written as a subtraction because 2147483648 does not fit in an int;
    // negating that literal would give a wider type and not pick the int constructor.
    EXPECT_STREQ(vxStr(-2147483647 - 1).c_str(), "-2147483648");
    // Zeros after the decimal point are cut, and the point with them when nothing is left behind
    // it, but the zeros of 100 stay. 1e30f prints the exact value of the nearest float, which is
    // why its digits are not 1 followed by zeros.
    const struct {
        float value;
        const char* text;
    } floats[] = {
        {0.5f, "0.5"}, {100.0f, "100"}, {0.0f, "0"}, {-1.25f, "-1.25"}, {1e30f, "1000000015047466219876688855040"}};
    for (const auto& f : floats) {
        EXPECT_STREQ(vxStr(f.value).c_str(), f.text) << f.text;
    }
    EXPECT_STREQ(vxStr(true).c_str(), "1");
    EXPECT_STREQ(vxStr(false).c_str(), "0");
    EXPECT_STREQ(vxStr(static_cast<const char*>(nullptr)).c_str(), "");
}

// ---- assignment (run under ASan: the aliasing cases read freed memory when wrong) ----

TEST(StrAssign, SelfAndTailAssignmentStayInPlace) {
    // The first text fits in the base buffer and the second, at 36 characters, needs a block of
    // its own, so every step below runs on both kinds of storage.
    const char* texts[] = {"abcdefgh", "abcdefghijklmnopqrstuvwxyz0123456789"};
    for (const char* text : texts) {
        vxStr s(text);
        const char* before = s.c_str();
        const int allocated = s.Allocated();

        // The two self-assignments take different operators: first the one for a vxStr, then the
        // one for a plain pointer into the string's own buffer.
        const vxStr& same = s;
        s = same;
        EXPECT_STREQ(s.c_str(), text);
        s = s.c_str();
        EXPECT_STREQ(s.c_str(), text);

        // Source and destination overlap here: "defgh" moves down over "abcdefgh" in the same
        // buffer. An unchanged pointer and size show that nothing was freed or allocated while the
        // source was still needed.
        s = s.c_str() + 3;
        EXPECT_STREQ(s.c_str(), text + 3);
        EXPECT_EQ(s.Length(), static_cast<int>(strlen(text)) - 3);
        EXPECT_EQ(s.c_str(), before);
        EXPECT_EQ(s.Allocated(), allocated);

        s.Assign(s.c_str() + s.Length());  // the terminator itself
        EXPECT_STREQ(s.c_str(), "");
        EXPECT_EQ(s.c_str(), before);
    }
    vxStr s("abc");
    // A null text counts as empty when assigned, as it does in construction.
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_STREQ(s.c_str(), "");
}

TEST(StrAssign, AppendingOwnTextSurvivesGrowth) {
    // Each append grows the string, so the text read must come from the new block.
    std::string expected = "0123456789abcdef";
    vxStr s(expected.c_str());
    s += s.c_str() + 10;  // a tail, out of the base buffer into 32 bytes
    expected += "abcdef";
    EXPECT_EQ(std::string(s.c_str()), expected);
    EXPECT_EQ(s.Allocated(), 32);
    // The string doubles from 22 to 44 characters. With the terminator that is 45 bytes, too many
    // for 32, so the block being read is replaced by one of 64 during the append.
    s += s.c_str();
    expected += expected;
    EXPECT_EQ(std::string(s.c_str()), expected);
    EXPECT_EQ(s.Allocated(), 64);
    // Appending the string object to itself doubles 44 to 88 characters, and 89 bytes no longer
    // fit in 64. The number of characters to copy must be the old length, not one that grows with
    // the string.
    s.AppendStr(s);
    expected += expected;
    EXPECT_EQ(std::string(s.c_str()), expected);
    EXPECT_EQ(s.Length(), 88);
    // A counted span: only count bytes, none past them; from its own text too.
    s.Append(s.c_str() + 2, 70);
    // substr makes a separate copy before expected grows, so the reference text has no aliasing of
    // its own. 88 + 70 gives the 158 characters checked below.
    expected += expected.substr(2, 70);
    EXPECT_EQ(std::string(s.c_str()), expected);
    EXPECT_EQ(s.Length(), 158);
    // A count of zero and a null source both add nothing, even when the other argument looks
    // usable.
    s.Append("xyz", 0);
    s.Append(nullptr, 5);
    EXPECT_EQ(s.Length(), 158);

    vxStr t("ab");
    t += nullptr;
    t += "";
    t.Append('c');
    // Insert clamps its index to the text: -5 becomes 0 and 99 becomes the length. "abc" turns
    // into "Xabc", then "XabcY", and the '-' at index 2 makes "Xa-bcY".
    t.Insert('X', -5);
    t.Insert('Y', 99);
    t.Insert('-', 2);
    EXPECT_STREQ(t.c_str(), "Xa-bcY");
    // Truncate can shorten but not extend: 10 on a three-character text changes nothing, and a
    // negative length counts as 0.
    t.Truncate(3);
    EXPECT_STREQ(t.c_str(), "Xa-");
    t.Truncate(10);
    EXPECT_STREQ(t.c_str(), "Xa-");
    t.Truncate(-1);
    EXPECT_STREQ(t.c_str(), "");
    EXPECT_EQ(t.Length(), 0);
}

TEST(StrAssign, EqualityIsExact) {
    EXPECT_TRUE(vxStr("abc") == "abc");
    EXPECT_TRUE("abc" == vxStr("abc"));
    EXPECT_TRUE(vxStr("abc") != vxStr("ABC"));
    EXPECT_FALSE(vxStr("abc") != "abc");
}

// ---- hashes: the hash index files names under these values ----

TEST(StrHash, GoldenValues) {
    // Each byte is multiplied by its index plus 119 and the products are added: "abc" gives 97 *
    // 119 + 98 * 120 + 99 * 121 = 35282. HashNoCase folds a letter before weighting it, so the
    // capitals at indices 0, 7, 14 and 15 of the last text add 32 * (119 + 126 + 133 + 134) =
    // 16384 to its plain hash.
    const struct {
        const char* text;
        int hash;
        int hashNoCase;
    } cases[] = {
        {"", 0, 0},
        {"abc", 35282, 35282},
        {"ABC", 23762, 35282},
        {"\xff", 30345, 30345},      // bytes are unsigned
        {"\xc0\xe0", 49728, 49728},  // only A-Z fold
        {"textures/base_wall/lfwall13f3", 373556, 373556},
        {"Models/Player.MD5mesh", 251776, 268160},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxStr::Hash(c.text), c.hash) << c.text;
        EXPECT_EQ(vxStr::HashNoCase(c.text), c.hashNoCase) << c.text;
    }
    // Signed 32-bit wrap-around.
    EXPECT_EQ(vxStr::Hash(std::string(8000, 'a').c_str()), -1099011296);
    // The full sum is 97 * 51185000 = 4964945000. Taking off 2^32 once leaves 669977704, so a
    // wrapped hash can be positive as well as negative.
    EXPECT_EQ(vxStr::Hash(std::string(10000, 'a').c_str()), 669977704);
}

// The table's key is the same weighted sum; a long key wraps it (under the sanitizers, without
// overflowing) and is still found by its text.
TEST(StrHash, TextTableKeysOfLongTextWrapAsTheStringHashDoes) {
    // At 8000 letters the sum already exceeds the range of a signed int, and 100000 letters carry
    // it past 2^32 many times over.
    for (size_t length : {size_t(8000), size_t(100000)}) {
        const std::string key(length, 'a');
        EXPECT_EQ(vxHashTable<int>::GetHashKey(key.c_str()), vxStr::Hash(key.c_str())) << length;
        vxHashTable<int> table(16);
        table.Set(key.c_str(), 7);
        table.Set("a", 1);
        ASSERT_NE(table.Get(key.c_str()), nullptr) << length;
        EXPECT_EQ(*table.Get(key.c_str()), 7);
        // A key one letter shorter was not stored, so the lookup must give null although the table
        // holds two other texts made of the same letter.
        EXPECT_EQ(table.Get(std::string(length - 1, 'a').c_str()), nullptr);
    }
}

// The bucket is the case-folded hash of the name without its extension, with '\\' read as '/',
// reduced to its low ten bits. "abc" hashes to 35282, and 35282 & 1023 is 466. Names that differ
// in just these respects must share a bucket, or a lookup by another spelling would miss.
TEST(StrHash, FileNameHashIgnoresCaseSeparatorsAndExtension) {
    const struct {
        const char* name;
        int bucket;
    } cases[] = {{"abc", 466},          {"ABC", 466},         {"a\\b", 369}, {"a/b", 369}, {"maps/game1.map", 1016},
                 {"MAPS\\game1", 1016}, {"maps/game1", 1016}, {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(vxStr(c.name).FileNameHash(), c.bucket) << c.name;
    }
}

// ---- comparison ----

TEST(StrCompare, ResultsAreExactlyMinusOneZeroOrOne) {
    // The sign comes from the first differing byte and is reduced to -1 or 1, so callers can
    // compare the result with exact values. A text that ends first sorts first, as its terminator
    // is lower than any other byte.
    const struct {
        const char* a;
        const char* b;
        int compare;
        int noCase;
    } cases[] = {
        // clang-format off
        {"a", "ab", -1, -1},
        {"ab", "a", 1, 1},
        {"abc", "abc", 0, 0},
        {"a", "z", -1, -1},
        {"z", "a", 1, 1},
        {"ABC", "abd", -1, -1},
        {"ABC", "abc", -1, 0},
        {"_", "a", -1, -1},
        {"_", "A", 1, -1},          // '_' sorts before the folded letters
        {"[", "A", 1, -1},
        {"\x80", "a", 1, 1},        // unsigned bytes
        {"\xc0", "\xe0", -1, -1},   // no folding beyond A-Z
        {"", "", 0, 0},
        {"", "a", -1, -1},
        // clang-format on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxStr::Compare(c.a, c.b), c.compare) << c.a << " " << c.b;
        EXPECT_EQ(vxStr::CompareNoCase(c.a, c.b), c.noCase) << c.a << " " << c.b;
        // A limit of 100 is beyond the end of every text in the table, so the bounded forms must
        // stop at the terminator and agree with the unbounded ones.
        EXPECT_EQ(vxStr::CompareN(c.a, c.b, 100), c.compare) << c.a << " " << c.b;
        EXPECT_EQ(vxStr::CompareNoCaseN(c.a, c.b, 100), c.noCase) << c.a << " " << c.b;
    }
    // The limit counts characters compared: three see just the equal "abc", the fourth reaches 'x'
    // against 'y'. With a limit of 0 nothing is compared and the texts count as equal.
    EXPECT_EQ(vxStr::CompareN("abcx", "abcy", 3), 0);
    EXPECT_EQ(vxStr::CompareN("abcx", "abcy", 4), -1);
    EXPECT_EQ(vxStr::CompareN("x", "y", 0), 0);
    EXPECT_EQ(vxStr::CompareNoCaseN("ABCx", "abcy", 3), 0);
    EXPECT_EQ(vxStr::CompareNoCaseN("ABCy", "abcx", 4), 1);
    EXPECT_EQ(vxStr::CompareNoCaseN("x", "y", 0), 0);

    // These values stand in the order of the calls that fill staticCompares. Those calls ran
    // before main, so this loop checks results obtained during static setup.
    const int expected[] = {-1, -1, -1, 0, 0};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(staticCompares[i], expected[i]) << i;
    }
}

// A '^' followed by anything but a space or the end of the text is skipped together with the
// character after it, and the rest is compared without regard to case. In "a^" nothing follows the
// '^', so it counts as a character and makes that text the longer one.
TEST(StrCompare, NoColorSkipsEscapes) {
    const struct {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"^1Red", "red", 0}, {"r^2e^3d", "RED", 0}, {"^^1x", "1x", 0},  // "^^" is an escape
        {"a^", "a", 1},      {"^ a", "^ a", 0},     {"^ a", "a", -1},   // '^' before a space is a character
        {"^1a", "^2b", -1},  {"abc^7", "abd", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxStr::CompareNoColor(c.a, c.b), c.result) << c.a << " " << c.b;
    }
}

// Where two paths first differ, the one with a separator still to come lies in a folder and sorts
// first. That puts "x/a" before "b" although 'x' is the higher letter, and "a/b/c" before "a/b"
// although it is longer.
TEST(StrCompare, PathsFoldSeparatorsAndSortFoldersFirst) {
    const struct {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"A\\B", "a/b", 0}, {"a/b/c", "a/bz", -1}, {"a/bz", "a/b/c", 1}, {"a/b", "a/b/c", 1},
        {"a/b", "a/c", -1}, {"a/C", "a/b", 1},     {"x/a", "b", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxStr::ComparePath(c.a, c.b), c.result) << c.a << " " << c.b;
        EXPECT_EQ(vxStr::ComparePathN(c.a, c.b, 100), c.result) << c.a << " " << c.b;
    }
    // Three characters cover "a/b" in both paths. The fourth compares '/' with 'z', where the
    // folder sorts first.
    EXPECT_EQ(vxStr::ComparePathN("a/b/c", "a/bz", 3), 0);
    EXPECT_EQ(vxStr::ComparePathN("a/b/c", "a/bz", 4), -1);
    EXPECT_EQ(vxStr::ComparePathN("a", "b", 0), 0);
}

// ---- searching ----

TEST(StrSearch, CharactersAndTexts) {
    // An end of -1 searches to the end of the text. With an end of 1 the 'c' at index 2 is out of
    // reach.
    EXPECT_EQ(vxStr::FindChar("abc", 'c', 0, -1), 2);
    EXPECT_EQ(vxStr::FindChar("abcabc", 'a', 1, -1), 3);
    EXPECT_EQ(vxStr::FindChar("abcabc", 'c', 0, 1), -1);
    // An empty search text is found right at the start index, here 1, and not at the beginning of
    // the text.
    EXPECT_EQ(vxStr::FindText("abc", "", true, 1), 1);
    EXPECT_EQ(vxStr::FindText("abc", "abcd"), -1);
    EXPECT_EQ(vxStr::FindText("xxABcab", "ab"), 5);
    EXPECT_EQ(vxStr::FindText("xxABcab", "ab", false), 2);
    // With an end of 4 and a two-character search text, the last start allowed is 4 - 2 = 2. The
    // match at 0 qualifies, but the one at 3 does not.
    EXPECT_EQ(vxStr::FindText("abcab", "ab", true, 0, 4), 0);
    EXPECT_EQ(vxStr::FindText("abcab", "ab", true, 1, 4), -1);  // must end by index end - length

    const vxStr s("hello world");
    EXPECT_EQ(s.Find('o'), 4);
    EXPECT_EQ(s.Find('o', 5), 7);
    // The search takes in the terminator, so looking for '\0' gives the length and not -1.
    EXPECT_EQ(s.Find('\0'), s.Length());
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Find("WORLD", false), 6);
    EXPECT_EQ(s.Find("WORLD"), -1);
    EXPECT_EQ(s.Last('o'), 7);
    EXPECT_EQ(s.Last('z'), -1);
}

TEST(StrFilter, Wildcards) {
    // A filter matches as soon as it is used up, whatever text remains, so "abc" takes "abcdef"
    // and an empty filter takes anything. After a '*' the literal run that follows is searched for
    // further on: "*b*d" finds 'b' at 1 and 'd' at 3 in "abcd", but finds no 'd' in "abc". A
    // doubled "[[" stands for one '[' character.
    const struct {
        const char* filter;
        const char* text;
        bool caseSensitive;
        bool match;
    } cases[] = {
        {"*.tga", "a.tga", true, true},
        {"*.tga", "a.tga.bak", true, true},  // past the first occurrence, then anchored only at the start
        {"*.tga", "a.jpg", true, false},
        {"*.TGA", "a.tga", false, true},
        {"*.TGA", "a.tga", true, false},
        {"a?c", "abc", true, true},
        {"a?c", "ab", true, false},
        {"abc?", "abc", true, false},  // '?' never steps past the end
        {"[a-c]x", "bx", true, true},
        {"[a-c]x", "Bx", false, true},
        {"[a-c]x", "Bx", true, false},
        {"[a-c]x", "dx", true, false},
        {"[[x", "[x", true, true},
        {"[[x", "ax", true, false},
        {"[]]x", "]x", true, true},
        {"[abc", "dog", true, false},
        {"[abc", "abc", true, false},  // matches but never closes
        {"[", "a", true, false},
        {"[]x", "x", true, false},     // empty set
        {"[x!-]]]", "]", true, true},  // range up to ']'
        {"", "anything", true, true},
        {"abc", "abcdef", true, true},
        {"*", "", true, true},
        {"a*", "a", true, true},
        {"*[[b", "a[b", true, true},  // "[[" inside a literal run
        {"*b*d", "abcd", true, true},
        {"*b*d", "abc", true, false},
        {"x[\xe0-\xff]", "x\xf0", true, true},  // byte values compare unsigned
        {"abc", "ab", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vxStr::MatchFilter(c.filter, c.text, c.caseSensitive), c.match) << c.filter << " / " << c.text;
    }
}

// ---- editing in place ----

TEST(StrEdit, ReplaceIsNonOverlappingLeftToRight) {
    // The search goes on after the text just put in, so replaced text is not matched again: "abab"
    // yields two separate copies of the new text. In "aaa" the first two letters become "b" and
    // the single 'a' left over stays. An empty old text changes nothing.
    const struct {
        const char* text;
        const char* oldText;
        const char* newText;
        const char* result;
    } cases[] = {
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "x", "yyy", "abc"},
        {"a.b.c", ".", "::", "a::b::c"},
        {"abab", "ab", "abab", "abababab"},  // never re-scanned
        {"abc", "", "x", "abc"},
        {"xAx", "A", "", "xx"},
    };
    for (const auto& c : cases) {
        vxStr s(c.text);
        s.Replace(c.oldText, c.newText);
        EXPECT_STREQ(s.c_str(), c.result) << c.text;
        EXPECT_EQ(s.Length(), static_cast<int>(strlen(c.result)));
    }
    // Both texts point into the string itself, which grows while it is rebuilt.
    const std::string whole = "ab-cdefghijklmnop-ab";
    vxStr own(whole.c_str());
    // Index 18 is the closing "ab", and the new text is the whole 20-character string. Both ends
    // are replaced, giving 20 + 16 + 20 = 56 characters, so the arguments have to be read before
    // the old text is overwritten or its block freed.
    own.Replace(own.c_str() + 18, own.c_str());
    EXPECT_EQ(std::string(own.c_str()), whole + "-cdefghijklmnop-" + whole);
}

TEST(StrEdit, Strips) {
    vxStr s("xxabcxx");
    s.StripLeading('x');
    EXPECT_STREQ(s.c_str(), "abcxx");
    s.StripTrailing('x');
    EXPECT_STREQ(s.c_str(), "abc");
    s.StripLeading('\0');
    EXPECT_STREQ(s.c_str(), "abc");

    // The string forms repeat until the text no longer starts or ends with the given one, so both
    // copies of "ab" go at each end.
    s = "ababXabab";
    s.StripLeadingString("ab");
    EXPECT_STREQ(s.c_str(), "Xabab");
    s.StripTrailingString("ab");
    EXPECT_STREQ(s.c_str(), "X");
    // An empty text fits at any position without shortening the string, so a loop that kept
    // stripping it would not end. It has to be treated as nothing to strip.
    s.StripTrailingString("");
    s.StripLeadingString("");
    EXPECT_STREQ(s.c_str(), "X");

    // The Once forms take off a single copy and report whether they did. An empty text counts as
    // not found, and so does one longer than what is left, such as "abc" against "ab".
    s = "abab";
    EXPECT_TRUE(s.StripLeadingOnce("ab"));
    EXPECT_STREQ(s.c_str(), "ab");
    EXPECT_FALSE(s.StripLeadingOnce(""));
    EXPECT_FALSE(s.StripLeadingOnce("abc"));
    s = "abab";
    EXPECT_TRUE(s.StripTrailingOnce("ab"));
    EXPECT_STREQ(s.c_str(), "ab");
    EXPECT_FALSE(s.StripTrailingOnce(""));
    EXPECT_FALSE(s.StripTrailingOnce("xab"));

    // The two ends follow different rules: at the front just spaces go, so the tab stays, while at
    // the back the tab and newline go too. The four characters left are the tab and "abc".
    s = " \tabc \t\n";
    s.StripWhitespace();
    EXPECT_STREQ(s.c_str(), "\tabc");
    EXPECT_EQ(s.Length(), 4);
    // Trailing whitespace takes in control bytes such as 1, not just the usual blanks.
    s = "abc\x01\x20";
    s.StripTrailingWhitespace();
    EXPECT_STREQ(s.c_str(), "abc");
}

TEST(StrEdit, StripQuotes) {
    // The opening quote decides: without it a closing quote is kept, and with it the closing quote
    // is dropped if there is one. A lone quote is used up as the opening one and leaves an empty
    // text.
    const struct {
        const char* text;
        const char* result;
    } cases[] = {{"\"abc\"", "abc"}, {"\"abc", "abc"}, {"abc\"", "abc\""}, {"\"", ""}, {"\"\"", ""}, {"", ""}};
    for (const auto& c : cases) {
        vxStr s(c.text);
        EXPECT_STREQ(s.StripQuotes().c_str(), c.result) << c.text;
        EXPECT_EQ(s.Length(), static_cast<int>(strlen(c.result)));
    }
}

// Letters above 127 are shifted by 32 like the ASCII ones: 0xC0 becomes 0xE0 and 0xDF becomes
// 0xFF, and ToUpper takes them back. The hashes and CompareNoCase do not fold these bytes, so
// converted text can differ for them.
TEST(StrEdit, CaseConversionCoversLatin1Letters) {
    vxStr s("aZ\xc0\xdf\xe0\xff_9");
    s.ToLower();
    EXPECT_STREQ(s.c_str(), "az\xe0\xff\xe0\xff_9");
    s.ToUpper();
    EXPECT_STREQ(s.c_str(), "AZ\xc0\xdf\xc0\xdf_9");
    // The static form writes into the caller's buffer, so it needs a writable array and not a
    // string literal.
    char plain[] = "MiXeD";
    vxStr::ToLower(plain);
    EXPECT_STREQ(plain, "mixed");
}

// ---- cutting ----

TEST(StrCut, MidLeftRight) {
    const vxStr s("abcdef");
    EXPECT_STREQ(s.Mid(1, 3).c_str(), "bcd");
    EXPECT_STREQ(s.Mid(4, 10).c_str(), "ef");
    EXPECT_STREQ(s.Mid(6, 1).c_str(), "");
    EXPECT_STREQ(s.Mid(0, 0).c_str(), "");
    // A negative start is moved to 0 without shortening the count, so the result still has two
    // characters.
    EXPECT_STREQ(s.Mid(-2, 2).c_str(), "ab");
    // Start plus count would overflow an int here, so the count has to be held against the four
    // characters that remain.
    EXPECT_EQ(s.Mid(2, 2147483647).Length(), 4);

    vxStr out("old text");
    // A start past the end gives null and also empties the output, so the old text cannot be
    // mistaken for a result.
    EXPECT_EQ(s.MidInto(9, 2, out), nullptr);
    EXPECT_STREQ(out.c_str(), "");
    EXPECT_STREQ(s.Left(2, out), "ab");
    EXPECT_STREQ(s.Right(2, out), "ef");
    EXPECT_STREQ(s.Right(10, out), "abcdef");

    // Cutting a string into itself keeps the part, not an empty string.
    vxStr self("abcdefghijklmnopqrstuvwxyz");
    // Each call cuts what the previous one left: the alphabet becomes "xyz", then "xy", and asking
    // for five of two characters keeps both. The last call starts past the end and so empties the
    // string it reads from.
    EXPECT_STREQ(self.Right(3, self), "xyz");
    EXPECT_STREQ(self.Left(2, self), "xy");
    EXPECT_STREQ(self.Right(5, self), "xy");
    EXPECT_EQ(self.MidInto(5, 1, self), nullptr);
    EXPECT_STREQ(self.c_str(), "");
}

TEST(StrClass, NumericUpperLower) {
    // The rule is one optional leading '-', then digits with at most one '.'. No digit is
    // required, so "", "-" and "." pass; a caller that needs a real number must check for a digit
    // itself.
    const struct {
        const char* text;
        bool numeric;
    } cases[] = {{"", true},       {"-", true},   {".", true},   {"1.5", true},  {"-12", true},
                 {"1.5.2", false}, {"+1", false}, {"1 ", false}, {"1e5", false}, {"--1", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(vxStr::IsNumeric(c.text), c.numeric) << c.text;
    }
    EXPECT_TRUE(vxStr::HasUpper("abC"));
    EXPECT_TRUE(vxStr::HasUpper("ab\xc0"));
    EXPECT_FALSE(vxStr::HasUpper("ab\xe0"));
    EXPECT_FALSE(vxStr::HasUpper(nullptr));
    EXPECT_TRUE(vxStr::HasLower("ABc"));
    EXPECT_TRUE(vxStr::HasLower("AB\xe0"));
    EXPECT_FALSE(vxStr::HasLower("AB\xc0"));
    EXPECT_FALSE(vxStr::HasLower(nullptr));
}

// ---- plain buffers ----

TEST(StrBuffer, CopynzWarnsAndTerminates) {
    testCommon.Reset();
    char dest[8];
    // The 'z' filling makes any write visible. After the two refused calls all eight bytes must be
    // unchanged, so a bad argument does not even terminate the buffer.
    memset(dest, 'z', sizeof(dest));
    vxStr::Copynz(dest, nullptr, sizeof(dest));
    vxStr::Copynz(dest, "abc", 0);
    ASSERT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_EQ(testCommon.warnings[0], "vxStr::Copynz: NULL src");
    EXPECT_EQ(testCommon.warnings[1], "vxStr::Copynz: destsize < 1");
    EXPECT_EQ(std::string(dest, 8), "zzzzzzzz");

    vxStr::Copynz(dest, "abc", sizeof(dest));
    // The rest of the buffer is filled with zeros after a short text. Giving the length 8 to both
    // strings makes the comparison cover the bytes after the first terminator.
    EXPECT_EQ(std::string(dest, 8), std::string("abc\0\0\0\0\0", 8));
    vxStr::Copynz(dest, "0123456789", sizeof(dest));
    EXPECT_STREQ(dest, "0123456");
}

TEST(StrBuffer, AppendReportsAnOverflowedDestination) {
    testCommon.Reset();
    char dest[8] = "abc";
    // Three characters are in use and one byte is kept for the terminator, so four of the seven
    // new characters fit and the rest are dropped.
    vxStr::Append(dest, sizeof(dest), "defghij");
    EXPECT_STREQ(dest, "abcdefg");
    // All four bytes are taken and none is a terminator, so there is no end to append at. That is
    // raised as an error, which arrives here as vxTestError, and not handled by cutting.
    char full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_THROW(vxStr::Append(full, sizeof(full), "x"), vxTestError);
    ASSERT_EQ(testCommon.errors.size(), 1u);
    EXPECT_EQ(testCommon.errors[0], "vxStr::Append: already overflowed");
}

TEST(StrBuffer, SnPrintfReturnsAndCuts) {
    testCommon.Reset();
    char dest[8];
    // When the text is cut the result is the buffer size, 8, and not the 10 characters wanted;
    // that figure appears in the warning. A result equal to the size therefore means the text was
    // cut, as one that fits returns at most 7.
    EXPECT_EQ(vxStr::snPrintf(dest, sizeof(dest), "%s", "0123456789"), 8);
    EXPECT_STREQ(dest, "0123456");
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "vxStr::snPrintf: overflow of 10 in 8\n");

    testCommon.Reset();
    EXPECT_EQ(vxStr::snPrintf(dest, sizeof(dest), "%d-%s", 42, "ab"), 5);
    EXPECT_STREQ(dest, "42-ab");
    EXPECT_EQ(vxStr::snPrintf(dest, sizeof(dest), "%s", "0123456"), 7);
    EXPECT_TRUE(testCommon.warnings.empty());

    // 32000 characters are too many for the formatting step itself, whatever the destination
    // holds, so this ends in an error and not in a warning with a cut text.
    EXPECT_THROW(vxStr::snPrintf(dest, sizeof(dest), "%32000d", 1), vxTestError);
    ASSERT_EQ(testCommon.errors.size(), 1u);
    EXPECT_EQ(testCommon.errors[0], "vxStr::snPrintf: overflowed buffer");
}

TEST(StrBuffer, VsnPrintfReturnsMinusOneWhenCut) {
    char dest[12];
    memset(dest, 'z', sizeof(dest));
    // The buffer handed over is dest[1] to dest[5], which leaves dest[0] and dest[6] as guards.
    // Four characters and the terminator fill it exactly.
    EXPECT_EQ(CallVsnPrintf(dest + 1, 5, "%s", "abcd"), 4);
    EXPECT_STREQ(dest + 1, "abcd");
    EXPECT_EQ(CallVsnPrintf(dest + 1, 5, "%s", "abcde"), -1);  // exactly size characters
    EXPECT_STREQ(dest + 1, "abcd");
    EXPECT_EQ(CallVsnPrintf(dest + 1, 5, "%s", "abcdefghi"), -1);
    EXPECT_STREQ(dest + 1, "abcd");
    EXPECT_EQ(dest[0], 'z');
    EXPECT_EQ(dest[6], 'z');

    // No room for even the terminator: nothing is written, before the buffer least of all.
    memset(dest, 'z', sizeof(dest));
    // The pointer is set in the middle of dest so that a terminator written at size - 1 would land
    // in dest[5] or dest[4] and show up in the comparison below.
    EXPECT_EQ(CallVsnPrintf(dest + 6, 0, "%s", "abc"), -1);
    EXPECT_EQ(CallVsnPrintf(dest + 6, -1, "%s", "abc"), -1);
    EXPECT_EQ(std::string(dest, sizeof(dest)), std::string(sizeof(dest), 'z'));
}

// ---- formatting ----

TEST(StrFormat, FormatsIntoAString) {
    vxStr s("previous");
    EXPECT_EQ(vxStr::Format(s, "%s=%d", "x", 12), 4);
    EXPECT_STREQ(s.c_str(), "x=12");
    EXPECT_EQ(s.Length(), 4);

    // 31998 characters is the longest text that Format returns whole. One more gives -1, yet the
    // string still holds the part that fitted and its length matches.
    EXPECT_EQ(vxStr::Format(s, "%31998d", 7), 31998);
    EXPECT_EQ(s.Length(), 31998);
    EXPECT_EQ(vxStr::Format(s, "%31999d", 7), -1);  // cut to 31998 characters
    EXPECT_EQ(s.Length(), 31998);
    // The width pads on the left, so the 7 was character 31999 and is the one cut off. The last
    // character kept is padding.
    EXPECT_EQ(s[31997], ' ');
}

TEST(StrTempText, FormatTempStringRotatesFourBuffers) {
    char* first = FormatTempString("%d", 1);
    char* second = FormatTempString("%d", 2);
    char* third = FormatTempString("%d", 3);
    char* fourth = FormatTempString("%d", 4);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(third, fourth);
    EXPECT_NE(first, fourth);
    // The fifth call takes the first buffer again, so a returned pointer keeps its text for three
    // further calls on the same thread. The other three buffers must be untouched.
    char* fifth = FormatTempString("%d", 5);
    EXPECT_EQ(fifth, first);
    EXPECT_STREQ(second, "2");
    EXPECT_STREQ(third, "3");
    EXPECT_STREQ(fourth, "4");
    EXPECT_STREQ(fifth, "5");

    // A text too long for its buffer is cut to 16383 characters, with one more byte for the
    // terminator.
    const char* longText = FormatTempString("%20000d", 1);
    EXPECT_EQ(strlen(longText), 16383u);
}

TEST(StrTempText, FloatArrayToStringHasItsOwnRing) {
    const float values[] = {1.0f, 0.5f, -2.25f};
    // Each number is printed with two decimals and then loses its trailing zeros: "1.00" becomes
    // "1" and "0.50" becomes "0.5". Single spaces go between the numbers, none after the last.
    const char* text = vxStr::FloatArrayToString(values, 3, 2);
    EXPECT_STREQ(text, "1 0.5 -2.25");
    const char* temp = FormatTempString("other");
    EXPECT_NE(temp, text);
    EXPECT_STREQ(text, "1 0.5 -2.25");

    // "10.000" must become "10" and not "1": the cutting stops at the decimal point.
    const float ten = 10.0f;
    EXPECT_STREQ(vxStr::FloatArrayToString(&ten, 1, 3), "10");
    // 1.5 and 2.5 are exact ties and both round to the even 2. With no decimals there is no point
    // to stop at, so cutting zeros would wrongly empty the "0".
    const float halves[] = {1.5f, 2.5f, 0.0f};
    EXPECT_STREQ(vxStr::FloatArrayToString(halves, 3, 0), "2 2 0");  // no cutting, the C library rounds
    const float tenths[] = {100.0f, 0.0f, -0.5f};
    EXPECT_STREQ(vxStr::FloatArrayToString(tenths, 3, 1), "100 0 -0.5");

    // Four calls later the first buffer comes back.
    const char* again = vxStr::FloatArrayToString(values, 1, 2);
    EXPECT_EQ(again, text);
    EXPECT_STREQ(again, "1");
    EXPECT_STREQ(vxStr::FloatArrayToString(values, 0, 2), "");
}

TEST(StrTempText, RingsArePerThread) {
    const float half = 0.5f;
    const char* mine = FormatTempString("main");
    const char* myFloats = vxStr::FloatArrayToString(&half, 1, 1);
    // Another thread that runs through a whole rotation of both rings leaves ours alone.
    std::thread other([] {
        const float one = 1.0f;
        // Four rounds use each buffer of both rings once, so a ring shared between threads would
        // have overwritten the two texts held by the main thread.
        for (int i = 0; i < 4; i++) {
            FormatTempString("other %d", i);
            vxStr::FloatArrayToString(&one, 1, 1);
        }
    });
    other.join();
    EXPECT_STREQ(mine, "main");
    EXPECT_STREQ(myFloats, "0.5");

    // Two threads printing at once each read back exactly what they formatted.
    auto print = [](int id, bool* ok) {
        *ok = true;
        for (int i = 0; i < 2000; i++) {
            // The id in the text shows which thread wrote it, so a buffer shared with the other
            // thread would be noticed. Both texts are compared within the same round, before the
            // rings come back to their buffers.
            const char* text = FormatTempString("%d:%d", id, i);
            // Integers up to 1999 are exact in a float, so printing with no decimals gives the
            // same digits as std::to_string.
            const float value = static_cast<float>(i);
            const char* number = vxStr::FloatArrayToString(&value, 1, 0);
            *ok = *ok && std::string(text) == std::to_string(id) + ":" + std::to_string(i) &&
                  std::string(number) == std::to_string(i);
        }
    };
    // Each thread writes its own flag, and the flags are read after both joins, so the check
    // itself has no data race.
    bool firstOk = false;
    bool secondOk = false;
    std::thread first(print, 1, &firstOk);
    std::thread second(print, 2, &secondOk);
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}
