// The machine the tests run on: its shell, which they run Debian's tools
// through to make and decode their files, and whether it is Wine.
#pragma once

#include <string>

// Runs `/bin/sh -c command` and waits for it: its exit status, or -1 when
// no shell could run. A Windows build reaches the host's shell only under
// Wine, which starts Unix programs for it.
int runShell(const std::string& command);

// True in a Windows program running under Wine (never on Linux).
bool underWine();
