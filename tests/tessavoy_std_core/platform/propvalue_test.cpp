/*
 * Checks PropValue, which holds a value of one of several kinds: its text form, its typed reads,
 * its conversion to unsigned vectors and its link to calendar time. Reads do not convert between
 * kinds, while toUInt32Vector widens smaller unsigned ones. The calendar test uses a fixture that
 * fixes the time zone and puts the old one back afterwards.
 */
#include "platform/propvalue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Calendar tests run in a fixed zone with summer time.
class PropValueTime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        // Copied before setenv, which may invalidate the pointer getenv returned.
        saved = zone ? zone : "";
        // An unset TZ and an empty one both leave saved empty, so the flag tells TearDown which to
        // restore.
        hadZone = zone != nullptr;
        // The sign in a POSIX zone runs the other way: CET-1 is one hour ahead of UTC.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1); // Paris, without needing tzdata
        tzset();
    }
    void TearDown() override
    {
        if (hadZone)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string saved;
    bool hadZone = false;
};

} // namespace

TEST(PropValue, TextOfEveryKind)
{
    struct Case {
        PropValue value;
        const char* text;
    } cases[] = {
        {PropValue(), ""},
        {PropValue::fromUInt8(200), "200"},
        {PropValue::fromUInt16(65535), "65535"},
        {PropValue::fromUInt32(4000000000u), "4000000000"},
        {PropValue::fromUInt64(18446744073709551615ull), "18446744073709551615"},
        {PropValue::fromInt32(-7), "-7"},
        {PropValue::fromDouble(2.8), "2.8"},
        {PropValue::fromFloat(0.25f), "0.25"},
        {PropValue::fromText("Canon"), "Canon"},
        {PropValue::fromUInt32Vector({48, 51, 297}), "48; 51; 297"},
        {PropValue::fromDoubleVector({1.5, 2}), "1.5; 2"},
        {PropValue::fromTextVector({"Ann", "Bo"}), "Ann; Bo"},
        {PropValue::fromUInt8Vector({2, 3, 0, 0}), "2; 3; 0; 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.toText(), c.text);
}

TEST(PropValue, ReadingAnotherKindGivesZero)
{
    const PropValue text = PropValue::fromText("x");
    EXPECT_EQ(text.asDouble(), 0.0);
    EXPECT_EQ(text.asUInt32(), 0u);
    // Even a smaller unsigned kind is not widened here.
    EXPECT_EQ(PropValue::fromUInt16(5).asUInt32(), 0u);
    EXPECT_EQ(PropValue::fromUInt32(5).asUInt32(), 5u);
    PropValue v = PropValue::fromUInt32Vector({1, 2});
    PropValue copy = v;
    v.clear();
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(copy, PropValue::fromUInt32Vector({1, 2}));
}

TEST(PropValue, UnsignedVectorsOfAtMostTen)
{
    // Ten elements pass and eleven do not. 2^32 is the first number too large for an element, and
    // signed or floating kinds are refused even when they hold a plain 3.
    struct Case {
        PropValue value;
        std::optional<std::vector<std::uint32_t>> expected;
    } cases[] = {
        {PropValue::fromUInt32Vector({48, 51, 297}), std::vector<std::uint32_t>{48, 51, 297}},
        {PropValue::fromUInt16(9), std::vector<std::uint32_t>{9}},
        {PropValue::fromUInt8Vector({1, 2}), std::vector<std::uint32_t>{1, 2}},
        {PropValue::fromUInt32Vector(std::vector<std::uint32_t>(10, 1)), std::vector<std::uint32_t>(10, 1)},
        {PropValue::fromUInt32Vector(std::vector<std::uint32_t>(11, 1)), std::nullopt},
        {PropValue::fromUInt64(std::uint64_t(1) << 32), std::nullopt},
        {PropValue::fromInt32(3), std::nullopt},
        {PropValue::fromDouble(3), std::nullopt},
        {PropValue(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.toUInt32Vector(), c.expected) << c.value.toText();
}

TEST_F(PropValueTime, LocalCalendarRoundTrip)
{
    // 2019-07-14 10:30:05 in Paris is 08:30:05 UTC.
    const auto time = fileTimeFromLocalCalendar({2019, 7, 14, 10, 30, 5});
    ASSERT_TRUE(time);
    // File time counts ticks of 100 ns from 1601: the Unix time, plus the 11644473600 seconds
    // between 1601 and 1970, times ten million.
    EXPECT_EQ(time->ticks, (1563093005ull + 11644473600ull) * 10000000ull);
    const PropValue value = PropValue::fromFileTime(*time);
    EXPECT_EQ(value.toLocalCalendarTime(), (CalendarTime{2019, 7, 14, 10, 30, 5}));
    EXPECT_EQ(value.toText(), "2019/07/14 10:30:05");
    // Impossible dates must be refused, not rolled over as mktime does, which would make 2 March
    // of this one.
    EXPECT_FALSE(fileTimeFromLocalCalendar({2019, 2, 30, 0, 0, 0}));
    EXPECT_FALSE(fileTimeFromLocalCalendar({2019, 13, 1, 0, 0, 0}));
    EXPECT_FALSE(PropValue::fromText("2019:07:14").toLocalCalendarTime());
}
