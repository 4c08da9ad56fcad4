#pragma once

// GrowArray: the program's own growable array. Elements live by value in one block
// allocated as an array of T (class-type slots are default-constructed), copies are
// deep and element by element, and growth doubles the block from 2 slots. A pointer
// array owns only its block, never the objects it points to.

#include "utilities/growstring.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <type_traits>

template <typename T>
class GrowArray
{
public:
    T* items = nullptr; // block of `capacity` slots, owned
    int count = 0;      // slots 0 .. count-1 are in use
    int capacity = 0;

    GrowArray() = default;
    GrowArray(const GrowArray& other) { *this = other; }
    GrowArray(std::initializer_list<T> list) : items(nullptr), count(0), capacity(0)
    {
        if (list.size() == 0)
            return;
        capacity = count = static_cast<int>(list.size());
        items = new T[capacity];
        int i = 0;
        for (const T& x : list)
            items[i++] = x;
    }
    ~GrowArray() { clear(); }

    GrowArray& operator=(const GrowArray& other)
    {
        if (this == &other)
            return *this;
        // Plain values into a block of exactly their number (a curve table into another)
        // need no new block: every slot is written, as in a new one.
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (items && other.items && other.count > 0 && capacity == other.count) {
                std::memcpy(static_cast<void*>(items), other.items, sizeof(T) * static_cast<unsigned>(other.count));
                count = other.count;
                return *this;
            }
        }
        clear();
        if (other.count <= 0)
            return *this;
        items = new T[other.count];
        capacity = count = other.count;
        std::copy(other.items, other.items + count, items);
        return *this;
    }

    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    void grow()
    {
        const int newCapacity = items ? capacity * 2 : 2;
        T* block = new T[newCapacity](); // a plain slot skipped by setAt reads as zero
        for (int i = 0; i < count; ++i)
            block[i] = items[i];
        delete[] items;
        items = block;
        capacity = newCapacity;
    }

    void append(T x)
    {
        if (count >= capacity)
            grow();
        items[count] = x;
        ++count;
    }

    // Slots skipped over keep their default value (zero for a plain number).
    void setAt(int i, T x)
    {
        while (i >= capacity)
            grow();
        items[i] = x;
        if (i >= count)
            count = i + 1;
    }

    // Keeps at least one free slot beyond the new element.
    void insertAt(int i, T x)
    {
        while (capacity <= i)
            grow();
        while (count >= capacity - 1)
            grow();
        for (int j = count; j > i; --j)
            items[j] = items[j - 1];
        items[i] = x;
        ++count;
    }

    void prepend(T x) { insertAt(0, x); }

    void removeAt(int i)
    {
        for (int j = i; j < count - 1; ++j)
            items[j] = items[j + 1];
        --count;
    }

    int indexOf(const T& x) const
    {
        for (int i = 0; i < count; ++i)
            if (items[i] == x)
                return i;
        return -1;
    }

    // Reallocates exactly max(2, count + other.count) slots; an empty other changes nothing.
    void appendAll(const GrowArray& other)
    {
        if (other.count <= 0)
            return;
        const int newCapacity = count + other.count > 2 ? count + other.count : 2;
        T* block = new T[newCapacity];
        for (int i = 0; i < count; ++i)
            block[i] = items[i];
        for (int i = 0; i < other.count; ++i)
            block[count + i] = other.items[i];
        delete[] items;
        items = block;
        count += other.count;
        capacity = newCapacity;
    }

    // Frees the block; pointed-to objects are untouched.
    void clear()
    {
        delete[] items;
        items = nullptr;
        count = 0;
        capacity = 0;
    }

    // The last element, or a zero value when empty.
    T last() const { return count > 0 ? items[count - 1] : T(); }
};
