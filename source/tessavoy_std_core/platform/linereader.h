#pragma once

// Reading text lines from a file descriptor (standard input, a pipe) with a bound on
// the memory one line may take: a longer line is read on to its end and dropped, so
// that a peer writing without end cannot make the reader grow without end.

#include <cstddef>
#include <string>

class LineReader
{
public:
    enum Result
    {
        kLine,    // the next line, without its '\n'
        kTooLong, // a line longer than the bound went by; nothing of it is kept
        kEnd,     // end of input, or a read error (the failure reason says which)
    };

    LineReader(int descriptor, std::size_t maxLineBytes);

    // The last line of the input counts even without its '\n'.
    Result next(std::string& line);

private:
    bool fill();

    int descriptor;
    std::size_t maxLineBytes;
    char block[16384];
    std::size_t start = 0;
    std::size_t filled = 0;
    bool ended = false;
};

// True when the descriptor is a terminal.
bool descriptorIsTerminal(int descriptor);

// A peer that closes its end of our standard output must not end the program: writes
// then fail instead of raising SIGPIPE.
void ignoreBrokenPipes();
