#include "platform/parallel.h"

#include <thread>

int hardwareThreads()
{
    static const int count = [] {
        const unsigned n = std::thread::hardware_concurrency();
        return n == 0 ? 1 : static_cast<int>(n);
    }();
    return count;
}
