#include "tarvo/source/diagnostic_line.h"

#include <cstdio>

void writeDiagnostic(const std::string& lines)
{
    // The standard error stream is unbuffered: one fwrite, under the stream's
    // lock, is one write of the whole text, in order with what the C++
    // streams write through the same FILE.
    std::fwrite(lines.data(), 1, lines.size(), stderr);
    std::fflush(stderr);
}
