// The libFuzzer entry point of one parser, chosen when compiling:
// TARVO_FUZZ_PARSER is pnm, bmp, ras, srs, txt, avi, wmv (the ASF header
// reader and the Windows Media layer and source behind it) or mp4 (MP4, MOV,
// Matroska and WebM through libavformat's demuxers, and the layer behind).
#include "fuzz/fuzz_driver.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    tarvo_fuzz::quietLibrary();
    tarvo_fuzz::Scratch::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tarvo_fuzz::drive(tarvo_fuzz::Parser::TARVO_FUZZ_PARSER, data, size);
    return 0;
}
