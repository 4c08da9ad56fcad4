#pragma once

// PropValue: one typed property value of the photo metadata and the encoder options,
// in the manner of the platform's property variant: a kind and a value of that kind.
// Values copy deeply; clear() makes one empty again.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// 100-nanosecond intervals since 1601-01-01 00:00 UTC.
struct FileTime
{
    std::uint64_t ticks = 0;
    bool operator==(const FileTime&) const = default;
};

// A date and time on the local calendar.
struct CalendarTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const CalendarTime&) const = default;
};

class PropValue
{
public:
    enum class Type {
        Empty,
        UInt8,
        UInt16,
        UInt32,
        UInt64,
        Int32,
        Float,
        Double,
        Text,
        Time,
        UInt8Vector,
        UInt16Vector,
        UInt32Vector,
        DoubleVector,
        TextVector
    };

    PropValue() = default;
    static PropValue fromUInt8(std::uint8_t v) { return PropValue(v); }
    static PropValue fromUInt16(std::uint16_t v) { return PropValue(v); }
    static PropValue fromUInt32(std::uint32_t v) { return PropValue(v); }
    static PropValue fromUInt64(std::uint64_t v) { return PropValue(v); }
    static PropValue fromInt32(std::int32_t v) { return PropValue(v); }
    static PropValue fromFloat(float v) { return PropValue(v); }
    static PropValue fromDouble(double v) { return PropValue(v); }
    static PropValue fromText(std::string v) { return PropValue(std::move(v)); }
    static PropValue fromFileTime(FileTime v) { return PropValue(v); }
    static PropValue fromUInt8Vector(std::vector<std::uint8_t> v) { return PropValue(std::move(v)); }
    static PropValue fromUInt16Vector(std::vector<std::uint16_t> v) { return PropValue(std::move(v)); }
    static PropValue fromUInt32Vector(std::vector<std::uint32_t> v) { return PropValue(std::move(v)); }
    static PropValue fromDoubleVector(std::vector<double> v) { return PropValue(std::move(v)); }
    static PropValue fromTextVector(std::vector<std::string> v) { return PropValue(std::move(v)); }

    Type type() const { return static_cast<Type>(value.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    void clear() { value = std::monostate(); }
    bool operator==(const PropValue&) const = default;

    // The stored value when it has exactly that kind, else 0 (or empty), as reading
    // the matching member of a variant of another kind that was never set.
    std::uint8_t asUInt8() const { return get<std::uint8_t>(); }
    std::uint16_t asUInt16() const { return get<std::uint16_t>(); }
    std::uint32_t asUInt32() const { return get<std::uint32_t>(); }
    std::uint64_t asUInt64() const { return get<std::uint64_t>(); }
    std::int32_t asInt32() const { return get<std::int32_t>(); }
    float asFloat() const { return get<float>(); }
    double asDouble() const { return get<double>(); }
    FileTime asFileTime() const { return get<FileTime>(); }
    const std::vector<std::uint8_t>* asUInt8Vector() const { return std::get_if<std::vector<std::uint8_t>>(&value); }
    const std::vector<std::uint16_t>* asUInt16Vector() const { return std::get_if<std::vector<std::uint16_t>>(&value); }
    const std::vector<std::uint32_t>* asUInt32Vector() const { return std::get_if<std::vector<std::uint32_t>>(&value); }
    const std::vector<double>* asDoubleVector() const { return std::get_if<std::vector<double>>(&value); }
    const std::vector<std::string>* asTextVector() const { return std::get_if<std::vector<std::string>>(&value); }

    // The value as UTF-8 text: numbers in decimal (doubles by "%g"), a file time as
    // local "YYYY/MM/DD HH:MM:SS", vectors as their elements joined by "; ".
    // Empty for an empty value.
    std::string toText() const;

    // A file time converted to the local calendar; nothing for any other kind or a
    // time the calendar cannot show.
    std::optional<CalendarTime> toLocalCalendarTime() const;

    // The value as at most maxCount unsigned 32-bit integers: scalars and vectors of
    // unsigned integers of any width. Nothing for other kinds, negative or too wide
    // values, or more than maxCount elements.
    std::optional<std::vector<std::uint32_t>> toUInt32Vector(std::size_t maxCount = 10) const;

private:
    using Storage = std::variant<std::monostate, std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t,
                                 std::int32_t, float, double, std::string, FileTime, std::vector<std::uint8_t>,
                                 std::vector<std::uint16_t>, std::vector<std::uint32_t>, std::vector<double>,
                                 std::vector<std::string>>;
    template <typename T>
    explicit PropValue(T v) : value(std::move(v))
    {
    }
    template <typename T>
    T get() const
    {
        const T* p = std::get_if<T>(&value);
        return p ? *p : T{};
    }

    Storage value;
};

// Conversions between a local calendar time and a file time; nothing when the time
// does not exist on the calendar or lies outside the range of a file time.
std::optional<FileTime> fileTimeFromLocalCalendar(const CalendarTime& local);
std::optional<CalendarTime> localCalendarFromFileTime(FileTime time);
