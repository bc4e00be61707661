// The Windows Media source on files made by ffmpeg, compared with ffmpeg's
// own decode of the same files; its rate and count, time stamps, failures
// and the header edits that provoke them.
#include "failure_text.h"
#include "frame_bytes.h"
#include "wmv_test_files.h"
#include "wine_difference.h"

#include "tarvo.h"
#include "tarvo/video/vs_file_wmv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

::testing::Environment* const wineSkip =
    ::testing::AddGlobalTestEnvironment(new skip_under_wine(wine_difference::noWindowsMediaEditor));

std::unique_ptr<vs_file_wmv> open(const std::string& path)
{
    return std::unique_ptr<vs_file_wmv>(new vs_file_wmv(vs_file_args{path.c_str()}));
}

std::string openingFailure(const std::string& path)
{
    return failureText([&] { open(path); });
}

// In order, every position in a shuffled order, backwards, then in order
// again, each on a fresh source: the pictures a source keeps would answer
// the later passes without a seek.
void checkEveryOrder(const std::string& path, const std::vector<std::string>& expected, const std::string& name)
{
    const reading_orders o = readingOrders(expected.size(), 11);
    expectEveryOrder([&] { return open(path); }, expected, name, o,
                     {&o.inOrder, &o.shuffled, &o.backwards, &o.inOrder});
}

std::string edited(const std::string& path, const std::string& bytes)
{
    const std::string to = path + ".edited.wmv";
    writeFile(to, bytes);
    return to;
}

} // namespace

class wmv_ffmpeg_files : public ::testing::TestWithParam<ffmpeg_wmv> {};

TEST_P(wmv_ffmpeg_files, framesEqualFfmpegsDecodeInEveryOrder)
{
    const ffmpeg_wmv& c = GetParam();
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv(c, path);
    std::unique_ptr<vs_file_wmv> source = open(path);
    const img_fmt f = source->format();
    EXPECT_EQ(std::to_string(f.width()) + "x" + std::to_string(f.height()), c.size);
    EXPECT_EQ(f.szPixel(), 3);
    EXPECT_EQ(f.szLine(), f.width() * 3);
    EXPECT_EQ(source->fps(), c.rate);
    EXPECT_EQ(source->size(), c.frames);
    EXPECT_STREQ(source->type(), "wmv");
    EXPECT_EQ(source->asciiDescriptor(), path);

    const std::vector<std::string> expected = ffmpegWmvFrames(path, f.width(), f.height(), true);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.frames));
    checkEveryOrder(path, expected, c.name);
}

// Each frame's time stamp is its presentation time; nothing but the
// library's own lines reaches the standard error stream.
TEST_P(wmv_ffmpeg_files, timeStampsFollowTheRateAndStderrStaysQuiet)
{
    const ffmpeg_wmv& c = GetParam();
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv(c, path);
    const std::vector<int> times = ffprobeVideoTimes(path);
    ASSERT_EQ(times.size(), static_cast<std::size_t>(c.frames));
    testing::internal::CaptureStderr();
    std::unique_ptr<vs_file_wmv> source = open(path);
    EXPECT_EQ(source->timestamp(), 0);  // before any frame
    img_wrap image;
    for (int k = c.frames; k-- > 0;) {
        source->seek(k);
        source->getFrame(image);
        EXPECT_EQ(source->timestamp(), times[static_cast<std::size_t>(k)]) << c.name << " frame " << k;
        if (!c.audioFirst) {
            EXPECT_EQ(source->timestamp(), k * 1000 / c.rate) << c.name << " frame " << k;
        }
    }
    source.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(files, wmv_ffmpeg_files, ::testing::ValuesIn(wmvCases),
                         [](const ::testing::TestParamInfo<ffmpeg_wmv>& i) { return std::string(i.param.name); });

// ---- decoders that give pictures late ----

// ASF streams with B-frames (ffmpeg writes no WMV3): frames stored out of
// presentation order, and a decoder that gives a frame's picture only after
// later frames went in. Every frame is ffmpeg's picture of it, in order,
// shuffled and backwards: closed and open groups, with the presentation times
// written in or as ffmpeg's own writer stores them (decoding times, so that
// the stored times do not say the order).
struct reordered_wmv {
    ffmpeg_wmv file;
    bool presentationTimes;
};

void PrintTo(const reordered_wmv& c, std::ostream* os) { *os << c.file.name; }

const reordered_wmv reorderedCases[] = {
    {{"mpeg4_bframes", "160x120", 25, 50, "-c:v mpeg4 -bf 2 -g 12 -flags +cgop -sc_threshold 1000000000"}, true},
    {{"mpeg4_bframes_open_groups", "160x120", 25, 50, "-c:v mpeg4 -bf 2 -g 12"}, true},
    {{"h264_bframes", "160x120", 25, 50, "-c:v libx264 -bf 3 -g 12"}, true},
    {{"mpeg4_bframes_as_written", "160x120", 25, 50, "-c:v mpeg4 -bf 2 -g 12"}, false},
    {{"h264_as_written", "160x120", 25, 50, "-c:v libx264 -g 12"}, false},
};

class wmv_reordered : public ::testing::TestWithParam<reordered_wmv> {};

TEST_P(wmv_reordered, framesEqualFfmpegsDecodeInEveryOrder)
{
    const ffmpeg_wmv& c = GetParam().file;
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    if (GetParam().presentationTimes)
        makeWmvWithPresentationTimes(c, path);
    else
        makeWmv(c, path);
    const std::vector<std::string> expected = ffmpegWmvFrames(path, 160, 120, true);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.frames));
    checkEveryOrder(path, expected, c.name);
}

INSTANTIATE_TEST_SUITE_P(files, wmv_reordered, ::testing::ValuesIn(reorderedCases),
                         [](const ::testing::TestParamInfo<reordered_wmv>& i) { return std::string(i.param.file.name); });

// ---- rate and count ----

// ffmpeg's files carry neither "WM/VideoFrameRate" nor "NumberOfFrames": the
// rate comes from the video output's time per frame, rounded to whole frames
// per second; with no time per frame either, it is 25. The file's own rate
// attribute wins; one the query cannot read (a value larger than the buffer
// the source offers) counts as missing. The count is the frames the packets
// hold: where the header's count (its "NumberOfFrames", or its "Duration" in
// frames of the rate) says otherwise, the header is wrong.
struct wmv_rate_case {
    const char* name;
    ffmpeg_wmv file;
    std::string (*edit)(const std::string& bytes);  // of ffmpeg's file; null: as ffmpeg wrote it
    double fps;
    int frames;  // reported
};

void PrintTo(const wmv_rate_case& c, std::ostream* os) { *os << c.name; }

const ffmpeg_wmv tenPerSecond = {"wmv2_10fps", "176x144", 10, 12, "-c:v wmv2"};
const ffmpeg_wmv ntsc = {"wmv2_29_97fps", "160x120", 30, 30, "-c:v wmv2", false, "30000/1001"};

const wmv_rate_case rateCases[] = {
    // at 25 per second it would claim 30 frames and fail from frame 12 on
    {"wmv2_10fps", tenPerSecond, nullptr, 10, 12},
    // one frame gives no time per frame: 25 x 0.1 s would claim one more than it holds
    {"single_frame", {"single", "160x120", 10, 1, "-c:v wmv2"}, nullptr, 25, 1},
    {"wmv2_30fps", {"wmv2_30fps", "160x120", 30, 30, "-c:v wmv2"}, nullptr, 30, 30},
    {"wmv1_30fps", {"wmv1_30fps", "176x144", 30, 45, "-c:v wmv1"}, nullptr, 30, 45},
    // the rate is a whole number of frames per second, as the attribute's is
    {"wmv2_29_97fps", ntsc, nullptr, 30, 30},
    // 30 x 33.4 s would claim 1002
    {"wmv2_29_97fps_1001_frames", {"long", "64x48", 30, 1001, "-c:v wmv2", false, "30000/1001"}, nullptr, 30, 1001},
    {"avg_time_per_frame_333667", ntsc, [](const std::string& b) { return withAvgTimePerFrame(b, 333667); }, 30, 30},
    // the header's time per frame gives the rate, not the count: 1.2 s of 29.97 frames would be 36
    {"avg_time_per_frame_333667_of_a_10fps_file", tenPerSecond,
     [](const std::string& b) { return withAvgTimePerFrame(b, 333667); }, 30, 12},
    {"rate_attribute_30",  // 30 x 1.2 s would be 36
     tenPerSecond, [](const std::string& b) { return withContentDescription(b, {{"WM/VideoFrameRate", 3, 30}}); }, 30,
     12},
    {"rate_and_count_attributes", tenPerSecond,
     [](const std::string& b) {
         return withContentDescription(b, {{"WM/VideoFrameRate", 3, 10}, {"NumberOfFrames", 4, 12}});
     },
     10, 12},
    {"attributes_that_cannot_be_read", tenPerSecond,
     [](const std::string& b) {
         return withContentDescription(b, {{"WM/VideoFrameRate", 4, 30}, {"NumberOfFrames", 6, 7}});
     },
     10, 12},
};

class wmv_rates : public ::testing::TestWithParam<wmv_rate_case> {};

// The rate and count reported; the last frame reads, with ffprobe's time.
TEST_P(wmv_rates, rateFollowsTheHeader)
{
    const wmv_rate_case& c = GetParam();
    scratch_dir dir;
    const std::string written = dir / "f.wmv";
    makeWmv(c.file, written);
    const std::string path = c.edit ? edited(written, c.edit(readFile(written))) : written;
    std::unique_ptr<vs_file_wmv> source = open(path);
    EXPECT_EQ(source->fps(), c.fps);
    EXPECT_EQ(source->size(), c.frames);

    const std::vector<int> times = ffprobeVideoTimes(written);
    ASSERT_EQ(static_cast<int>(times.size()), c.file.frames);
    const int last = c.frames - 1;
    EXPECT_EQ(frameFailure(*source, last), "");
    EXPECT_EQ(source->timestamp(), times[static_cast<std::size_t>(last)]);
    EXPECT_EQ(frameFailure(*source, 0), "");
}

INSTANTIATE_TEST_SUITE_P(headers, wmv_rates, ::testing::ValuesIn(rateCases),
                         [](const ::testing::TestParamInfo<wmv_rate_case>& i) { return std::string(i.param.name); });

// ---- a header that disagrees with the packets ----

// Whatever the header claims (a longer play, a count, its fields at their
// largest values), the count is the frames the packets hold, and every one
// of them is ffmpeg's picture, in every order; nothing reaches the standard
// error stream.
struct wmv_header_edit {
    const char* name;
    std::string (*edit)(const std::string& bytes);  // of ffmpeg's 12-frame file
};

void PrintTo(const wmv_header_edit& c, std::ostream* os) { *os << c.name; }

std::string withFileProperty(std::string bytes, std::size_t at, std::uint64_t value)
{
    putLe(bytes, findObject(bytes, asfFileProperties) + at, value, 8);
    return bytes;
}

constexpr std::size_t filePacketsAt = 24 + 32;  // in the File Properties
constexpr std::uint64_t largest = ~std::uint64_t(0);

const wmv_header_edit headerEdits[] = {
    {"play_half_a_second_longer",
     [](const std::string& b) { return withFileProperty(b, playDurationAt, getLe(b, findObject(b, asfFileProperties) + playDurationAt, 8) + 5000000); }},
    {"play_duration_at_its_largest", [](const std::string& b) { return withFileProperty(b, playDurationAt, largest); }},
    {"file_packets_at_their_largest", [](const std::string& b) { return withFileProperty(b, filePacketsAt, largest); }},
    {"data_size_and_packets_at_their_largest",
     [](const std::string& b) {
         std::string bytes = b;
         const std::size_t data = getLe(bytes, 16, 8);
         putLe(bytes, data + 16, largest, 8);
         putLe(bytes, data + 40, largest, 8);
         return bytes;
     }},
    {"number_of_frames_7", [](const std::string& b) { return withContentDescription(b, {{"NumberOfFrames", 4, 7}}); }},
    {"number_of_frames_1558", [](const std::string& b) { return withContentDescription(b, {{"NumberOfFrames", 4, 1558}}); }},
    // its low 32 bits, 0, were the count
    {"number_of_frames_2_to_the_32",
     [](const std::string& b) { return withContentDescription(b, {{"NumberOfFrames", 4, std::uint64_t(1) << 32}}); }},
    {"number_of_frames_at_its_largest",
     [](const std::string& b) { return withContentDescription(b, {{"NumberOfFrames", 4, largest}}); }},
};

class wmv_header_edits : public ::testing::TestWithParam<wmv_header_edit> {};

TEST_P(wmv_header_edits, countTheFramesThePacketsHold)
{
    scratch_dir dir;
    const std::string written = dir / "f.wmv";
    makeWmv(tenPerSecond, written);
    const std::vector<std::string> expected = ffmpegWmvFrames(written, 176, 144, true);
    ASSERT_EQ(expected.size(), 12u);
    const std::string path = edited(written, GetParam().edit(readFile(written)));
    testing::internal::CaptureStderr();
    EXPECT_EQ(open(path)->size(), 12);
    checkEveryOrder(path, expected, GetParam().name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(edits, wmv_header_edits, ::testing::ValuesIn(headerEdits),
                         [](const ::testing::TestParamInfo<wmv_header_edit>& i) { return std::string(i.param.name); });

// A file cut short: the frames it holds whole, as ffprobe reads them, every
// one ffmpeg's picture of the whole file, in every order. A frame cut off is
// no frame.
class wmv_cut_files : public ::testing::TestWithParam<double> {};

TEST_P(wmv_cut_files, countTheFramesTheyHoldWhole)
{
    scratch_dir dir;
    const std::string whole = dir / "f.wmv";
    makeWmv({"wmv2_key_every_12", "320x240", 25, 40, "-c:v wmv2 -g 12"}, whole);
    const std::string bytes = readFile(whole);
    const asf_packet_layout packets = packetLayout(bytes);
    // fractions of the data; above 1, whole packets from the start of the data
    const double at = GetParam();
    const std::size_t length =
        at > 1 ? packets.first + static_cast<std::size_t>(at) * packets.size
               : packets.first + static_cast<std::size_t>(at * static_cast<double>(bytes.size() - packets.first));
    const std::string cut = dir / "cut.wmv";
    writeFile(cut, bytes.substr(0, length));
    const int held = wholeFramesOfCut(cut, whole);
    std::vector<std::string> expected = ffmpegWmvFrames(whole, 320, 240, true);
    ASSERT_LE(held, 40);
    expected.resize(static_cast<std::size_t>(held));
    testing::internal::CaptureStderr();
    EXPECT_EQ(open(cut)->size(), held);
    checkEveryOrder(cut, expected, "cut at " + std::to_string(length));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// No packet, 3 whole packets, a packet and a half, then fractions of the data.
INSTANTIATE_TEST_SUITE_P(lengths, wmv_cut_files, ::testing::Values(0.0, 3.0, 0.013, 0.25, 0.5, 0.77, 0.999));

// A packet that breaks the grammar ends the data there: the frames are those
// of the file cut at that packet, as ffprobe reads it, every one ffmpeg's
// picture, in every order; nothing reaches the standard error stream.
TEST(wmv_source, aDamagedPacketEndsTheDataThere)
{
    scratch_dir dir;
    const std::string whole = dir / "f.wmv";
    makeWmv({"wmv2_key_every_12", "320x240", 25, 40, "-c:v wmv2 -g 12"}, whole);
    std::string bytes = readFile(whole);
    const asf_packet_layout packets = packetLayout(bytes);
    const std::size_t damaged = packets.first + 8 * packets.size;
    writeFile(dir / "cut.wmv", bytes.substr(0, damaged));
    const int held = wholeFramesOfCut(dir / "cut.wmv", whole);
    ASSERT_GT(held, 0);
    ASSERT_LT(held, 40);
    std::vector<std::string> expected = ffmpegWmvFrames(whole, 320, 240, true);
    expected.resize(static_cast<std::size_t>(held));
    // After three bytes of error correction data and the length types: the
    // property types, whose stream number length type must be 1.
    ASSERT_EQ(bytes[damaged + 4], '\x5D');
    bytes[damaged + 4] = '\x9D';
    const std::string path = edited(whole, bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(open(path)->size(), held);
    checkEveryOrder(path, expected, "damaged");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Reading frame p twice, or p after p - 1, gives the same bytes as a fresh source.
TEST(wmv_source, repeatedAndSequentialReadsAgree)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"wmv2_key_every_25", "160x120", 25, 60, "-c:v wmv2 -g 25"}, path);
    const std::vector<std::string> expected = ffmpegWmvFrames(path, 160, 120, true);
    std::unique_ptr<vs_file_wmv> source = open(path);
    for (int k : {0, 0, 1, 2, 2, 24, 25, 26, 49, 50, 59, 59, 23})
        ASSERT_TRUE(frameBytes(*source, k) == expected[static_cast<std::size_t>(k)]) << k;
}

// ---- failures of opening, each provoked by a real file or an edit of its header ----

struct wmv_failure_case {
    const char* name;
    std::string (*make)(const std::string& path);  // the file to open, made from an ffmpeg file at `path`
    const char* text;
};

void PrintTo(const wmv_failure_case& c, std::ostream* os) { *os << c.name; }

std::string missingFile(const std::string& path) { return path + ".missing.wmv"; }

std::string notAsf(const std::string& path)
{
    writeFile(path + ".text.wmv", "not a Windows Media file\n");
    return path + ".text.wmv";
}

std::string truncatedHeader(const std::string& path) { return edited(path, readFile(path).substr(0, 200)); }

std::string notSeekable(const std::string& path)
{
    std::string bytes = readFile(path);
    putLe(bytes, findObject(bytes, asfFileProperties) + flagsAt, 0, 4);
    return edited(path, bytes);
}

// The video stream turned into a command stream: no output carries video.
std::string withoutVideo(const std::string& path)
{
    std::string bytes = readFile(path);
    const std::size_t stream = findObject(bytes, asfStreamProperties);
    bytes.replace(bytes.find(asfGuid(asfVideoMedia), stream), 16, asfGuid(asfCommandMedia));
    return edited(path, bytes);
}

std::string absurdPictureSize(const std::string& path) { return edited(path, withPictureSize(readFile(path), 8000, 8000)); }

const wmv_failure_case openingFailures[] = {
    {"missing_file", missingFile, "text: vs_file_wmv_imp - couldn't open input file"},
    {"not_asf", notAsf, "text: vs_file_wmv_imp - couldn't open input file"},
    {"truncated_header", truncatedHeader, "text: vs_file_wmv_imp - couldn't open input file"},
    {"absurd_picture_size", absurdPictureSize, "text: vs_file_wmv_imp - couldn't open input file"},
    {"seekable_false", notSeekable, "text: vs_file_wmv_imp - input file is not seekable"},
    {"no_video_output", withoutVideo, "text: vs_file_wmv_imp - input file has no video output"},
};

class wmv_opening_failures : public ::testing::TestWithParam<wmv_failure_case> {};

TEST_P(wmv_opening_failures, failWithTheirText)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"wmv2_10fps", "176x144", 10, 12, "-c:v wmv2"}, path);
    EXPECT_EQ(openingFailure(GetParam().make(path)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(edits, wmv_opening_failures, ::testing::ValuesIn(openingFailures),
                         [](const ::testing::TestParamInfo<wmv_failure_case>& i) { return std::string(i.param.name); });

// A file that loses its data after opening: the read fails after the line
// "CRKO", the image stays as it was, and the source stays usable.
TEST(wmv_source, aFailedReadWritesCrkoAndKeepsTheImage)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"large", "640x480", 25, 50, "-c:v wmv2"}, path);  // more than the demuxer's buffer holds
    const std::string bytes = readFile(path);
    std::unique_ptr<vs_file_wmv> source = open(path);
    img_wrap image;
    source->seek(2);
    source->getFrame(image);
    const std::string before(reinterpret_cast<const char*>(image.rawBits()), static_cast<std::size_t>(image.fmt().szImage()));

    writeFile(path, bytes.substr(0, 1000));
    source->seek(40);
    testing::internal::CaptureStderr();
    const std::string failure = failureText([&] { source->getFrame(image); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CRKO\n");
    EXPECT_EQ(failure, "text: vs_file_wmv_imp::getFrame - did not succeed to get a frame");
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(image.rawBits()), before.size()) == before);

    writeFile(path, bytes);
    EXPECT_EQ(frameFailure(*source, 40), "");
}

// ---- through the exports ----

TEST(wmv_exports, aWmvOpensByNameAndReportsItsFailuresAsTheLibraryDoes)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"wmv2_10fps", "176x144", 10, 12, "-c:v wmv2"}, path);
    const std::vector<std::string> expected = ffmpegWmvFrames(path, 176, 144, true);

    testing::internal::CaptureStderr();
    const int handle = ext_tarvo_createVSFile(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ext_tarvo_createVSFile: " + path + "\n");
    ASSERT_GE(handle, 0);
    EXPECT_STREQ(ext_tarvo_type(handle), "wmv");
    EXPECT_EQ(ext_tarvo_size(handle), 12);
    EXPECT_EQ(ext_tarvo_fps(handle), 10.0);
    ext_tarvo_fmt format;
    ASSERT_EQ(ext_tarvo_getFmt(handle, &format), 0);
    EXPECT_EQ(format.width, 176);
    EXPECT_EQ(format.height, 144);
    EXPECT_EQ(format.szPixel, 3);
    EXPECT_EQ(format.szLine, 528);
    std::string bits(expected[0].size(), '\0');
    ext_tarvo_frame frame = {reinterpret_cast<unsigned char*>(&bits[0]), -1};
    for (int k : {0, 7, 3}) {
        ASSERT_EQ(ext_tarvo_seek(handle, k), 0);
        ASSERT_EQ(ext_tarvo_getFrame(handle, &frame), 0);
        EXPECT_TRUE(bits == expected[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(frame.msDayUtc, k * 100);
    }
    EXPECT_EQ(ext_tarvo_destroy(handle), 0);

    // An opening failure is reported with its text, a reading failure as an unknown exception.
    const std::string missing = dir / "missing.wmv";
    testing::internal::CaptureStderr();
    EXPECT_EQ(ext_tarvo_createVSFile(missing.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ext_tarvo_createVSFile: " + missing +
                  "\next_tarvo_interface: caught exception in library object:\n"
                  "vs_file_wmv_imp - couldn't open input file\n\n");
}

TEST(wmv_exports, aReadFailureIsReportedAsAnUnknownException)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"wmv2_10fps", "176x144", 10, 12, "-c:v wmv2"}, path);
    const std::string bytes = readFile(path);
    testing::internal::CaptureStderr();
    const int handle = ext_tarvo_createVSFile(path.c_str());
    testing::internal::GetCapturedStderr();
    ASSERT_GE(handle, 0);
    writeFile(path, bytes.substr(0, 1000));  // the frames are gone
    ASSERT_EQ(ext_tarvo_seek(handle, 11), 0);
    std::string bits(176 * 144 * 3, '\0');
    ext_tarvo_frame frame = {reinterpret_cast<unsigned char*>(&bits[0]), 0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(ext_tarvo_getFrame(handle, &frame), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CRKO\next_tarvo_interface: caught exception in library object:\nunknown exception\n\n");
    // The last report keeps the message's own words, and the layer's reason.
    char report[512];
    ext_tarvo_lastReport(report, sizeof report);
    EXPECT_EQ(std::string(report).substr(0, std::string(report).find('\n')),
              "vs_file_wmv_imp::getFrame - did not succeed to get a frame");
    EXPECT_NE(std::string(report).find("the file changed since it was opened"), std::string::npos) << report;
    EXPECT_EQ(ext_tarvo_destroy(handle), 0);
}

// The key is the exact extension: ".WMV" is a still image without a loader.
TEST(wmv_exports, theKeyIsCaseSensitive)
{
    scratch_dir dir;
    const std::string path = dir / "f.WMV";
    makeWmv({"wmv2_10fps", "176x144", 10, 2, "-c:v wmv2 -f asf"}, path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ext_tarvo_createVSFile(path.c_str()), -1);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("util::registry::create<class img_io_load> - unsupported type: wmv"), std::string::npos)
        << report;
}

// A real WMV2 file whose decoder filters its key frames by what the pictures
// before them left behind: decoded from a key frame, they differ from reading
// in order. Every position, in a shuffled order, through the exports, against
// ffmpeg's decode in order. The file is cut short in a frame: the positions
// compared are those both the source and ffmpeg give.
TEST(wmv_exports, keyFramesThatDependOnTheFramesBeforeThemSeekAsInOrder)
{
    scratch_dir dir;  // for ffmpeg's decode beside the file
    const std::string path = dir / "x8.wmv";
    writeFile(path, readFile(testData("wmv2-x8intra-partial.wmv")));
    const std::vector<std::string> expected = ffmpegWmvFrames(path, 320, 240, true);
    ASSERT_GE(expected.size(), 145u);
    testing::internal::CaptureStderr();
    const int handle = ext_tarvo_createVSFile(path.c_str());
    testing::internal::GetCapturedStderr();
    ASSERT_GE(handle, 0);
    ext_tarvo_fmt format;
    ASSERT_EQ(ext_tarvo_getFmt(handle, &format), 0);
    ASSERT_EQ(format.width, 320);
    ASSERT_EQ(format.height, 240);
    const int count = std::min(ext_tarvo_size(handle), static_cast<std::int32_t>(expected.size()));
    ASSERT_GE(count, 145);
    std::vector<int> positions(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        positions[static_cast<std::size_t>(k)] = k;
    std::shuffle(positions.begin(), positions.end(), std::mt19937(5));
    std::string bits(expected[0].size(), '\0');
    ext_tarvo_frame frame = {reinterpret_cast<unsigned char*>(&bits[0]), 0};
    std::vector<int> differing;
    for (int k : positions) {
        ASSERT_EQ(ext_tarvo_seek(handle, k), 0);
        ASSERT_EQ(ext_tarvo_getFrame(handle, &frame), 0) << "position " << k;
        if (bits != expected[static_cast<std::size_t>(k)])
            differing.push_back(k);
    }
    std::sort(differing.begin(), differing.end());
    EXPECT_EQ(differing, std::vector<int>()) << "positions that differ from ffmpeg's decode";
    EXPECT_EQ(ext_tarvo_destroy(handle), 0);
}
