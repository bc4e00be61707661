// `tarvo live ...`: a live source (the test pattern or a capture driver)
// opened through ext_tarvo_createVSLive and written frame by frame as `dump`
// writes a file.
#pragma once

#include <string>
#include <vector>

// args: "live", then "test" WxHxB DIR [N] or "capture" INDEX WxHxB DIR [N].
// -1 when the arguments do not fit (the caller prints the usage), else 0 or 1.
int liveCommand(const std::vector<std::string>& args);
