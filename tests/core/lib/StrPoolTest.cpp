// The string pools: one string per text under the pool's case rule, reference counts, removal
// that keeps the hash in step with the list, and clearing while strings are still held.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/lib/StrPool.h"

TEST(StrPool, CaseInsensitivePoolKeepsTheFirstSpellingUntilTheLastHolderGoes) {
    vxStrPool pool;
    pool.SetCaseSensitive(false);
    const vxPoolStr* first = pool.AllocString("Name");
    const vxPoolStr* second = pool.AllocString("NAME");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second->c_str(), "Name");
    EXPECT_EQ(first->GetUserCount(), 2);
    EXPECT_EQ(first->GetPool(), &pool);
    EXPECT_EQ(pool.Num(), 1);

    pool.FreeString(first);
    EXPECT_EQ(pool.Num(), 1);
    pool.FreeString(second);
    EXPECT_EQ(pool.Num(), 0);

    const vxPoolStr* again = pool.AllocString("NAME");
    EXPECT_STREQ(again->c_str(), "NAME");
    pool.FreeString(again);
}

TEST(StrPool, CaseSensitivePoolKeepsSpellingsApart) {
    vxStrPool pool;
    const vxPoolStr* lower = pool.AllocString("abc");
    const vxPoolStr* upper = pool.AllocString("ABC");
    EXPECT_NE(lower, upper);
    EXPECT_EQ(pool.AllocString("abc"), lower);
    EXPECT_EQ(lower->GetUserCount(), 2);
    EXPECT_EQ(pool.Num(), 2);
    pool.FreeString(lower);
    pool.FreeString(lower);
    pool.FreeString(upper);
    EXPECT_EQ(pool.Num(), 0);
}

// Bytes above 0x7F do not fold; only 'A' to 'Z' do.
TEST(StrPool, CaseInsensitivePoolFoldsOnlyAsciiLetters) {
    vxStrPool pool;
    pool.SetCaseSensitive(false);
    const vxPoolStr* a = pool.AllocString("\xc9t\xc9");
    const vxPoolStr* b = pool.AllocString("\xe9T\xe9");
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.AllocString("\xc9T\xc9"), a);
    pool.FreeString(a);
    pool.FreeString(a);
    pool.FreeString(b);
}

// Removal renumbers the hash with the list: every survivor is still found, in creation order.
TEST(StrPool, FreeingKeepsOrderAndLookupsOfTheRest) {
    vxStrPool pool;
    const int count = 300;
    const vxPoolStr* held[count];
    for (int i = 0; i < count; i++) {
        held[i] = pool.AllocString(("text" + std::to_string(i)).c_str());
    }
    for (int i = 0; i < count; i += 3) {
        pool.FreeString(held[i]);
    }
    ASSERT_EQ(pool.Num(), count - (count + 2) / 3);
    int position = 0;
    for (int i = 0; i < count; i++) {
        if (i % 3 == 0) {
            continue;
        }
        EXPECT_EQ(pool[position], held[i]) << i;
        position++;
    }
    for (int i = 0; i < count; i++) {
        if (i % 3 == 0) {
            continue;
        }
        const vxPoolStr* found = pool.AllocString(("text" + std::to_string(i)).c_str());
        EXPECT_EQ(found, held[i]) << i;
        pool.FreeString(found);
        pool.FreeString(held[i]);
    }
    EXPECT_EQ(pool.Num(), 0);
}

// Most strings freed, in an order that leaves gaps everywhere, then new ones pooled: the
// survivors keep their places and are found, freed and pooled again like any other.
TEST(StrPool, HeavyFreeingKeepsTheSurvivorsInOrder) {
    vxStrPool pool;
    const int count = 100;
    const vxPoolStr* held[count];
    for (int i = 0; i < count; i++) {
        held[i] = pool.AllocString(("s" + std::to_string(i)).c_str());
    }
    std::vector<int> survivors;
    for (int i = 0; i < count; i++) {
        if (i % 10 == 7) {
            survivors.push_back(i);
        } else {
            pool.FreeString(held[i]);
        }
    }
    const vxPoolStr* late = pool.AllocString("late");
    ASSERT_EQ(pool.Num(), static_cast<int>(survivors.size()) + 1);
    for (size_t i = 0; i < survivors.size(); i++) {
        EXPECT_EQ(pool[static_cast<int>(i)], held[survivors[i]]) << i;
        EXPECT_EQ(pool.AllocString(held[survivors[i]]->c_str()), held[survivors[i]]);
        EXPECT_EQ(held[survivors[i]]->GetUserCount(), 2);
    }
    EXPECT_EQ(pool[pool.Num() - 1], late);
    // Freed texts are pooled anew.
    const vxPoolStr* again = pool.AllocString("s3");
    EXPECT_EQ(again->GetUserCount(), 1);
    EXPECT_EQ(pool[pool.Num() - 1], again);
    pool.FreeString(again);
    pool.FreeString(late);
    for (int i : survivors) {
        pool.FreeString(held[i]);
        pool.FreeString(held[i]);
    }
    EXPECT_EQ(pool.Num(), 0);
    const vxPoolStr* fresh = pool.AllocString("s7");
    EXPECT_EQ(fresh->GetUserCount(), 1);
    EXPECT_EQ(pool.Num(), 1);
    pool.FreeString(fresh);
}

TEST(StrPool, CopyStringTakesAReferenceOrPoolsTheText) {
    vxStrPool pool;
    vxStrPool other;
    const vxPoolStr* mine = pool.AllocString("x");
    EXPECT_EQ(pool.CopyString(mine), mine);
    EXPECT_EQ(mine->GetUserCount(), 2);

    const vxPoolStr* foreign = other.AllocString("x");
    const vxPoolStr* copied = pool.CopyString(foreign);
    EXPECT_EQ(copied, mine);
    EXPECT_EQ(mine->GetUserCount(), 3);
    EXPECT_EQ(foreign->GetUserCount(), 1);

    const vxPoolStr* fresh = pool.CopyString(other.AllocString("y"));
    EXPECT_EQ(fresh->GetPool(), &pool);
    EXPECT_STREQ(fresh->c_str(), "y");
    for (int i = 0; i < 3; i++) {
        pool.FreeString(mine);
    }
    pool.FreeString(fresh);
    other.FreeString(foreign);
    other.FreeString(other[0]);
    EXPECT_EQ(pool.Num(), 0);
    EXPECT_EQ(other.Num(), 0);
}

// Strings still held when the pool is cleared (library stop) leave it as orphans: the pool is
// empty and usable, and the holders' later releases are harmless (ASan checks this).
TEST(StrPool, ReleasingAfterClearIsHarmless) {
    vxStrPool pool;
    const vxPoolStr* twice = pool.AllocString("held twice");
    pool.AllocString("held twice");
    const vxPoolStr* once = pool.AllocString("a text long enough to live on the heap");
    pool.Clear();
    EXPECT_EQ(pool.Num(), 0);
    EXPECT_EQ(twice->GetPool(), nullptr);
    EXPECT_STREQ(once->c_str(), "a text long enough to live on the heap");

    const vxPoolStr* fresh = pool.AllocString("held twice");
    EXPECT_NE(fresh, twice);
    EXPECT_EQ(fresh->GetUserCount(), 1);

    pool.FreeString(twice);
    pool.FreeString(twice);
    pool.FreeString(once);
    pool.FreeString(nullptr);
    EXPECT_EQ(pool.Num(), 1);
    pool.FreeString(fresh);
    EXPECT_EQ(pool.Num(), 0);
}

// A pool destroyed at process exit before a holder lets go of its string.
TEST(StrPool, ReleasingAfterThePoolIsGoneIsHarmless) {
    const vxPoolStr* held;
    {
        vxStrPool pool;
        held = pool.AllocString("outlives its pool");
    }
    vxStrPool another;
    another.FreeString(held);
    EXPECT_EQ(another.Num(), 0);
}

TEST(StrPool, SizeCountsObjectsTablesAndHeapTexts) {
    vxStrPool pool;
    const size_t empty = pool.Size();
    // The tables count by their sizes whether or not they are allocated yet.
    EXPECT_GE(empty, (1024u + 1024u) * sizeof(int));
    const vxPoolStr* inlineText = pool.AllocString("short");
    EXPECT_EQ(inlineText->HeapSize(), 0u);
    const size_t withOne = pool.Size();
    EXPECT_EQ(withOne, empty + 16 * sizeof(vxPoolStr*) + sizeof(vxPoolStr));
    const vxPoolStr* heapText = pool.AllocString(std::string(40, 'h').c_str());
    EXPECT_GE(heapText->HeapSize(), 41u);
    EXPECT_EQ(pool.Size(), withOne + sizeof(vxPoolStr) + heapText->HeapSize());
    pool.FreeString(inlineText);
    pool.FreeString(heapText);
}

// A pool far past its first bucket count: every text is found again as the same string under
// the pool's case rule, in order, and frees and re-pooling after the growth keep that.
TEST(StrPool, APoolOfManyTextsFindsEachOneAgain) {
    vxStrPool pool;
    pool.SetCaseSensitive(false);
    std::vector<const vxPoolStr*> pooled;
    for (int i = 0; i < 5000; i++) {
        pooled.push_back(pool.AllocString(("Key_" + std::to_string(i)).c_str()));
    }
    ASSERT_EQ(pool.Num(), 5000);
    for (int i = 0; i < 5000; i++) {
        ASSERT_EQ(pool.AllocString(("KEY_" + std::to_string(i)).c_str()), pooled[i]) << i;
        ASSERT_EQ(pooled[i]->GetUserCount(), 2);
        ASSERT_EQ(pool[i], pooled[i]);
    }
    for (int i = 0; i < 5000; i += 2) {
        pool.FreeString(pooled[i]);
        pool.FreeString(pooled[i]);
    }
    ASSERT_EQ(pool.Num(), 2500);
    for (int i = 1; i < 5000; i += 2) {
        ASSERT_EQ(pool.AllocString(("key_" + std::to_string(i)).c_str()), pooled[i]) << i;
    }
    const vxPoolStr* fresh = pool.AllocString("key_0");
    EXPECT_STREQ(fresh->c_str(), "key_0");
    EXPECT_EQ(fresh->GetUserCount(), 1);
    EXPECT_EQ(pool.Num(), 2501);
    pool.FreeString(fresh);
    for (int i = 1; i < 5000; i += 2) {
        ASSERT_EQ(pooled[i]->GetUserCount(), 3);
        for (int k = 0; k < 3; k++) {
            pool.FreeString(pooled[i]);
        }
    }
    EXPECT_EQ(pool.Num(), 0);
}

// The index hash folds exactly 'A' to 'Z' at every position of texts of every length, so the
// neighbours of the letters ('@', '[', '`', '{') and bytes above 127 keep their own values.
TEST(StrPool, IndexHashFoldsOnlyAsciiLettersAtEveryPosition) {
    const std::string mixed =
        "AZaz@[`{\xc1\xda\xe1\xfa"
        "09_/Mq";
    for (size_t length = 1; length <= 2 * mixed.size(); length++) {
        std::string text;
        for (size_t i = 0; i < length; i++) {
            text += mixed[(i * 7 + length) % mixed.size()];
        }
        std::string lowered = text;
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c + 32);
            }
        }
        SCOPED_TRACE(text);
        EXPECT_EQ(vxTextIndexHash(text.c_str(), true), vxTextIndexHash(lowered.c_str(), true));
        for (size_t i = 0; i < length; i++) {
            // A flipped 0x20 bit folds away only for a letter.
            std::string flipped = text;
            flipped[i] = static_cast<char>(flipped[i] ^ 0x20);
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
            EXPECT_EQ(vxTextIndexHash(flipped.c_str(), true) == vxTextIndexHash(text.c_str(), true), letter) << i;
            EXPECT_NE(vxTextIndexHash(flipped.c_str(), false), vxTextIndexHash(text.c_str(), false)) << i;
        }
    }
    EXPECT_NE(vxTextIndexHash("", true), vxTextIndexHash("a", true));
}

// Texts that differ in a digit or two, as numbered keys do, get values of their own.
TEST(StrPool, IndexHashSpreadsNumberedKeys) {
    std::vector<int> values;
    for (int i = 0; i < 10000; i++) {
        values.push_back(vxTextIndexHash(("target" + std::to_string(i)).c_str(), true));
    }
    std::sort(values.begin(), values.end());
    const size_t distinct = static_cast<size_t>(std::unique(values.begin(), values.end()) - values.begin());
    EXPECT_GE(distinct, 9990u);
    std::vector<int> buckets(1024);
    for (int v : values) {
        buckets[v & 1023]++;
    }
    EXPECT_LE(*std::max_element(buckets.begin(), buckets.end()), 30);
}

// A pooled string carries its text's folded hash under either case rule, the length-given hash
// is the terminated one's, and a caller's length and hash find the very string the text does.
TEST(StrPool, PooledStringsCarryTheirFoldedHash) {
    for (bool caseSensitive : {true, false}) {
        SCOPED_TRACE(caseSensitive);
        vxStrPool pool;
        pool.SetCaseSensitive(caseSensitive);
        std::vector<const vxPoolStr*> held;
        for (int length = 0; length <= 20; length++) {
            std::string text;
            for (int i = 0; i < length; i++) {
                text += static_cast<char>("KeyName_09"[(i * 3 + length) % 10]);
            }
            const int folded = vxTextIndexHash(text.c_str(), true);
            EXPECT_EQ(vxTextIndexHash(text.c_str(), length, true), folded) << text;
            EXPECT_EQ(vxTextIndexHash(text.c_str(), length, false), vxTextIndexHash(text.c_str(), false)) << text;
            const vxPoolStr* pooled = pool.AllocString(text.c_str());
            EXPECT_EQ(pooled->FoldedHash(), folded) << text;
            EXPECT_EQ(pool.AllocString(text.c_str(), length, folded), pooled) << text;
            held.push_back(pooled);
            held.push_back(pooled);
        }
        // Spellings share a bucket; only the case-insensitive pool takes them for one text.
        const vxPoolStr* lower = pool.AllocString("origin");
        const vxPoolStr* upper = pool.AllocString("ORIGIN");
        EXPECT_EQ(lower == upper, !caseSensitive);
        EXPECT_EQ(upper->FoldedHash(), lower->FoldedHash());
        EXPECT_STREQ(upper->c_str(), caseSensitive ? "ORIGIN" : "origin");
        pool.FreeString(lower);
        pool.FreeString(upper);
        for (const vxPoolStr* pooled : held) {
            pool.FreeString(pooled);
        }
        EXPECT_EQ(pool.Num(), 0);
    }
}

// A lately pooled text is found by its exact bytes alone. Texts of one length and the same first
// and last byte share a recent slot, so a difference anywhere between must still tell them apart,
// for every length the word compares read from both ends.
TEST(StrPool, RecentTextsAreFoundOnlyByTheirExactBytes) {
    vxStrPool pool;
    for (int length = 1; length <= 40; length++) {
        std::string base(static_cast<size_t>(length), 'm');
        base[0] = 'a';
        base[static_cast<size_t>(length) - 1] = 'z';
        const vxPoolStr* pooled = pool.AllocString(base.c_str(), length);
        ASSERT_EQ(pool.FindRecent(base.c_str(), length), pooled) << length;
        for (int p = 1; p + 1 < length; p++) {
            std::string other = base;
            other[static_cast<size_t>(p)] = 'q';
            EXPECT_EQ(pool.FindRecent(other.c_str(), length), nullptr) << length << " at " << p;
            const vxPoolStr* distinct = pool.AllocString(other.c_str(), length);
            EXPECT_NE(distinct, pooled) << length << " at " << p;
            EXPECT_EQ(distinct->c_str(), other);
            pool.FreeString(distinct);
        }
        EXPECT_EQ(pool.AllocString(base.c_str(), length), pooled);
        EXPECT_EQ(pooled->GetUserCount(), 2);
        pool.FreeString(pooled);
        pool.FreeString(pooled);
    }
    EXPECT_EQ(pool.Num(), 0);
}

// A destroyed string is never found again through the recent slots, whatever spelling found it
// last, and a cleared pool forgets them all; the pool then makes the text anew.
TEST(StrPool, RecentSlotsForgetDestroyedAndClearedStrings) {
    vxStrPool pool;
    pool.SetCaseSensitive(false);
    const vxPoolStr* first = pool.AllocString("Key", 3);
    const vxPoolStr* other = pool.AllocString("KEY", 3);
    ASSERT_EQ(first, other);
    EXPECT_EQ(pool.FindRecent("KEY", 3), nullptr);
    pool.FreeString(first);
    pool.FreeString(other);
    EXPECT_EQ(pool.Num(), 0);
    EXPECT_EQ(pool.FindRecent("Key", 3), nullptr);
    EXPECT_EQ(pool.FindRecent("KEY", 3), nullptr);
    const vxPoolStr* again = pool.AllocString("KEY", 3);
    EXPECT_EQ(again->GetUserCount(), 1);
    EXPECT_STREQ(again->c_str(), "KEY");

    pool.Clear();
    EXPECT_EQ(again->GetPool(), nullptr);
    EXPECT_EQ(pool.FindRecent("KEY", 3), nullptr);
    const vxPoolStr* fresh = pool.AllocString("KEY", 3);
    EXPECT_NE(fresh, again);
    EXPECT_EQ(fresh->GetPool(), &pool);
    pool.FreeString(again);
    pool.FreeString(fresh);
}
