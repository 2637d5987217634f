// The dictionary: pooled keys and values under their case rules, insertion order, lookups after
// deletion, copying and transfer, prefix matching, typed getters, the stored form (golden bytes
// and damaged streams), the text form and the console reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "core/math/Angles.h"
#include "core/math/CRC32.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "core/text/Lexer.h"
#include "core/text/Parser.h"
#include "framework/files/File.h"
#include "tests/support/TestCommon.h"

namespace {

class Dict : public testing::Test {
protected:
    void SetUp() override {
        // The pools are static members shared by all dictionaries, so they are made ready before
        // each test. Most tests that check pool sizes compare with a count taken at their start.
        vxDict::Init();
        testCommon.Reset();
    }
};

std::vector<std::string> Keys(const vxDict& dict) {
    std::vector<std::string> keys;
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        keys.push_back(dict.GetKeyVal(i)->GetKey().c_str());
    }
    return keys;
}

const vxPoolStr* PooledValue(const vxDict& dict, const char* key) {
    // Returns the pool's own entry, so comparing two pointers tells whether two dictionaries share
    // one text, not merely equal texts. The key must exist: the result of FindKey is dereferenced
    // unchecked.
    return static_cast<const vxPoolStr*>(&dict.FindKey(key)->GetValue());
}

const vxPoolStr* PooledKey(const vxDict& dict, const char* key) {
    return static_cast<const vxPoolStr*>(&dict.FindKey(key)->GetKey());
}

// A file over a byte string: writes append, reads run from the start to the end.
class MemoryFile : public vxFile {
public:
    std::string data;
    // Stays within 0 and the size of the data, because Read advances it only by what it copied.
    // Setting it back to 0 lets the same bytes be read again.
    size_t readPos = 0;

    const char* GetName() override { return "save/test.sav"; }
    int Read(void* buffer, int len) override {
        // Near the end of the data fewer bytes are delivered and the return value says how many.
        // The reader under test has to notice that short count to detect a truncated file.
        const size_t n = std::min(static_cast<size_t>(len), data.size() - readPos);
        memcpy(buffer, data.data() + readPos, n);
        readPos += n;
        return static_cast<int>(n);
    }
    int Write(const void* buffer, int len) override {
        // Writes go to the end whatever the read position is, so a file just written can be read
        // from its start without rewinding.
        data.append(static_cast<const char*>(buffer), static_cast<size_t>(len));
        return len;
    }
};

std::string Stored(const vxDict& dict) {
    MemoryFile f;
    dict.WriteToFileHandle(&f);
    return f.data;
}

// Built byte by byte because the stored form contains zero bytes, at which a string made from a
// plain C literal would stop.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

}  // namespace

// A key is found in any spelling, the letters differing from the stored ones at the start, in
// the middle or at the end, and not by a text that only begins or ends like it.
TEST_F(Dict, LookupsIgnoreCaseWhereverTheSpellingDiffers) {
    vxDict dict;
    dict.Set("Target_Name2", "t");
    dict.Set("origin", "o");
    const struct {
        const char* lookup;
        int index;
    } cases[] = {{"Target_Name2", 0}, {"target_name2", 0}, {"TARGET_NAME2", 0},   {"Target_NamE2", 0},
                 {"tARGET_nAME2", 0}, {"Target_Name", -1}, {"Target_Name22", -1}, {"Target-Name2", -1},
                 {"origin", 1},       {"Origin", 1},       {"origiN", 1},         {"ORIGIN", 1},
                 {"origins", -1},     {"origi", -1}};
    for (const auto& c : cases) {
        // Both ways of looking up are tried with each spelling: by text, which gives the position,
        // and by a key handle, which gives the pair. They must agree on what exists.
        EXPECT_EQ(dict.FindKeyIndex(c.lookup), c.index) << c.lookup;
        EXPECT_EQ(dict.FindKey(vxDictKey(c.lookup)) != nullptr, c.index != -1) << c.lookup;
    }
}

TEST_F(Dict, KeysArePooledWithoutCaseValuesWithCase) {
    vxDict first;
    vxDict second;
    first.Set("Name", "abc");
    second.Set("NAME", "ABC");
    // The pool already held "Name" when the second dictionary asked for "NAME", so both share the
    // first spelling and the second dictionary reports a key it was never given in that form.
    // Values differ by case and get separate entries.
    EXPECT_STREQ(second.GetKeyVal(0)->GetKey().c_str(), "Name");
    EXPECT_EQ(PooledKey(first, "name"), PooledKey(second, "name"));
    EXPECT_NE(PooledValue(first, "name"), PooledValue(second, "name"));
    EXPECT_STREQ(second.GetString("name"), "ABC");

    // Both holders must let go before the pooled "Name" disappears. If one still held it, the next
    // "NAME" would come back as "Name".
    first.Clear();
    second.Clear();
    vxDict third;
    third.Set("NAME", "x");
    EXPECT_STREQ(third.GetKeyVal(0)->GetKey().c_str(), "NAME");
}

TEST_F(Dict, SetReplacesTheValueAndKeepsTheStoredSpelling) {
    vxDict dict;
    dict.Set("Speed", "1");
    dict.Set("SPEED", "2");
    ASSERT_EQ(dict.GetNumKeyVals(), 1);
    EXPECT_STREQ(dict.GetKeyVal(0)->GetKey().c_str(), "Speed");
    EXPECT_STREQ(dict.GetKeyVal(0)->GetValue().c_str(), "2");

    const vxPoolStr* value = PooledValue(dict, "speed");
    const int users = value->GetUserCount();
    // Setting the value a key already has must leave the same pool entry with the same number of
    // users. A reference taken without releasing the old one would raise the count at every call.
    dict.Set("speed", "2");
    EXPECT_EQ(PooledValue(dict, "speed"), value);
    EXPECT_EQ(value->GetUserCount(), users);
}

TEST_F(Dict, PairsKeepInsertionOrderThroughDeletes) {
    vxDict dict;
    std::vector<std::string> expected;
    for (int i = 0; i < 200; i++) {
        // 37 and 200 have no common factor, so the 200 keys are all different but come in mixed
        // order: key0, key37, key74 and so on. Insertion order therefore cannot be confused with
        // sorted order.
        const std::string key = "key" + std::to_string((i * 37) % 200);
        dict.Set(key.c_str(), std::to_string(i).c_str());
        expected.push_back(key);
    }
    dict.Delete("absent");
    EXPECT_EQ(dict.GetNumKeyVals(), 200);
    // Deletes run from the back, at positions 199, 192 and so on down to 3. That removes 29 keys
    // and leaves 171. Going backwards keeps the lower positions in the expected list valid while
    // it shrinks.
    for (int i = 199; i >= 0; i -= 7) {
        dict.Delete(expected[i].c_str());
        expected.erase(expected.begin() + i);
    }
    EXPECT_EQ(Keys(dict), expected);
    for (size_t i = 0; i < expected.size(); i++) {
        // Each delete moves the later pairs down, so the lookup table must be renumbered too. An
        // index left unchanged would find the neighbouring pair or run past the end.
        EXPECT_EQ(dict.FindKeyIndex(expected[i].c_str()), static_cast<int>(i)) << expected[i];
    }
    // A null key is ignored by Delete, as an absent one is, and no pair is lost.
    dict.Delete(nullptr);
    EXPECT_EQ(dict.GetNumKeyVals(), static_cast<int>(expected.size()));
}

// A cleared dictionary is filled again in the storage it kept (and a grown one in fresh
// storage): none of the old keys is found, and the new ones survive deletes in their order.
TEST_F(Dict, ClearedDictionariesFillAgainCleanly) {
    for (int before : {0, 3, 40, 300}) {
        SCOPED_TRACE(before);
        vxDict dict;
        for (int i = 0; i < before; i++) {
            dict.Set(("old" + std::to_string(i)).c_str(), "x");
        }
        dict.Clear();
        EXPECT_EQ(dict.GetNumKeyVals(), 0);
        std::vector<std::string> expected;
        for (int i = 0; i < 12; i++) {
            expected.push_back("new" + std::to_string(i));
            dict.Set(expected.back().c_str(), std::to_string(i).c_str());
        }
        // After "new4" goes, the later pairs move down by one, and after "new0" all remaining
        // pairs move again. Ten are left, with "new1" at position 0.
        dict.Delete("new4");
        expected.erase(expected.begin() + 4);
        dict.Delete("new0");
        expected.erase(expected.begin());
        EXPECT_EQ(Keys(dict), expected);
        for (size_t i = 0; i < expected.size(); i++) {
            EXPECT_EQ(dict.FindKeyIndex(expected[i].c_str()), static_cast<int>(i)) << expected[i];
        }
        for (int i = 0; i < before; i++) {
            // The old names are looked up while new pairs stand at the same positions. A bucket
            // entry that survived the clear would now lead to one of those pairs.
            ASSERT_EQ(dict.FindKey(("old" + std::to_string(i)).c_str()), nullptr) << i;
        }
        EXPECT_EQ(dict.FindKey("new4"), nullptr);
    }
}

// A clear of a few pairs empties just their buckets, also where keys share one and after a
// delete renumbered the pairs; a refill with other keys in the same buckets finds each pair where
// it stands and nothing of the old ones.
TEST_F(Dict, ClearingAFewPairsLeavesNoneOfThemInTheirBuckets) {
    // Keys that fall into the first key's bucket, and others that fall into the second's.
    auto bucketOf = [](const std::string& key) { return vxTextIndexHash(key.c_str(), true) & 127; };
    std::vector<std::string> sharing;
    std::vector<std::string> others;
    // The first key opens the first group, and the first key that falls into another bucket opens
    // the second. Keys of other buckets are passed over. The search ends when both groups have six
    // keys, so no fixed names depend on the hash function.
    for (int i = 0; sharing.size() < 6 || others.size() < 6; i++) {
        const std::string key = "key" + std::to_string(i);
        if (sharing.empty() || bucketOf(key) == bucketOf(sharing[0])) {
            if (sharing.size() < 6) {
                sharing.push_back(key);
            }
        } else if (others.empty() || bucketOf(key) == bucketOf(others[0])) {
            if (others.size() < 6) {
                others.push_back(key);
            }
        }
    }
    for (int count = 1; count <= 9; count++) {
        SCOPED_TRACE(count);
        vxDict dict;
        std::vector<std::string> old;
        for (int i = 0; i < count; i++) {
            // Even positions take from the second group and odd ones from the first, so the two
            // buckets fill in turn. With nine pairs this uses others[0] to others[4] and
            // sharing[0] to sharing[3], within the six of each.
            old.push_back(i % 2 ? sharing[i / 2] : others[i / 2]);
            dict.Set(old.back().c_str(), "old");
        }
        if (count > 2) {
            // Removing the second pair moves all later ones down by one, so the clear that follows
            // works with positions that differ from those at insertion.
            dict.Delete(old[1].c_str());
        }
        dict.Clear();
        std::vector<std::string> fresh;
        for (int i = 0; i < 3; i++) {
            // The new keys come from the far end of both groups, in the opposite order of the
            // buckets, and the list is then cut to as many as there were old keys, at most six.
            fresh.push_back(sharing[5 - i]);
            fresh.push_back(others[5 - i]);
        }
        fresh.resize(static_cast<size_t>(std::min(count, 6)));
        for (const std::string& key : fresh) {
            dict.Set(key.c_str(), "new");
        }
        EXPECT_EQ(Keys(dict), fresh);
        for (size_t i = 0; i < fresh.size(); i++) {
            EXPECT_EQ(dict.FindKeyIndex(fresh[i].c_str()), static_cast<int>(i)) << fresh[i];
        }
        for (const std::string& key : old) {
            // From seven pairs on, the old and new keys overlap: others[3] was the seventh old key
            // and is also the sixth new one. Such a key is rightly found again and is left out of
            // this check.
            if (std::find(fresh.begin(), fresh.end(), key) == fresh.end()) {
                EXPECT_EQ(dict.FindKey(key.c_str()), nullptr) << key;
            }
        }
    }
}

TEST_F(Dict, EmptyKeysAreIgnoredAndLookupsWarn) {
    vxDict dict;
    dict.Set("", "x");
    dict.Set(nullptr, "x");
    EXPECT_EQ(dict.GetNumKeyVals(), 0);
    // Set drops an empty or null key without a word. The lookups below report the same keys, so
    // the warnings counted there come from lookups alone.
    EXPECT_TRUE(testCommon.warnings.empty());

    EXPECT_EQ(dict.FindKey(""), nullptr);
    EXPECT_EQ(dict.FindKey(nullptr), nullptr);
    EXPECT_EQ(dict.FindKeyIndex(""), -1);
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"vxDict::FindKey: empty key", "vxDict::FindKey: empty key",
                                                             "vxDict::FindKeyIndex: empty key"}));
}

// A key handle finds what its text finds, in a dictionary large enough to have grown its buckets.
TEST_F(Dict, KeyHandlesFindWhatTheirTextFinds) {
    vxDict dict;
    for (int i = 0; i < 300; i++) {
        dict.Set(("Key" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    }
    for (const char* text : {"key0", "KEY150", "kEy299", "key300", "key"}) {
        const vxDictKey key(text);
        // Compares the returned pairs as pointers, so both forms must reach the same pair. For
        // "key300" and "key", which were not stored, both must give null.
        EXPECT_EQ(dict.FindKey(key), dict.FindKey(text)) << text;
    }
    ASSERT_NE(dict.FindKey(vxDictKey("KEY42")), nullptr);
    EXPECT_STREQ(dict.FindKey(vxDictKey("KEY42"))->GetValue().c_str(), "42");
    // A handle may be made from null or empty text. The warning comes when it is looked up, not
    // when it is made, so two lookups give exactly two messages.
    EXPECT_EQ(dict.FindKey(vxDictKey(nullptr)), nullptr);
    EXPECT_EQ(dict.FindKey(vxDictKey("")), nullptr);
    EXPECT_EQ(testCommon.warnings,
              (std::vector<std::string>{"vxDict::FindKey: empty key", "vxDict::FindKey: empty key"}));
}

TEST_F(Dict, ReleasingTheLastHolderRemovesThePooledString) {
    // The pools are shared, so the test counts from what they hold now. The two dictionaries add
    // one key and one value between them, because their keys differ only in case.
    const int keysBefore = vxDict::keyPool.Num();
    const int valuesBefore = vxDict::valuePool.Num();
    {
        vxDict a;
        vxDict b;
        a.Set("poolProbeKey", "poolProbeValue");
        b.Set("POOLPROBEKEY", "poolProbeValue");
        EXPECT_EQ(vxDict::keyPool.Num(), keysBefore + 1);
        EXPECT_EQ(vxDict::valuePool.Num(), valuesBefore + 1);
        a.Delete("poolprobekey");
        // The first dictionary has released the key, but the second still holds it, so the pool
        // keeps it. Only the destruction of the second at the end of this block removes it.
        EXPECT_EQ(vxDict::keyPool.Num(), keysBefore + 1);
    }
    EXPECT_EQ(vxDict::keyPool.Num(), keysBefore);
    EXPECT_EQ(vxDict::valuePool.Num(), valuesBefore);
    // Clears the recorded output so that the search below sees only what ListKeys prints.
    testCommon.Reset();
    vxDict::ListKeys(vxCmdArgs());
    EXPECT_EQ(testCommon.printed.find("poolProbeKey"), std::string::npos);
}

TEST_F(Dict, AssignmentCopyAndDefaultsShareThePooledStrings) {
    vxDict source;
    source.Set("a", "1");
    source.Set("b", "2");

    vxDict assigned;
    assigned.Set("old", "x");
    // Assignment replaces the contents: "old" is gone, and both dictionaries now hold the same
    // pool entry, which therefore counts two users.
    assigned = source;
    EXPECT_EQ(Keys(assigned), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(PooledValue(assigned, "a"), PooledValue(source, "a"));
    EXPECT_EQ(PooledValue(source, "a")->GetUserCount(), 2);
    // Assigning a dictionary to itself must not clear it before copying, and must leave the user
    // counts as they were.
    assigned = assigned;
    EXPECT_EQ(Keys(assigned), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(PooledValue(source, "a")->GetUserCount(), 2);
    // The copy's own table answers lookups after it changes.
    assigned.Set("c", "3");
    EXPECT_EQ(assigned.FindKeyIndex("c"), 2);
    EXPECT_EQ(source.FindKey("c"), nullptr);

    vxDict copied;
    copied.Set("B", "old");
    copied.Set("z", "26");
    // Copy merges instead of replacing: "b" stays in first place and takes the source's value, "z"
    // is untouched, and "a" is added at the end.
    copied.Copy(source);
    // B was pooled as the b that source already holds.
    EXPECT_EQ(Keys(copied), (std::vector<std::string>{"b", "z", "a"}));
    EXPECT_STREQ(copied.GetString("b"), "2");
    copied.Copy(copied);
    EXPECT_EQ(copied.GetNumKeyVals(), 3);

    vxDict defaulted;
    defaulted.Set("b", "mine");
    // Defaults fill gaps only: "b" keeps its own value and the missing "a" is appended.
    defaulted.SetDefaults(source);
    EXPECT_EQ(Keys(defaulted), (std::vector<std::string>{"b", "a"}));
    EXPECT_STREQ(defaulted.GetString("b"), "mine");

    vxDict constructed(source);
    EXPECT_EQ(Keys(constructed), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Dict, TransferMovesPairsWithoutTouchingCounts) {
    vxDict source;
    source.Set("a", "transferValue");
    const vxPoolStr* value = PooledValue(source, "a");
    ASSERT_EQ(value->GetUserCount(), 1);
    vxDict target;
    target.Set("gone", "x");
    // The pair moves with its references, so the value keeps the same pool entry and its count
    // stays at 1. The target's former pair is dropped and the source ends up empty.
    target.TransferKeyValues(source);
    EXPECT_EQ(source.GetNumKeyVals(), 0);
    EXPECT_EQ(source.FindKey("a"), nullptr);
    EXPECT_EQ(Keys(target), (std::vector<std::string>{"a"}));
    EXPECT_EQ(PooledValue(target, "a"), value);
    EXPECT_EQ(value->GetUserCount(), 1);
    // A transfer empties its source, so a dictionary given to itself must be recognised or it
    // would lose its pairs.
    target.TransferKeyValues(target);
    EXPECT_EQ(target.GetNumKeyVals(), 1);
}

// The transfer hands over the storage with the pairs: the target finds every key of the source
// (a grown table too), lets go of what it held, and the source is refilled like a new one.
TEST_F(Dict, TransferHandsOverTheTablesAndLeavesTheSourceReusable) {
    for (int count : {3, 26, 300}) {
        SCOPED_TRACE(count);
        vxDict source;
        for (int i = 0; i < count; i++) {
            source.Set(("Key" + std::to_string(i)).c_str(), ("v" + std::to_string(i)).c_str());
        }
        vxDict target;
        for (int i = 0; i < 40; i++) {
            target.Set(("old" + std::to_string(i)).c_str(), "heldByTarget");
        }
        const vxPoolStr* held = PooledValue(target, "old0");
        // Forty pairs use one pooled value, so the entry has forty users while the pool counts it
        // once. That is why the pool shrinks by exactly one when the target lets its pairs go.
        ASSERT_EQ(held->GetUserCount(), 40);
        const int values = vxDict::valuePool.Num();
        target.TransferKeyValues(source);
        // The held value had no other holder: the pool lets it go.
        EXPECT_EQ(vxDict::valuePool.Num(), values - 1);
        EXPECT_EQ(vxDict::valuePool.FindRecent("heldByTarget", 12), nullptr);
        EXPECT_EQ(target.GetNumKeyVals(), count);
        for (int i = 0; i < count; i++) {
            const std::string key = "KEY" + std::to_string(i);
            // The lookup is in capitals although the keys were stored as "Key", and it must give
            // the original position, so the table taken over has to match the pairs taken over.
            ASSERT_EQ(target.FindKeyIndex(key.c_str()), i) << key;
            EXPECT_STREQ(target.GetString(key.c_str()), ("v" + std::to_string(i)).c_str());
        }
        EXPECT_EQ(target.FindKey("old0"), nullptr);

        EXPECT_EQ(source.GetNumKeyVals(), 0);
        EXPECT_EQ(source.FindKey("key0"), nullptr);
        for (int i = 0; i < 20; i++) {
            source.Set(("again" + std::to_string(i)).c_str(), "x");
        }
        EXPECT_EQ(source.GetNumKeyVals(), 20);
        EXPECT_EQ(source.FindKeyIndex("AGAIN19"), 19);
        // The source is filled again with other names, and "key1" must not be found there although
        // the target still has it: the two no longer share any table.
        EXPECT_EQ(source.FindKey("key1"), nullptr);
        EXPECT_EQ(target.FindKeyIndex("key1"), 1);
    }
}

// A dictionary let go hands its storage to an empty one that has none: the pairs are released,
// the spare takes the tables and fills them like its own. Anything else keeps what it has.
TEST_F(Dict, StorageGoesToAnEmptySpareWithoutStorage) {
    for (int count : {3, 26}) {
        SCOPED_TRACE(count);
        const int keys = vxDict::keyPool.Num();
        const int values = vxDict::valuePool.Num();
        vxDict source;
        for (int i = 0; i < count; i++) {
            source.Set(("given" + std::to_string(i)).c_str(), "givenValue");
        }
        // Taking off what Allocated counts for each pair leaves the size of the tables alone.
        // There is no term for heap text because these short texts are expected to need none. The
        // spare must report exactly this amount later.
        const size_t tables =
            source.Allocated() - static_cast<size_t>(count) * (sizeof(vxKeyValue) + 2 * sizeof(vxPoolStr));
        vxDict spare;
        const size_t bare = spare.Allocated();
        const uint64_t before = spare.ChangeCount();
        ASSERT_TRUE(source.GiveStorageTo(spare));
        EXPECT_EQ(source.GetNumKeyVals(), 0);
        EXPECT_EQ(source.FindKey("given0"), nullptr);
        EXPECT_EQ(vxDict::keyPool.Num(), keys);
        EXPECT_EQ(vxDict::valuePool.Num(), values);
        EXPECT_EQ(vxDict::valuePool.FindRecent("givenValue", 10), nullptr);
        // The giver is back at the size of a dictionary that never held a pair, so it kept none of
        // the tables it handed over.
        EXPECT_EQ(source.Allocated(), bare);
        EXPECT_EQ(spare.GetNumKeyVals(), 0);
        EXPECT_EQ(spare.FindKey("given0"), nullptr);
        EXPECT_EQ(spare.Allocated(), tables);
        // The spare is as empty as before, but its tables were exchanged, so its change count must
        // move and anything remembered with the old count is out of date.
        EXPECT_NE(spare.ChangeCount(), before);
        for (int i = 0; i < 30; i++) {
            spare.Set(("Next" + std::to_string(i)).c_str(), ("n" + std::to_string(i)).c_str());
        }
        for (int i = 0; i < 30; i++) {
            const std::string key = "NEXT" + std::to_string(i);
            ASSERT_EQ(spare.FindKeyIndex(key.c_str()), i) << key;
        }
        EXPECT_EQ(spare.FindKey("given0"), nullptr);
        source.Set("again", "x");
        EXPECT_EQ(Keys(source), (std::vector<std::string>{"again"}));
    }

    vxDict holder;
    holder.Set("kept", "keptValue");
    vxDict spare;
    spare.Set("held", "x");
    EXPECT_FALSE(holder.GiveStorageTo(spare)) << "a spare with pairs";
    // Clearing removes the pairs but not the tables, so this spare is still refused. An empty
    // dictionary is therefore not enough; it must have no storage of its own.
    spare.Clear();
    EXPECT_FALSE(holder.GiveStorageTo(spare)) << "a spare with storage";
    EXPECT_FALSE(holder.GiveStorageTo(holder)) << "itself";
    EXPECT_STREQ(holder.GetString("kept"), "keptValue");
    vxDict grown;
    for (int i = 0; i < 300; i++) {
        grown.Set(("g" + std::to_string(i)).c_str(), "x");
    }
    vxDict fresh;
    EXPECT_FALSE(grown.GiveStorageTo(fresh)) << "a grown table";
    EXPECT_EQ(grown.GetNumKeyVals(), 300);
    EXPECT_EQ(grown.FindKeyIndex("G299"), 299);
    // This succeeds with the same spare that the grown dictionary was refused for, which shows
    // that the refusal left the spare without storage. A single pair in the giver is enough.
    EXPECT_TRUE(holder.GiveStorageTo(fresh));
}

// Destroying a dictionary releases each pair's strings once: a text it alone held goes from
// the pool, a shared one keeps its other holders.
TEST_F(Dict, DestroyingReleasesEachPairOnce) {
    vxDict keeper;
    keeper.Set("shared", "sharedValue");
    const vxPoolStr* shared = PooledValue(keeper, "shared");
    const int keys = vxDict::keyPool.Num();
    const int values = vxDict::valuePool.Num();
    {
        vxDict dict;
        for (int i = 0; i < 30; i++) {
            dict.Set(("only" + std::to_string(i)).c_str(), i % 2 ? "sharedValue" : "onlyValue");
        }
        dict.Set("shared", "sharedValue");
        // Fifteen of the thirty loop pairs have odd numbers and use this value, the pair set last
        // adds one, and the keeper holds one: 17. The only new value is "onlyValue", and the key
        // "shared" was already pooled.
        EXPECT_EQ(shared->GetUserCount(), 17);
        EXPECT_EQ(vxDict::keyPool.Num(), keys + 30);
        EXPECT_EQ(vxDict::valuePool.Num(), values + 1);
    }
    EXPECT_EQ(shared->GetUserCount(), 1);
    EXPECT_EQ(PooledKey(keeper, "shared")->GetUserCount(), 1);
    EXPECT_EQ(vxDict::keyPool.Num(), keys);
    EXPECT_EQ(vxDict::valuePool.Num(), values);
}

TEST_F(Dict, MatchPrefixWalksMatchesInOrder) {
    vxDict dict;
    dict.Set("model", "m");
    dict.Set("target1", "t1");
    dict.Set("name", "n");
    dict.Set("TARGET2", "t2");

    std::vector<std::string> all;
    // Passing the previous match back continues the search after it, and null ends the loop. An
    // empty prefix matches every pair, so this walks the whole dictionary in insertion order.
    for (const vxKeyValue* kv = dict.MatchPrefix(""); kv; kv = dict.MatchPrefix("", kv)) {
        all.push_back(kv->GetKey().c_str());
    }
    EXPECT_EQ(all, (std::vector<std::string>{"model", "target1", "name", "TARGET2"}));

    const vxKeyValue* first = dict.MatchPrefix("Target");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetValue().c_str(), "t1");
    const vxKeyValue* second = dict.MatchPrefix("Target", first);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetValue().c_str(), "t2");
    EXPECT_EQ(dict.MatchPrefix("Target", second), nullptr);

    // A pair of another dictionary restarts the search at the second pair.
    vxDict other;
    other.Set("model", "other");
    const vxKeyValue* stranger = other.MatchPrefix("");
    EXPECT_STREQ(dict.MatchPrefix("", stranger)->GetKey().c_str(), "target1");
    // Only "model" begins with "m" and it stands first, so a search that starts at the second pair
    // misses it. To continue a walk, the pair passed in must come from the same dictionary.
    EXPECT_STREQ(dict.MatchPrefix("m", stranger) ? "found" : "none", "none");
}

TEST_F(Dict, RandomPrefixAdvancesTheSeedAndPicks) {
    vxDict dict;
    dict.Set("snd_a", "first");
    dict.Set("other", "x");
    dict.Set("snd_b", "second");
    int seed = 0;
    // The seed advances from 0 to 0 x 69069 + 1 = 1. Its low fifteen bits modulo the two matches
    // give 1, which picks the second match. "other" lies between the matches but is not counted.
    EXPECT_STREQ(dict.RandomPrefix("snd_", seed), "second");
    EXPECT_EQ(seed, 1);
    EXPECT_STREQ(dict.RandomPrefix("snd_", seed), "first");  // (69070 & 0x7fff) % 2 == 0
    EXPECT_EQ(seed, 69070);

    int unchanged = 1234;
    // With no match there is nothing to choose, so the answer is an empty text and the seed is not
    // advanced.
    EXPECT_STREQ(dict.RandomPrefix("none_", unchanged), "");
    EXPECT_EQ(unchanged, 1234);

    int negative = -1;
    dict.RandomPrefix("snd_", negative);
    // The step is calculated in unsigned arithmetic, where wrapping is defined. From -1 it gives
    // -69069 + 1 = -69068.
    EXPECT_EQ(negative, static_cast<int>(0xFFFFFFFFu * 69069u + 1u));
}

// Only the first 2048 matches are candidates.
TEST_F(Dict, RandomPrefixChoosesAmongTheFirst2048) {
    vxDict dict;
    for (int i = 0; i < 2100; i++) {
        // Each value is the position of its pair, so the returned text says directly which
        // candidate was picked.
        dict.Set(("p" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    }
    for (int start : {0, 7, 100, 5000, -77}) {
        int seed = start;
        const int picked = atoi(dict.RandomPrefix("p", seed));
        const unsigned int next = static_cast<unsigned int>(start) * 69069u + 1u;
        // Starting from 7, the next seed is 483484, its low fifteen bits are 24732, and modulo
        // 2048 that is 156. Using all 2100 matches as the divisor would give 1632 instead.
        EXPECT_EQ(picked, static_cast<int>((next & 0x7fffu) % 2048u)) << start;
    }
}

TEST_F(Dict, TypedGettersParseTheValueOrTheDefault) {
    vxDict dict;
    dict.Set("two", "1 2");
    dict.Set("matrix", "2");
    dict.Set("float", "0.1");
    dict.Set("int", "-42xyz");
    dict.Set("bool", "7");
    dict.Set("angles", "10 20 30");
    dict.Set("vec4", "1 2 3 4");

    // Starts with values other than 0, so the check after the failed lookup proves that the getter
    // wrote its default and did not leave the vector alone.
    vxVec3 v(9, 9, 9);
    EXPECT_FALSE(dict.GetVector("missing", nullptr, v));
    EXPECT_EQ(v, vxVec3(0, 0, 0));
    // The result says whether the key was present, while the vector is written either way. A text
    // with two numbers leaves the third component at 0.
    EXPECT_TRUE(dict.GetVector("TWO", nullptr, v));
    EXPECT_EQ(v, vxVec3(1, 2, 0));
    EXPECT_FALSE(dict.GetVector("missing", "4 5 6", v));
    EXPECT_EQ(v, vxVec3(4, 5, 6));

    vxMat3 m;
    EXPECT_TRUE(dict.GetMatrix("matrix", nullptr, m));
    // The single number in the text replaces the first element and the rest are those of the
    // identity matrix. A missing key without a default gives the whole identity.
    EXPECT_EQ(m, vxMat3(2, 0, 0, 0, 1, 0, 0, 0, 1));
    EXPECT_FALSE(dict.GetMatrix("missing", nullptr, m));
    EXPECT_EQ(m, vxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1));

    float f = 0;
    EXPECT_TRUE(dict.GetFloat("float", "0", f));
    EXPECT_EQ(f, 0.1f);
    int i = 0;
    EXPECT_TRUE(dict.GetInt("int", "0", i));
    // Reading stops at the first character that is not part of the number, so the "xyz" after it
    // does no harm.
    EXPECT_EQ(i, -42);
    EXPECT_FALSE(dict.GetInt("missing", "17", i));
    EXPECT_EQ(i, 17);
    EXPECT_FALSE(dict.GetInt("missing", nullptr, i));
    EXPECT_EQ(i, 0);
    bool b = false;
    EXPECT_TRUE(dict.GetBool("bool", "0", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(dict.GetBool("missing"));
    EXPECT_EQ(dict.GetInt("int"), -42);
    EXPECT_EQ(dict.GetFloat("missing", "2.5"), 2.5f);
    EXPECT_STREQ(dict.GetString("missing", "dflt"), "dflt");

    vxAngles a;
    EXPECT_TRUE(dict.GetAngles("angles", nullptr, a));
    EXPECT_EQ(a, vxAngles(10, 20, 30));
    vxVec2 v2;
    EXPECT_FALSE(dict.GetVec2("missing", nullptr, v2));
    EXPECT_EQ(v2, vxVec2(0, 0));
    vxVec4 v4;
    EXPECT_TRUE(dict.GetVec4("vec4", nullptr, v4));
    EXPECT_EQ(v4, vxVec4(1, 2, 3, 4));
}

// Both forms of the number getters read every value text alike, found or not.
TEST_F(Dict, NumberGettersByTextAndByHashedKeyReadAlike) {
    vxDict dict;
    // A key that is present never falls back to the default: empty or unreadable text gives 0 and
    // not 9. Truth follows the integer reading, so "0x10" is false and 0 as an integer, though 16
    // as a float. 16777217 is one more than a float can hold exactly and becomes 16777216.
    const struct {
        const char* value;  // null for an absent key
        const char* defaultString;
        bool asBool;
        int asInt;
        float asFloat;
    } cases[] = {{"", "9", false, 0, 0.0f},
                 {"   ", "9", false, 0, 0.0f},
                 {"1.5", "9", true, 1, 1.5f},
                 {"0x10", "9", false, 0, 16.0f},
                 {"-0", "9", false, 0, -0.0f},
                 {" -7 apples", "9", true, -7, -7.0f},
                 {"garbage", "9", false, 0, 0.0f},
                 {"007", "9", true, 7, 7.0f},
                 {"9999999", "9", true, 9999999, 9999999.0f},
                 {"16777217", "9", true, 16777217, 16777216.0f},
                 {nullptr, "2.75", true, 2, 2.75f},
                 {nullptr, "", false, 0, 0.0f},
                 {nullptr, nullptr, false, 0, 0.0f}};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        const auto& c = cases[i];
        const std::string key = "k" + std::to_string(i);
        // The last three rows store nothing, so their lookups must read the default text, or 0
        // when that is empty or null.
        if (c.value) {
            dict.Set(key.c_str(), c.value);
        }
        SCOPED_TRACE(key + " " + (c.value ? c.value : "absent") + " " + (c.defaultString ? c.defaultString : "null"));
        const vxDictKey hashed(key.c_str());
        EXPECT_EQ(dict.GetBool(key.c_str(), c.defaultString), c.asBool);
        EXPECT_EQ(dict.GetBool(hashed, c.defaultString), c.asBool);
        EXPECT_EQ(dict.GetInt(key.c_str(), c.defaultString), c.asInt);
        EXPECT_EQ(dict.GetInt(hashed, c.defaultString), c.asInt);
        // Bit for bit: "-0" keeps its sign.
        const float byText = dict.GetFloat(key.c_str(), c.defaultString);
        const float byKey = dict.GetFloat(hashed, c.defaultString);
        EXPECT_EQ(memcmp(&byText, &c.asFloat, sizeof(float)), 0) << byText;
        EXPECT_EQ(memcmp(&byKey, &c.asFloat, sizeof(float)), 0) << byKey;
        // BoolValue gets the text itself and knows no key or default. Rows without a value pass
        // "0" and must therefore give false, even where the default would be true.
        EXPECT_EQ(vxDict::BoolValue(c.value ? c.value : "0"), c.value ? c.asBool : false);
        const char* stringDefault = c.defaultString ? c.defaultString : "none";
        EXPECT_STREQ(dict.GetString(hashed, stringDefault), c.value ? c.value : stringDefault);
    }
}

// The engine stores numbers and vectors through their text forms; the getters read them back.
TEST_F(Dict, GettersReadTheStoredTextForms) {
    vxDict dict;
    // These components have short exact forms in binary and in decimal, so nothing is lost in the
    // text and the comparison below can be exact.
    dict.Set("origin", vxVec3(1.5f, -2.25f, 100.0f).ToString());
    dict.Set("axis", vxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1).ToString());
    vxVec3 v;
    dict.GetVector("origin", nullptr, v);
    EXPECT_EQ(v, vxVec3(1.5f, -2.25f, 100.0f));
    vxMat3 m;
    dict.GetMatrix("axis", nullptr, m);
    EXPECT_EQ(m, vxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1));
}

TEST_F(Dict, ChecksumIsOverPairsSortedByKeyWithCase) {
    vxDict one;
    one.Set("a", "1");
    one.Set("B", "2");
    vxDict other;
    other.Set("B", "2");
    other.Set("a", "1");
    // The pairs were added in opposite order, and the sum must not depend on that.
    EXPECT_EQ(one.Checksum(), other.Checksum());
    // 'B' sorts before 'a'.
    EXPECT_EQ(one.Checksum(), CRC32_BlockChecksum("B2a1", 4));
    other.Set("a", "x");
    EXPECT_NE(one.Checksum(), other.Checksum());
    vxDict empty;
    // An empty dictionary gives the checksum of zero bytes, not an error.
    EXPECT_EQ(empty.Checksum(), CRC32_BlockChecksum("", 0));
}

TEST_F(Dict, AllocatedCountsTablesPairsAndHeapTexts) {
    vxDict dict;
    // A new dictionary already reports its two index tables, although it holds no pair.
    EXPECT_EQ(dict.Allocated(), (128u + 16u) * sizeof(int));
    dict.Set("k", "v");
    // The first pair brings in room for sixteen. On top of that, each pair in use counts once more
    // with one vxKeyValue and two pooled strings, so a second pair adds only that share and any
    // heap text.
    const size_t one =
        16 * sizeof(vxKeyValue) + (128u + 16u) * sizeof(int) + sizeof(vxKeyValue) + 2 * sizeof(vxPoolStr);
    EXPECT_EQ(dict.Allocated(), one);
    const std::string longText(50, 'L');
    dict.Set("long", longText.c_str());
    const size_t heap = PooledValue(dict, "long")->HeapSize();
    // Fifty characters and the terminator need 51 bytes. The string may reserve more, so only the
    // lower limit is fixed, and the total below uses the amount it reports.
    EXPECT_GE(heap, 51u);
    EXPECT_EQ(dict.Allocated(), one + sizeof(vxKeyValue) + 2 * sizeof(vxPoolStr) + heap);
}

TEST_F(Dict, PrintAndTheConsoleReports) {
    vxDict dict;
    dict.Set("zeta", "last");
    dict.Set("Alpha", "first");
    dict.Print();
    // Print keeps insertion order, with zeta before Alpha. The listings below are sorted, so the
    // same two entries appear there the other way round.
    EXPECT_EQ(testCommon.printed, "zeta = last\nAlpha = first\n");

    const vxCmdArgs noArgs{};
    testCommon.Reset();
    vxDict::ListKeys(noArgs);
    const std::string keys = testCommon.printed;
    EXPECT_LT(keys.find("Alpha\n"), keys.find("zeta\n"));
    // The number is taken from the pool and not written out here, since the pool is shared and may
    // hold more than this dictionary's keys.
    EXPECT_NE(keys.find(FormatTempString("%5d keys\n", vxDict::keyPool.Num())), std::string::npos);

    testCommon.Reset();
    vxDict::ListValues(noArgs);
    EXPECT_LT(testCommon.printed.find("first\n"), testCommon.printed.find("last\n"));
    EXPECT_NE(testCommon.printed.find(FormatTempString("%5d values\n", vxDict::valuePool.Num())), std::string::npos);

    testCommon.Reset();
    vxDict::ShowMemoryUsage(noArgs);
    // Sizes are shifted by ten bits and so rounded down to whole kilobytes: a pool of less than
    // 1024 bytes is shown as 0 KB.
    EXPECT_EQ(testCommon.printed,
              std::string(FormatTempString("%5d KB in %d keys\n", static_cast<int>(vxDict::keyPool.Size() >> 10),
                                           vxDict::keyPool.Num())) +
                  FormatTempString("%5d KB in %d values\n", static_cast<int>(vxDict::valuePool.Size() >> 10),
                                   vxDict::valuePool.Num()));
}

// Library stop clears the pools under live dictionaries; what they do afterwards is harmless
// and the pools work again.
TEST_F(Dict, DictionariesOutlivingTheShutdownReleaseHarmlessly) {
    vxDict survivor;
    survivor.Set("survivorKey", "a value long enough to sit on the heap");
    vxDict::Shutdown();
    EXPECT_EQ(vxDict::keyPool.Num(), 0);
    EXPECT_EQ(vxDict::valuePool.Num(), 0);
    // The pools are empty, but the survivor's pair still has its text and can still be looked up
    // without regard to case.
    EXPECT_STREQ(survivor.GetString("survivorkey"), "a value long enough to sit on the heap");
    // Replacing and then clearing makes the survivor release strings that the emptied pools no
    // longer know. Neither step may disturb them.
    survivor.Set("survivorKey", "replaced");
    survivor.Clear();

    vxDict::Init();
    vxDict fresh;
    fresh.Set("k", "v");
    // Exactly one key: nothing the survivor did after the shutdown left an entry behind in the
    // pool.
    EXPECT_EQ(vxDict::keyPool.Num(), 1);
    survivor.Set("K", "w");
    // The survivor takes part in pooling again: its "K" joins the "k" that the other dictionary
    // already holds.
    EXPECT_EQ(PooledKey(survivor, "k"), PooledKey(fresh, "k"));
}

TEST_F(Dict, StoredFormGoldenBytes) {
    vxDict dict;
    // The form starts with the number of pairs in four bytes, lowest first, followed by each key
    // and value with a zero byte after it. An empty dictionary is the count alone.
    EXPECT_EQ(Stored(dict), Bytes({0, 0, 0, 0}));
    dict.Set("a", "b");
    EXPECT_EQ(Stored(dict), Bytes({1, 0, 0, 0, 'a', 0, 'b', 0}));
    dict.Set("Key", "");
    dict.Set("A", "\xe9t\xe9");
    // "A" replaced the value of "a", so there are two pairs and the first keeps its stored
    // spelling. Bytes above 127 are written unchanged, and an empty value is just its terminator,
    // which gives the two zeros at the end.
    EXPECT_EQ(Stored(dict), Bytes({2, 0, 0, 0, 'a', 0, 0xe9, 't', 0xe9, 0, 'K', 'e', 'y', 0, 0}));

    vxDict many;
    for (int i = 0; i < 0x0123; i++) {
        many.Set(std::to_string(i).c_str(), "");
    }
    // 0x0123 pairs need two bytes of the count, so their order shows: 23 comes before 01. A
    // smaller count would look alike except for which end it stands at.
    EXPECT_EQ(Stored(many).substr(0, 8), Bytes({0x23, 0x01, 0, 0, '0', 0, 0, '1'}));
}

TEST_F(Dict, StoredFormRoundTrip) {
    vxDict dict;
    dict.Set("classname", "info_player_start");
    dict.Set("origin", "1 2 3");
    dict.Set("Name", "\xc3\xa9t\xc3\xa9 \"quoted\" \\ back");
    dict.Set("empty", "");
    MemoryFile f;
    dict.WriteToFileHandle(&f);
    vxDict loaded;
    loaded.Set("stale", "x");
    // Reading replaces what was there, so "stale" must be gone. The file was only written to so
    // far, and its read position is still at the start.
    loaded.ReadFromFileHandle(&f);
    EXPECT_EQ(Keys(loaded), Keys(dict));
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        EXPECT_STREQ(loaded.GetKeyVal(i)->GetValue().c_str(), dict.GetKeyVal(i)->GetValue().c_str());
    }
    EXPECT_EQ(loaded.Checksum(), dict.Checksum());
}

TEST_F(Dict, StoredTextLengthLimits) {
    vxDict dict;
    dict.Set("k", std::string(1022, 'x').c_str());
    // Four bytes of count, two for "k" and its terminator, and 1022 characters with theirs. This
    // is the longest value the writer accepts.
    EXPECT_EQ(Stored(dict).size(), 4u + 2u + 1023u);

    dict.Set("long", std::string(1023, 'y').c_str());
    MemoryFile f;
    EXPECT_THROW(dict.WriteToFileHandle(&f), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "vxDict::WriteToFileHandle: bad string");
    // The count, the whole first pair and the key "long" with its terminator had gone out before
    // the value was refused. A caller that catches the error is left with an incomplete file.
    EXPECT_EQ(f.data.size(), 4u + 2u + 1023u + 5u);  // what came before stays written

    MemoryFile accepted;
    // The reader takes one character more than the writer: 1023 here, while 1024 is refused below.
    accepted.data = Bytes({1, 0, 0, 0, 'k', 0}) + std::string(1023, 'z') + Bytes({0});
    vxDict loaded;
    loaded.ReadFromFileHandle(&accepted);
    EXPECT_EQ(strlen(loaded.GetString("k")), 1023u);

    MemoryFile refused;
    refused.data = Bytes({2, 0, 0, 0, 'a', 0, '1', 0, 'k', 0}) + std::string(1024, 'z') + Bytes({0});
    EXPECT_THROW(loaded.ReadFromFileHandle(&refused), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "vxDict::ReadFromFileHandle: bad string");
    // The dictionary held "k" from the previous read. That was cleared first, then "a" was read,
    // and the error struck in the second pair, so only "a" remains.
    EXPECT_EQ(Keys(loaded), (std::vector<std::string>{"a"}));
}

TEST_F(Dict, StoredEmptyKeysAreDroppedAndDuplicatesKeepTheLaterValue) {
    MemoryFile f;
    // The second pair has an empty key. Its value "x" is still read past, so the third pair starts
    // at the right byte, and that pair, "A", overwrites the value of "a".
    f.data = Bytes({3, 0, 0, 0, 'a', 0, '1', 0, 0, 'x', 0, 'A', 0, '2', 0});
    vxDict dict;
    dict.ReadFromFileHandle(&f);
    EXPECT_EQ(Keys(dict), (std::vector<std::string>{"a"}));
    EXPECT_STREQ(dict.GetString("a"), "2");

    MemoryFile negative;
    negative.data = Bytes({0xff, 0xff, 0xff, 0xff, 'a', 0, '1', 0});
    // A count of -1 reads no pairs and raises no error, but the pair from the previous read is
    // cleared all the same.
    dict.ReadFromFileHandle(&negative);
    EXPECT_EQ(dict.GetNumKeyVals(), 0);
}

// Truncated save games: a clear error naming the file, the pairs read so far kept, no huge
// allocation from the count and no read past the data.
TEST_F(Dict, TruncatedStoredFormIsAnError) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
        // Counts only pairs read completely before the data ended. With the largest count, one
        // pair is kept and the error comes at the second, so memory must follow the pairs found
        // and not the count announced.
        int pairsKept;
    };
    const Case cases[] = {
        {"short count", Bytes({1, 0}), "vxDict::ReadFromFileHandle: file 'save/test.sav' ended before the pair count",
         0},
        {"empty file", "", "vxDict::ReadFromFileHandle: file 'save/test.sav' ended before the pair count", 0},
        {"cut in a key", Bytes({3, 0, 0, 0, 'a', 0, '1', 0, 'b', 'c'}),
         "vxDict::ReadFromFileHandle: file 'save/test.sav' ended in pair 2 of 3", 1},
        {"cut after a key", Bytes({1, 0, 0, 0, 'a', 0}),
         "vxDict::ReadFromFileHandle: file 'save/test.sav' ended in pair 1 of 1", 0},
        {"absurd count", Bytes({0xff, 0xff, 0xff, 0x7f, 'a', 0, '1', 0}),
         "vxDict::ReadFromFileHandle: file 'save/test.sav' ended in pair 2 of 2147483647", 1},
    };
    for (const Case& c : cases) {
        MemoryFile f;
        f.data = c.bytes;
        vxDict dict;
        // Present before each read. It must be gone even when the count itself cannot be read, so
        // clearing comes before the first read that can fail.
        dict.Set("stale", "x");
        EXPECT_THROW(dict.ReadFromFileHandle(&f), vxTestError) << c.what;
        ASSERT_FALSE(testCommon.errors.empty());
        EXPECT_EQ(testCommon.errors.back(), c.message) << c.what;
        EXPECT_EQ(dict.GetNumKeyVals(), c.pairsKept) << c.what;
        EXPECT_EQ(dict.FindKey("stale"), nullptr) << c.what;
    }
}

namespace {

struct ParseResult {
    bool ok;
    std::vector<std::string> keys;
};

// With these flags lexer errors become warnings, so a test can look at the result after a broken
// text. Switching off string concatenation keeps a quoted key and the quoted value after it as two
// tokens. The file name given here appears in the messages the tests compare.
ParseResult ParseText(vxDict& dict, const char* text, int flags = LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT) {
    vxParser src(text, static_cast<int>(strlen(text)), "maps/test.def", flags);
    ParseResult result;
    result.ok = dict.Parse(src);
    // Taken whatever Parse answered, so tests can also see which pairs were stored before a
    // failure.
    result.keys = Keys(dict);
    return result;
}

bool Contains(const std::vector<std::string>& texts, const std::string& part) {
    // Looks for a part within each message, so a test need not know the whole line or how many
    // other warnings came with it.
    for (const std::string& text : texts) {
        if (text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST_F(Dict, ParseReadsABracedList) {
    vxDict dict;
    ParseResult r = ParseText(dict, "{\n \"classname\" \"light\"\n \"origin\" \"1 2 3\"\n \"}\" \"brace key\"\n}");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.keys, (std::vector<std::string>{"classname", "origin", "}"}));
    // A closing brace in quotes is a key like any other. Only the bare one ends the list, so the
    // parser has to look at the kind of token as well as its text.
    EXPECT_STREQ(dict.GetString("}"), "brace key");
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(Dict, ParseExpandsDefines) {
    vxDict dict;
    ParseResult r =
        ParseText(dict, "#define KIND \"light\"\n{ \"classname\" KIND\n#if 0\n\"skipped\" \"1\"\n#endif\n}");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.keys, (std::vector<std::string>{"classname"}));
    EXPECT_STREQ(dict.GetString("classname"), "light");
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(Dict, ParseOfADuplicateKeepsTheLaterValueAndAnswersFalse) {
    vxDict dict;
    ParseResult r = ParseText(dict, "{ \"a\" \"1\"\n\"A\" \"2\" }");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.keys, (std::vector<std::string>{"a"}));
    EXPECT_STREQ(dict.GetString("a"), "2");
    // The message gives the spelling and line of the second definition, while the dictionary keeps
    // the first spelling with the new value. The false result marks the duplicate, but reading
    // went on to the closing brace.
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"file maps/test.def, line 2: 'A' already defined"});
}

// Broken texts stop the reading with a message naming the file and line; nothing loops.
TEST_F(Dict, ParseOfBrokenTextsStops) {
    struct Case {
        const char* text;
        const char* message;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"{ \"a\" \"1\"\n", "file maps/test.def, line 2: Unexpected end of file", {"a"}},
        {"{ \"a\" \"1\" \"b\"", "file maps/test.def, line 1: Unexpected end of file", {"a"}},
        {"{", "file maps/test.def, line 1: Unexpected end of file", {}},
        {"\"a\" \"1\" }", "file maps/test.def, line 1: expected '{' but found 'a'", {}},
        {"", "file maps/test.def, line 1: couldn't find expected '{'", {}},
    };
    for (const Case& c : cases) {
        vxDict dict;
        // Clears the previous row's warnings, which could otherwise satisfy the check for this
        // one.
        testCommon.Reset();
        ParseResult r = ParseText(dict, c.text);
        EXPECT_FALSE(r.ok) << c.text;
        // A key whose value never came is not stored: after "b" the text ends and only "a"
        // remains.
        EXPECT_EQ(r.keys, c.keys) << c.text;
        EXPECT_TRUE(Contains(testCommon.warnings, c.message))
            << c.text << " -> " << (testCommon.warnings.empty() ? "" : testCommon.warnings[0]);
    }

    // With the lexer's errors fatal, the error ends the reading through the common object.
    vxDict dict;
    testCommon.Reset();
    // Without the flag that makes errors harmless, the same message goes to the common object,
    // whose test version throws. ParseText does not return a result in that case.
    EXPECT_THROW(ParseText(dict, "{ \"a\" \"1\"", LEXER_NO_STRING_CONCAT), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "file maps/test.def, line 1: Unexpected end of file");
}

TEST_F(Dict, ParseTakesAnUnquotedKeyAfterReportingIt) {
    vxDict dict;
    ParseResult r = ParseText(dict, "{ name \"value\" \"\" \"dropped\" }");
    // An unquoted key and an empty key each cause a warning but do not make the result false. The
    // empty key's value is read along with it, so the closing brace is still found in its place.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.keys, (std::vector<std::string>{"name"}));
    EXPECT_TRUE(Contains(testCommon.warnings, "file maps/test.def, line 1: Expected quoted string, but found 'name'"));
    EXPECT_TRUE(Contains(testCommon.warnings, "vxDict::FindKey: empty key"));
}

// Every change gives the dictionary a count it never had and no other dictionary has, so a
// lookup remembered with the count is never taken after a change or in another dictionary.
TEST_F(Dict, EveryChangeGivesANewChangeCount) {
    vxDict other;
    other.Set("b", "2");
    other.Set("c", "3");
    MemoryFile stored;
    // Written once and shared by the table below. The row that reads from it sets the position
    // back to the start first, so it does not depend on earlier reads.
    other.WriteToFileHandle(&stored);
    const struct {
        const char* what;
        std::function<void(vxDict&)> apply;
    } changes[] = {{"a new key", [](vxDict& d) { d.Set("z", "1"); }},
                   {"a value replaced", [](vxDict& d) { d.Set("a", "9"); }},
                   {"a value set to itself", [](vxDict& d) { d.Set("a", "1"); }},
                   {"a key deleted", [](vxDict& d) { d.Delete("a"); }},
                   {"cleared", [](vxDict& d) { d.Clear(); }},
                   {"copied into", [&](vxDict& d) { d.Copy(other); }},
                   {"assigned", [&](vxDict& d) { d = other; }},
                   {"defaults added", [&](vxDict& d) { d.SetDefaults(other); }},
                   {"transferred into",
                    [](vxDict& d) {
                        vxDict from;
                        from.Set("t", "1");
                        // The local source ends with this function, but its pair now belongs to
                        // the target and remains valid.
                        d.TransferKeyValues(from);
                    }},
                   {"read from a file",
                    [&](vxDict& d) {
                        stored.readPos = 0;
                        d.ReadFromFileHandle(&stored);
                    }},
                   {"parsed", [](vxDict& d) { ParseText(d, "{ \"p\" \"1\" }"); }}};
    // Gathers the counts of every dictionary in this test, before and after each change, so that
    // one search at the end can find any number given out twice.
    std::vector<uint64_t> seen = {other.ChangeCount()};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        vxDict dict;
        dict.Set("a", "1");
        // The count before the change is kept as well. Setting "a" to the value it already has
        // must still give a new one.
        seen.push_back(dict.ChangeCount());
        change.apply(dict);
        seen.push_back(dict.ChangeCount());
        // Nothing else moves it.
        dict.FindKey("a");
        dict.GetInt("b");
        EXPECT_EQ(dict.ChangeCount(), seen.back());
    }
    vxDict copied(other);
    // A copy holds the same pairs as its source but must get a count of its own, or a lookup
    // remembered for one would be taken in the other.
    seen.push_back(copied.ChangeCount());
    vxDict from;
    const uint64_t before = from.ChangeCount();
    // The source is empty, yet both sides count as changed: the target loses its pairs and the
    // source takes part in the exchange.
    copied.TransferKeyValues(from);
    EXPECT_NE(from.ChangeCount(), before);
    seen.push_back(from.ChangeCount());
    std::sort(seen.begin(), seen.end());
    // Sorting puts equal counts next to each other, so finding no equal neighbours proves that all
    // are different. The first is then also the smallest, and since it is not 0, none of them is.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_NE(seen.front(), 0u);
}
