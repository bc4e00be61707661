// The capture layer: windows, messages and records, and the drivers over
// scripted Video4Linux2 devices (and a real one when the machine has it).
// Converted frames are compared with ffmpeg's conversion of the same bytes.
#include "capture_scripted_device.h"
#include "capture_window_util.h"
#include "test_files.h"

#include <vfw.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Turns a byte vector into a string, so gtest compares and prints format blocks as text.
std::string text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Rows of `rowBytes` (top row first) as a bitmap: bottom row first, each row padded to 4 bytes.
std::string asBitmap(const std::string& topDown, std::size_t rowBytes)
{
    // The row size is rounded up to 4, so 62 * 3 = 186 gives 188. When rowBytes is already a
    // multiple of 4, the remainder never equals it and no padding is added.
    const std::size_t padded = (rowBytes + 3) / 4 * 4;
    std::string out;
    for (const char& c : bottomUp(topDown, rowBytes)) {
        // Right after a row's last byte, the size modulo padded equals rowBytes, and that is where
        // the zero bytes go.
        out += c;
        if ((out.size() % padded) == rowBytes)
            out.append(padded - rowBytes, '\0');
    }
    return out;
}

// A testsrc picture as the device would give it (raw pixels of `deviceFormat`
// or an MJPEG frame), and ffmpeg's own conversion of those bytes, told that
// raw YUV levels span 0 to 255 when `fullRange`.
struct ffmpeg_frame {
    // device holds the bytes the scripted device serves; converted holds the reference frame, top
    // row first and unpadded.
    std::string device, converted;
};

ffmpeg_frame ffmpegFrame(const scratch_dir& dir, int width, int height, const std::string& deviceFormat,
                         const std::string& target, bool fullRange = false)
{
    // The size is formatted as "WxH" for ffmpeg's testsrc and -s options.
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string source = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + size + " -frames:v 1 ";
    const std::string back = "ffmpeg -nostdin -v error -y ";
    // MJPEG carries its own headers, so ffmpeg decodes it without size or format options.
    if (deviceFormat == "mjpeg") {
        runTool(source + "-f mjpeg '" + dir / "in" + "'");
        runTool(back + "-i '" + dir / "in" + "' -f rawvideo -pix_fmt " + target + " '" + dir / "out" + "'");
    } else {
        // Raw video has no header, so the second run needs the pixel format and size again, plus
        // -color_range pc when fullRange is set.
        runTool(source + "-f rawvideo -pix_fmt " + deviceFormat + " '" + dir / "in" + "'");
        runTool(back + "-f rawvideo -pix_fmt " + deviceFormat + " -s " + size + (fullRange ? " -color_range pc" : "") +
                " -i '" + dir / "in" +
                "' -f rawvideo -pix_fmt " + target + " '" + dir / "out" + "'");
    }
    return {readFile(dir / "in"), readFile(dir / "out")};
}

// Raw rows of `line` bytes spread to rows of `line + padding` bytes, the padding filled with junk.
std::string withPadding(const std::string& rows, std::size_t line, std::size_t padding)
{
    std::string out;
    // Steps one line at a time. A shorter final piece would be padded as well.
    for (std::size_t at = 0; at < rows.size(); at += line)
        out += rows.substr(at, line) + std::string(padding, '\x5A');
    return out;
}

} // namespace

TEST(CaptureInterface, RecordsAndMessagesHaveTheSystemsLayout)
{
    // Byte sizes and offsets of the records as the system's capture header lays them out. A
    // program passing these structs across must see the same layout.
    EXPECT_EQ(sizeof(CAPDRIVERCAPS), 44u);
    EXPECT_EQ(sizeof(CAPSTATUS), 76u);
    EXPECT_EQ(offsetof(CAPSTATUS, dwCurrentVideoFrame), 40u);
    // dwBytesUsed follows the data pointer and the 4-byte buffer length, so its offset moves with
    // the pointer size.
    EXPECT_EQ(offsetof(VIDEOHDR, dwBytesUsed), sizeof(void*) + 4);
    // Each number is WM_USER (1024) plus the capture message's offset, for example connect at 1024
    // + 10.
    const std::pair<unsigned, unsigned> messages[] = {
        {WM_CAP_SET_CALLBACK_ERRORA, 1026}, {WM_CAP_SET_CALLBACK_STATUSA, 1027}, {WM_CAP_SET_CALLBACK_FRAME, 1029},
        {WM_CAP_DRIVER_CONNECT, 1034},      {WM_CAP_DRIVER_DISCONNECT, 1035},    {WM_CAP_DRIVER_GET_CAPS, 1038},
        {WM_CAP_DLG_VIDEOSOURCE, 1066},     {WM_CAP_GET_VIDEOFORMAT, 1068},      {WM_CAP_SET_VIDEOFORMAT, 1069},
        {WM_CAP_GET_STATUS, 1078},          {WM_CAP_GRAB_FRAME_NOSTOP, 1085},
    };
    for (const auto& m : messages)
        EXPECT_EQ(m.first, m.second);
}

TEST(CaptureWindows, AreHandlesInTheLayersTable)
{
    // A null parent and id 3 make a top-level capture window of 640 x 480.
    HWND w = capCreateCaptureWindowA("Greb", 0, 0, 0, 640, 480, nullptr, 3);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindow(w));
    // A 16-byte buffer takes 15 characters and the terminator, so the long title comes back cut at
    // 15.
    char title[16];
    EXPECT_EQ(GetWindowTextA(w, title, sizeof title), 4);
    EXPECT_STREQ(title, "Greb");
    EXPECT_TRUE(SetWindowTextA(w, "a longer title than fits"));
    EXPECT_EQ(GetWindowTextA(w, title, sizeof title), 15);
    EXPECT_STREQ(title, "a longer title ");
    // SWP_NOMOVE ignores the 9, 9 position, so the left edge stays 0 while the size becomes 320 x
    // 240.
    EXPECT_TRUE(SetWindowPos(w, nullptr, 9, 9, 320, 240, SWP_NOMOVE | SWP_NOZORDER));
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 240);
    // A window's child, then no parent: a parent must be a window.
    HWND child = capCreateCaptureWindowA("child", WS_CHILD, 0, 0, 1, 1, w, 0);
    EXPECT_NE(child, nullptr);
    EXPECT_TRUE(DestroyWindow(child));
    EXPECT_TRUE(DestroyWindow(w));
    // Once destroyed, the handle is dead to every call: a second destroy, the title calls and
    // messages fail or answer 0, and it can no longer be a parent.
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_FALSE(SetWindowTextA(w, "x"));
    EXPECT_EQ(GetWindowTextA(w, title, sizeof title), 0);
    EXPECT_EQ(SendMessageA(w, WM_CAP_DRIVER_CONNECT, 0, 0), 0);
    EXPECT_EQ(capCreateCaptureWindowA("orphan", WS_CHILD, 0, 0, 1, 1, w, 0), nullptr);
    // Handles are not handed out again.
    HWND next = capCreateCaptureWindowA("", 0, 0, 0, 1, 1, nullptr, 0);
    EXPECT_NE(next, w);
    DestroyWindow(next);
}

TEST(CaptureWindows, ProcessHoldsAtMostTheQuota)
{
    std::vector<HWND> all;
    // Windows are created until the layer refuses, and the count reached must equal the quota
    // exactly.
    for (HWND w; (w = capCreateCaptureWindowA("", 0, 0, 0, 1, 1, nullptr, 0)) != nullptr;)
        all.push_back(w);
    EXPECT_EQ(all.size(), static_cast<std::size_t>(capWindowQuota));
    // Freeing one slot must make room for exactly one more window.
    DestroyWindow(all.back());
    HWND again = capCreateCaptureWindowA("", 0, 0, 0, 1, 1, nullptr, 0);
    EXPECT_NE(again, nullptr);
    all.back() = again;
    // Every window is destroyed at the end, so the slots are free again for later tests in the
    // same process.
    for (HWND w : all)
        DestroyWindow(w);
}

TEST(CaptureDrivers, ConnectionFailuresAreReportedAndLeaveNothingOpen)
{
    // The device's fields, set before connect, decide what each connection attempt finds.
    scripted_device device;
    capture_window w;
    // No device 3 is present, so the open fails with the system's error text. -1 instead gets "no
    // such driver".
    EXPECT_EQ(w.connect(3), FALSE);
    EXPECT_EQ(w.lastError(), "can't open /dev/video3: No such file or directory");
    EXPECT_EQ(w.connect(-1), FALSE);
    EXPECT_EQ(w.lastError(), "/dev/video-1: no such driver");
    // Each refusal after an open must close the device again; open_ is checked once all of them
    // have run.
    device.canCapture = false;
    EXPECT_EQ(w.connect(0), FALSE);
    EXPECT_EQ(w.lastError(), "/dev/video0: no video capture");
    device.canCapture = true;
    // With H.264 alone, the layer converts none of the offered formats.
    device.formats = {V4L2_PIX_FMT_H264};
    device.pixelFormat = V4L2_PIX_FMT_H264;
    EXPECT_EQ(w.connect(0), FALSE);
    EXPECT_EQ(w.lastError(), "/dev/video0: no 320 x 240 picture format that the capture layer converts");
    EXPECT_TRUE(device.open_.empty());
    // Without a driver every other message answers 0.
    CAPDRIVERCAPS caps;
    // Without a driver every message answers 0, disconnect included.
    EXPECT_EQ(w.send(WM_CAP_DRIVER_GET_CAPS, sizeof caps, reinterpret_cast<LPARAM>(&caps)), 0);
    EXPECT_EQ(w.send(WM_CAP_GET_VIDEOFORMAT), 0);
    EXPECT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), 0);
    EXPECT_EQ(w.send(WM_CAP_DRIVER_DISCONNECT), 0);
}

TEST(CaptureDrivers, ConnectedDriverAnswersCapsStatusAndItsOwnFormat)
{
    scripted_device device;
    // Devices 0 and 2 are present. Connecting to 2 must put that index into the capabilities.
    device.present = {0, 2};
    device.formats = {V4L2_PIX_FMT_H264, V4L2_PIX_FMT_YUYV};  // the first it converts is taken
    device.pixelFormat = V4L2_PIX_FMT_H264;
    capture_window w;
    ASSERT_EQ(w.connect(2), TRUE) << w.lastError();
    CAPDRIVERCAPS caps;
    // Filled with 0xFF so that any flag the driver failed to write would read as true.
    std::memset(&caps, 0xFF, sizeof caps);
    EXPECT_EQ(w.send(WM_CAP_DRIVER_GET_CAPS, sizeof caps, reinterpret_cast<LPARAM>(&caps)), TRUE);
    EXPECT_EQ(caps.wDeviceIndex, 2u);
    EXPECT_FALSE(caps.fHasDlgVideoSource);
    EXPECT_TRUE(caps.fCaptureInitialized);
    EXPECT_EQ(w.send(WM_CAP_DLG_VIDEOSOURCE), FALSE);
    CAPSTATUS status;
    EXPECT_EQ(w.send(WM_CAP_GET_STATUS, sizeof status, reinterpret_cast<LPARAM>(&status)), TRUE);
    EXPECT_EQ(status.uiImageWidth, 320u);
    EXPECT_EQ(status.uiImageHeight, 240u);
    // Without a buffer, GET_VIDEOFORMAT answers the block's size: a 40-byte header and no palette.
    EXPECT_EQ(w.send(WM_CAP_GET_VIDEOFORMAT), 40);
    // The expected block is 320 x 240 at 24 bits, with biSizeImage at offset 20 set to 0x038400 =
    // 230400 = 320 * 240 * 3, little-endian.
    EXPECT_EQ(text(w.format()), text(formatBlock(320, 240, 24, BI_RGB)).replace(20, 4, std::string("\x00\x84\x03\x00", 4)));
    // Connecting switched the device from H.264 to YUYV, the first of its formats the layer
    // converts.
    EXPECT_EQ(device.pixelFormat, static_cast<std::uint32_t>(V4L2_PIX_FMT_YUYV));
    // A grey device delivers grey levels with the grey palette.
    scripted_device grey;
    grey.formats = {V4L2_PIX_FMT_GREY};
    grey.pixelFormat = V4L2_PIX_FMT_GREY;
    capture_window g;
    ASSERT_EQ(g.connect(0), TRUE) << g.lastError();
    const std::vector<unsigned char> block = g.format();
    // 40 bytes of header followed by 256 palette entries of 4 bytes.
    ASSERT_EQ(block.size(), 40u + 1024u);
    EXPECT_EQ(headerOf(block).biBitCount, 8);
    EXPECT_EQ(text(block).substr(40), text(formatBlock(0, 0, 0, 0, greyPalette())).substr(40));
}

TEST(CaptureDrivers, DisconnectionAndDestructionCloseTheDevice)
{
    scripted_device device;
    {
        capture_window w;
        ASSERT_EQ(w.connect(0), TRUE);
        // A grab starts streaming with 3 buffers mapped.
        ASSERT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), TRUE);
        EXPECT_EQ(device.mapped, 3);
        EXPECT_EQ(w.send(WM_CAP_DRIVER_DISCONNECT), TRUE);
        EXPECT_TRUE(device.open_.empty());
        EXPECT_EQ(device.mapped, 0);
        // The second connection gets no disconnect; the window's destructor at the end of the
        // scope must close it.
        ASSERT_EQ(w.connect(0), TRUE);
        ASSERT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), TRUE);
    }
    EXPECT_TRUE(device.open_.empty());
    EXPECT_EQ(device.mapped, 0);
}

TEST(CaptureFormats, DeviceThatTakesTheRequestDeliversIt)
{
    scripted_device device;
    capture_window w;
    ASSERT_EQ(w.connect(0), TRUE);
    const std::vector<unsigned char> wanted = formatBlock(640, 480, 24, BI_RGB);
    EXPECT_EQ(w.setFormat(wanted), TRUE) << w.lastError();
    EXPECT_EQ(device.width, 640u);
    EXPECT_EQ(headerOf(w.format()).biWidth, 640);
    EXPECT_EQ(headerOf(w.format()).biHeight, 480);
    ASSERT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), TRUE);
    // 640 * 3 = 1920 bytes a row is already a multiple of 4, so the frame is 921600 bytes with no
    // padding.
    EXPECT_EQ(capture_log::current().frames.back().size(), 640u * 480u * 3u);
    // A change while streaming stops the stream first.
    EXPECT_EQ(w.setFormat(formatBlock(160, 120, 32, BI_RGB)), TRUE) << w.lastError();
    ASSERT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), TRUE);
    // 160 * 120 * 4 = 76800 bytes.
    EXPECT_EQ(capture_log::current().frames.back().size(), 160u * 120u * 4u);
}

TEST(CaptureFormats, DeviceThatKeepsItsSizeRefusesAndKeepsItsFormat)
{
    scripted_device device;
    // This device stays at 320 x 240, so the refusal message quotes that size as the one it
    // offers.
    device.keepsItsSize = true;
    device.formats = {V4L2_PIX_FMT_RGB24};
    device.pixelFormat = V4L2_PIX_FMT_RGB24;
    capture_window w;
    ASSERT_EQ(w.connect(0), TRUE);
    const std::vector<unsigned char> own = w.format();
    EXPECT_EQ(w.setFormat(formatBlock(640, 480, 24, BI_RGB)), FALSE);
    EXPECT_EQ(w.lastError(), "/dev/video0: WM_CAP_SET_VIDEOFORMAT: the device gives no 640 x 480 pictures (it offers 320 x 240)");
    // A refused request must leave the earlier block unchanged, and asking for that block again
    // succeeds.
    EXPECT_EQ(w.format(), own);
    EXPECT_EQ(w.setFormat(own), TRUE) << w.lastError();
    EXPECT_EQ(headerOf(w.format()).biWidth, 320);
}

struct refused_block {
    const char* name;
    std::vector<unsigned char> block;
    const char* why;
};

class CaptureFormatRefusals : public ::testing::TestWithParam<refused_block> {};

// Each block must be refused with its reason after the common prefix, and the format must stay as
// it was.
TEST_P(CaptureFormatRefusals, AnswerFalseWithTheReason)
{
    scripted_device device;
    capture_window w;
    ASSERT_EQ(w.connect(0), TRUE);
    const std::vector<unsigned char> before = w.format();
    EXPECT_EQ(w.setFormat(GetParam().block), FALSE);
    EXPECT_EQ(w.lastError(), std::string("/dev/video0: WM_CAP_SET_VIDEOFORMAT: ") + GetParam().why);
    EXPECT_EQ(w.format(), before);
}

// Cuts a block short, for example to 39 bytes, one less than a header.
std::vector<unsigned char> cut(std::vector<unsigned char> block, std::size_t size)
{
    block.resize(size);
    return block;
}

// Sets one byte. Offset 0 is the header size, 12 the plane count and 40 + 4 * 7 the blue byte of
// palette entry 7.
std::vector<unsigned char> patched(std::vector<unsigned char> block, std::size_t at, unsigned char value)
{
    block[at] = value;
    return block;
}

// Numbers in the reasons are printed in decimal, so 0x47504A4D shows as 1196444237. Of the masks,
// 0xF800 and 0x0FE0 share bit 11, 0x0801 is two runs and 0x1F0000 lies above bit 15.
INSTANTIATE_TEST_SUITE_P(
    Blocks, CaptureFormatRefusals,
    ::testing::Values(
        refused_block{"short", cut(formatBlock(64, 48, 24, BI_RGB), 39), "a format block of 39 bytes"},
        refused_block{"header_larger_than_block", patched(formatBlock(64, 48, 24, BI_RGB), 0, 44),
                      "a header size of 44 in 40 bytes"},
        refused_block{"two_planes", patched(formatBlock(64, 48, 24, BI_RGB), 12, 2), "2 planes"},
        refused_block{"top_down", formatBlock(64, -48, 24, BI_RGB), "pictures of 64 x -48 pixels are not delivered"},
        refused_block{"empty", formatBlock(0, 48, 24, BI_RGB), "pictures of 0 x 48 pixels are not delivered"},
        refused_block{"huge", formatBlock(40000, 48, 24, BI_RGB), "pictures of 40000 x 48 pixels are not delivered"},
        refused_block{"12_bits", formatBlock(64, 48, 12, BI_RGB), "12-bit pictures of compression 0 are not delivered"},
        refused_block{"compressed", formatBlock(64, 48, 24, 0x47504A4D),
                      "24-bit pictures of compression 1196444237 are not delivered"},
        refused_block{"8_bits_no_palette", formatBlock(64, 48, 8, BI_RGB),
                      "8 bits are delivered only with the 256-level grey palette"},
        refused_block{"8_bits_colour_palette", patched(formatBlock(64, 48, 8, BI_RGB, greyPalette()), 40 + 4 * 7, 0),
                      "8 bits are delivered only with the 256-level grey palette"},
        refused_block{"bitfields_without_masks", formatBlock(64, 48, 16, BI_BITFIELDS),
                      "BI_BITFIELDS without its three masks"},
        refused_block{"overlapping_masks", formatBlock(64, 48, 16, BI_BITFIELDS, {0xF800, 0x0FE0, 0x001F}),
                      "the masks must be separate runs of bits within 16"},
        refused_block{"split_mask", formatBlock(64, 48, 16, BI_BITFIELDS, {0xF000, 0x07E0, 0x0801}),
                      "the masks must be separate runs of bits within 16"},
        refused_block{"mask_beyond_16_bits", formatBlock(64, 48, 16, BI_BITFIELDS, {0x1F0000, 0x07E0, 0x001F}),
                      "the masks must be separate runs of bits within 16"}),
    [](const ::testing::TestParamInfo<refused_block>& info) { return std::string(info.param.name); });

// One frame of each device format into each bitmap layout, against ffmpeg's
// conversion; YUV levels of the range the device announces, or leaves to its
// colour space (full for JPEG's, limited for the others).
struct conversion_case {
    const char* name;
    std::uint32_t v4l2;
    const char* deviceFormat;  // ffmpeg's name of the device's pixels, or "mjpeg"
    int bitCount;
    const char* target;        // ffmpeg's name of the bitmap's pixels
    int width, height;
    // Junk bytes the device adds after each line, which the conversion must skip.
    std::uint32_t linePadding;
    // Quantization and colour space are what the device announces. With the default quantization,
    // the colour space decides the range.
    std::uint32_t quantization = V4L2_QUANTIZATION_DEFAULT;
    std::uint32_t colorspace = V4L2_COLORSPACE_SRGB;
    bool fullRange = false;  // what ffmpeg is told of the levels
};

void PrintTo(const conversion_case& c, std::ostream* os) { *os << c.name; }

class CaptureConversions : public ::testing::TestWithParam<conversion_case> {};

TEST_P(CaptureConversions, FrameIsFfmpegsConversionBottomRowFirst)
{
    const conversion_case& c = GetParam();
    scratch_dir dir;
    // ffmpeg makes the frame first. An empty device frame means the tool failed, and the case
    // stops.
    const ffmpeg_frame f = ffmpegFrame(dir, c.width, c.height, c.deviceFormat, c.target, c.fullRange);
    ASSERT_FALSE(f.device.empty());
    scripted_device device;
    device.formats = {c.v4l2};
    device.pixelFormat = c.v4l2;
    device.quantization = c.quantization;
    device.colorspace = c.colorspace;
    device.width = static_cast<std::uint32_t>(c.width);
    device.height = static_cast<std::uint32_t>(c.height);
    device.linePadding = c.linePadding;
    // The device's line length for raw formats. The MJPEG cases have no padding, so their frame is
    // served whole and this value is not used.
    const std::size_t deviceLine = static_cast<std::size_t>(c.width) * scripted_device::bytesPerPixel(c.v4l2);
    // The same bytes are served whatever format the driver sets.
    device.picture = [&](const v4l2_pix_format&) {
        return c.linePadding ? withPadding(f.device, deviceLine, c.linePadding) : f.device;
    };
    capture_window w;
    ASSERT_EQ(w.connect(0), TRUE) << w.lastError();
    // 8-bit requests must carry the grey palette, or setFormat refuses them.
    const std::vector<std::uint32_t> colours = c.bitCount == 8 ? greyPalette() : std::vector<std::uint32_t>{};
    ASSERT_EQ(w.setFormat(formatBlock(c.width, c.height, c.bitCount, BI_RGB, colours)), TRUE) << w.lastError();
    ASSERT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), TRUE) << w.lastError();
    const capture_log& log = capture_log::current();
    ASSERT_EQ(log.frames.size(), 1u);
    // ffmpeg's output is top row first and unpadded, so it is turned into bottom-up rows padded to
    // 4: 62 * 3 = 186 bytes become 188.
    const std::string expected = asBitmap(f.converted, static_cast<std::size_t>(c.width) * (c.bitCount / 8));
    EXPECT_EQ(log.frames[0].size(), expected.size());
    // Compared with == so that a mismatch does not print two whole frames.
    EXPECT_TRUE(log.frames[0] == expected) << "the frame differs from ffmpeg's conversion";
    EXPECT_EQ(log.headers[0].dwBufferLength, expected.size());
    EXPECT_EQ(log.headers[0].dwFlags, static_cast<DWORD>(VHDR_DONE | VHDR_KEYFRAME));
}

// The 4:2:2 and JPEG widths are even. The RGB and grey cases use 61 x 47, so their rows need
// padding at 24 and 8 bits: 183 bytes become 184 and 61 become 64.
INSTANTIATE_TEST_SUITE_P(
    DeviceFormats, CaptureConversions,
    ::testing::Values(conversion_case{"yuyv_24", V4L2_PIX_FMT_YUYV, "yuyv422", 24, "bgr24", 62, 48, 0},
                      conversion_case{"yuyv_24_padded_lines", V4L2_PIX_FMT_YUYV, "yuyv422", 24, "bgr24", 62, 48, 12},
                      conversion_case{"yuyv_32", V4L2_PIX_FMT_YUYV, "yuyv422", 32, "bgra", 62, 48, 0},
                      conversion_case{"yuyv_16", V4L2_PIX_FMT_YUYV, "yuyv422", 16, "rgb555le", 62, 48, 0},
                      conversion_case{"yuyv_8", V4L2_PIX_FMT_YUYV, "yuyv422", 8, "gray", 62, 48, 0},
                      conversion_case{"uyvy_24", V4L2_PIX_FMT_UYVY, "uyvy422", 24, "bgr24", 64, 48, 0},
                      conversion_case{"rgb24_24", V4L2_PIX_FMT_RGB24, "rgb24", 24, "bgr24", 61, 47, 0},
                      conversion_case{"rgb24_24_padded_lines", V4L2_PIX_FMT_RGB24, "rgb24", 24, "bgr24", 61, 47, 5},
                      conversion_case{"bgr24_24", V4L2_PIX_FMT_BGR24, "bgr24", 24, "bgr24", 61, 47, 0},
                      conversion_case{"grey_24", V4L2_PIX_FMT_GREY, "gray", 24, "bgr24", 61, 47, 0},
                      conversion_case{"grey_8", V4L2_PIX_FMT_GREY, "gray", 8, "gray", 61, 47, 3},
                      conversion_case{"mjpeg_24", V4L2_PIX_FMT_MJPEG, "mjpeg", 24, "bgr24", 64, 48, 0},
                      conversion_case{"mjpeg_8", V4L2_PIX_FMT_MJPEG, "mjpeg", 8, "gray", 64, 48, 0},
                      conversion_case{"jpeg_32", V4L2_PIX_FMT_JPEG, "mjpeg", 32, "bgra", 66, 50, 0},
                      conversion_case{"yuyv_24_full_range", V4L2_PIX_FMT_YUYV, "yuyv422", 24, "bgr24", 62, 48, 0,
                                      V4L2_QUANTIZATION_FULL_RANGE, V4L2_COLORSPACE_SRGB, true},
                      conversion_case{"uyvy_32_full_range", V4L2_PIX_FMT_UYVY, "uyvy422", 32, "bgra", 64, 48, 0,
                                      V4L2_QUANTIZATION_FULL_RANGE, V4L2_COLORSPACE_SRGB, true},
                      conversion_case{"yuyv_16_full_range", V4L2_PIX_FMT_YUYV, "yuyv422", 16, "rgb555le", 62, 48, 0,
                                      V4L2_QUANTIZATION_FULL_RANGE, V4L2_COLORSPACE_SRGB, true},
                      conversion_case{"yuyv_8_full_range", V4L2_PIX_FMT_YUYV, "yuyv422", 8, "gray", 62, 48, 0,
                                      V4L2_QUANTIZATION_FULL_RANGE, V4L2_COLORSPACE_SRGB, true},
                      conversion_case{"yuyv_24_jpeg_colour_space", V4L2_PIX_FMT_YUYV, "yuyv422", 24, "bgr24", 62, 48, 12,
                                      V4L2_QUANTIZATION_DEFAULT, V4L2_COLORSPACE_JPEG, true},
                      conversion_case{"yuyv_24_jpeg_colour_space_limited", V4L2_PIX_FMT_YUYV, "yuyv422", 24, "bgr24", 62,
                                      48, 0, V4L2_QUANTIZATION_LIM_RANGE, V4L2_COLORSPACE_JPEG, false}),
    [](const ::testing::TestParamInfo<conversion_case>& info) { return std::string(info.param.name); });

// 16 bits by bit-field masks: each channel of ffmpeg's 24-bit conversion scaled to its mask.
class CaptureBitFields : public ::testing::TestWithParam<std::vector<std::uint32_t>> {};

TEST_P(CaptureBitFields, ChannelsAreScaledIntoTheirMasks)
{
    const std::vector<std::uint32_t> masks = GetParam();
    scratch_dir dir;
    // An odd number of 16-bit pixels: rows padded by 2 bytes.
    const int width = 33, height = 20;
    // rgb24 in and bgr24 out; the expected 16-bit values are computed here from the 24-bit
    // conversion.
    const ffmpeg_frame f = ffmpegFrame(dir, width, height, "rgb24", "bgr24");
    scripted_device device;
    device.formats = {V4L2_PIX_FMT_RGB24};
    device.pixelFormat = V4L2_PIX_FMT_RGB24;
    device.width = width;
    device.height = height;
    device.picture = [&](const v4l2_pix_format&) { return f.device; };
    capture_window w;
    ASSERT_EQ(w.connect(0), TRUE);
    ASSERT_EQ(w.setFormat(formatBlock(width, height, 16, BI_BITFIELDS, masks)), TRUE) << w.lastError();
    ASSERT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), TRUE) << w.lastError();
    std::string expected;
    const std::size_t w24 = static_cast<std::size_t>(width) * 3;
    // Bottom row first, as the bitmap is stored.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* bgr = reinterpret_cast<const unsigned char*>(f.converted.data()) + y * w24 + 3 * x;
            // The mask order is red, green, blue, so the BGR bytes are reversed.
            const unsigned channel[3] = {bgr[2], bgr[1], bgr[0]};
            unsigned v = 0;
            for (int m = 0; m < 3; ++m) {
                // shift becomes the mask's lowest set bit and top its largest value. The mask must
                // be non-zero for this search to end.
                unsigned shift = 0;
                while (!((masks[m] >> shift) & 1))
                    ++shift;
                const unsigned top = masks[m] >> shift;
                // Rounded scaling from 0..255 to 0..top. For 0xF800 (shift 11, top 31), a channel
                // of 200 gives (6200 + 127) / 255 = 24. For the one-bit 0x4000, 128 gives 1 and
                // 127 gives 0.
                v |= (channel[m] * top + 127) / 255 << shift;
            }
            // Each pixel is stored as a little-endian 16-bit word.
            expected += static_cast<char>(v & 0xFF);
            expected += static_cast<char>(v >> 8);
        }
        expected += std::string(2, '\0');
    }
    EXPECT_TRUE(capture_log::current().frames.at(0) == expected);
}

// One set of unequal runs (14, 1 and 1 bits) and the common 5-6-5 layout.
INSTANTIATE_TEST_SUITE_P(Masks, CaptureBitFields,
                         ::testing::Values(std::vector<std::uint32_t>{0x3FFF, 0x4000, 0x8000},
                                           std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F}));

TEST(CaptureGrabs, StatusOnTheFirstGrabAndTheNewestFrameEachTime)
{
    scripted_device device;
    capture_window w;
    ASSERT_EQ(w.connect(0), TRUE);
    ASSERT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), TRUE);
    ASSERT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), TRUE);
    const capture_log& log = capture_log::current();
    // The status callback fires once, on the first grab, when streaming starts.
    EXPECT_EQ(log.statuses, std::vector<std::string>{"/dev/video0: 320 x 240 YUYV frames, memory-mapped"});
    ASSERT_EQ(log.frames.size(), 2u);
    EXPECT_NE(log.frames[0], log.frames[1]);  // the device's ramp moves on with every frame
    CAPSTATUS status;
    w.send(WM_CAP_GET_STATUS, sizeof status, reinterpret_cast<LPARAM>(&status));
    // Two frames were grabbed, and the 3 allocated buffers match the count mapped in the
    // disconnection test.
    EXPECT_EQ(status.dwCurrentVideoFrame, 2u);
    EXPECT_EQ(status.wNumVideoAllocated, 3u);
}

TEST(CaptureGrabs, DeviceWithoutStreamingIsRead)
{
    scripted_device device;
    // Without streaming, the driver falls back to read().
    device.canStream = false;
    device.formats = {V4L2_PIX_FMT_GREY};
    device.pixelFormat = V4L2_PIX_FMT_GREY;
    device.width = 8, device.height = 2;
    device.picture = [](const v4l2_pix_format&) { return std::string("0123456789abcdef"); };
    capture_window w;
    ASSERT_EQ(w.connect(0), TRUE) << w.lastError();
    ASSERT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), TRUE) << w.lastError();
    EXPECT_EQ(capture_log::current().statuses.back(), "/dev/video0: 8 x 2 GREY frames by read()");
    // In 8 x 2 grey, rows 01234567 and 89abcdef are stored bottom row first. 8 bytes a row needs
    // no padding.
    EXPECT_EQ(capture_log::current().frames.at(0), "89abcdef01234567");
}

struct failed_grab {
    const char* name;
    std::function<void(scripted_device&)> script;
    const char* why;
};

class CaptureGrabFailures : public ::testing::TestWithParam<failed_grab> {};

TEST_P(CaptureGrabFailures, AnswerFalseWithoutAFrame)
{
    scripted_device device;
    // 4 x 2 YUYV needs 4 * 2 * 2 = 16 bytes, the figure the short-frame message quotes.
    device.width = 4, device.height = 2;
    // The script sets up the failure before connecting, so connect itself still succeeds.
    GetParam().script(device);
    capture_window w;
    ASSERT_EQ(w.connect(0), TRUE) << w.lastError();
    EXPECT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), FALSE);
    EXPECT_EQ(w.lastError(), GetParam().why);
    // A failed grab must log no frame.
    EXPECT_TRUE(capture_log::current().frames.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CaptureGrabFailures,
    ::testing::Values(
        failed_grab{"dequeue_fails", [](scripted_device& d) { d.grabFails = true; },
                    "/dev/video0: VIDIOC_DQBUF: Input/output error"},
        failed_grab{"read_fails", [](scripted_device& d) { d.grabFails = true, d.canStream = false; },
                    "/dev/video0: read: Input/output error"},
        failed_grab{"short_frame", [](scripted_device& d) { d.picture = [](const v4l2_pix_format&) { return std::string(15, 'x'); }; },
                    "/dev/video0: a frame of 15 bytes, where 4 x 2 YUYV pixels need 16"},
        failed_grab{"broken_jpeg",
                    [](scripted_device& d) {
                        d.formats = {V4L2_PIX_FMT_MJPEG}, d.pixelFormat = V4L2_PIX_FMT_MJPEG;
                        d.picture = [](const v4l2_pix_format&) { return std::string(64, '\0'); };
                    },
                    "/dev/video0: the MJPEG decoder refuses the frame: Invalid data found when processing input"}),
    [](const ::testing::TestParamInfo<failed_grab>& info) { return std::string(info.param.name); });

TEST(CaptureGrabs, DestroyingTheWindowInsideTheFrameCallbackIsSafe)
{
    scripted_device device;
    HWND w = capCreateCaptureWindowA("", 0, 0, 0, 1, 1, nullptr, 0);
    ASSERT_EQ(SendMessageA(w, WM_CAP_DRIVER_CONNECT, 0, 0), TRUE);
    // The unary + turns the captureless lambda into the plain function pointer the callback
    // message takes.
    SendMessageA(w, WM_CAP_SET_CALLBACK_FRAME, 0, reinterpret_cast<LPARAM>(+[](HWND self, LPVIDEOHDR) -> LRESULT {
                     return DestroyWindow(self);
                 }));
    // The grab still answers TRUE although the callback destroyed the window, and that destruction
    // must close and unmap the device.
    EXPECT_EQ(SendMessageA(w, WM_CAP_GRAB_FRAME_NOSTOP, 0, 0), TRUE);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_TRUE(device.open_.empty());
    EXPECT_EQ(device.mapped, 0);
}

// With a camera on the machine, the same messages on it.
TEST(CaptureRealDevice, GrabsAFrameInTheDevicesOwnFormat)
{
    int index = -1;
    // Checks /dev/video0 to /dev/video63 and takes the first node that exists.
    for (int i = 0; i < 64 && index < 0; ++i)
        if (access(("/dev/video" + std::to_string(i)).c_str(), F_OK) == 0)
            index = i;
    if (index < 0)
        GTEST_SKIP() << "no /dev/videoN on this machine: the real-device test is skipped";
    capture_window w;
    // A node that is no camera the layer can use skips the test instead of failing it.
    if (w.connect(index) != TRUE)
        GTEST_SKIP() << "/dev/video" << index << " is no camera the layer can use: " << w.lastError();
    const std::vector<unsigned char> own = w.format();
    ASSERT_GE(own.size(), 40u);
    // Setting the device's own block back must be accepted before grabbing.
    ASSERT_EQ(w.setFormat(own), TRUE) << w.lastError();
    ASSERT_EQ(w.send(WM_CAP_GRAB_FRAME_NOSTOP), TRUE) << w.lastError();
    const BITMAPINFOHEADER h = headerOf(own);
    // The frame must be exactly biSizeImage bytes of the driver's own block.
    EXPECT_EQ(capture_log::current().frames.at(0).size(), h.biSizeImage);
}
