// Why a source failed, where the library's report on stderr does not say it:
// a missing or unreadable file, which the tool finds out itself, or the
// reason a platform layer (AVI, Windows Media, capture) gave, which the
// library keeps in the calling thread's last report. Printed on its own
// line, "tarvo: SUBJECT: reason", after the library's report.
//
// Call these straight after the call that failed: every other call of the
// library forgets the last report.
#pragma once

#include <string>

// For a file, list or directory `name` that failed to open or to give a frame.
void explainFailure(const std::string& name);
// For a source without a file (a live one): the layer's reason alone.
void explainLayerFailure(const std::string& subject);
