// BMP reader and writer: real files from ffmpeg, ImageMagick and netpbm
// against the tools' own decodes, headers built in memory, and written
// files read back by ImageMagick.
#include "still_test_util.h"

#include "tarvo/imageio/img_io_bmp.h"
#include "tarvo/imageio/util_bmp.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// W and H also appear as "13 7" in the rawtoppm commands and as "(13 x 7)" in the field notes, so
// a change here must be made there too. At 13 pixels a row holds 13, 26 or 39 bytes, which the
// file pads to 16, 28 or 40.
const int W = 13, H = 7;  // odd width: 8-, 16- and 24-bit rows carry padding

// The premature-end message names the file, so it is built for each path here and not stored in
// the case tables. The "@eof" marker in memCase is replaced by it when the test runs.
std::string prematureEof(const std::string& path) { return prematureEofOf("img_io_load_bmp", path); }

// Our grey level of a palette colour: the rounded mean.
char greyOf(unsigned char r, unsigned char g, unsigned char b) { return static_cast<char>((2 * (r + g + b) + 3) / 6); }

// ---- Real files ------------------------------------------------------------

enum class expect { grey, rgb, raw16 };

// One fixture written by a tool: the shell command that makes it, the bit count its header must
// show, a second decode used as the reference, and how that decode becomes the bytes the loader
// should produce.
struct realCase {
    const char* label;
    const char* command;  // writes a.bmp from src.ppm (13 x 7)
    int bitCount;         // what the tool is known to write (checked in the header)
    const char* decode;   // independent decode of a.bmp to stdout, top row first
    // grey: the decode is RGB triples, reduced to one byte each with greyOf. rgb: the decode is
    // used as is, 3 bytes a pixel. raw16: the decode holds the little-endian 16-bit values, which
    // the loader keeps unconverted.
    expect kind;
};

// Makes gtest print a case by its label instead of dumping the struct's bytes.
void PrintTo(const realCase& c, std::ostream* os) { *os << c.label; }

// FF begins every ffmpeg encode from src.ppm, and the format-specific tail joins it by adjacent
// string literals. The ffmpeg files are mostly decoded by ImageMagick and the others by ffmpeg, so
// most fixtures are not checked against their own writer alone.
#define FF "ffmpeg -v error -y -i src.ppm "
#define IM_RGB "/usr/bin/convert a.bmp -depth 8 rgb:-"
#define FF_RGB "ffmpeg -v error -i a.bmp -f rawvideo -pix_fmt rgb24 -"

// The 8-bit cases expect grey even for colour palettes, because the loader reduces palette entries
// to grey levels. rgb555 and rgb565 are decoded to their own 16-bit layouts because the loader
// hands 16-bit pixels over unchanged.
const realCase realCases[] = {
    {"ffmpeg_pal8", FF "-pix_fmt pal8 -c:v bmp a.bmp", 8, IM_RGB, expect::grey},
    {"ffmpeg_gray", FF "-pix_fmt gray -c:v bmp a.bmp", 8, IM_RGB, expect::grey},
    {"ffmpeg_rgb555", FF "-pix_fmt rgb555le -c:v bmp a.bmp", 16,
     "ffmpeg -v error -i a.bmp -f rawvideo -pix_fmt rgb555le -", expect::raw16},
    {"ffmpeg_rgb565_bitfields", FF "-pix_fmt rgb565le -c:v bmp a.bmp", 16,
     "ffmpeg -v error -i a.bmp -f rawvideo -pix_fmt rgb565le -", expect::raw16},
    {"ffmpeg_bgr24", FF "-pix_fmt bgr24 -c:v bmp a.bmp", 24, IM_RGB, expect::rgb},
    {"ffmpeg_bgra", FF "-pix_fmt bgra -c:v bmp a.bmp", 32, IM_RGB, expect::rgb},
    {"imagemagick_24", "/usr/bin/convert src.ppm -compress none BMP3:a.bmp", 24, FF_RGB, expect::rgb},
    {"imagemagick_palette", "/usr/bin/convert src.ppm -colors 40 -compress none BMP3:a.bmp", 8, FF_RGB,
     expect::grey},
    {"netpbm_24", "ppmtobmp -bpp 24 src.ppm > a.bmp", 24, FF_RGB, expect::rgb},
    {"netpbm_palette", "ppmquant 20 src.ppm | ppmtobmp -bpp 8 > a.bmp", 8, FF_RGB, expect::grey},
    {"netpbm_default", "ppmtobmp src.ppm > a.bmp", 8, FF_RGB, expect::grey},  // 91 colours: a palette
};

class BmpRealFile : public ::testing::TestWithParam<realCase> {};

TEST_P(BmpRealFile, MatchesToolDecode)
{
    const realCase& c = GetParam();
    // Every command first changes into this fresh directory, so src.ppm and a.bmp are relative
    // names.
    scratch_dir dir;
    // W * H * 3 bytes of noise give rawtoppm one RGB triple for each pixel.
    writeFile(dir / "src.rgb", noise(W * H * 3, 7));
    runTool("cd '" + dir.path() + "' && rawtoppm 13 7 src.rgb > src.ppm && " + c.command);
    const std::string file = dir / "a.bmp";

    // The fixture is what we think it is: 40-byte information header, positive height.
    const std::string raw = readFile(file);
    // 54 bytes is the 14-byte file header plus a 40-byte information header. The offsets below lie
    // inside it: 14 is the header size, 22 the height and 28 the bit count.
    ASSERT_GE(raw.size(), 54u);
    EXPECT_EQ(raw.substr(14, 4), le32(40));
    EXPECT_EQ(raw.substr(22, 4), le32(H));
    // ASSERT rather than EXPECT, because a tool that wrote another depth would make the expected
    // bytes meaningless, so the case stops here.
    ASSERT_EQ(raw.substr(28, 2), le16(c.bitCount));

    const std::string decoded = toolOutput(dir, "cd '" + dir.path() + "' && " + c.decode);
    std::string expected;
    // For grey files, greyOf reduces each pixel of the tool's RGB decode from 3 bytes to 1. For
    // example, (255, 0, 0) gives (510 + 3) / 6 = 85.
    if (c.kind == expect::grey) {
        ASSERT_EQ(decoded.size(), std::size_t(W * H * 3));
        for (std::size_t i = 0; i < decoded.size(); i += 3)
            expected += greyOf(decoded[i], decoded[i + 1], decoded[i + 2]);
    } else {
        expected = decoded;
    }
    // Bytes per loaded pixel: 1 for grey, 2 for raw 16-bit values, 3 for RGB. 32-bit BGRA files
    // also load as 3.
    const int szPixel = c.kind == expect::grey ? 1 : c.kind == expect::raw16 ? 2 : 3;
    ASSERT_EQ(expected.size(), std::size_t(W * H * szPixel));

    // The tools decode the top row first, while the loaded image keeps the file's bottom-up row
    // order, so the expected rows are turned around.
    EXPECT_TRUE(loadsAs(file, img_fmt(W, H, szPixel, 0), bottomUp(expected, W * szPixel)));
}

// Each realCase becomes one test named by its label, so a failure names the tool and its option.
INSTANTIATE_TEST_SUITE_P(Tools, BmpRealFile, ::testing::ValuesIn(realCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Files the tools write with their default options that the reader refuses.
struct refusedCase {
    const char* label;
    const char* command;  // writes a.bmp from src.ppm (13 x 7)
    int biSize, bitCount, compression;  // what the tool is known to write (checked in the header)
    // The exact text the load must fail with. Its prefix names the check that refused the file.
    const char* failure;
};

void PrintTo(const refusedCase& c, std::ostream* os) { *os << c.label; }

const refusedCase refusedCases[] = {
    // Run-length data long enough to be read as rows: it must not load.
    {"imagemagick_palette_rle8", "/usr/bin/convert src.ppm -colors 40 BMP3:a.bmp", 40, 8, 1,
     "img_io_load_bmp::init - run-length compressed pixels (RLE8) are not supported"},
    {"imagemagick_16_colours_4_bits", "/usr/bin/convert src.ppm -colors 16 BMP3:a.bmp", 40, 4, 0,
     "util_bmp_BIH::check - unsupported format"},
    // 124-byte information headers: the 24-bit file's fits the palette area, the palette file's does not.
    {"imagemagick_default_24", "/usr/bin/convert src.ppm a.bmp", 124, 24, 0,
     "util_bmp_BIH::check - unsupported format"},
    {"imagemagick_default_palette", "/usr/bin/convert src.ppm -colors 40 a.bmp", 124, 8, 1,
     "img_io_load_bmp::init - unsupported file format"},
};

class BmpRefusedFile : public ::testing::TestWithParam<refusedCase> {};

TEST_P(BmpRefusedFile, FailsWithItsMessage)
{
    const refusedCase& c = GetParam();
    scratch_dir dir;
    writeFile(dir / "src.rgb", noise(W * H * 3, 8));
    runTool("cd '" + dir.path() + "' && rawtoppm 13 7 src.rgb > src.ppm && " + c.command);
    const std::string raw = readFile(dir / "a.bmp");
    ASSERT_GE(raw.size(), 54u);
    // The header fields are asserted first, so a tool that writes another layout fails here and is
    // not taken for the reader's refusal.
    ASSERT_EQ(raw.substr(14, 4), le32(c.biSize));
    ASSERT_EQ(raw.substr(28, 2), le16(c.bitCount));
    ASSERT_EQ(raw.substr(30, 4), le32(c.compression));
    EXPECT_TRUE(failsWith(dir / "a.bmp", c.failure));
}

INSTANTIATE_TEST_SUITE_P(Tools, BmpRefusedFile, ::testing::ValuesIn(refusedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Files built in memory -------------------------------------------------

struct bmpFile {
    // Every field goes into the headers as written, with no check, so invalid combinations can be
    // built on purpose.
    int bits = 24;
    std::int64_t width = 1, height = 1;
    // The vector also carries the bit-field masks (see masks()), since makeBmp writes whatever it
    // holds right after the information header.
    std::vector<std::array<int, 4>> palette;  // blue, green, red, reserved
    std::string rows;                         // pixel data as stored, padding included
    std::int64_t offBits = -1;                // -1: right after the palette
    // biSize only sets the field. makeBmp always writes the same 40-byte block, so 12 or 108
    // claims a size the block does not have.
    int biSize = 40, planes = 1, compression = 0;
    std::string magic = "BM";
};

// Bytes between the palette and bfOffBits are filled with 0xEE.
std::string makeBmp(const bmpFile& f)
{
    // Fields in order: size, width, height, planes, bit count, compression, image size, two
    // resolutions, colours used and colours important. Colours used is the entry count, so three
    // masks count as 3, and the other three trailing fields are zero.
    std::string info = le32(f.biSize) + le32(f.width) + le32(f.height) + le16(f.planes) + le16(f.bits) +
                       le32(f.compression) + le32(0) + le32(0) + le32(0) + le32(std::int64_t(f.palette.size())) +
                       le32(0);
    for (const auto& e : f.palette)
        info += bytes({e[0], e[1], e[2], e[3]});
    // The default offset is 14 + 40 + 4 per entry, for example 1078 for the 256-entry grey ramp.
    const std::int64_t off = f.offBits < 0 ? 14 + std::int64_t(info.size()) : f.offBits;
    // File header: magic, file size 0, two zero reserved words and the pixel offset, 14 bytes in
    // all.
    std::string out = f.magic + le32(0) + le16(0) + le16(0) + le32(off) + info;
    // Filler is added only when the offset lies past the palette and below 4096, so an offset such
    // as 0x7fffffff adds no bytes. An offset inside the headers (53, 0) adds nothing either, and
    // the rows then follow at byte 54 or after the palette.
    if (off > std::int64_t(out.size()) && off < 4096)
        out += std::string(static_cast<std::size_t>(off) - out.size(), '\xee');
    return out + f.rows;
}

// Bit-field masks as the three little-endian words after the header.
std::vector<std::array<int, 4>> masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    // Each mask is split into its four bytes, low byte first. Written as a palette entry it
    // becomes the mask's little-endian word, so 0x00ff0000 gives {0, 0, 255, 0}.
    std::vector<std::array<int, 4>> p;
    for (std::uint32_t m : {red, green, blue})
        p.push_back({int(m & 255), int((m >> 8) & 255), int((m >> 16) & 255), int(m >> 24)});
    return p;
}

std::vector<std::array<int, 4>> greyRamp()
{
    // Entry i is (i, i, i), so greyOf returns i and an 8-bit file with this palette loads with its
    // indices unchanged.
    std::vector<std::array<int, 4>> p;
    for (int i = 0; i < 256; ++i)
        p.push_back({i, i, i, 0});
    return p;
}

// An in-memory file and its outcome. An empty failure means it must load into szPixel-byte pixels
// equal to expected. Otherwise it must fail with that text.
struct memCase {
    const char* label;
    bmpFile file;
    int szPixel;            // of the loaded image
    std::string expected;   // its bytes
    std::string failure;    // "@eof": the premature-end message
};

void PrintTo(const memCase& c, std::ostream* os) { *os << c.label; }

std::vector<memCase> memCases()
{
    std::vector<memCase> cases;
    // ok and fails append to cases. f is reused, so a case without "f = {}" before it inherits
    // every field of the case above.
    auto ok = [&](const char* label, bmpFile f, int szPixel, std::string expected) {
        cases.push_back({label, std::move(f), szPixel, std::move(expected), ""});
    };
    auto fails = [&](const char* label, bmpFile f, std::string failure) {
        cases.push_back({label, std::move(f), 0, "", std::move(failure)});
    };
    const std::string initFailure = "img_io_load_bmp::init - unsupported file format";
    const std::string bihFailure = "util_bmp_BIH::check - unsupported format";
    bmpFile f;

    f = {};
    // A row is 9 bytes padded to 12. The first stored row is the bottom one and it loads first,
    // with BGR turned into RGB and the 0xaa 0xbb 0xcc padding skipped.
    f.width = 3, f.height = 2;  // 9 pixel bytes + 3 padding per row
    f.rows = bytes({10, 20, 30, 1, 2, 3, 4, 5, 6, 0xaa, 0xbb, 0xcc, 7, 8, 9, 11, 12, 13, 14, 15, 16, 0, 0, 0});
    ok("rgb24_width3_padding_and_row_order", f, 3,
       bytes({30, 20, 10, 3, 2, 1, 6, 5, 4, 9, 8, 7, 13, 12, 11, 16, 15, 14}));

    f = {};
    // Two 4-byte pixels make 8 bytes, already a multiple of 4. Each pixel loads as R, G, B, and
    // its fourth byte is dropped.
    f.bits = 32, f.width = 2;
    f.rows = bytes({1, 2, 3, 4, 5, 6, 7, 8});
    ok("bgra32_fourth_byte_dropped", f, 3, bytes({3, 2, 1, 7, 6, 5}));

    f = {};
    // Width 3 at 8 bits gives 3 bytes padded to 4; the 0x99 bytes are the padding.
    f.bits = 8, f.width = 3, f.height = 2, f.palette = greyRamp();
    f.rows = bytes({0, 128, 255, 0x99, 7, 8, 9, 0x99});  // one padding byte per row
    ok("grey_palette_keeps_values_skips_padding", f, 1, bytes({0, 128, 255, 7, 8, 9}));

    // The ramp is reused with entry 1 made pure red (in blue, green, red order), whose grey level
    // is (2 * 255 + 3) / 6 = 85.
    f.palette[1] = {0, 0, 255, 0};
    f.rows = bytes({1, 2, 3, 0, 4, 5, 6, 0});
    ok("palette_red_becomes_85", f, 1, bytes({85, 2, 3, 4, 5, 6}));

    f = {};
    // No palette at all, with the offset right after the 54 header bytes: the 8-bit values load
    // unchanged.
    f.bits = 8, f.width = 4, f.offBits = 54;
    f.rows = bytes({9, 200, 17, 3});
    ok("no_palette_keeps_indices", f, 1, bytes({9, 200, 17, 3}));

    f = {};
    // Two entries. (30, 60, 90) gives (2 * 180 + 3) / 6 = 60 and (255, 255, 254) gives 1531 / 6 =
    // 255. Indices 2 and 255 have no entry and load as 0.
    f.bits = 8, f.width = 4, f.palette = {{30, 60, 90, 0}, {255, 255, 254, 0}};
    f.rows = bytes({0, 1, 2, 255});
    ok("indices_beyond_palette_are_black", f, 1, bytes({60, 255, 0, 0}));

    f = {};
    // Width 3 at 16 bits gives 6 bytes padded to 8. The three entries are written as the mask
    // words after the header.
    f.bits = 16, f.width = 3, f.compression = 3;
    f.palette = {{0, 0xf8, 0, 0}, {0xe0, 7, 0, 0}, {0x1f, 0, 0, 0}};  // masks, not applied
    f.rows = bytes({0x34, 0x12, 0xff, 0xff, 0x01, 0x80, 0, 0});
    ok("rgb16_values_kept_masks_ignored", f, 2, bytes({0x34, 0x12, 0xff, 0xff, 0x01, 0x80}));

    // The same rows without bit fields load byte for byte again.
    f.compression = 0;
    ok("rgb16_plain_values_kept", f, 2, bytes({0x34, 0x12, 0xff, 0xff, 0x01, 0x80}));

    // Compressed and bit-field pixel data: refused unless it is the plain layout.
    const std::string compressionFailure = "img_io_load_bmp::init - ";
    f = {};
    f.bits = 8, f.width = 4, f.height = 2, f.palette = greyRamp(), f.compression = 1;
    f.rows = bytes({4, 5, 0, 0, 4, 7, 0, 1});  // RLE8: a run of 4 x 5, end of line, 4 x 7, end of bitmap
    // Two rows of 4 plain indices make exactly these 8 bytes, so only the compression check can
    // refuse the file.
    fails("rle8", f, compressionFailure + "run-length compressed pixels (RLE8) are not supported");
    f.compression = 2;
    fails("rle4_at_8_bits", f, compressionFailure + "run-length compressed pixels (RLE4) are not supported");
    f.bits = 4;  // the bit count is checked first
    fails("rle4_at_4_bits", f, bihFailure);

    f = {};
    // The rows stay the same while only the compression field changes from case to case.
    f.width = 2, f.rows = bytes({0xff, 0xd8, 0xff, 0xe0, 0, 0, 0, 0});
    f.compression = 4;
    fails("jpeg", f, compressionFailure + "JPEG compressed pixels are not supported");
    f.compression = 5;
    fails("png", f, compressionFailure + "PNG compressed pixels are not supported");
    f.compression = 7;
    fails("compression_7", f, compressionFailure + "unknown compression (7)");
    // The message prints the field as unsigned: 2^31 = 2147483648.
    f.compression = 0x80000000LL;
    fails("compression_2_to_31", f, compressionFailure + "unknown compression (2147483648)");
    f.compression = 3;
    fails("bitfields_at_24_bits", f, compressionFailure + "bit fields with 24 bits per pixel are not supported");
    // Bit fields at 8 bits with 4 row bytes: 2 indices and 2 padding bytes.
    f.bits = 8, f.palette = greyRamp(), f.rows = bytes({1, 2, 0, 0});
    fails("bitfields_at_8_bits", f, compressionFailure + "bit fields with 8 bits per pixel are not supported");

    f = {};
    // Compression 3 at 32 bits with the only masks accepted: red in the third byte, green in the
    // second and blue in the first. This is the plain BGRA layout, so the pixels load as in the
    // bgra32 case.
    f.bits = 32, f.width = 2, f.compression = 3, f.palette = masks(0x00ff0000, 0x0000ff00, 0x000000ff);
    f.rows = bytes({1, 2, 3, 4, 5, 6, 7, 8});
    ok("bitfields32_plain_masks", f, 3, bytes({3, 2, 1, 7, 6, 5}));
    f.palette = masks(0x000000ff, 0x0000ff00, 0x00ff0000);  // red in the first byte
    fails("bitfields32_red_first", f,
          compressionFailure + "32-bit bit-field masks red 0x000000FF, green 0x0000FF00, blue 0x00FF0000 are not "
                               "supported (only red 0x00FF0000, green 0x0000FF00, blue 0x000000FF)");
    f.palette = masks(0xff000000, 0x00ff0000, 0x0000ff00);  // alpha in the first byte
    fails("bitfields32_rgbx", f,
          compressionFailure + "32-bit bit-field masks red 0xFF000000, green 0x00FF0000, blue 0x0000FF00 are not "
                               "supported (only red 0x00FF0000, green 0x0000FF00, blue 0x000000FF)");
    f.palette = masks(0x3ff00000, 0x000ffc00, 0x000003ff);  // 10 bits a channel
    fails("bitfields32_ten_bits", f,
          compressionFailure + "32-bit bit-field masks red 0x3FF00000, green 0x000FFC00, blue 0x000003FF are not "
                               "supported (only red 0x00FF0000, green 0x0000FF00, blue 0x000000FF)");
    // With no entries, no mask words are written and colours used is 0.
    f.palette = {};
    fails("bitfields32_masks_missing", f, compressionFailure + "bit-field masks missing from the information block");
    f.palette = masks(0x00ff0000, 0x0000ff00, 0x000000ff);
    // A fourth word, the alpha mask, goes with compression 6.
    f.palette.push_back({0, 0, 0, 0xff});  // alpha mask
    f.compression = 6;
    fails("alpha_bitfields", f,
          compressionFailure + "bit fields with an alpha mask (compression 6) are not supported");

    f = {};
    // Zero in either dimension loads as an empty image with no bytes; it is not a failure.
    f.width = 0, f.height = 5;
    ok("zero_width", f, 3, "");
    f = {};
    f.width = 5, f.height = 0;
    ok("zero_height", f, 3, "");

    f = {};
    // 1081 - 54 = 1027 bytes leaves room for 256 entries with 3 bytes over. The palette is the
    // full grey ramp and the 3 filler bytes are skipped.
    f.bits = 8, f.width = 2, f.palette = greyRamp(), f.offBits = 1081;  // 256 entries and 3 spare bytes
    f.rows = bytes({5, 6, 0, 0});
    ok("offbits_1081_pixels_read_from_offbits", f, 1, bytes({5, 6}));
    // 1082 - 54 = 1028 bytes means 257 entries, one more than an 8-bit palette holds, and init
    // refuses it.
    f.offBits = 1082;  // 257 entries
    fails("offbits_1082", f, initFailure);

    f = {};
    f.width = 3;
    // A row is 9 bytes padded to 12. Only the final row may lack its padding.
    f.rows = bytes({1, 2, 3, 4, 5, 6, 7, 8, 9});  // last row without its padding byte
    ok("last_row_without_padding", f, 3, bytes({3, 2, 1, 6, 5, 4, 9, 8, 7}));

    f = {};
    f.rows = bytes({1, 2, 3, 0});
    // 53 = 14 + 39, so the pixel offset points inside the 40-byte information header.
    f.offBits = 14 + 39;
    fails("info_size_below_40", f, initFailure);
    f.offBits = 0;
    fails("offbits_0", f, initFailure);
    // 0x7fffffff lies far beyond the file. makeBmp adds no filler because the offset is at least
    // 4096.
    f.offBits = 0x7fffffff;
    fails("offbits_huge", f, initFailure);
    f.offBits = 0x80000000LL;  // read as a negative number
    fails("offbits_negative", f, initFailure);
    // biSize 12 with offset 26: the field claims the 12-byte core header although 40 bytes follow.
    f.biSize = 12;
    f.offBits = 14 + 12;
    fails("core_header_12_bytes", f, initFailure);
    // 108 with offset 122: 68 bytes of 0xEE follow the 40-byte block. This refusal comes from the
    // information-header check, not from init.
    f.biSize = 108;
    f.offBits = 14 + 108;
    fails("v4_header_108_bytes", f, bihFailure);
    f.offBits = -1;
    f.biSize = 40;
    f.planes = 2;
    fails("two_planes", f, bihFailure);
    f.planes = 1;
    // Each bit count is tried on its own copy g, so f keeps 24 bits for the magic cases after the
    // loop.
    const struct { int bits; const char* label; } unsupportedBits[] = {
        {0, "bits_0"}, {1, "bits_1"}, {4, "bits_4"}, {15, "bits_15"}, {48, "bits_48"}};
    for (const auto& u : unsupportedBits) {
        bmpFile g = f;
        g.bits = u.bits;
        fails(u.label, g, bihFailure);
    }
    // Both bytes must match "BM", in that order.
    f.magic = "BA";
    fails("wrong_magic", f, "util_bmp_BFH::check - unsupported format");
    f.magic = "MB";
    fails("swapped_magic", f, "util_bmp_BFH::check - unsupported format");

    f = {};
    // The default single 1 x 1 row is present; the file is refused on the sign alone.
    f.width = -2;
    fails("negative_width", f, "img_io_load_bmp - negative width");
    f.width = 2, f.height = -2;
    // 16 bytes are two full padded rows of 8, so only the negative height refuses the file.
    f.rows = std::string(16, 'x');
    fails("negative_height_top_down", f, "img_io_load_bmp - negative height (top-down bitmaps are not supported)");
    // 50000 * 50000 * 3 = 7 500 000 000 bytes, beyond 2^32 = 4 294 967 296, so the file is refused
    // before any row is read.
    f.width = 50000, f.height = 50000;
    fails("size_beyond_32_bits", f, "img_io_load_bmp - image size out of range (50000 x 50000 x 3 bytes)");
    // 40000 * 40000 * 1 = 1 600 000 000 bytes passes the size check, so reading goes on until the
    // file's 4 row bytes run out.
    f.bits = 8, f.width = 40000, f.height = 40000;
    fails("large_claim_small_file", f, "@eof");
    f = {};
    f.width = 2, f.height = 2;
    // Width 2 and height 2 give rows of 6 bytes padded to 8. These 8 bytes hold only the first
    // stored row and none of the last.
    f.rows = bytes({1, 2, 3, 4, 5, 6, 0, 0});
    fails("eof_in_last_row", f, "@eof");
    f.offBits = 1000;  // palette read from the filler, no pixels after it
    f.rows = "";
    fails("no_pixels_after_offbits", f, "@eof");
    return cases;
}

class BmpInMemory : public ::testing::TestWithParam<memCase> {};

TEST_P(BmpInMemory, LoadsOrFailsClearly)
{
    const memCase& c = GetParam();
    scratch_dir dir;
    const std::string file = dir / "x.bmp";
    writeFile(file, makeBmp(c.file));
    // An empty failure means the case must load. The expected format takes the header's width and
    // height, cast to 32 bits. "@eof" is replaced by this file's premature-end message.
    if (c.failure.empty())
        EXPECT_TRUE(loadsAs(file, img_fmt(std::int32_t(c.file.width), std::int32_t(c.file.height), c.szPixel, 0),
                            c.expected));
    else
        EXPECT_TRUE(failsWith(file, c.failure == "@eof" ? prematureEof(file) : c.failure));
}

INSTANTIATE_TEST_SUITE_P(Headers, BmpInMemory, ::testing::ValuesIn(memCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(BmpLoad, TruncatedAtEveryLengthFailsWithPrematureEof)
{
    scratch_dir dir;
    bmpFile f;
    // The three entries have grey levels (2 * 6 + 3) / 6 = 2, (2 * 15 + 3) / 6 = 5 and (2 * 24 +
    // 3) / 6 = 8. Each 3-byte row carries one padding byte.
    f.bits = 8, f.width = 3, f.height = 3, f.palette = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    f.rows = bytes({0, 1, 2, 0, 2, 1, 0, 0, 1, 1, 1, 0});
    const std::string file = dir / "t.bmp";
    // Everything short of the last row's pixels is truncated; its padding may go.
    expectEveryTruncation(file, makeBmp(f), "img_io_load_bmp", 1);
    // After the truncations the test loads t.bmp whole. Rows {0,1,2}, {2,1,0} and {1,1,1} become 2
    // 5 8, 8 5 2 and 5 5 5.
    img_wrap image;
    ASSERT_EQ(loadFailure(file, image), "");
    EXPECT_EQ(bytesOf(image), bytes({2, 5, 8, 8, 5, 2, 5, 5, 5}));
}

TEST(BmpLoad, UpperCaseExtensionSelectsTheBmpLoader)
{
    scratch_dir dir;
    bmpFile f;
    // A 1 x 1 24-bit file: 3 bytes plus one padding byte, loaded as R, G, B = 3, 2, 1.
    f.rows = bytes({1, 2, 3, 0});
    writeFile(dir / "Photo.BMP", makeBmp(f));
    img_wrap image;
    // The upper-case name must still load. The missing .bmp file must be reported by the BMP
    // loader with its full path.
    ASSERT_EQ(loadFailure(dir / "Photo.BMP", image), "");
    EXPECT_EQ(bytesOf(image), bytes({3, 2, 1}));
    EXPECT_EQ(loadFailure(dir / "missing.bmp"), "img_io_load_bmp - can't open " + (dir / "missing.bmp"));
}

// ---- Header records alone ----------------------------------------------------

TEST(BmpRecords, PaletteCountsNearTwoToTheThirtyAreRefused)
{
    // count * 4 wraps to a small number for these; they are no palette.
    for (std::int32_t count : {257, 0x40000001, -1}) {
        // Each count is tried both ways, through check() on a header holding that count and
        // through init() building one from it, and both must refuse it.
        util_bmp_BI info(count);
        info.header.set(8, 2, 2, 0);
        EXPECT_EQ(failureText([&] { info.check(); }), "util_bmp_BI::check - unsupported format") << count;
        util_bmp_BI other(0);
        const unsigned char palette[4] = {};
        EXPECT_EQ(failureText([&] { other.init(8, 2, 2, palette, count); }), "util_bmp_BI::init - illegal palette size")
            << count;
    }
    // 256 entries, the most any 8-bit palette has, passes check with no failure text.
    util_bmp_BI ok(256);
    ok.header.set(8, 2, 2, 256);
    EXPECT_EQ(failureText([&] { ok.check(); }), "");
}

// ---- Writer -------------------------------------------------------------------

TEST(BmpSave, GreyAndColourReadBackByImageMagick)
{
    // The two pixel sizes tested here: 1-byte grey and 3-byte RGB. Each pass gets its own
    // directory.
    for (int szPixel : {1, 3}) {
        scratch_dir dir;
        const img_wrap image = noiseImage(W, H, szPixel, 20 + szPixel);
        save<img_io_save_bmp>(dir / "w.bmp", image);
        const std::string decoded = toolOutput(dir, "/usr/bin/convert '" + (dir / "w.bmp") + "' -depth 8 rgb:-");
        std::string expected;
        // ImageMagick prints 3 bytes a pixel, top row first. Grey levels are repeated into R, G
        // and B, and the image's rows are turned around because the image holds them bottom row
        // first.
        for (char v : bottomUp(bytesOf(image), W * szPixel))
            expected += szPixel == 1 ? std::string(3, v) : std::string(1, v);
        EXPECT_EQ(decoded, expected) << "szPixel " << szPixel;
    }
}

TEST(BmpSave, TwoByTwoGreyFileLayout)
{
    scratch_dir dir;
    img_wrap image(img_fmt(2, 2, 1, 0));
    image.copyBits(bytes({1, 2, 3, 4}).data());
    save<img_io_save_bmp>(dir / "g.bmp", image);
    const std::string written = readFile(dir / "g.bmp");
    // 1078 = 14 + 40 + 256 * 4 for the palette, followed by two rows of 2 bytes, each padded to 4.
    ASSERT_EQ(written.size(), 1078u + 2 * 4);
    EXPECT_EQ(written.substr(0, 2), "BM");
    EXPECT_EQ(written.substr(2, 4), le32(1078 + 8));  // file size, padding included
    EXPECT_EQ(written.substr(34, 4), le32(8));        // image size, padding included
    EXPECT_EQ(written.substr(10, 4), le32(1078));
    EXPECT_EQ(written.substr(46, 4), le32(256));      // colours used
    // Entry 200 lies at 54 + 4 * 200, and the written palette is a grey ramp.
    EXPECT_EQ(written.substr(54 + 4 * 200, 4), bytes({200, 200, 200, 0}));
    // Rows are written in the image's own order, each followed by two zero bytes.
    EXPECT_EQ(written.substr(1078), bytes({1, 2, 0, 0, 3, 4, 0, 0}));
}

TEST(BmpSave, SixteenBitFileHasMasksAndReadsBack)
{
    scratch_dir dir;
    const img_wrap image = noiseImage(3, 2, 2, 30);
    save<img_io_save_bmp>(dir / "s.bmp", image);
    const std::string written = readFile(dir / "s.bmp");
    // Pixels start after the 14 + 40 header bytes and three 4-byte masks, at 66.
    EXPECT_EQ(written.substr(10, 4), le32(14 + 40 + 12));
    EXPECT_EQ(written.substr(28, 2), le16(16));
    EXPECT_EQ(written.substr(30, 4), le32(3));  // bit fields
    // The masks are 14 bits, then one bit, then the top bit, and the 2-byte pixel values are
    // written unchanged.
    EXPECT_EQ(written.substr(54, 12), le32(0x3fff) + le32(0x4000) + le32(0x8000));
    // Width 3 at 2 bytes gives 6 bytes padded to 8, for two rows.
    ASSERT_EQ(written.size(), 66u + 2 * 8);
    const std::string px = bytesOf(image);
    EXPECT_EQ(written.substr(66), px.substr(0, 6) + bytes({0, 0}) + px.substr(6, 6) + bytes({0, 0}));
}

TEST(BmpSave, RefusesFourSixAndEightBytePixels)
{
    scratch_dir dir;
    // The refusals throw different types: a C string for 4-byte pixels and std::runtime_error from
    // util_bmp_BI::init for 6 and 8. Any other type escapes the handlers and the test errors.
    try {
        save<img_io_save_bmp>(dir / "f.bmp", img_wrap(img_fmt(2, 2, 4, 0)));
        ADD_FAILURE() << "4-byte image written";
    } catch (const char* text) {
        EXPECT_STREQ(text, "img_io_save_bmp::operator() - illegal szPixel()");
    }
    for (int szPixel : {6, 8}) {
        try {
            save<img_io_save_bmp>(dir / "d.bmp", img_wrap(img_fmt(2, 2, szPixel, 0)));
            ADD_FAILURE() << szPixel << "-byte image written";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "util_bmp_BI::init - illegal count of bits per pixel");
        }
    }
}

} // namespace
