// Every AVI-capable encoder of ffmpeg: the file interface opens its stream
// and delivers, in every order of reading, the bitmaps of ffmpeg's own decode
// of the same file in the layout the format block announces, decoding no more
// than the key frames make necessary; neither opening nor decoding writes to
// the standard error stream.
#include "avi_fixture.h"
#include "avi_opened.h"
#include "avi_test_files.h"
#include "decode_work.h"
#include "wine_difference.h"

#include <vfw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

struct codec_case {
    const char* name;
    const char* size;
    const char* encode;  // ffmpeg output options
    int frames = 12;
    bool keysFlagged = true;  // ffmpeg's writer flags the key frames in the index
};

const char* rawLayoutOf(int bitCount)
{
    return bitCount == 16 ? "rgb555le" : bitCount == 32 ? "bgra" : "bgr24";
}

// Where the layer may start decoding for sample n: at the key frame at or
// before it; a decoder that reorders starts a group early, at the key frame
// before the last one at least 16 pictures and its delay before n, so that
// the pictures a key frame's group shows before the key frame come out right.
std::int64_t decodingStart(const probed_stream& p, std::int64_t n)
{
    if (p.reorderDelay == 0)
        return p.keyAtOrBefore(n);
    return p.keyAtOrBefore(p.keyAtOrBefore(n - 16 - p.reorderDelay) - 1);
}

// Reads every sample in order, shuffled, backwards and in order again, and
// compares each with ffmpeg's decode. No sample costs more packets than
// decoding from where the layer may start; the first reading in order
// decodes each packet once.
void readEverySample(const std::string& name, const std::string& path, bool keysFlagged = true)
{
    {
        probed_stream probed = ffprobeStream(path);
        if (!keysFlagged)
            probed.keys.clear();  // the layer can start only at the first chunk
        opened_avi s(path);
        if (!s.decodes())
            SKIP_UNDER_WINE(wine_difference::noDecoder);
        ASSERT_TRUE(s.decodes()) << name << ": no decoder";
        const BITMAPINFOHEADER h = s.format();
        if (h.biCompression == mmioFOURCC('c', 'v', 'i', 'd'))
            SKIP_UNDER_WINE(wine_difference::cinepakColours);
        const std::size_t line = static_cast<std::size_t>(h.biWidth) * (h.biBitCount / 8);
        const std::size_t rows = static_cast<std::size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
        const std::vector<std::string> expected = asBitmaps(
            ffmpegDecode(path, rawLayoutOf(h.biBitCount), "-fps_mode passthrough"), line, rows, h.biHeight < 0);
        const LONG samples = AVIStreamLength(s.stream);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(samples)) << name;
        ASSERT_EQ(probed.packets, samples) << name << ": a chunk for every sample";
        const std::size_t imageBytes = expected.empty() ? 0 : expected[0].size();

        std::vector<LONG> order(static_cast<std::size_t>(samples));
        for (LONG k = 0; k < samples; ++k)
            order[static_cast<std::size_t>(k)] = k;
        std::vector<LONG> shuffled = order;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
        std::vector<LONG> backwards(order.rbegin(), order.rend());
        const std::vector<LONG>* passes[] = {&order, &shuffled, &backwards, &order};
        for (std::size_t pass = 0; pass < 4; ++pass) {
            std::int64_t passSent = 0;
            for (LONG k : *passes[pass]) {
                std::string got;
                const std::int64_t sent = packetsSentBy([&] { got = s.pixels(k, imageBytes); });
                ASSERT_TRUE(got == expected[static_cast<std::size_t>(k)])
                    << name << ": sample " << k << " differs from ffmpeg's picture";
                if (decodeWorkCounted) {
                    ASSERT_LE(sent, packetsFrom(probed, decodingStart(probed, k), k))
                        << name << ": sample " << k << " decoded from further back than its key frame needs";
                }
                passSent += sent;
            }
            if (pass == 0 && decodeWorkCounted) {
                EXPECT_EQ(passSent, probed.packets) << name << ": read in order, a packet is decoded more than once";
            }
        }
    }
}

// ... and nothing reaches stderr meanwhile.
void checkAgainstFfmpeg(const std::string& name, const std::string& path, bool keysFlagged = true)
{
    testing::internal::CaptureStderr();
    readEverySample(name, path, keysFlagged);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
}

} // namespace

class avi_codecs : public ::testing::TestWithParam<codec_case> {};

TEST_P(avi_codecs, everySampleEqualsFfmpegsDecode)
{
    scratch_dir dir;
    const std::string path = dir / "c.avi";
    runTool(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=") + GetParam().size +
            ":rate=25 -frames:v " + std::to_string(GetParam().frames) + " " + GetParam().encode + " '" + path + "'");
    checkAgainstFfmpeg(GetParam().name, path, GetParam().keysFlagged);
}

// Inter-frame codecs get a key frame every 5 pictures, so that seeks start at
// several; the longer files give seeks whose key frame lies far from the start
// with and without reordering.
const codec_case codecCases[] = {
    {"cfhd", "64x36", "-c:v cfhd"},
    {"cfhd_yuv422p10", "64x36", "-c:v cfhd -pix_fmt yuv422p10le"},
    {"ffv1", "65x37", "-c:v ffv1"},
    {"huffyuv", "66x37", "-c:v huffyuv"},
    {"ffvhuff", "65x37", "-c:v ffvhuff"},
    {"utvideo", "66x38", "-c:v utvideo"},
    {"magicyuv", "66x38", "-c:v magicyuv"},
    {"zmbv", "65x37", "-c:v zmbv -g 5"},
    {"zmbv_rgb565", "65x37", "-c:v zmbv -g 5 -pix_fmt rgb565le"},
    {"zmbv_rgb555", "65x37", "-c:v zmbv -g 5 -pix_fmt rgb555le"},
    {"png", "65x37", "-c:v png"},
    {"mjpeg", "65x37", "-c:v mjpeg"},
    {"mpeg4", "65x37", "-c:v mpeg4 -g 5"},
    {"msmpeg4v2", "64x36", "-c:v msmpeg4v2 -g 5"},
    {"msmpeg4v3", "64x36", "-c:v msmpeg4 -g 5"},
    {"h263p", "64x36", "-c:v h263p -g 5"},
    {"h264", "66x38", "-c:v libx264 -g 5"},
    {"wmv1", "64x36", "-c:v wmv1 -g 5"},
    {"wmv2", "64x36", "-c:v wmv2 -g 5"},
    {"flashsv", "65x37", "-c:v flashsv -g 5"},
    {"cinepak", "64x36", "-c:v cinepak -g 5"},
    {"msvideo1", "64x36", "-c:v msvideo1 -g 5"},
    {"xvid", "64x36", "-c:v libxvid -g 5"},
    {"mpeg1video", "64x36", "-c:v mpeg1video -g 5"},
    {"mpeg2video", "64x36", "-c:v mpeg2video -g 5"},
    {"jpegls", "65x37", "-c:v jpegls"},
    {"ljpeg", "65x37", "-c:v ljpeg"},
    {"snow", "64x36", "-c:v snow -g 5"},
    {"asv1", "64x48", "-c:v asv1"},
    {"asv2", "64x48", "-c:v asv2"},
    {"v308", "64x36", "-c:v v308"},
    {"v408", "65x37", "-c:v v408"},
    {"yuv4", "64x36", "-c:v yuv4"},
    {"r210", "65x37", "-c:v r210"},
    {"ayuv", "65x37", "-c:v ayuv"},
    {"prores", "64x36", "-c:v prores"},
    {"hap", "64x36", "-c:v hap"},
    {"vp8", "65x37", "-c:v libvpx -g 5"},
    {"vp9", "65x37", "-c:v libvpx-vp9 -g 5"},
    {"jpeg2000", "65x37", "-c:v jpeg2000"},
    {"svq1", "64x36", "-c:v svq1 -g 5"},
    {"theora", "64x36", "-c:v libtheora -g 5"},
    {"speedhq", "64x36", "-c:v speedhq"},
    {"targa", "65x37", "-c:v targa"},
    {"vc2", "64x36", "-c:v vc2", 12, false},  // its encoder marks no picture key
    {"av1", "64x36", "-c:v libaom-av1 -g 5 -cpu-used 8"},
    {"mpeg4_100_frames", "64x36", "-c:v mpeg4 -g 12", 100},
    {"mpeg4_bframes_100_frames", "64x36", "-c:v mpeg4 -g 12 -bf 2", 100},
    {"h264_bframes_100_frames", "64x36", "-c:v libx264 -g 12 -bf 3", 100},
    {"wmv2_100_frames", "64x36", "-c:v wmv2 -g 12", 100},
};

// A screen recorder's codec without an encoder here (VMnc), written by hand:
// each chunk holds rectangles (big-endian x, y, width, height, encoding) over
// the picture before; a key chunk starts with the pixel format record
// ("WMVi") and paints the whole screen. 16-bit 5-5-5 pixels, little-endian;
// an OpenDML index.
namespace vmnc {

std::string be16(unsigned v) { return std::string{char(v >> 8), char(v)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

std::string rectangle(unsigned x, unsigned y, unsigned w, unsigned h, const char* encoding, const std::string& data)
{
    return be16(x) + be16(y) + be16(w) + be16(h) + std::string(encoding, 4) + data;
}

std::string rawPixels(unsigned count, unsigned seed)
{
    std::string bytes;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned v = (seed * 7919u + i * 104729u) & 0x7FFF;
        bytes += std::string{char(v), char(v >> 8)};
    }
    return bytes;
}

std::string chunk(const std::vector<std::string>& rectangles)
{
    std::string c = be16(0) + be16(static_cast<unsigned>(rectangles.size()));
    for (const std::string& r : rectangles)
        c += r;
    return c;
}

} // namespace vmnc

TEST(avi_codecs, screenRecorderWithOpenDmlIndexEqualsFfmpegsDecode)
{
    using namespace vmnc;
    const unsigned w = 7, h = 5;
    const std::string pixelFormat = std::string(1, '\x10') + std::string(1, '\0') + std::string(1, '\0') + std::string(13, '\0');
    const std::string raw(4, '\0');
    auto key = [&](unsigned seed) {
        return chunk({rectangle(0, 0, w, h, "WMVi", pixelFormat), rectangle(0, 0, w, h, raw.c_str(), rawPixels(w * h, seed))});
    };
    avi_fixture f;
    f.width = static_cast<std::int32_t>(w);
    f.height = static_cast<std::int32_t>(h);
    f.bitCount = 16;
    f.compression = mmioFOURCC('V', 'M', 'n', 'c');
    f.index = avi_fixture::opendml;
    f.frames = {key(1),
                chunk({rectangle(1, 1, 2, 2, raw.c_str(), rawPixels(4, 2))}),
                chunk({}),
                chunk({rectangle(5, 0, 2, 5, raw.c_str(), rawPixels(10, 3)), rectangle(0, 4, 3, 1, raw.c_str(), rawPixels(3, 4))}),
                key(5),
                chunk({rectangle(2, 2, 1, 1, raw.c_str(), rawPixels(1, 6))}),
                chunk({rectangle(0, 0, 7, 2, raw.c_str(), rawPixels(14, 7))})};
    f.keys = {true, false, false, false, true, false, false};
    scratch_dir dir;
    f.write(dir / "vmnc.avi");
    checkAgainstFfmpeg("vmnc", dir / "vmnc.avi");
}

INSTANTIATE_TEST_SUITE_P(encoders, avi_codecs, ::testing::ValuesIn(codecCases),
                         [](const ::testing::TestParamInfo<codec_case>& i) { return std::string(i.param.name); });
