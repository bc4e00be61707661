// The capture-window source over the capture layer, with scripted devices
// (and a real one when the machine has it).
#include "capture_scripted_device.h"
#include "failure_text.h"
#include "test_files.h"

#include "tarvo/live/bi_wrap.h"
#include "tarvo/live/vs_grab_w32MCI.h"
#include "tarvo/live/vs_grab_w32MCI_windows.h"
#include "tarvo/source/registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Creates the source through the registry under the key "w32MCI", the way library code reaches it;
// the driver index defaults to 0, which the scripted device answers to, while the real-device test
// passes the N of the /dev/videoN it found.
std::unique_ptr<vs_grab> captureSource(const img_fmt& format, int driver = 0)
{
    const vs_grab_args args{&format, driver, 1};
    return std::unique_ptr<vs_grab>(util::registry::create<vs_grab>("w32MCI", args));
}

// A reference dynamic_cast throws std::bad_cast if the registry gave back some other vs_grab, so a
// wrong registration fails loudly instead of reaching captureWindow().
vs_grab_w32MCI& capture(const std::unique_ptr<vs_grab>& source) { return dynamic_cast<vs_grab_w32MCI&>(*source); }

std::string titleOf(HWND window)
{
    // GetWindowTextA writes at most 255 characters plus the terminator into this buffer, so longer
    // titles come back cut short.
    char title[256];
    GetWindowTextA(window, title, sizeof title);
    return title;
}

std::string bytesOf(const img_wrap& image)
{
    // Exactly szImage bytes are taken from rawBits, so these comparisons fail on any stray padding
    // or on a wrong size in the format.
    return std::string(reinterpret_cast<const char*>(image.rawBits()), static_cast<std::size_t>(image.fmt().szImage()));
}

// Holds all capture windows the process may have but `free`, and gives them back.
class window_hog {
public:
    // Makes capture windows until creation fails, then gives back `free` of them; window_hog(1)
    // therefore leaves exactly one window for the source to take, and window_hog(0) leaves none.
    explicit window_hog(int free)
    {
        for (HWND w; (w = capCreateCaptureWindowA("", 0, 0, 0, 1, 1, nullptr, 0)) != nullptr;)
            held_.push_back(w);
        for (int i = 0; i < free && !held_.empty(); ++i) {
            DestroyWindow(held_.back());
            held_.pop_back();
        }
    }
    // Gives every held window back so later tests can make windows again.
    ~window_hog()
    {
        for (HWND w : held_)
            DestroyWindow(w);
    }
    // Whether one more window can be made (and is given back at once).
    static bool roomForOne()
    {
        // True only if a window could be both made and destroyed; after a failed construction this
        // shows the source let go of the window it took.
        HWND w = capCreateCaptureWindowA("", 0, 0, 0, 1, 1, nullptr, 0);
        return w && DestroyWindow(w);
    }

private:
    std::vector<HWND> held_;
};

} // namespace

struct bi_wrap_case {
    int bitCount;
    DWORD compression, clrUsed, blockBytes;
    std::vector<std::uint32_t> colours;
};

class BiWrapLayouts : public ::testing::TestWithParam<bi_wrap_case> {};

// A width of 641 makes 24-bit rows 1923 bytes, no multiple of 4, so the unpadded biSizeImage
// shows: 641 * 480 * 3 = 923040.
TEST_P(BiWrapLayouts, HeaderAndColourEntries)
{
    const bi_wrap_case& c = GetParam();
    const BiWrap b(641, 480, c.bitCount);
    EXPECT_EQ(b.header.biSize, 40u);
    EXPECT_EQ(b.header.biWidth, 641);
    EXPECT_EQ(b.header.biHeight, 480);
    EXPECT_EQ(b.header.biPlanes, 1);
    EXPECT_EQ(b.header.biBitCount, c.bitCount);
    EXPECT_EQ(b.header.biCompression, c.compression);
    EXPECT_EQ(b.header.biSizeImage, 641u * 480u * c.bitCount / 8);  // rows not padded
    EXPECT_EQ(b.header.biXPelsPerMeter, 0);
    EXPECT_EQ(b.header.biClrUsed, c.clrUsed);
    EXPECT_EQ(b.header.biClrImportant, 0u);
    // 40 header bytes plus 4 per colour entry: 40 + 256 * 4 = 1064 for 8 bits, 40 + 3 * 4 = 52 for
    // 16.
    EXPECT_EQ(b.blockBytes(), c.blockBytes);
    // The header and the colour entries are handed on as one block that starts at the object
    // itself.
    EXPECT_EQ(static_cast<const void*>(&b), b.block());
    std::vector<std::uint32_t> colours;
    // Each entry is reassembled from four bytes, low byte first, so entry i of the grey table
    // reads back as i | i << 8 | i << 16.
    for (DWORD i = 0; i < c.clrUsed; ++i)
        colours.push_back(static_cast<std::uint32_t>(b.colours[4 * i] | b.colours[4 * i + 1] << 8 |
                                                     b.colours[4 * i + 2] << 16 | b.colours[4 * i + 3] << 24));
    EXPECT_EQ(colours, c.colours);
}

std::vector<std::uint32_t> greyEntries()
{
    std::vector<std::uint32_t> p;
    // 256 entries, each repeating its index in the three low bytes with a zero top byte; entry 2
    // is 0x020202.
    for (std::uint32_t i = 0; i < 256; ++i)
        p.push_back(i | i << 8 | i << 16);
    return p;
}

// For 16 bits biClrUsed counts the three masks under BI_BITFIELDS; 24 and 32 bits carry no
// entries, so their block is the 40-byte header alone.
INSTANTIATE_TEST_SUITE_P(BitCounts, BiWrapLayouts,
                         ::testing::Values(bi_wrap_case{8, BI_RGB, 256, 1064, greyEntries()},
                                           bi_wrap_case{16, BI_BITFIELDS, 3, 52, {0x3FFF, 0x4000, 0x8000}},
                                           bi_wrap_case{24, BI_RGB, 0, 40, {}},
                                           bi_wrap_case{32, BI_RGB, 0, 40, {}}));

TEST(CaptureSource, IllegalBitCountFailsBeforeAnyWindowExists)
{
    scripted_device device;
    // With no window to be had, a window made first would fail with the window's message.
    window_hog hog(0);
    // Sizes 6 and 8 fail in BiWrap even though no window can be had, while the legal size 3 gets
    // past BiWrap and fails at the window, so the bit count is checked first.
    for (int szPixel : {6, 8})
        EXPECT_EQ(failureText([&] { captureSource(img_fmt(64, 48, szPixel, 0)); }), "BiWrap::BiWrap - illegal bpp!")
            << szPixel;
    EXPECT_EQ(failureText([] { captureSource(img_fmt(64, 48, 3, 0)); }),
              "text: vs_grab_w32MCIimp::vs_grab_w32MCIimp - couldn't open capture window.");
    EXPECT_TRUE(device.open_.empty());
}

// A driver that does not connect, or connects but takes neither the format
// asked for nor its own 320 x 240: the source fails with its message and
// leaves no window, no table entry and no open device behind.
struct connect_failure {
    const char* name;
    int driver;
    std::function<void(scripted_device&)> script;
    const char* text;
};

// Prints only the case name, so gtest does not dump the struct's bytes, std::function included.
void PrintTo(const connect_failure& c, std::ostream* os) { *os << c.name; }

class CaptureSourceConnectFailures : public ::testing::TestWithParam<connect_failure> {};

TEST_P(CaptureSourceConnectFailures, LeaveNoWindowNoTableEntryAndNoOpenDevice)
{
    const connect_failure& c = GetParam();
    scripted_device device;
    c.script(device);
    // roomForOne afterwards then proves the failed source destroyed the one window it got.
    window_hog hog(1);  // the source gets the last window
    EXPECT_EQ(failureText([&] { captureSource(img_fmt(64, 48, 3, 0), c.driver); }), c.text);
    EXPECT_TRUE(window_hog::roomForOne());
    EXPECT_EQ(captureWindows.size(), 0u);
    EXPECT_TRUE(device.open_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, CaptureSourceConnectFailures,
    ::testing::Values(
        connect_failure{"no_such_driver", 5, [](scripted_device&) {},
                        "text: vs_grab_w32MCI::vs_grab_w32MCI - couldn't connect specified capture driver."},
        connect_failure{"no_video_capture", 0, [](scripted_device& d) { d.canCapture = false; },
                        "text: vs_grab_w32MCI::vs_grab_w32MCI - couldn't connect specified capture driver."},
        // It answers its connection's request, then only 176 x 144 to every other.
        connect_failure{"refuses_both_formats", 0, [](scripted_device& d) { d.answersBeforeStuck = 1; },
                        "text: vs_grab_w32MCI::vs_grab_w32MCI - couldn't set video format."}),
    [](const ::testing::TestParamInfo<connect_failure>& info) { return std::string(info.param.name); });

// Asked for 640 x 480, the device keeps its own size, so the source reports 320 x 240 and sizes
// its window to match.
TEST(CaptureSource, DriverThatKeepsItsFormatGivesIts320By240)
{
    scripted_device device;
    device.keepsItsSize = true;
    device.formats = {V4L2_PIX_FMT_RGB24};
    device.pixelFormat = V4L2_PIX_FMT_RGB24;
    auto source = captureSource(img_fmt(640, 480, 3, 0));
    EXPECT_EQ(source->format(), img_fmt(320, 240, 3, 0));
    RECT r;
    GetWindowRect(capture(source).captureWindow(), &r);
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, 240);
    // The device's red-first rows come out red first, bottom row first.
    std::string picture;
    // The bytes follow i * 13 / 7 wrapped to a byte, which changes along each row, so a reordering
    // or a misplaced row would show; they are kept in the test to build the expectation.
    device.picture = [&](const v4l2_pix_format& p) {
        picture.assign(p.sizeimage, '\0');
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<char>(i * 13 / 7);
        return picture;
    };
    img_wrap image;
    source->getFrame(image);
    EXPECT_EQ(image.fmt(), img_fmt(320, 240, 3, 0));
    // 960 is the row length of 320 pixels of 3 bytes; no red and blue exchange is expected,
    // because the device's RGB24 is already red first.
    EXPECT_TRUE(bytesOf(image) == bottomUp(picture, 960));
}

struct pixel_case {
    const char* name;
    std::int32_t szPixel;
    const char* ffmpegTarget;  // ffmpeg's name of the driver's pixels: blue first for colour
};

// Bytes 0 and 2 of every pixel exchanged: blue first to red first.
std::string redFirst(std::string pixels, std::size_t szPixel)
{
    // One- and two-byte pixels stay as they are; the bound i + 2 < size skips any final partial
    // pixel, and a pixel "BGR" becomes "RGB".
    if (szPixel >= 3)
        for (std::size_t i = 0; i + 2 < pixels.size(); i += szPixel)
            std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

class CapturePixelSizes : public ::testing::TestWithParam<pixel_case> {};

TEST_P(CapturePixelSizes, FramesAreFfmpegsConversionRedFirstRowsUnpadded)
{
    const pixel_case& c = GetParam();
    // Driver rows are padded to 4 bytes: 62 * 3 = 186 becomes 188 and 62 becomes 64, while 62 * 4
    // = 248 needs none; the frame must drop that padding.
    const int width = 62, height = 30;  // rows of 62 x szPixel bytes: padded in the driver's bitmap
    scratch_dir dir;
    // One YUYV frame of ffmpeg's test picture serves as the device's raw bytes; the second run
    // gives ffmpeg's own conversion of those bytes, the reference for each pixel kind.
    runTool("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=62x30 -frames:v 1 -f rawvideo -pix_fmt yuyv422 '" +
            dir / "in" + "'");
    runTool("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt yuyv422 -s 62x30 -i '" + dir / "in" +
            "' -f rawvideo -pix_fmt " + c.ffmpegTarget + " '" + dir / "out" + "'");
    const std::string device_bytes = readFile(dir / "in");
    scripted_device device;
    // The device returns the same YUYV bytes whatever format is asked for.
    device.picture = [&](const v4l2_pix_format&) { return device_bytes; };
    auto source = captureSource(img_fmt(width, height, c.szPixel, 0));
    EXPECT_EQ(source->format(), img_fmt(width, height, c.szPixel, 0));
    img_wrap image;
    source->getFrame(image);
    ASSERT_EQ(image.fmt(), img_fmt(width, height, c.szPixel, 0));
    const std::string expected =
        redFirst(bottomUp(readFile(dir / "out"), static_cast<std::size_t>(width) * c.szPixel), c.szPixel);
    EXPECT_TRUE(bytesOf(image) == expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CapturePixelSizes,
                         ::testing::Values(pixel_case{"grey", 1, "gray"}, pixel_case{"rgb", 3, "bgr24"},
                                           pixel_case{"rgba", 4, "bgra"}),
                         [](const ::testing::TestParamInfo<pixel_case>& info) { return std::string(info.param.name); });

TEST(CaptureSource, SixteenBitsCarryTheThreeMasks)
{
    // White gives every mask's bits, black none.
    scripted_device device;
    device.formats = {V4L2_PIX_FMT_RGB24};
    device.pixelFormat = V4L2_PIX_FMT_RGB24;
    // The picture is sized from the requested pixel format's sizeimage, so it always matches what
    // the source will grab.
    device.picture = [](const v4l2_pix_format& p) {
        std::string rows(p.sizeimage, '\0');
        std::fill(rows.begin(), rows.begin() + 6, '\xFF');  // the top row's first two pixels
        return rows;
    };
    auto source = captureSource(img_fmt(4, 2, 2, 0));
    img_wrap image;
    source->getFrame(image);
    // 4 x 2 pixels of 2 bytes make 16 bytes, bottom row first: the black bottom row gives eight
    // zeros, then the two white pixels read 0xFFFF each, which is 0x3FFF | 0x4000 | 0x8000.
    EXPECT_EQ(bytesOf(image), std::string("\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\0\0\0\0", 16));
}

TEST(CaptureSource, GrabFailureIsReportedAndTheSourceStaysUsable)
{
    scripted_device device;
    auto source = captureSource(img_fmt(32, 16, 3, 0));
    device.grabFails = true;
    img_wrap image;
    EXPECT_EQ(failureText([&] { source->getFrame(image); }),
              "text: vs_grab_w32MCIimp::getFrame - error while grabbing image frame");
    device.grabFails = false;
    // Clearing the flag makes the next grab succeed, with an empty failure text, on the same
    // source.
    EXPECT_EQ(failureText([&] { source->getFrame(image); }), "");
}

TEST(CaptureSource, TitleShowsTheLastStatusOrErrorText)
{
    scripted_device device;
    auto source = captureSource(img_fmt(32, 16, 3, 0));
    const HWND window = capture(source).captureWindow();
    EXPECT_EQ(titleOf(window), "Greb greb greb");
    img_wrap image;
    source->getFrame(image);
    // After a frame the title holds the device's last status text, and after a failed grab its
    // error text.
    EXPECT_EQ(titleOf(window), "/dev/video0: 32 x 16 YUYV frames, memory-mapped");
    device.grabFails = true;
    failureText([&] { source->getFrame(image); });
    EXPECT_EQ(titleOf(window), "/dev/video0: VIDIOC_DQBUF: Input/output error");
}

TEST(CaptureSource, PositionHasNoInfluence)
{
    scripted_device device;
    device.picture = [](const v4l2_pix_format& p) {
        std::string bytes(p.sizeimage, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i);
        return bytes;
    };
    auto source = captureSource(img_fmt(16, 8, 1, 0));
    img_wrap first, later;
    source->getFrame(first);
    source->seek(-1);
    // Seeking to -1 gives 2147483646, one less than the size 2147483647 the source reports; any
    // other position is kept as given and changes nothing in the frames.
    EXPECT_EQ(source->tell(), 2147483646);
    source->seek(77);
    EXPECT_EQ(source->tell(), 77);
    source->getFrame(later);
    EXPECT_TRUE(bytesOf(first) == bytesOf(later));
    EXPECT_EQ(device.framesTaken, 2);  // every getFrame grabs anew
}

TEST(CaptureSource, FrameOfAnotherSizeIsRefusedNotCopied)
{
    scripted_device device;
    auto source = captureSource(img_fmt(20, 10, 3, 0));
    // These are static because the callback below is a plain function pointer, made with unary +
    // from a lambda without captures; 601 bytes cover every count the loop reports.
    static std::vector<unsigned char> larger(20 * 10 * 3 + 1, 0xEE);
    static DWORD reported;
    // A driver reporting a frame whose byte count is neither the packed nor the padded image.
    SendMessageA(capture(source).captureWindow(), WM_CAP_SET_CALLBACK_FRAME, 0,
                 reinterpret_cast<LPARAM>(+[](HWND w, LPVIDEOHDR) -> LRESULT {
                     captureWindows.find(w)->data = larger.data();
                     captureWindows.find(w)->bytes = reported;
                     return TRUE;
                 }));
    img_wrap image;
    // The image is 20 * 10 * 3 = 600 bytes, and with rows of 60 bytes the padded size is also 600,
    // so 601, 599 and 1 each fit neither.
    for (DWORD bytes : {601u, 599u, 1u}) {
        reported = bytes;
        EXPECT_EQ(failureText([&] { source->getFrame(image); }),
                  "vs_grab_w32MCIimp::getFrame - a frame of " + std::to_string(bytes) +
                      " bytes does not fit the image of 20 x 10 pixels of 3 bytes (600 bytes)");
    }
}

TEST(CaptureSource, AnswersOfALiveSourceAndRegistryKeys)
{
    std::vector<std::string> keys;
    for (const auto& entry : util::registry::instance().getCreators("class vs_grab"))
        keys.push_back(entry.first);
    // Exactly two grab sources are registered, under these two keys in this order.
    EXPECT_EQ(keys, (std::vector<std::string>{"test", "w32MCI"}));
    scripted_device device;
    auto source = captureSource(img_fmt(32, 16, 1, 0));
    EXPECT_STREQ(source->typeName(), "w32MCI");
    EXPECT_STREQ(source->type(), "w32MCI");
    EXPECT_STREQ(source->asciiDescriptor(), "w32MCI");
    EXPECT_EQ(source->size(), 2147483647);
    EXPECT_EQ(source->fps(), 0.0);
    EXPECT_GE(source->timestamp(), 0);
}

TEST(CaptureSource, DestructionDisconnectsAndRemovesWindowAndEntry)
{
    scripted_device device;
    HWND window;
    {
        auto source = captureSource(img_fmt(32, 16, 3, 0));
        window = capture(source).captureWindow();
        EXPECT_TRUE(IsWindow(window));
        EXPECT_NE(captureWindows.find(window), nullptr);
        img_wrap image;
        // A frame is grabbed first, so the destruction is checked with the device's buffers in
        // use.
        source->getFrame(image);
    }
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(captureWindows.find(window), nullptr);
    EXPECT_TRUE(device.open_.empty());
    // A mapped count of 0 shows the device's buffers were released as well as closed.
    EXPECT_EQ(device.mapped, 0);
}

TEST(CaptureSourceRealDevice, GrabsFramesFromTheCamera)
{
    int index = -1;
    // Takes the lowest N from 0 to 63 for which /dev/videoN exists; that N is used as the driver
    // index.
    for (int i = 0; i < 64 && index < 0; ++i)
        if (access(("/dev/video" + std::to_string(i)).c_str(), F_OK) == 0)
            index = i;
    if (index < 0)
        GTEST_SKIP() << "no /dev/videoN on this machine: the real-device test is skipped";
    std::unique_ptr<vs_grab> source;
    const std::string failure = failureText([&] { source = captureSource(img_fmt(640, 480, 3, 0), index); });
    // A device node that the layer cannot open as a camera skips the test, with the failure text
    // as the reason, instead of failing it.
    if (!source)
        GTEST_SKIP() << "/dev/video" << index << " is no camera the layer can use: " << failure;
    img_wrap image;
    ASSERT_EQ(failureText([&] { source->getFrame(image); }), "");
    EXPECT_EQ(image.fmt(), source->format());
}
