#pragma once

// Number text that never depends on the process locale: every file format of the
// program writes and reads numbers with a point as the decimal separator, even after
// the application object has set the locale from the environment.

#include <cstddef>
#include <string>

// snprintf in the "C" locale.
int formatC(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The same, returning the whole text.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// strtod in the "C" locale.
double parseDoubleC(const char* text, char** end = nullptr);
