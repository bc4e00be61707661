// The MP4, MOV, Matroska and WebM source on files made by Debian's ffmpeg
// and its encoders, compared with ffmpeg's own decode of the same files:
// the count, every frame in every order, the time stamps, display rotation,
// failures and the type each extension answers.
#include "failure_text.h"
#include "frame_bytes.h"
#include "test_files.h"

#include "tarvo.h"
#include "tarvo/source/vs_file_util.h"
#include "tarvo/video/vs_file_mp4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file the test makes: `make` is a shell command writing $OUT (with $SRC,
// a test picture of 96 x 64 at 25 frames per second, and $N, the frames).
struct media_case {
    const char* name;
    const char* file;  // its name, whose extension picks the source
    const char* make;
    int frames;        // that ffmpeg decodes
    int turn = 0;      // clockwise degrees a player turns the pictures
};

void PrintTo(const media_case& c, std::ostream* os) { *os << c.name; }

// Ends by itself: ffmpeg does not stop an endless input once the video output has its frames.
const char* const src = "-f lavfi -i testsrc=size=96x64:rate=25:duration=4";

const media_case cases[] = {
    {"h264_bframes_mp4", "f.mp4", "ffmpeg $SRC -frames:v 50 -c:v libx264 $OUT", 50},
    {"h265_mp4", "f.mp4", "ffmpeg $SRC -frames:v 30 -c:v libx265 -x265-params log-level=none $OUT", 30},
    {"vp8_webm", "f.webm", "ffmpeg $SRC -frames:v 30 -c:v libvpx $OUT", 30},
    {"vp9_webm", "f.webm", "ffmpeg $SRC -frames:v 30 -c:v libvpx-vp9 $OUT", 30},
    {"av1_mkv", "f.mkv", "ffmpeg $SRC -frames:v 10 -c:v libaom-av1 -cpu-used 8 $OUT", 10},
    {"mjpeg_mov", "f.mov", "ffmpeg $SRC -frames:v 20 -c:v mjpeg $OUT", 20},
    {"fragmented_mp4", "f.mp4", "ffmpeg $SRC -frames:v 50 -c:v libx264 -g 12 -movflags frag_keyframe+empty_moov $OUT", 50},
    // the edit list starts between key frames: 13 frames before it are decoded, not shown
    {"edit_list_mp4", "f.mp4",
     "ffmpeg $SRC -frames:v 50 -c:v libx264 $OUT.whole.mp4 && ffmpeg -ss 0.5 -i $OUT.whole.mp4 -c copy $OUT", 37},
    // a phone's display matrix: ffmpeg writes one in a stream copy; its
    // "rotate" tag gives the matrix's counter-clockwise angle (ffprobe's
    // "rotation"), so a player turns the pictures the other way
    {"turned_270_mp4", "f.mp4",
     "ffmpeg $SRC -frames:v 20 -c:v libx264 $OUT.upright.mp4 && ffmpeg -i $OUT.upright.mp4 -c copy -metadata:s:v rotate=90 $OUT",
     20, 270},
    {"turned_90_mov", "f.mov",
     "ffmpeg $SRC -frames:v 10 -c:v mjpeg $OUT.upright.mov && ffmpeg -i $OUT.upright.mov -c copy -metadata:s:v rotate=270 $OUT",
     10, 90},
    {"turned_180_mp4", "f.mp4",
     "ffmpeg $SRC -frames:v 10 -c:v libx264 $OUT.upright.mp4 && ffmpeg -i $OUT.upright.mp4 -c copy -metadata:s:v rotate=180 $OUT",
     10, 180},
    // 25 frames per second for a second, then 10
    {"variable_rate_mp4", "f.mp4",
     "ffmpeg $SRC -frames:v 35 -vf \"setpts='if(lt(N,25),N/25,1+(N-25)/10)/TB'\" -fps_mode passthrough "
     "-c:v libx264 $OUT",
     35},
    {"mkv_without_cues", "f.mkv", "ffmpeg $SRC -frames:v 40 -c:v libx264 -f matroska - > $OUT", 40},
    {"vp9_webm_without_cues", "f.webm", "ffmpeg $SRC -frames:v 30 -c:v libvpx-vp9 -f webm - > $OUT", 30},
    // the sample table up front, the file cut in its media data
    {"cut_mp4", "f.mp4",
     "ffmpeg $SRC -frames:v 50 -c:v libx264 -movflags +faststart $OUT.whole.mp4 && "
     "head -c $(( $(stat -c %s $OUT.whole.mp4) * 2 / 3 )) $OUT.whole.mp4 > $OUT",
     -1},
    // sixteen seconds, key frames 10 s apart, cut at 11.3 s: the index starts
    // at the second key frame, the frames up to 11.3 s hidden
    {"long_edit_list_mp4", "f.mp4",
     "ffmpeg -f lavfi -i testsrc=size=96x64:rate=25:duration=16 -c:v libx264 $OUT.whole.mp4 && "
     "ffmpeg -ss 11.3 -i $OUT.whole.mp4 -c copy $OUT",
     -1},
    {"audio_first_mp4", "f.mp4",
     "ffmpeg -f lavfi -i sine=frequency=440:duration=1.2 $SRC -map 0:a -map 1:v -frames:v 30 -c:a aac -c:v libx264 $OUT",
     30},
    {"audio_first_mkv", "f.mkv",
     "ffmpeg -f lavfi -i sine=frequency=440:duration=1.2 $SRC -map 0:a -map 1:v -frames:v 30 -c:a libopus -c:v libvpx "
     "$OUT",
     30},
};

void make(const media_case& c, const std::string& path)
{
    std::string command = std::string("N=1; SRC='") + src + "'; OUT='" + path + "'; " + c.make;
    // ffmpeg quiet and never asking
    for (std::size_t at = 0; (at = command.find("ffmpeg ", at)) != std::string::npos; at += 30)
        command.replace(at, 7, "ffmpeg -nostdin -v error -y ");
    runTool(command);
}

std::unique_ptr<vs_file> open(const std::string& path)
{
    return std::unique_ptr<vs_file>(vs_file_util::create(path.c_str()));
}

// ffmpeg's decode of the file's first video stream, every picture as it comes,
// red first, bottom row first; `rotate`: as a player turns it (ffmpeg's default).
std::vector<std::string> ffmpegFrames(const std::string& path, int width, int height, bool rotate = true)
{
    const std::string raw = path + ".rgb24";
    runTool(std::string("ffmpeg -nostdin -v error -y ") + (rotate ? "" : "-noautorotate ") + "-i '" + path +
            "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt rgb24 '" + raw + "'");
    const std::string bytes = readFile(raw);
    const std::size_t line = static_cast<std::size_t>(width) * 3, frame = line * static_cast<std::size_t>(height);
    EXPECT_EQ(bytes.size() % frame, 0u) << path << ": ffmpeg's pictures are not " << width << " x " << height;
    std::vector<std::string> frames;
    for (std::size_t at = 0; at + frame <= bytes.size(); at += frame)
        frames.push_back(bottomUp(bytes.substr(at, frame), line));
    return frames;
}

// The presentation times of the pictures ffmpeg decodes, in milliseconds from the first.
std::vector<int> ffprobeFrameTimes(const std::string& path)
{
    const std::string list = path + ".times";
    runTool("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 '" + path + "' > '" + list +
            "'");
    std::vector<double> seconds;
    std::istringstream lines(readFile(list));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line != "N/A")
            seconds.push_back(std::stod(line));
    std::vector<int> times;
    for (double s : seconds)
        times.push_back(static_cast<int>(std::llround((s - seconds.front()) * 1000)));
    return times;
}

// In order, in a shuffled order, backwards, each on a fresh source, then
// shuffled again from what the source keeps.
void checkEveryOrder(const std::string& path, const std::vector<std::string>& expected, const std::string& name)
{
    const reading_orders o = readingOrders(expected.size(), 5);
    expectEveryOrder([&] { return open(path); }, expected, name, o, {&o.inOrder, &o.shuffled, &o.backwards});
}

} // namespace

class media_files : public ::testing::TestWithParam<media_case> {};

TEST_P(media_files, framesEqualFfmpegsDecodeInEveryOrder)
{
    const media_case& c = GetParam();
    scratch_dir dir;
    const std::string path = dir / c.file;
    make(c, path);
    std::unique_ptr<vs_file> source = open(path);
    const img_fmt f = source->format();
    const bool sideways = c.turn % 180 != 0;
    EXPECT_EQ(f.width(), sideways ? 64 : 96);
    EXPECT_EQ(f.height(), sideways ? 96 : 64);
    EXPECT_EQ(f.szPixel(), 3);
    EXPECT_EQ(f.szLine(), f.width() * 3);
    const std::vector<std::string> expected = ffmpegFrames(path, f.width(), f.height());
    if (c.frames >= 0)
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.frames));
    else
        ASSERT_GT(expected.size(), 0u);
    EXPECT_EQ(source->size(), static_cast<std::int32_t>(expected.size()));
    checkEveryOrder(path, expected, c.name);
}

// Each frame's time stamp is its own presentation time, counted from the
// first frame shown; nothing reaches the standard error stream (a file cut
// short included).
TEST_P(media_files, timeStampsArePresentationTimesAndStderrStaysQuiet)
{
    const media_case& c = GetParam();
    scratch_dir dir;
    const std::string path = dir / c.file;
    make(c, path);
    const std::vector<int> times = ffprobeFrameTimes(path);
    testing::internal::CaptureStderr();
    std::unique_ptr<vs_file> source = open(path);
    ASSERT_EQ(static_cast<std::size_t>(source->size()), times.size());
    img_wrap image;
    for (int k = source->size(); k-- > 0;) {
        source->seek(k);
        source->getFrame(image);
        EXPECT_EQ(source->timestamp(), times[static_cast<std::size_t>(k)]) << c.name << " frame " << k;
    }
    source.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(files, media_files, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<media_case>& i) { return std::string(i.param.name); });

// A player's turn is the stored picture turned: ffmpeg's decode without its
// turn, turned here, equals the frames.
TEST(media_rotation, framesAreTheStoredPicturesTurned)
{
    for (const media_case& c : cases) {
        if (c.turn == 0)
            continue;
        scratch_dir dir;
        const std::string path = dir / c.file;
        make(c, path);
        const std::vector<std::string> stored = ffmpegFrames(path, 96, 64, false);
        std::unique_ptr<vs_file> source = open(path);
        ASSERT_EQ(static_cast<std::size_t>(source->size()), stored.size());
        const int w = source->format().width(), h = source->format().height();
        for (std::size_t k = 0; k < stored.size(); ++k) {
            // both bottom row first: stored (x, y from the top) at byte ((63 - y) * 96 + x) * 3
            std::string turned(stored[k].size(), '\0');
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int sx = 0, sy = 0;
                    if (c.turn == 90)
                        sx = y, sy = 63 - x;
                    else if (c.turn == 270)
                        sx = 95 - y, sy = x;
                    else
                        sx = 95 - x, sy = 63 - y;
                    turned.replace(static_cast<std::size_t>(((h - 1 - y) * w + x) * 3), 3,
                                   stored[k], static_cast<std::size_t>(((63 - sy) * 96 + sx) * 3), 3);
                }
            ASSERT_TRUE(frameBytes(*source, static_cast<int>(k)) == turned) << c.name << " frame " << k;
        }
    }
}

// The rate is the stream's average; the type is the extension's key.
TEST(media_source, rateAndTypeOfEachExtension)
{
    scratch_dir dir;
    make(cases[0], dir / "f.mp4");
    const std::string bytes = readFile(dir / "f.mp4");
    for (const char* key : {"mp4", "m4v", "mov", "mkv", "webm"}) {
        const std::string path = dir / (std::string("g.") + key);
        writeFile(path, bytes);
        std::unique_ptr<vs_file> source = open(path);
        EXPECT_STREQ(source->type(), key);
        EXPECT_EQ(source->asciiDescriptor(), path);
        EXPECT_EQ(source->fps(), 25.0);
        EXPECT_EQ(source->size(), 50);
    }
}

// Bytes this process has read from files so far.
std::int64_t bytesRead()
{
    std::istringstream io(readFile("/proc/self/io"));
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// An MP4 file's frames come from its index: opening reads a few of them, not all.
TEST(media_source, openingReadsTheIndexNotEveryFrame)
{
    scratch_dir dir;
    const std::string path = dir / "long.mov";
    runTool("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=60 -c:v mjpeg '" + path + "'");
    const std::int64_t fileSize = static_cast<std::int64_t>(readFile(path).size());
    const std::int64_t before = bytesRead();
    ASSERT_GE(before, 0);
    std::unique_ptr<vs_file> source = open(path);
    const std::int64_t read = bytesRead() - before;
    EXPECT_EQ(source->size(), 1500);
    EXPECT_LT(read, fileSize / 4) << "of " << fileSize << " bytes";
}

// Failures name the file or what it lacks; libavformat's reason goes to the
// last report beside the message.
TEST(media_source, failuresSayWhy)
{
    scratch_dir dir;
    EXPECT_EQ(failureText([&] { open(dir / "missing.mp4"); }), "vs_file_mp4::vs_file_mp4 - can't open " + dir / "missing.mp4");
    writeFile(dir / "text.mkv", "not a media file\n");
    EXPECT_EQ(failureText([&] { open(dir / "text.mkv"); }), "vs_file_mp4::vs_file_mp4 - can't open " + dir / "text.mkv");
    runTool("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 -c:a aac '" + dir / "sound.mp4" + "'");
    EXPECT_EQ(failureText([&] { open(dir / "sound.mp4"); }), "vs_file_mp4::vs_file_mp4 - no video stream");

    const std::string text = dir / "text.mkv";
    EXPECT_EQ(ext_tarvo_createVSFile(text.c_str()), -1);
    const int32_t length = ext_tarvo_lastReport(nullptr, 0);
    std::vector<char> report(static_cast<std::size_t>(length) + 1);
    ext_tarvo_lastReport(report.data(), static_cast<int32_t>(report.size()));
    EXPECT_EQ(std::string(report.data()), "vs_file_mp4::vs_file_mp4 - can't open " + text +
                                              "\nthe media file layer says: Invalid data found when processing input");
}
