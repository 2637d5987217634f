// Growable, fixed and linked lists: growth by granularity, copying, removal, sorting and the
// unlinking of intrusive nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/lib/LinkList.h"
#include "core/lib/List.h"
#include "core/lib/StaticList.h"
#include "core/lib/Str.h"

namespace {

// The defaults 7 and 1.5 are neither zero nor a repeated byte, so a default-constructed record can
// be told apart from zeroed slots and from storage filled with a byte pattern.
struct defaultedRecord_t {
    int32_t number = 7;
    float value = 1.5f;
};

}  // namespace

// A specialization has to be declared in a namespace that encloses its template, so the anonymous
// namespace closes before it and reopens after it. It must also come before the first use that
// would instantiate the trait for this record.
template <>
struct vxListUnconstructedRecords<defaultedRecord_t> : std::true_type {};

namespace {

// Reads through Num() and operator[], so slots that are allocated but not in use stay out of the
// result. Tests can then compare a whole list with one EXPECT_EQ.
std::vector<int> Contents(const vxList<int>& list) {
    std::vector<int> values;
    for (int i = 0; i < list.Num(); i++) {
        values.push_back(list[i]);
    }
    return values;
}

// The granularity is set before the first append, so the storage size follows from it: three
// values at step 4 occupy 4 slots, seven values at the default step occupy 16.
vxList<int> ListOf(std::initializer_list<int> values, int granularity = 16) {
    vxList<int> list(granularity);
    for (int v : values) {
        list.Append(v);
    }
    return list;
}

// The sign of the difference gives the order, which holds as long as the subtraction fits an int.
// The values sorted here lie between -3 and 1008.
int CompareInts(const int* a, const int* b) { return *a - *b; }

// Counts live elements, to show the storage holds constructed objects and frees them all.
struct Tracked {
    // Both constructors raise this and the destructor lowers it, while assignment leaves it alone
    // because no element is created. It is static and outlives each test, so a test sets it to 0
    // before counting.
    static int live;
    static int constructed;  // by the default constructor
    static int assigned;
    int value = 0;
    Tracked() {
        live++;
        constructed++;
    }
    // Counts as a live element but not in `constructed`, so that counter stays a pure measure of
    // default construction.
    Tracked(const Tracked& other) : value(other.value) { live++; }
    Tracked& operator=(const Tracked& other) {
        value = other.value;
        assigned++;
        return *this;
    }
    ~Tracked() { live--; }
};
int Tracked::live = 0;
int Tracked::constructed = 0;
int Tracked::assigned = 0;

}  // namespace

// The expected size is the number of appends rounded up to a multiple of the step: 17 at step 16
// gives 32, 6 at step 5 gives 10. The rows with 0 and -4 show that a step below 1 is replaced by
// 16, which GetGranularity() then reports.
TEST(ListGrowth, AppendGrowsToTheNextMultipleOfTheGranularity) {
    struct Case {
        int granularity;
        int appends;
        int expectedSize;
        int expectedGranularity;
    };
    const Case cases[] = {
        {16, 1, 16, 16}, {16, 16, 16, 16}, {16, 17, 32, 16}, {16, 33, 48, 16}, {5, 1, 5, 5},
        {5, 6, 10, 5},   {1, 3, 3, 1},     {0, 1, 16, 16},   {0, 17, 32, 16},  {-4, 1, 16, 16},
    };
    for (const Case& c : cases) {
        vxList<int> list(c.granularity);
        for (int i = 0; i < c.appends; i++) {
            // Append returns the index of the new element, which equals the count before the call.
            EXPECT_EQ(list.Append(i * 3), i);
        }
        EXPECT_EQ(list.Num(), c.appends) << c.granularity << "/" << c.appends;
        EXPECT_EQ(list.NumAllocated(), c.expectedSize) << c.granularity << "/" << c.appends;
        EXPECT_EQ(list.GetGranularity(), c.expectedGranularity) << c.granularity;
        for (int i = 0; i < c.appends; i++) {
            EXPECT_EQ(list[i], i * 3);
        }
    }
}

TEST(ListGrowth, AFullListOfUnevenSizeGrowsToTheMultipleAboveIt) {
    vxList<int> list;
    // Resize allocates exactly what it is given, without rounding to the granularity of 16, and
    // leaves the count at 0.
    list.Resize(20);
    for (int i = 0; i < 20; i++) {
        list.Append(i);
    }
    EXPECT_EQ(list.NumAllocated(), 20);
    // The 21st element takes the size to 32, the first multiple of 16 above 20, and not to 20 + 16
    // = 36.
    list.Append(20);
    EXPECT_EQ(list.NumAllocated(), 32);
    EXPECT_EQ(Contents(list).back(), 20);
    EXPECT_EQ(Contents(list).front(), 0);
}

TEST(ListGrowth, ResizeKeepsWhatFitsAndZeroFrees) {
    vxList<int> list = ListOf({1, 2, 3, 4, 5});
    // The address of the first slot serves as a mark for the storage: if Resize(16) allocated
    // afresh, the elements would normally lie elsewhere.
    const int* before = &list[0];
    list.Resize(16);
    EXPECT_EQ(&list[0], before) << "same size reallocates nothing";

    // A size below the count cuts the list from the end: of five elements the first three stay,
    // and the count drops with the size.
    list.Resize(3);
    EXPECT_EQ(list.Num(), 3);
    EXPECT_EQ(list.NumAllocated(), 3);
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 3}));

    list.Resize(40);
    EXPECT_EQ(list.Num(), 3);
    EXPECT_EQ(list.NumAllocated(), 40);
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 3}));

    list.Resize(0);
    EXPECT_EQ(list.Num(), 0);
    EXPECT_EQ(list.NumAllocated(), 0);
    // The granularity outlives the freeing, so the next append allocates one step of 16 again.
    list.Append(9);
    EXPECT_EQ(list.NumAllocated(), 16);
}

TEST(ListGrowth, SetGranularityRoundsAnAllocatedListToTheNewStep) {
    vxList<int> list;
    for (int i = 0; i < 17; i++) {
        list.Append(i);
    }
    ASSERT_EQ(list.NumAllocated(), 32);
    // The size is worked out anew from the 17 elements in use, not from the 32 slots: rounded up
    // to a multiple of 8 that is 24, so the storage shrinks.
    list.SetGranularity(8);
    EXPECT_EQ(list.NumAllocated(), 24);
    // 17 elements fill exactly one step of 17, which leaves no free slot. The append further down
    // therefore has to grow the list.
    list.SetGranularity(17);
    EXPECT_EQ(list.NumAllocated(), 17);
    list.SetGranularity(0);
    EXPECT_EQ(list.NumAllocated(), 17) << "a step of 0 has nothing to round to";
    // Growth needs a real step, so the stored 0 becomes 16 here, and 18 elements round up to 32.
    list.Append(17);
    EXPECT_EQ(list.NumAllocated(), 32);
    EXPECT_EQ(list.GetGranularity(), 16);
    EXPECT_EQ(Contents(list).size(), 18u);

    vxList<int> emptied;
    emptied.Append(1);
    // Removal leaves the 16 slots allocated with a count of 0, the state in which SetGranularity
    // frees the storage rather than resizing it.
    emptied.RemoveIndex(0);
    emptied.SetGranularity(4);
    EXPECT_EQ(emptied.NumAllocated(), 0) << "an allocated list with no elements is cleared";

    vxList<int> unallocated;
    // With no storage there is nothing to round, so the call takes effect at the first append,
    // which allocates 4 slots.
    unallocated.SetGranularity(4);
    EXPECT_EQ(unallocated.NumAllocated(), 0);
    unallocated.Append(1);
    EXPECT_EQ(unallocated.NumAllocated(), 4);
}

TEST(ListStorage, HoldsConstructedElementsAndFreesThemAll) {
    Tracked::live = 0;
    {
        vxList<Tracked> list;
        // Every allocated slot holds a constructed object, used or not, so 20 are alive while the
        // count is still 0.
        list.Resize(20);
        EXPECT_EQ(Tracked::live, 20);
        Tracked t;
        t.value = 7;
        // The element goes into a slot that is already constructed, so appending adds no live
        // object. The total of 41 below is 20 slots, the local `t` and 20 slots of the copy.
        list.Append(t);
        vxList<Tracked> copy(list);
        EXPECT_EQ(Tracked::live, 41);
        EXPECT_EQ(copy[0].value, 7);
        // Clear destroys the copy's 20 slots at once, which leaves the first list's 20 and `t`.
        copy.Clear();
        EXPECT_EQ(Tracked::live, 21);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(ListRemove, RemoveIndexKeepsOrderAndIgnoresIndicesOutOfRange) {
    vxList<int> list = ListOf({10, 11, 12, 13, 14});
    EXPECT_FALSE(list.RemoveIndex(-1));
    // Index 5 equals the count and is the first one out of range. A refused call returns false and
    // moves nothing.
    EXPECT_FALSE(list.RemoveIndex(5));
    EXPECT_EQ(Contents(list), (std::vector<int>{10, 11, 12, 13, 14}));

    EXPECT_TRUE(list.RemoveIndex(1));
    EXPECT_EQ(Contents(list), (std::vector<int>{10, 12, 13, 14}));
    // Four elements are left, so index 3 is the last one. Together with index 1 before and index 0
    // after, this covers removal from the middle, the end and the front.
    EXPECT_TRUE(list.RemoveIndex(3));
    EXPECT_TRUE(list.RemoveIndex(0));
    EXPECT_EQ(Contents(list), (std::vector<int>{12, 13}));
    EXPECT_EQ(list.NumAllocated(), 16) << "removal keeps the storage";
}

TEST(ListCopy, CopiesCountSizeGranularityAndElements) {
    vxList<int> source = ListOf({1, 2, 3}, 4);
    vxList<int> target = ListOf({9, 9, 9, 9, 9, 9, 9});
    // The target holds 7 elements in 16 slots and gives up count, size and step alike: afterwards
    // it has 3 elements in 4 slots with a step of 4.
    target = source;
    EXPECT_EQ(target.Num(), 3);
    EXPECT_EQ(target.NumAllocated(), 4);
    EXPECT_EQ(target.GetGranularity(), 4);
    EXPECT_EQ(Contents(target), Contents(source));
    target[0] = 100;
    EXPECT_EQ(source[0], 1) << "the copy has storage of its own";

    vxList<int> empty(8);
    // The source has no storage, so the target frees its own and takes over the step of 8.
    target = empty;
    EXPECT_EQ(target.Num(), 0);
    EXPECT_EQ(target.NumAllocated(), 0);
    EXPECT_EQ(target.GetGranularity(), 8);
}

TEST(ListCopy, SelfAssignmentLeavesTheListUnchanged) {
    vxList<int> list = ListOf({4, 5, 6}, 4);
    vxList<int>& alias = list;
    // Assignment through the alias is self-assignment. If the target's storage were freed before
    // the source was read, the elements would be lost here.
    list = alias;
    EXPECT_EQ(Contents(list), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(list.NumAllocated(), 4);
    EXPECT_EQ(list.GetGranularity(), 4);

    Tracked::live = 0;
    {
        vxList<Tracked> tracked;
        tracked.Resize(3);
        vxList<Tracked>& trackedAlias = tracked;
        tracked = trackedAlias;
        // Still three live objects: the assignment neither leaked the old slots nor left extra
        // ones behind.
        EXPECT_EQ(Tracked::live, 3);
        EXPECT_EQ(tracked.NumAllocated(), 3);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(ListSort, SortsTheElementsInUseByTheComparison) {
    // The inputs cover the empty list, a single element, repeated values, negatives and a fully
    // reversed order.
    const std::vector<std::vector<int>> inputs = {
        {}, {1}, {2, 1}, {3, 1, 2}, {5, 5, 1, 5, 0, -3, 9, 5}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1},
    };
    for (const std::vector<int>& input : inputs) {
        vxList<int> list;
        for (int v : input) {
            list.Append(v);
        }
        list.Sort(CompareInts);
        std::vector<int> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Contents(list), expected);
    }

    vxList<int> big;
    for (int i = 0; i < 1000; i++) {
        // 1009 is prime and does not divide 7919, so the 1000 values are distinct and well
        // scattered: i = 1 gives 856, i = 2 gives 703. The largest product, 999 * 7919, is below 8
        // million and fits an int.
        big.Append((i * 7919) % 1009);
    }
    big.Sort(CompareInts);
    const std::vector<int> sorted = Contents(big);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    EXPECT_EQ(sorted.size(), 1000u);
}

// A comparison that contradicts itself must not take the sort outside the array.
TEST(ListSort, InconsistentComparisonStaysInsideTheList) {
    vxList<int> list;
    for (int i = 0; i < 300; i++) {
        list.Append(i);
    }
    // By this comparison each element is greater than every other, even in both directions at
    // once. A scan that relies on meeting a smaller element to stop would run off the end.
    list.Sort([](const int*, const int*) { return 1; });
    list.Sort([](const int*, const int*) { return -1; });
    // The answer depends on parity alone and is the same for both argument orders: 1 and 2 compare
    // as 1 either way round, 2 and 4 as -1 either way round.
    list.Sort([](const int* a, const int* b) { return (*a ^ *b) & 1 ? 1 : -1; });
    std::vector<int> values = Contents(list);
    // The order after such a sort is unspecified, so a copy is sorted properly first. It then
    // reads 0 to 299 exactly when no element was lost or doubled.
    std::sort(values.begin(), values.end());
    for (int i = 0; i < 300; i++) {
        ASSERT_EQ(values[i], i) << "every element kept once";
    }
}

namespace {

int CompareStrings(const vxStr* a, const vxStr* b) { return vxStr::Compare(a->c_str(), b->c_str()); }

// The range is half open: `end` itself lies outside, so the address of the following element can
// serve as the end of this one.
bool TextIsInside(const vxStr& s, const void* begin, const void* end) {
    return s.c_str() >= static_cast<const char*>(begin) && s.c_str() < static_cast<const char*>(end);
}

// A string's text lies in its own inline buffer or on the heap, never in another element.
bool TextIsItsOwn(const vxList<vxStr>& list, int i) {
    const vxStr* first = &list[0];
    if (TextIsInside(list[i], first + i, first + i + 1)) {
        return true;
    }
    return !TextIsInside(list[i], first, first + list.NumAllocated());
}

}  // namespace

TEST(ListOfStrings, SortMovesStringsWhoseTextLiesInsideThem) {
    const char* texts[] = {"pear",  "a string long enough for the heap",
                           "apple", "",
                           "zebra", "another text that does not fit inline",
                           "fig",   "Fig",
                           "apple", "mango"};
    vxList<vxStr> list;
    for (int round = 0; round < 5; round++) {
        // Ten texts in five rounds make 50 elements, with "apple" twice per round, so the sort
        // meets many equal strings, both short and long.
        for (const char* text : texts) {
            list.Append(text);
        }
    }
    list.Sort(CompareStrings);
    ASSERT_EQ(list.Num(), 50);
    for (int i = 0; i < list.Num(); i++) {
        EXPECT_TRUE(TextIsItsOwn(list, i)) << i;
        if (i > 0) {
            // Equal neighbours are expected because of the repeats, hence at most 0 rather than
            // below 0.
            EXPECT_LE(vxStr::Compare(list[i - 1].c_str(), list[i].c_str()), 0) << i;
        }
    }
    EXPECT_STREQ(list[0].c_str(), "");
    // The five empty strings take indices 0 to 4. "Fig" follows at 5 because the comparison is
    // case-sensitive and upper-case letters sort before lower-case ones.
    EXPECT_STREQ(list[5].c_str(), "Fig");
    EXPECT_STREQ(list[49].c_str(), "zebra");

    // Each element is a string of its own: changing one leaves its neighbours alone.
    list[5] = "changed";
    EXPECT_STREQ(list[4].c_str(), "");
    EXPECT_STREQ(list[6].c_str(), "Fig");
}

TEST(ListOfStrings, CopyRemoveAndResizeKeepTheTexts) {
    vxList<vxStr> list;
    list.Append("one");
    list.Append("a second text too long for the inline buffer");
    list.Append("three");
    // Copied before the removal, so the copy must still begin with "one" after the original has
    // been shifted and resized.
    vxList<vxStr> copy(list);
    list.RemoveIndex(0);
    // Moves the strings into new storage. The inline text of "three" must then be found in its new
    // slot, while the long text stays reachable on the heap.
    list.Resize(40);
    EXPECT_STREQ(list[0].c_str(), "a second text too long for the inline buffer");
    EXPECT_STREQ(list[1].c_str(), "three");
    EXPECT_TRUE(TextIsItsOwn(list, 1));
    EXPECT_STREQ(copy[0].c_str(), "one");
    EXPECT_TRUE(TextIsItsOwn(copy, 0));
    copy = list;
    // Assigning a list of strings to itself must leave both the count and the texts as they were.
    copy = copy;
    EXPECT_EQ(copy.Num(), 2);
    EXPECT_STREQ(copy[1].c_str(), "three");
}

TEST(StaticList, AppendsWithinTheCapacityAndRefusesBeyondIt) {
    vxStaticList<int, 3> list;
    EXPECT_EQ(list.Num(), 0);
    EXPECT_EQ(list.Append(7), 0);
    EXPECT_EQ(list.Append(8), 1);
    EXPECT_EQ(list.Append(9), 2);
    // A full list answers -1 in place of an index, and the count stays at 3.
    EXPECT_EQ(list.Append(10), -1);
    EXPECT_EQ(list.Num(), 3);
    EXPECT_EQ(list[2], 9);
    // Clear makes the whole capacity usable again, so the next append returns index 0.
    list.Clear();
    EXPECT_EQ(list.Num(), 0);
    EXPECT_EQ(list.Append(11), 0);
    EXPECT_EQ(list[0], 11);
}

namespace {

// The node is part of the item and stores the item's address as its owner. An Item must therefore
// stay where it was built while its node is in use; the tests keep them as named locals.
struct Item {
    int id;
    vxLinkList<Item> node;
    explicit Item(int itemId) : id(itemId) { node.SetOwner(this); }
};

// Next() returns the owner of the following node, not the node, so each step goes back through
// item->node. It returns null past the last member, which ends the loop, and also for an empty
// list.
std::vector<int> Walk(const vxLinkList<Item>& head) {
    std::vector<int> ids;
    for (Item* item = head.Next(); item != nullptr; item = item->node.Next()) {
        ids.push_back(item->id);
    }
    return ids;
}

// From the head, Prev() yields the last member. Walking both ways checks both sets of links, since
// a wrong back link would not show in Walk.
std::vector<int> WalkBack(const vxLinkList<Item>& head) {
    std::vector<int> ids;
    for (Item* item = head.Prev(); item != nullptr; item = item->node.Prev()) {
        ids.push_back(item->id);
    }
    return ids;
}

// An unlinked node is its own head, counts no members and has no neighbours. An empty list head
// satisfies the same test.
bool IsAlone(const vxLinkList<Item>& node) {
    return node.ListHead() == &node && node.Num() == 0 && node.Next() == nullptr && node.Prev() == nullptr;
}

}  // namespace

TEST(LinkList, AFreshNodeIsAListOfItsOwn) {
    Item item(1);
    EXPECT_TRUE(IsAlone(item.node));
    EXPECT_EQ(item.node.Owner(), &item);
    vxLinkList<Item> head;
    // No owner was set for this node, which is how a plain list head differs from a member.
    EXPECT_EQ(head.Owner(), nullptr);
    EXPECT_TRUE(Walk(head).empty());
}

TEST(LinkList, InsertionsLinkInOrderBothWays) {
    vxLinkList<Item> head;
    Item a(1), b(2), c(3), d(4), e(5);
    a.node.AddToEnd(head);
    b.node.AddToEnd(head);
    c.node.AddToFront(head);
    // The order develops as 1, then 1 2, then 3 1 2, then 3 1 4 2 with item 4 before item 2, and
    // finally 3 1 5 4 2 with item 5 after item 1.
    d.node.InsertBefore(b.node);
    e.node.InsertAfter(a.node);
    EXPECT_EQ(Walk(head), (std::vector<int>{3, 1, 5, 4, 2}));
    EXPECT_EQ(WalkBack(head), (std::vector<int>{2, 4, 5, 1, 3}));
    EXPECT_EQ(head.Num(), 5);
    // Num() may be asked of a member as well as of the head. It counts the members of the whole
    // list and leaves the head out.
    EXPECT_EQ(b.node.Num(), 5);
    EXPECT_EQ(d.node.ListHead(), &head);

    a.node.AddToEnd(head);  // moving within the list
    EXPECT_EQ(Walk(head), (std::vector<int>{3, 5, 4, 2, 1}));

    vxLinkList<Item> other;
    // A node can be in one list at a time: adding it to another list first takes it out of the old
    // one, with no Remove() needed.
    e.node.AddToEnd(other);
    EXPECT_EQ(Walk(head), (std::vector<int>{3, 4, 2, 1}));
    EXPECT_EQ(Walk(other), (std::vector<int>{5}));
    EXPECT_EQ(e.node.ListHead(), &other);

    d.node.Remove();
    EXPECT_TRUE(IsAlone(d.node));
    EXPECT_EQ(Walk(head), (std::vector<int>{3, 2, 1}));
    // Called on a member, Clear detaches that one node and joins its neighbours, while the rest of
    // the list stays linked.
    b.node.Clear();
    EXPECT_TRUE(IsAlone(b.node));
    EXPECT_EQ(Walk(head), (std::vector<int>{3, 1}));
}

TEST(LinkList, DestroyingAHeadLeavesEveryMemberAlone) {
    Item a(1), b(2), c(3);
    {
        // The head lives in an inner scope so that its destructor runs while the three items still
        // exist. Had it not released them, their nodes would refer to a dead head.
        vxLinkList<Item> head;
        a.node.AddToEnd(head);
        b.node.AddToEnd(head);
        c.node.AddToEnd(head);
        ASSERT_EQ(head.Num(), 3);
    }
    EXPECT_TRUE(IsAlone(a.node));
    EXPECT_TRUE(IsAlone(b.node));
    EXPECT_TRUE(IsAlone(c.node));
}

TEST(LinkList, DestroyingAMemberUnlinksIt) {
    vxLinkList<Item> head;
    Item a(1), c(3);
    a.node.AddToEnd(head);
    {
        // Item 2 sits in the middle when its scope ends, so its node's destructor has to join
        // items 1 and 3 in both directions.
        Item b(2);
        b.node.AddToEnd(head);
        c.node.AddToEnd(head);
        EXPECT_EQ(Walk(head), (std::vector<int>{1, 2, 3}));
    }
    EXPECT_EQ(Walk(head), (std::vector<int>{1, 3}));
    EXPECT_EQ(WalkBack(head), (std::vector<int>{3, 1}));
}

TEST(ListInsertSetNum, InsertKeepsOrderAndClampsTheIndex) {
    vxList<int> list;
    for (int v : {1, 2, 4})
        list.Append(v);
    EXPECT_EQ(list.Insert(3, 2), 2);
    // The first argument is the value, the second the index, and the index actually used is
    // returned. -5 is held to 0, and 99 in the next call to the count of 5, which appends.
    EXPECT_EQ(list.Insert(0, -5), 0);
    EXPECT_EQ(list.Insert(5, 99), 5);
    ASSERT_EQ(list.Num(), 6);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(list[i], i);
}

// The argument is an element of the list being changed. Its text has to be saved before the old
// storage is released or the elements shift, or the new slot would receive something else.
TEST(ListInsertSetNum, OwnElementSurvivesTheGrowth) {
    vxList<vxStr> list(1);
    list.Append(vxStr("a long string that lives on the heap, not inline"));
    list.Append(list[0]);     // grows while reading its own first element
    list.Insert(list[1], 0);  // and again through Insert
    ASSERT_EQ(list.Num(), 3);
    for (int i = 0; i < 3; i++)
        EXPECT_STREQ(list[i].c_str(), "a long string that lives on the heap, not inline");
}

TEST(ListInsertSetNum, SetNumGrowsByGranularityWithFreshSlots) {
    vxList<int> list(16);
    list.SetNum(20);
    EXPECT_EQ(list.Num(), 20);
    // SetNum rounds the storage up, here from 20 to 32. SetNumToWrite, by contrast, allocates the
    // exact number.
    EXPECT_EQ(list.NumAllocated(), 32);
    list[19] = 7;
    // Shrinking lowers the count and keeps the storage, so slot 19 has to be reset when the count
    // grows over it again.
    list.SetNum(5);
    EXPECT_EQ(list.NumAllocated(), 32);
    list.SetNum(20);
    EXPECT_EQ(list[19], 0);  // a slot past the old count comes back default-constructed
    list.SetNum(0);
    EXPECT_EQ(list.Num(), 0);
}

// Plain element types take the single-fill path: every slot past the old count reads zero,
// also slots written before a shrink, and those before the old count keep their values.
TEST(ListInsertSetNum, SetNumZeroesEveryNewSlotOfAPlainType) {
    struct plainRecord_t {
        int32_t number;
        float value;
        const char* name;
    };
    vxList<uint8_t> bytes(16);
    bytes.SetNum(1000);
    for (int i = 0; i < 1000; i++) {
        // The values run from 1 to 251 and never include 0, so a zero read later can only come
        // from the fill.
        bytes[i] = static_cast<uint8_t>(i % 251 + 1);
    }
    bytes.SetNum(10);
    bytes.SetNum(5000);  // past the reserve: the storage moves
    ASSERT_EQ(bytes.Num(), 5000);
    for (int i = 0; i < 5000; i++) {
        ASSERT_EQ(bytes[i], i < 10 ? i % 251 + 1 : 0) << i;
    }
    bytes.SetNum(3);
    bytes.SetNum(4000);  // within the storage
    for (int i = 3; i < 4000; i++) {
        ASSERT_EQ(bytes[i], 0) << i;
    }

    vxList<plainRecord_t> records(4);
    records.SetNum(8);
    for (int i = 0; i < 8; i++) {
        // No member is left at zero, so each of the three checks below would notice a slot that
        // kept its old contents. Record 1 keeps number 2 because it lies below the shrunken count.
        records[i] = {i + 1, 2.5f, "set"};
    }
    records.SetNum(2);
    records.SetNum(8);
    EXPECT_EQ(records[1].number, 2);
    for (int i = 2; i < 8; i++) {
        EXPECT_EQ(records[i].number, 0) << i;
        EXPECT_EQ(records[i].value, 0.0f) << i;
        EXPECT_EQ(records[i].name, nullptr) << i;
    }
}

// Sizing for a full write drops the old elements, constructs each new one once and assigns
// none, holds exactly that many, and the list grows on from there like any other.
TEST(ListInsertSetNum, SetNumToWriteConstructsEachElementOnce) {
    Tracked::live = 0;
    {
        vxList<Tracked> list(8);
        Tracked kept;
        kept.value = 9;
        for (int i = 0; i < 3; i++) {
            list.Append(kept);
        }
        // The counters are reset after `kept` and the three appends, so they measure SetNumToWrite
        // alone.
        Tracked::constructed = 0;
        Tracked::assigned = 0;
        list.SetNumToWrite(50);
        EXPECT_EQ(Tracked::constructed, 50);
        EXPECT_EQ(Tracked::assigned, 0);
        EXPECT_EQ(Tracked::live, 51);  // the 50 and `kept`
        ASSERT_EQ(list.Num(), 50);
        EXPECT_EQ(list.NumAllocated(), 50);
        EXPECT_EQ(list.GetGranularity(), 8);
        for (int i = 0; i < 50; i++) {
            ASSERT_EQ(list[i].value, 0) << i;
            list[i].value = i + 1;
        }
        // The list holds exactly 50 of 50, so this append must grow it: 51 rounds up to 56 at step
        // 8, and the 50 written values have to move along.
        list.Append(kept);
        ASSERT_EQ(list.Num(), 51);
        EXPECT_EQ(list.NumAllocated(), 56);
        for (int i = 0; i < 50; i++) {
            ASSERT_EQ(list[i].value, i + 1) << i;
        }
        EXPECT_EQ(list[50].value, 9);
        list.SetNumToWrite(0);
        EXPECT_EQ(list.Num(), 0);
        EXPECT_EQ(list.NumAllocated(), 0);
        EXPECT_EQ(Tracked::live, 1);
    }
    EXPECT_EQ(Tracked::live, 0);

    vxList<uint8_t> bytes;
    bytes.SetNumToWrite(3);
    // A negative count is treated as 0 and leaves the list empty.
    bytes.SetNumToWrite(-1);
    EXPECT_EQ(bytes.Num(), 0);
}

// Sizing unconstructed hands out exactly that many records as the storage came (here the test
// fill, which the converters' tests rely on), and the list grows on from there with slots that
// hold the records' default values, not what the unconstructed storage held.
TEST(ListInsertSetNum, SetNumUninitializedLeavesTheRecordsUnsetAndGrowsOnLikeAnyList) {
    vxList<defaultedRecord_t> records(8);
    records.Append(defaultedRecord_t());
    // The fill byte is a global, so it is set for this one call and put back to -1 right after.
    // Left in place, it would carry over into later tests.
    vxListUninitializedFill = 0x5A;
    records.SetNumUninitialized(40);
    vxListUninitializedFill = -1;
    ASSERT_EQ(records.Num(), 40);
    EXPECT_EQ(records.NumAllocated(), 40);
    EXPECT_EQ(records.GetGranularity(), 8);
    int32_t pattern;
    // Building the number from bytes gives the value each filled record must show, whatever the
    // byte order of the machine.
    memset(&pattern, 0x5A, sizeof(pattern));
    for (int i = 0; i < 40; i++) {
        ASSERT_EQ(records[i].number, pattern) << i;
        records[i] = {i, 0.25f * i};
    }
    // Records 40 to 44 are new and get the defaults. Shrinking to 43 and growing to 48 then makes
    // records 43 to 47 new again, so from index 40 up to 47 the number must read 7 and the value
    // 1.5.
    records.SetNum(45);  // past the storage: it moves
    records.SetNum(43);
    records.SetNum(48);  // within the reserve
    records.Append(defaultedRecord_t{-1, -1.0f});
    records.Resize(60);
    ASSERT_EQ(records.Num(), 49);
    for (int i = 0; i < 48; i++) {
        EXPECT_EQ(records[i].number, i < 40 ? i : 7) << i;
        EXPECT_EQ(records[i].value, i < 40 ? 0.25f * i : 1.5f) << i;
    }
    EXPECT_EQ(records[48].number, -1);
    records.SetNumUninitialized(-1);
    EXPECT_EQ(records.Num(), 0);
    EXPECT_EQ(records.NumAllocated(), 0);
    records.SetNumUninitialized(3);
    records.SetNumUninitialized(0);
    EXPECT_EQ(records.Num(), 0);
}

// Filling far past the granularity: the storage reserves ahead, yet every element stays and the
// size still reads as the granularity steps, for plain and for owning element types.
TEST(ListGrowth, AFillPastManyStepsKeepsEveryElementAndTheStepSizes) {
    vxList<int> ints(16);
    vxList<vxStr> texts(7);
    for (int i = 0; i < 5000; i++) {
        ASSERT_EQ(ints.Append(i * 7), i);
        texts.Append(vxStr(i * 13));
        // After this append the count is i + 1, and the integer division rounds it up to a
        // multiple of 16: i = 15 gives 16, i = 16 gives 32. The next line does the same for a step
        // of 7.
        ASSERT_EQ(ints.NumAllocated(), (i + 16) / 16 * 16) << i;
        ASSERT_EQ(texts.NumAllocated(), (i + 7) / 7 * 7) << i;
    }
    for (int i = 0; i < 5000; i++) {
        ASSERT_EQ(ints[i], i * 7);
        ASSERT_STREQ(texts[i].c_str(), vxStr(i * 13).c_str());
    }

    // Slots taken into the size from the reserve hold default elements, as a new array's do.
    vxList<vxStr> grown;
    grown.SetNum(40);
    grown[39] = "last";
    // The 41st element fits the 48 slots that 40 elements were rounded up to, so the size stays
    // and the new slot must read as an empty string.
    grown.SetNum(41);
    EXPECT_EQ(grown.NumAllocated(), 48);
    EXPECT_STREQ(grown[39].c_str(), "last");
    EXPECT_STREQ(grown[40].c_str(), "");

    // Removal, insertion and a copy after the reserve came into play.
    for (int i = 0; i < 100; i++) {
        // Dropping the first 100 of 5000 leaves 4900, beginning with 100 * 7 = 700. The insertion
        // at index 10 makes it 4901 and moves the last value, 4999 * 7, to index 4900.
        ints.RemoveIndex(0);
    }
    ints.Insert(-1, 10);
    EXPECT_EQ(ints.Num(), 4901);
    EXPECT_EQ(ints[0], 700);
    EXPECT_EQ(ints[10], -1);
    EXPECT_EQ(ints[4900], 4999 * 7);
    const vxList<int> copy(ints);
    EXPECT_EQ(copy.NumAllocated(), ints.NumAllocated());
    EXPECT_EQ(Contents(copy), Contents(ints));
}
