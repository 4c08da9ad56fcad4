/*
 * Cuts the bytes read from a descriptor into lines. A block of bytes outlives each call: next()
 * scans it from start to filled and calls fill() when the two meet, so one read may serve many
 * lines and one line may span many reads.
 */
#include "platform/linereader.h"

#include "platform/failurereason.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

LineReader::LineReader(int descriptor, std::size_t maxLineBytes)
    : descriptor(descriptor)
    , maxLineBytes(maxLineBytes)
{
}

bool LineReader::fill()
{
    if (ended)
        return false;
    for (;;) {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        if (got > 0) {
            start = 0;
            filled = static_cast<std::size_t>(got);
            return true;
        }
        // A signal that interrupts the read is not the end of input, so the read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            setFailureReasonFromErrno(errno);
        ended = true;
        return false;
    }
}

LineReader::Result LineReader::next(std::string& line)
{
    line.clear();
    bool tooLong = false;
    bool any = false;
    for (;;) {
        if (start == filled && !fill())
            return tooLong ? kTooLong : any ? kLine : kEnd;
        any = true;
        const char* from = block + start;
        const void* newline = std::memchr(from, '\n', filled - start);
        const std::size_t length =
            newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - from) : filled - start;
        if (!tooLong) {
            // The '\n' is not counted: with a bound of 5, "hello" passes and "hello!" is dropped,
            // while the scan goes on to the line's end.
            if (line.size() + length > maxLineBytes) {
                tooLong = true;
                line.clear();
                line.shrink_to_fit();
            } else {
                line.append(from, length);
            }
        }
        start += length;
        if (newline) {
            ++start;
            return tooLong ? kTooLong : kLine;
        }
    }
}

bool descriptorIsTerminal(int descriptor)
{
    return ::isatty(descriptor) == 1;
}

void ignoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}
