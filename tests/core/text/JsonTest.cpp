// The JSON value tree (queries that miss, writable access that converts, the key table and
// its order, freeing) and the path lookup with every message it prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/Json.h"
#include "tests/support/TestCommon.h"

namespace {

// The copies into std::string let a whole list be compared with an expected vector in one
// EXPECT_EQ.
std::vector<std::string> Texts(const vxList<vxStr>& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.Num(); i++) {
        texts.push_back(list[i].c_str());
    }
    return texts;
}

// The indent of -1 selects the one-line form with no spaces, so the expected strings in the tests
// are written without any, as in {"b":1,"a":4,"c":3}.
std::string Compact(const vxJSONValue& value) {
    vxStr out;
    vxJSONWriter::Write(out, value, -1);
    return out.c_str();
}

// A failed parse is only an EXPECT, so the test goes on with whatever the value then holds. The
// caller owns the returned tree and has to Clear it, which is what Tree does.
vxJSONValue Read(const char* text) {
    vxJSONValue value;
    EXPECT_TRUE(vxJSONParser::ParseText(value, text, static_cast<int>(strlen(text)))) << text;
    return value;
}

// A tree that frees itself, for tests that end early.
struct Tree {
    vxJSONValue root;
    explicit Tree(const char* text) : root(Read(text)) {}
    ~Tree() { root.Clear(); }
};

}  // namespace

TEST(JsonValueTest, IndexingCountsFromTheEndAndMissesReadAsNull) {
    Tree tree("[10, 20, 30]");
    const vxJSONValue& a = tree.root;
    // A negative index has the size added to it: -1 + 3 = 2, the last element. At -4 the sum is
    // still -1, so that one is a miss.
    EXPECT_EQ(a.At(-1).GetInt(), 30);
    EXPECT_EQ(a.At(0).GetInt(), 10);
    EXPECT_TRUE(a.At(-4).IsNull());
    EXPECT_TRUE(a.At(3).IsNull());
    // Comparing addresses shows that a miss hands out the one static null value, not a fresh one.
    EXPECT_EQ(&a.At(3), &vxJSONValue::sharedNull);
    // A miss reads as null all the way down.
    EXPECT_TRUE(a.At(7).At(0).Member("x").IsNull());
    EXPECT_TRUE(a.Member("x").IsNull());

    Tree object("{\"a\": \"text\"}");
    EXPECT_TRUE(object.root.At(0).IsNull());
    EXPECT_TRUE(object.root.Member("a").At(0).IsNull());
    // Characters follow the same rule as elements: -1 + 4 = 3 is the last letter of "text", while
    // 4 and -5 fall just outside and read as 0. A value that is not a string, like the object
    // below, also reads as 0.
    EXPECT_EQ(object.root.Member("a").CharAt(-1), 't');
    EXPECT_EQ(object.root.Member("a").CharAt(1), 'e');
    EXPECT_EQ(object.root.Member("a").CharAt(4), 0);
    EXPECT_EQ(object.root.Member("a").CharAt(-5), 0);
    EXPECT_EQ(object.root.CharAt(0), 0);
}

TEST(JsonValueTest, QueriesByType) {
    Tree tree(
        "{\"s\":\"abc\", \"e\":\"\", \"z\":\"0\", \"t\":true, \"f\":false, \"n\":null, \"i\":7, "
        "\"x\":2.5, \"o\":{}, \"a\":[]}");
    const vxJSONValue& r = tree.root;
    EXPECT_EQ(r.Size(), 10);
    EXPECT_EQ(r.Member("s").Size(), 3);
    EXPECT_STREQ(r.Member("s").GetString(), "abc");
    // Asking for the wrong type is harmless but not uniform: GetString gives nullptr, the sizes
    // and the numbers give 0. A string is not parsed as a number either.
    EXPECT_EQ(r.Member("i").GetString(), nullptr);
    EXPECT_EQ(r.Member("i").Size(), 0);
    EXPECT_EQ(r.Member("t").Size(), 0);
    EXPECT_EQ(r.Member("x").GetInt(), 2);
    EXPECT_EQ(r.Member("x").GetFloat(), 2.5f);
    EXPECT_EQ(r.Member("s").GetInt(), 0);
    EXPECT_EQ(r.Member("s").GetFloat(), 0.0f);

    // Only the empty string is false among strings, so "0" counts as true, and so do an empty
    // object and an empty array.
    const struct {
        const char* key;
        bool truth;
    } truths[] = {{"s", true},  {"e", false}, {"z", true}, {"t", true}, {"f", false},
                  {"n", false}, {"i", true},  {"x", true}, {"o", true}, {"a", true}};
    for (const auto& t : truths) {
        EXPECT_EQ(r.Member(t.key).IsTrue(), t.truth) << t.key;
    }
}

TEST(JsonValueTest, KeysAndIndexes) {
    Tree tree("{\"b\":[1,2], \"a\":\"xyz\", \"B\":3}");
    const vxJSONValue& r = tree.root;
    // Keys come in the order they were read, neither sorted nor in table order. Arrays and strings
    // list their positions as text instead.
    EXPECT_EQ(Texts(r.Keys()), (std::vector<std::string>{"b", "a", "B"}));
    EXPECT_EQ(Texts(r.Member("b").Keys()), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(Texts(r.Member("a").Keys()), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_TRUE(Texts(r.Member("B").Keys()).empty());
    const vxList<int> indexes = r.Indexes();
    ASSERT_EQ(indexes.Num(), 3);
    EXPECT_EQ(indexes[2], 2);
    EXPECT_EQ(r.Member("B").Indexes().Num(), 0);
    // Keys differing in case are different members.
    EXPECT_EQ(r.Member("B").GetInt(), 3);
    EXPECT_TRUE(r.Member("A").IsNull());
}

TEST(JsonValueTest, GetArrayAndGetObjectOfOtherTypesReadEmpty) {
    vxJSONValue number;
    number.IntRef() = 4;
    // The empty array handed out for a number is the shared null value itself, turned into an
    // array. It keeps that type until another access changes it, so the order of the checks in
    // this test matters.
    EXPECT_EQ(number.GetArray().Num(), 0);
    EXPECT_EQ(vxJSONValue::sharedNull.GetType(), JSON_ARRAY);
    EXPECT_EQ(number.GetObject().Num(), 0);
    EXPECT_EQ(vxJSONValue::sharedNull.GetType(), JSON_OBJECT);
    // The next miss resets the shared value to null.
    EXPECT_TRUE(number.At(0).IsNull());
    EXPECT_EQ(vxJSONValue::sharedNull.GetType(), JSON_NULL);
    EXPECT_EQ(vxJSONValue::sharedNull.payload.boolean, 0);
}

TEST(JsonValueTest, WritableAccessConvertsAndKeepsNumberFields) {
    vxJSONValue v;
    v.IntRef() = 5;
    EXPECT_EQ(v.GetNumberForm(), JSON_NUMBER_INTEGER);
    EXPECT_EQ(v.GetInt(), 5);
    // The integer and the float are separate fields, and writing through IntRef leaves the float
    // at 0.
    EXPECT_EQ(v.GetFloat(), 0.0f);
    EXPECT_FALSE(v.IsTrue());  // truth looks only at the float
    v.FloatRef() = 1.5f;       // a number already: only the float changes
    EXPECT_EQ(v.GetNumberForm(), JSON_NUMBER_INTEGER);
    EXPECT_EQ(v.GetInt(), 5);
    // The writer goes by the number form, still integer here, so it prints 5 although the float
    // field now holds 1.5.
    EXPECT_EQ(Compact(v), "5");

    vxJSONValue f;
    f.FloatRef() = 0.5f;
    EXPECT_EQ(f.GetNumberForm(), 6);
    EXPECT_EQ(f.GetInt(), 0);

    v.StringRef() = "ab";
    EXPECT_EQ(v.GetType(), JSON_STRING);
    // Writing past the end lengthens the string. "ab" grows from 2 to 6 characters, and the gap at
    // positions 2 to 4 reads as 0.
    char& c = v.CharRef(5);
    EXPECT_EQ(v.Size(), 6);
    c = 'z';
    EXPECT_EQ(v.CharAt(5), 'z');
    EXPECT_EQ(v.CharAt(2), 0);
    EXPECT_EQ(v.CharAt(4), 0);
    // -1 + 6 = 5 is the character c already refers to; no growth happens in between, so the two
    // addresses can be compared.
    EXPECT_EQ(&v.CharRef(-1), &c);
    EXPECT_EQ(v.CharRef(-100), 'a');  // raised to 0

    v.BoolRef() = 1;
    EXPECT_EQ(v.GetType(), JSON_BOOL);
    EXPECT_EQ(Compact(v), "true");
    v.Clear();
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(v.payload.boolean, 0);

    vxJSONValue a;
    // Asking a null value for element 2 makes it an array of three, with nulls in front of the
    // requested element.
    vxJSONValue& last = a.ElementRef(2);
    EXPECT_EQ(a.Size(), 3);
    EXPECT_EQ(&last, &a.At(2));
    last.StringRef() = "x";
    EXPECT_EQ(Compact(a), "[null,null,\"x\"]");
    EXPECT_EQ(&a.ElementRef(-1), &last);
    // -9 + 3 = -6 is raised to 0. Writable access clamps to the first element where At would
    // report a miss.
    EXPECT_EQ(&a.ElementRef(-9), &a.At(0));
    // Growing may move the elements, so the reference last is not used from here on.
    a.ElementRef(39);
    EXPECT_EQ(a.Size(), 40);
    EXPECT_EQ(a.GetArray().NumAllocated(), 48);  // as growing by 16 would leave it
    a.Clear();
}

TEST(JsonValueTest, MembersKeepFirstInsertionOrder) {
    Tree tree("{\"b\":1, \"a\":2}");
    vxJSONValue& r = tree.root;
    EXPECT_TRUE(r.Member("c").IsNull());
    EXPECT_EQ(r.Size(), 2);  // a const miss adds nothing
    r.MemberRef("c").IntRef() = 3;
    // Writing to a key that exists replaces its value but keeps its place, so "a" stays second and
    // only "c" is appended.
    r.MemberRef("a").IntRef() = 4;
    EXPECT_EQ(Texts(r.Keys()), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(Compact(r), "{\"b\":1,\"a\":4,\"c\":3}");

    // A value converted to an object loses its old payload.
    vxJSONValue s;
    s.StringRef() = "gone";
    s.MemberRef("k").StringRef() = "v";
    EXPECT_EQ(Compact(s), "{\"k\":\"v\"}");
    s.Clear();
}

TEST(JsonValueTest, KeyTableChainsStaySortedAndFindEveryKey) {
    // "ab" and "ba" hash alike but for the position weights; many keys share chains.
    EXPECT_EQ(vxJSONObject::HashKey(""), 0);
    // The weights start at 119 and rise by one per byte, so "ab" gives 23303 and "ba" would give
    // 23302. Bytes count as unsigned: \xff adds 255 * 119, not a negative number.
    EXPECT_EQ(vxJSONObject::HashKey("a"), 97 * 119);
    EXPECT_EQ(vxJSONObject::HashKey("ab"), 97 * 119 + 98 * 120);
    EXPECT_EQ(vxJSONObject::HashKey("\xff"), 255 * 119);

    vxJSONValue v;
    vxJSONObject& object = v.ObjectRef();
    // An empty object has no table; it doubles from the first while members come.
    EXPECT_EQ(object.table, nullptr);
    EXPECT_EQ(object.Find("0"), nullptr);
    for (int i = 0; i < 2000; i++) {
        // 7919 shares no factor with 2000, so each key from 0 to 1999 comes up exactly once, in
        // scattered order: 0, 1919, 1838 and so on. The value stored is the round, which the
        // lookup loop below checks.
        object.FindOrAdd(std::to_string(i * 7919 % 2000).c_str()).IntRef() = i;
        // The size has to stay a power of two, because a bucket is picked by masking the hash with
        // size - 1.
        ASSERT_EQ(object.tableSize & (object.tableSize - 1), 0);
        // At most two members per bucket on average, and no more buckets than members once there
        // are four. For 2000 members that allows 1000 to 2000 buckets, and 1024 is the only power
        // of two in that range.
        ASSERT_GE(object.tableSize * 2, object.numNodes);
        ASSERT_LE(object.tableSize, object.numNodes < 4 ? 4 : object.numNodes);
    }
    EXPECT_EQ(object.tableSize, 1024);
    EXPECT_EQ(object.mask, 1023);
    EXPECT_EQ(object.numNodes, 2000);
    EXPECT_EQ(object.Num(), 2000);
    for (int i = 0; i < 2000; i++) {
        const vxJSONValue& member = v.Member(std::to_string(i * 7919 % 2000).c_str());
        ASSERT_EQ(member.GetInt(), i);
    }
    int chained = 0;
    for (int b = 0; b < object.tableSize; b++) {
        for (const vxJSONNode* n = object.table[b]; n; n = n->next, chained++) {
            ASSERT_EQ(vxJSONObject::HashKey(n->key.c_str()) & object.mask, b);
            // Strictly rising keys also rule out the same key twice in one chain.
            if (n->next) {
                ASSERT_LT(vxStr::Compare(n->key.c_str(), n->next->key.c_str()), 0);
            }
        }
    }
    // Together with the bucket check, this total shows that growing the table neither lost a
    // member nor linked one twice.
    EXPECT_EQ(chained, 2000);
    EXPECT_EQ(&object.FindOrAdd("17"), &v.Member("17"));
    EXPECT_EQ(object.Num(), 2000);
    v.Clear();
}

TEST(JsonValueTest, FreesDeepTreesBuiltInCode) {
    // Far deeper than any reader accepts; freeing must not recurse per level.
    vxJSONValue root;
    vxJSONValue* v = &root;
    for (int i = 0; i < 20000; i++) {
        // Even rounds add an array and odd rounds an object, so the outermost value is an array
        // and the leaf sits under a "k".
        v = (i % 2) ? &v->MemberRef("k") : &v->ElementRef(0);
    }
    v->StringRef() = "leaf";
    vxStr out;
    vxJSONWriter::Write(out, root, -1);  // printed to the reader's depth, null below
    // The 256 printed levels are 128 pairs. Each pair opens with [{"k": (6 characters) and closes
    // with }] (2), and the null in the middle takes 4: 768 + 4 + 256 = 1028.
    EXPECT_EQ(out.Length(), 256 / 2 * 6 + 4 + 256 / 2 * 2);
    root.Clear();
    EXPECT_TRUE(root.IsNull());
}

// ---- path lookup ----

namespace {

struct PathResult {
    const vxJSONValue* found;
    std::string printed;
};

// The found pointer leads into the caller's tree, so that tree has to outlive the result.
PathResult Find(vxJSONValue* root, const char* path, char separator = '.') {
    testing::internal::CaptureStdout();
    const vxJSONValue* found = vxJSONValue::FindPath(root, path, separator);
    fflush(stdout);
    return {found, testing::internal::GetCapturedStdout()};
}

}  // namespace

TEST(JsonPathTest, FindsKeysAndIndexes) {
    Tree tree("{\"a\":{\"b\":[0, 1, {\"c\":\"deep\"}]}, \"m\":[[5],[6, 7]], \"x.y\":1, \"[q]\":2}");
    vxJSONValue* root = &tree.root;
    // A null value marks a path that must not be found. Brackets work for object keys as well as
    // indexes, and they keep a separator inside a key from splitting it, as in [x.y].
    const struct {
        const char* path;
        char separator;
        const char* value;
    } cases[] = {
        {"a.b[2].c", '.', "\"deep\""}, {"a/b[2]/c", '/', "\"deep\""}, {"a[b][2][c]", '.', "\"deep\""},
        {"m[1][0]", '.', "6"},         {"[m][0]", '.', "[5]"},        {"a.b[1]", '.', "1"},
        {"[x.y]", '.', "1"},           {"a.b.2", '/', nullptr},  // "a.b.2" is one key with the separator '/'
    };
    for (const auto& c : cases) {
        const PathResult r = Find(root, c.path, c.separator);
        if (c.value) {
            ASSERT_NE(r.found, nullptr) << c.path << r.printed;
            EXPECT_EQ(Compact(*r.found), c.value) << c.path;
            EXPECT_EQ(r.printed, "") << c.path;
        } else {
            EXPECT_EQ(r.found, nullptr) << c.path;
        }
    }
    EXPECT_EQ(Find(root, "").found, root);
    // An empty path returns the root as given, even a null one, and prints nothing. A null root is
    // reported only once there is a step to take.
    const PathResult none = Find(nullptr, "");
    EXPECT_EQ(none.found, nullptr);
    EXPECT_EQ(none.printed, "");

    Tree array("[\"first\"]");
    EXPECT_EQ(Compact(*Find(&array.root, "[0]").found), "\"first\"");
}

TEST(JsonPathTest, FailuresPrintOneMessage) {
    Tree tree("{\"a\":{\"b\":[0, 1, 2]}, \"s\":\"text\", \"n\":null, \"t\":true, \"i\":3}");
    vxJSONValue* root = &tree.root;
    // Path indexes are stricter than At: -1 is refused instead of counting from the end.
    // 4294967296 is 2 to the 32nd and would become 0 if cut to 32 bits, so the row makes sure that
    // it does not find the first element.
    const struct {
        vxJSONValue* root;
        const char* path;
        const char* printed;
    } cases[] = {
        {root, "a..b", "[JSON]: require key, but found separator '.'\n"},
        {root, "a.", "[JSON]: require key, but read EOL\n"},
        {root, ".a", "[JSON]: current key is empty when find '.'\n"},
        {root, "a.[0]", "[JSON]: require key, but found '['\n"},
        {root, "a[b]x", "[JSON]: require . or [, but found 'x'\n"},
        {root, "a[]", "[JSON]: index is empty in []\n"},
        {root, "a[b", "[JSON]: missing ']'\n"},
        {root, "a.b[-1]", "[JSON]: index '-1' not number in array\n"},
        {root, "a.b[5]", "[JSON]: not found index '5' in array\n"},
        {root, "a.b[99999999999]", "[JSON]: not found index '99999999999' in array\n"},
        {root, "a.b[4294967296]", "[JSON]: not found index '4294967296' in array\n"},
        {root, "a.b.x", "[JSON]: index 'x' not number in array\n"},
        {root, "a.c", "[JSON]: not found key 'c' in object\n"},
        {root, "s.x", "[JSON]: not object or array\n"},
        {root, "n[0]", "[JSON]: not object or array\n"},
        {root, "t.x", "[JSON]: not object or array\n"},
        {root, "i.x", "[JSON]: not object or array\n"},
        {nullptr, "a", "[JSON]: current root value is null\n"},
        {nullptr, "[0]", "[JSON]: current root value is null\n"},
    };
    for (const auto& c : cases) {
        const PathResult r = Find(c.root, c.path);
        EXPECT_EQ(r.found, nullptr) << c.path;
        // The whole captured text is compared, so a second message after the first would fail too.
        EXPECT_EQ(r.printed, c.printed) << c.path;
    }
    // The text names "." whatever the separator is.
    EXPECT_EQ(Find(root, "a[b]x", '/').printed, "[JSON]: require . or [, but found 'x'\n");
    // This message, unlike the one above, does name the separator in use.
    EXPECT_EQ(Find(root, "a//b", '/').printed, "[JSON]: require key, but found separator '/'\n");

    vxJSONValue* current = root;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(vxJSONValue::FindPathStep(&current, "zz"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[JSON]: not found key 'zz' in object\n");
    // A failed step leaves the caller's pointer null, so it has to be set back to the root before
    // the next step. A step that succeeds moves it to the member found.
    EXPECT_EQ(current, nullptr);
    current = root;
    EXPECT_TRUE(vxJSONValue::FindPathStep(&current, "s"));
    EXPECT_STREQ(current->GetString(), "text");
}
