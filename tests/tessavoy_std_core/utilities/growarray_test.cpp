/*
 * Pins down the growth, copying and element handling of GrowArray, using plain ints, floats and
 * pointers as well as GrowString, which has a constructor and owns text. The checks read items,
 * count and capacity directly, so the exact capacities after each operation are part of the
 * contract. Two helpers build string arrays and turn them into standard vectors for comparison.
 */
#include "utilities/growarray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only the first count items are visited, so spare slots beyond them do not appear in the result.
std::vector<std::string> texts(const GrowArray<GrowString>& a)
{
    std::vector<std::string> out;
    for (const GrowString& s : a)
        out.emplace_back(s.c_str());
    return out;
}

GrowArray<GrowString> stringArray(std::initializer_list<const char*> list)
{
    GrowArray<GrowString> a;
    for (const char* s : list)
        a.append(s);
    return a;
}

TEST(GrowArrayTest, AppendDoublesFromTwo)
{
    GrowArray<int> a;
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.capacity, 0);
    std::vector<int> capacities;
    for (int i = 0; i < 5; ++i) {
        a.append(i * 10);
        capacities.push_back(a.capacity);
    }
    // The first append allocates two slots, and a full block doubles: the third item takes it to 4
    // and the fifth to 8.
    EXPECT_EQ(capacities, (std::vector<int>{2, 2, 4, 4, 8}));
    EXPECT_EQ(a.count, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], i * 10);
}

TEST(GrowArrayTest, AssignmentIsExactSizeAndDeep)
{
    GrowArray<int> five;
    for (int i = 0; i < 5; ++i)
        five.append(i);
    GrowArray<int> a;
    a.append(99);
    a = five;
    EXPECT_EQ(a.count, 5);
    // The source has capacity 8, but a copy allocates just its five items. The next append finds
    // the block full and doubles 5 to 10.
    EXPECT_EQ(a.capacity, 5);
    EXPECT_NE(a.items, five.items);
    a.append(5);
    EXPECT_EQ(a.capacity, 10);
    EXPECT_EQ(a.count, 6);
    EXPECT_EQ(five.count, 5);

    // Assigning an empty array must release the old block, not merely reset the count.
    a = GrowArray<int>();
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);

    const GrowArray<GrowString> original = stringArray({"x", "y"});
    GrowArray<GrowString> copy(original);
    copy[0] = "changed";
    EXPECT_EQ(texts(original), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(texts(copy), (std::vector<std::string>{"changed", "y"}));
}

TEST(GrowArrayTest, SetAtGrowsUntilTheIndexFits)
{
    GrowArray<float> a;
    // Capacity goes 2, 4, 8 until index 6 fits, and count becomes index + 1 = 7. Writing below
    // count later leaves count alone.
    a.setAt(6, 1.5f);
    EXPECT_EQ(a.capacity, 8);
    EXPECT_EQ(a.count, 7);
    EXPECT_EQ(a[6], 1.5f);
    EXPECT_EQ(a[3], 0.0f); // skipped slots read as zero
    a.setAt(2, 4.0f);
    EXPECT_EQ(a.count, 7);
    EXPECT_EQ(a.last(), 1.5f);

    GrowArray<GrowString> s;
    s.setAt(3, GrowString("d"));
    EXPECT_EQ(texts(s), (std::vector<std::string>{"", "", "", "d"}));
}

TEST(GrowArrayTest, LastOfEmptyIsZero)
{
    // With no items there is nothing to read, so last returns a zero value instead of reading
    // before the block.
    EXPECT_EQ(GrowArray<float>().last(), 0.0f);
}

TEST(GrowArrayTest, InsertKeepsAFreeSlot)
{
    int a = 1, b = 2, x = 3;
    GrowArray<int*> p;
    p.append(&a);
    p.append(&b);
    p.insertAt(0, &x);
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(p[0], &x);
    EXPECT_EQ(p[1], &a);
    EXPECT_EQ(p[2], &b);
    EXPECT_EQ(p.capacity, 4);

    GrowArray<int*> q;
    q.prepend(&a);
    EXPECT_EQ(q.capacity, 2);
    // Insertion grows when it would fill the last slot, whereas append may fill it. One item in
    // two slots therefore goes to capacity 4 here.
    q.prepend(&b);
    EXPECT_EQ(q.capacity, 4);
    // Two items in four slots leave one free after this insert, so the block stays. The next
    // insert would make four of four and doubles to 8.
    q.insertAt(2, &x);
    EXPECT_EQ(q.capacity, 4);
    q.insertAt(1, &x);
    EXPECT_EQ(q.capacity, 8);
    ASSERT_EQ(q.count, 4);
    EXPECT_EQ(q[0], &b);
    EXPECT_EQ(q[1], &x);
    EXPECT_EQ(q[2], &a);
    EXPECT_EQ(q[3], &x);
}

TEST(GrowArrayTest, RemoveAndIndexOfStrings)
{
    GrowArray<GrowString> s = stringArray({"a", "b", "c"});
    s.removeAt(0);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(texts(s), (std::vector<std::string>{"b", "c"}));

    GrowArray<GrowString> t = stringArray({"p", "q", "p"});
    // With duplicates the first position is returned.
    EXPECT_EQ(t.indexOf("p"), 0);
    EXPECT_EQ(t.indexOf("q"), 1);
    EXPECT_EQ(t.indexOf("z"), -1);
    EXPECT_EQ(GrowArray<GrowString>().indexOf(""), -1);
}

TEST(GrowArrayTest, AppendAllAllocatesExactly)
{
    GrowArray<int> one;
    one.append(1);
    GrowArray<int> three;
    for (int v : {2, 3, 4})
        three.append(v);
    one.appendAll(three);
    EXPECT_EQ(one.count, 4);
    EXPECT_EQ(one.capacity, 4);
    EXPECT_EQ(std::vector<int>(one.begin(), one.end()), (std::vector<int>{1, 2, 3, 4}));

    int* block = one.items;
    // An empty source must leave the block in place, so pointers into it stay valid.
    one.appendAll(GrowArray<int>());
    EXPECT_EQ(one.items, block);
    EXPECT_EQ(one.count, 4);

    GrowArray<int> empty;
    GrowArray<int> single;
    single.append(7);
    empty.appendAll(single);
    // An exact fit would be 1, but the capacity does not go below 2.
    EXPECT_EQ(empty.capacity, 2);
    EXPECT_EQ(empty.count, 1);

    // Source and target are the same object, so its count and block change during the call. The
    // items must be copied once, giving eight.
    one.appendAll(one);
    EXPECT_EQ(std::vector<int>(one.begin(), one.end()), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(GrowArrayTest, ClassSlotsAreDefaultConstructed)
{
    GrowArray<GrowString> s = stringArray({"a", "b", "c"});
    ASSERT_EQ(s.capacity, 4);
    // The fourth slot lies beyond count but still holds a constructed empty string, so it can be
    // assigned to later. Its storedLength is 1 although the text is empty.
    EXPECT_EQ(s.items[3].storedLength, 1);
    EXPECT_STREQ(s.items[3].c_str(), "");

    s.clear();
    EXPECT_EQ(s.items, nullptr);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.capacity, 0);
}

TEST(GrowArrayTest, BuildFromList)
{
    const GrowArray<int> a{4, 5, 6};
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.capacity, 3);
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{4, 5, 6}));

    // Elements of an initializer list are const and cannot be moved from, so the inner arrays have
    // to be copied deeply.
    const GrowArray<GrowArray<GrowString>> nested{stringArray({"m"}), stringArray({"n", "o"})};
    EXPECT_EQ(texts(nested[1]), (std::vector<std::string>{"n", "o"}));
}

} // namespace
