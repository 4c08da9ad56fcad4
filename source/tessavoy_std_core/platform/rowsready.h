#pragma once

#include <functional>

// The rows of a picture still being made, final from the top down: ready(wanted) waits
// until rows 0 .. wanted - 1 are final and returns how many are (at least wanted), or
// fewer than wanted once no more will come.
using RowsReady = std::function<int(int wanted)>;
