#pragma once

// GrowString: the program's own 8-bit text value (UTF-8 by convention). A plain value
// with deep copies and a doubling buffer; the file formats and the XML reader depend on
// the exact results of its operations, edge cases included.
//
// The buffer holds `storedLength` bytes in use, counting the terminating NUL, so the
// empty text "" has a stored length of 1. The unallocated state (data null, stored
// length 0, capacity 0) reads as the empty text everywhere.

class GrowString
{
public:
    char* data = nullptr; // owned, allocated with new[]
    int storedLength = 0; // bytes in use, counting the terminating NUL
    int capacity = 0;     // size of the buffer in bytes

    GrowString();                    // "" in a 2-byte buffer
    GrowString(const char* text);    // null gives the unallocated state
    explicit GrowString(float value); // the "%f" text
    explicit GrowString(int value);   // the "%i" text
    GrowString(const GrowString& other);
    ~GrowString();

    GrowString& operator=(const char* text);
    GrowString& operator=(GrowString other);

    // Storage.
    void copyFrom(const GrowString& other); // exact-size copy of all stored bytes, no terminator added
    void terminate();
    void grow();
    void reset(int n); // n bytes, stored length 0, content left to the caller
    void insertAt(int pos, char c);
    void removeAt(int i);

    // Reading: all of these take the text up to its first NUL.
    const char* c_str() const; // never null
    int length() const;        // characters before the first NUL
    double toDouble() const;   // strtod of the text, point decimal
    // The text as a NUL-terminated UTF-16 array allocated with new[]; the caller deletes it.
    char16_t* toWide() const;
    bool operator==(const GrowString& other) const;
    int find(const GrowString& pattern) const;

    // New strings; this one is unchanged.
    GrowString operator+(const char* text) const;
    GrowString operator+(int value) const;
    GrowString operator+(const GrowString& other) const;
    GrowString& operator+=(const char* text);
    GrowString& operator+=(const GrowString& other);
    GrowString substring(int a, int b) const; // indices min..max, both included
    GrowString replaceAll(GrowString pattern, GrowString replacement) const;

    // Removes the first whitespace-separated token (double quotes group) and returns it.
    GrowString takeToken(bool stripQuotes);

    // Paths and key/value texts.
    GrowString fileExtension() const;
    GrowString withoutExtension() const;
    GrowString fileName() const;
    GrowString directory() const;
    GrowString keyBeforeEquals() const;
    GrowString valueAfterEquals() const;
};
