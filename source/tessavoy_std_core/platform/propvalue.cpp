/*
 * Converts property values into display text, local calendar time or lists of 32-bit integers, and
 * calendar times to and from FileTime, which counts 100-nanosecond ticks since 1601 in UTC. The
 * value's stored type picks the conversion, and a type without one gives an empty result instead
 * of an error. Calendar results depend on the time zone of the process.
 */
#include "platform/propvalue.h"

#include "platform/numbertext.h"

#include <ctime>
#include <limits>

namespace {

// 134774 days of 86400 seconds.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
constexpr std::int64_t kTicksPerSecond = 10000000LL;

// The numbers 1, 2 and 3 become "1; 2; 3"; an empty list adds nothing. Doubles keep six
// significant digits.
template <typename T>
void appendJoined(std::string& out, const std::vector<T>& items)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += "; ";
        if constexpr (std::is_same_v<T, std::string>)
            out += items[i];
        else if constexpr (std::is_same_v<T, double>)
            out += formatC("%g", items[i]);
        else
            out += std::to_string(items[i]);
    }
}

std::string calendarText(const CalendarTime& t)
{
    return formatC("%d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

} // namespace

std::optional<FileTime> fileTimeFromLocalCalendar(const CalendarTime& local)
{
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    // Lets the C library decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&tm);
    // mktime folds impossible fields into a real date ("February 30"): refuse those.
    if (seconds == static_cast<std::time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31))
        return std::nullopt;
    // The hour is not compared, because a time skipped by daylight saving, such as 02:30, can come
    // back an hour off and is still accepted. Hour 24 is caught by the day, which has moved on by
    // one.
    if (tm.tm_year != local.year - 1900 || tm.tm_mon != local.month - 1 || tm.tm_mday != local.day ||
        tm.tm_min != local.minute || tm.tm_sec != local.second)
        return std::nullopt;
    const std::int64_t since1601 = static_cast<std::int64_t>(seconds) + kSecondsFrom1601To1970;
    // Times before 1601 would wrap in the unsigned ticks, and the upper bound keeps the
    // multiplication from overflowing.
    if (since1601 < 0 || since1601 > std::numeric_limits<std::int64_t>::max() / kTicksPerSecond)
        return std::nullopt;
    return FileTime{static_cast<std::uint64_t>(since1601 * kTicksPerSecond)};
}

std::optional<CalendarTime> localCalendarFromFileTime(FileTime time)
{
    // The division drops fractions of a second. 116444736000000000 ticks give 11644473600 seconds,
    // hence 0, the start of 1970 in UTC.
    const std::int64_t seconds = static_cast<std::int64_t>(time.ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    return CalendarTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string PropValue::toText() const
{
    std::string out;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
            } else if constexpr (std::is_same_v<T, std::string>) {
                out = v;
            } else if constexpr (std::is_same_v<T, FileTime>) {
                // A time that cannot be expressed as a calendar date leaves the text empty.
                if (const auto local = localCalendarFromFileTime(v))
                    out = calendarText(*local);
            } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                out = formatC("%g", static_cast<double>(v));
            } else if constexpr (std::is_arithmetic_v<T>) {
                // The plus promotes narrow integers to int, so a byte of 65 prints as "65".
                out = std::to_string(+v);
            } else {
                appendJoined(out, v);
            }
        },
        value);
    return out;
}

std::optional<CalendarTime> PropValue::toLocalCalendarTime() const
{
    const FileTime* time = std::get_if<FileTime>(&value);
    if (!time)
        return std::nullopt;
    return localCalendarFromFileTime(*time);
}

// A list longer than maxCount is refused, not cut short. Signed numbers, floating point, text and
// times give no result.
std::optional<std::vector<std::uint32_t>> PropValue::toUInt32Vector(std::size_t maxCount) const
{
    std::optional<std::vector<std::uint32_t>> result;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            auto fits = [](auto x) { return x <= std::numeric_limits<std::uint32_t>::max(); };
            if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
                          std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>) {
                // A 64-bit value of 4294967296 is one too large and is refused rather than
                // truncated.
                if (fits(v) && maxCount >= 1)
                    result = std::vector<std::uint32_t>{static_cast<std::uint32_t>(v)};
            } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>> ||
                                 std::is_same_v<T, std::vector<std::uint16_t>> ||
                                 std::is_same_v<T, std::vector<std::uint32_t>>) {
                // An empty list passes and gives an empty vector, which differs from no result.
                if (v.size() <= maxCount)
                    result = std::vector<std::uint32_t>(v.begin(), v.end());
            }
        },
        value);
    return result;
}
