// What the tool can find out itself about a source the library refused:
// the file is missing or unreadable, or, for an AVI file, the reason the AVI
// layer gives. Printed on its own line after the library's report.
#pragma once

#include <cstdint>
#include <string>

// Writes the reason for `name` on stderr, if there is one to tell; `frame`
// >= 0 when that frame failed rather than the opening.
void explainFailure(const std::string& name, std::int32_t frame = -1);
