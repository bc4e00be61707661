// Requests that alternate between parts of a long group of pictures each read
// on from where the last request in that part left off: the decoders stay
// parked, so no picture is decoded twice, and every picture equals ffmpeg's
// own decode of the file. (Pictures passed on the way are kept as well; the
// test fails only when neither serves.)
#include "avi_opened.h"
#include "avi_test_files.h"
#include "decode_work.h"

#include <gtest/gtest.h>

namespace {

struct interleaved_case {
    const char* name;
    const char* encode;   // ffmpeg output options: groups longer than the parts are apart
    int cursors;          // parts read at once
};

const interleaved_case cases[] = {
    {"h264_defaults", "-c:v libx264 -pix_fmt yuv420p", 3},
    {"mpeg4_long_group", "-c:v mpeg4 -g 1000", 4},
};

class decode_lines : public testing::TestWithParam<interleaved_case> {};

TEST_P(decode_lines, alternatingPartsEachReadOn)
{
    const interleaved_case& c = GetParam();
    scratch_dir dir;
    const std::string path = dir / (std::string(c.name) + ".avi");
    const int frames = 120;
    runTool("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=96x64:rate=25 -frames:v " + std::to_string(frames) +
            " " + c.encode + " '" + path + "'");
    const probed_stream probed = ffprobeStream(path);
    const std::vector<std::string> expected =
        asBitmaps(ffmpegDecode(path, "bgr24", "-fps_mode passthrough"), 96 * 3, 64, false);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(frames));

    opened_avi s(path);
    ASSERT_TRUE(s.decodes());
    // Cursor i starts at i * span and reads on; the cursors take turns. Once
    // each has a decoder of its own (the first rounds), a round decodes a
    // picture per cursor, where decoding each from its group's start would
    // cost tens of packets.
    const int span = frames / c.cursors;
    const int settling = 2;
    std::int64_t sentSettled = 0;
    for (int step = 0; step < span; ++step)
        for (int i = 0; i < c.cursors; ++i) {
            const LONG k = i * span + step;
            std::string got;
            const std::int64_t sent = packetsSentBy([&] { got = s.pixels(k, expected[0].size()); });
            ASSERT_TRUE(got == expected[static_cast<std::size_t>(k)]) << c.name << ": sample " << k;
            if (step >= settling)
                sentSettled += sent;
        }
    if (decodeWorkCounted) {
        EXPECT_LE(sentSettled, (span - settling) * c.cursors + c.cursors * (probed.reorderDelay + packetsInFlight()))
            << c.name << ": a cursor's request decoded from further back than where it left off";
    }
}

INSTANTIATE_TEST_SUITE_P(files, decode_lines, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<interleaved_case>& info) { return std::string(info.param.name); });

} // namespace
