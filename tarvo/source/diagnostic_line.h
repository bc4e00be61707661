// Lines the library writes on the standard error stream: the entry line of a
// creation, failure reports, the result line of an AVI opening and the like.
#pragma once

#include <string>

// Writes `lines` (whole lines, each ending in a line end) in one write, so
// that lines of several threads never tear into each other.
void writeDiagnostic(const std::string& lines);
