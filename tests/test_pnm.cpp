// PNM reader and writer: real files from netpbm and ImageMagick against
// netpbm's plain-text decode, header edge cases built in memory, and
// written files read back by the tools.
#include "still_test_util.h"

#include "tarvo/imageio/img_io_pxm.h"
#include "tarvo/imageio/img_io_load_imp.h"

#include <gtest/gtest.h>

namespace {

const int W = 13, H = 7;

std::string prematureEof(const std::string& path) { return prematureEofOf("img_io_load_pxm", path); }

// ---- Real files ----------------------------------------------------------

struct realCase {
    const char* label;
    const char* file;     // name of the written file (its extension picks the loader)
    const char* command;  // makes it from raw.rgb / raw.gray (13 x 7)
    int samples;
};

void PrintTo(const realCase& c, std::ostream* os) { *os << c.label; }

// netpbm_P6_named_pgm writes colour content under a .pgm name and still expects 3 samples, so
// within the loader the magic, not the extension, decides grey or colour. netpbm_P5_maxval15
// checks that samples at maxval 15 arrive unscaled.
const realCase realCases[] = {
    {"netpbm_P6", "a.ppm", "rawtoppm 13 7 raw.rgb > a.ppm", 3},
    {"netpbm_P5", "a.pgm", "rawtopgm 13 7 raw.gray > a.pgm", 1},
    {"netpbm_P5_maxval15", "a.pgm", "rawtopgm 13 7 raw.gray | pnmdepth 15 > a.pgm", 1},
    {"netpbm_P6_named_pgm", "a.pgm", "rawtoppm 13 7 raw.rgb > a.pgm", 3},
    {"imagemagick_P6", "a.ppm", "/usr/bin/convert -size 13x7 -depth 8 rgb:raw.rgb a.ppm", 3},
    {"imagemagick_P5", "a.PGM", "/usr/bin/convert -size 13x7 -depth 8 gray:raw.gray pgm:a.PGM", 1},
};

class PnmRealFile : public ::testing::TestWithParam<realCase> {};

TEST_P(PnmRealFile, MatchesNetpbmPlainDecode)
{
    const realCase& c = GetParam();
    scratch_dir dir;
    // Both sources are written before every case; each command reads only the one it names.
    writeFile(dir / "raw.rgb", noise(W * H * 3, 1));
    writeFile(dir / "raw.gray", noise(W * H, 2));
    runTool("cd '" + dir.path() + "' && " + c.command);
    const std::string file = dir / c.file;

    // Independent decode: netpbm's text form, samples unscaled.
    const plainPnm plain = parsePlainPnm(toolOutput(dir, "pnmtopnm -plain '" + file + "'"));
    ASSERT_EQ(plain.samples, c.samples);
    ASSERT_EQ(plain.values.size(), std::size_t(W * H * c.samples));
    // plain.values holds one int per sample, top row first, each below 256 for these maxvals, so
    // casting to char rebuilds the byte string.
    std::string topFirst;
    for (int v : plain.values)
        topFirst += static_cast<char>(v);

    // The loader keeps the bottom row first, so the expectation is the tool's top-first string
    // turned upside down, with rows of W * samples bytes.
    EXPECT_TRUE(loadsAs(file, img_fmt(W, H, c.samples, 0), bottomUp(topFirst, W * c.samples)));
    img_wrap image;
    // A second load checks the pixel type code the loader sets; an empty failure text means the
    // load succeeded.
    ASSERT_EQ(loadFailure(file, image), "");
    EXPECT_EQ(image.fmt().pixelType(), c.samples == 1 ? 2 : 18);
}

// Each label becomes the test name suffix, so labels must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, PnmRealFile, ::testing::ValuesIn(realCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Headers built in memory -----------------------------------------------

struct memCase {
    const char* label;
    std::string file;
    std::string expectedBytes;  // when it loads
    int width, height, samples;
    std::string failure;        // when it fails; "@" stands for the path
};

void PrintTo(const memCase& c, std::ostream* os) { *os << c.label; }

std::vector<memCase> memCases()
{
    // px is a 3 x 2 grey picture stored top row {1,2,3} first; flipped is what the loader
    // delivers, bottom row {4,5,6} first. Failure cases set sizes and samples to 0, which the test
    // never reads.
    const std::string px = bytes({1, 2, 3, 4, 5, 6});
    const std::string flipped = bytes({4, 5, 6, 1, 2, 3});
    // Rules pinned here: digits may follow the magic directly, and comments, tabs, CR and CRLF
    // separate tokens. Maxval 0 to 255 loads, with samples unscaled (maxval_15 gives
    // {1,2,3,0,15,7}), and bytes after the last pixel are ignored. Width 4294967299 (2^32 + 3)
    // must be refused rather than wrap to 3. 50000 x 50000 x 3 (about 7.5e9) fails the size check,
    // while 40000 x 40000 (1.6e9) passes it and only fails on reading pixels.
    return {
        {"rows_reversed", "P5 3 2 255\n" + px, flipped, 3, 2, 1, ""},
        {"digit_right_after_magic", "P53 2 255\n" + px, flipped, 3, 2, 1, ""},
        {"comments_everywhere", "P5# after magic\n#two\n# lines\n3\n# mid\n2 #x\n255\n" + px, flipped, 3, 2, 1, ""},
        {"tabs_and_cr", "P5\t3\r2\r\n255\t" + px, flipped, 3, 2, 1, ""},
        {"hash_inside_token_ends_digits", "P5 3#x 2 255\n" + px, flipped, 3, 2, 1, ""},
        {"maxval_15_unscaled", "P5 3 2 15\n" + bytes({0, 15, 7, 1, 2, 3}), bytes({1, 2, 3, 0, 15, 7}), 3, 2, 1, ""},
        {"maxval_0", "P5 3 2 0\n" + px, flipped, 3, 2, 1, ""},
        {"p6_red_first", "P6 1 2 255\n" + bytes({10, 20, 30, 40, 50, 60}), bytes({40, 50, 60, 10, 20, 30}), 1, 2, 3,
         ""},
        {"trailing_bytes_ignored", "P5 3 2 255\n" + px + "garbage", flipped, 3, 2, 1, ""},
        {"zero_width", "P5 0 2 255\n", "", 0, 2, 1, ""},
        {"zero_height", "P6 4 0 255\n", "", 4, 0, 3, ""},
        {"maxval_256", "P5 3 2 256\n" + px, "", 0, 0, 0, "img_io_load_pxm - illegal maxval: 256"},
        {"magic_P3", "P3 3 2 255\n1 2 3 4 5 6\n", "", 0, 0, 0, "img_io_load_pxm - illegal magic string"},
        {"magic_P4", "P4 3 2\n", "", 0, 0, 0, "img_io_load_pxm - illegal magic string"},
        {"magic_bitmap", "BM\x36\x00", "", 0, 0, 0, "img_io_load_pxm - illegal magic string"},
        {"malformed_letter", "P5 3 x 255\n" + px, "", 0, 0, 0,
         "img_io_load_pxm - malformed header (byte 120 where the height should be)"},
        {"malformed_minus_sign", "P5 -3 2 255\n" + px, "", 0, 0, 0,
         "img_io_load_pxm - malformed header (byte 45 where the width should be)"},
        {"malformed_high_byte", "P5\xa0" "3 2 255\n" + px, "", 0, 0, 0,
         "img_io_load_pxm - malformed header (byte 160 where the width should be)"},
        {"width_overflows", "P5 4294967299 2 255\n" + px, "", 0, 0, 0, "img_io_load_pxm - width out of range"},
        {"height_overflows", "P5 3 2147483648 255\n" + px, "", 0, 0, 0, "img_io_load_pxm - height out of range"},
        {"maxval_overflows", "P5 3 2 99999999999999999999999\n" + px, "", 0, 0, 0,
         "img_io_load_pxm - maxval out of range"},
        {"size_beyond_32_bits", "P6 50000 50000 255\n" + px, "", 0, 0, 0,
         "img_io_load_pxm - image size out of range (50000 x 50000 x 3 bytes)"},
        {"large_claim_small_file", "P5 40000 40000 255\n" + px, "", 0, 0, 0, "@eof"},
        {"empty_file", "", "", 0, 0, 0, "@eof"},
        {"eof_in_comment", "P5 # no end", "", 0, 0, 0, "@eof"},
        {"eof_after_maxval_digits", "P5 3 2 255", "", 0, 0, 0, "@eof"},
        {"eof_in_pixels", "P5 3 2 255\n" + px.substr(0, 5), "", 0, 0, 0, "@eof"},
    };
}

class PnmInMemory : public ::testing::TestWithParam<memCase> {};

TEST_P(PnmInMemory, LoadsOrFailsClearly)
{
    const memCase& c = GetParam();
    scratch_dir dir;
    const std::string file = dir / "x.pgm";
    writeFile(file, c.file);
    // An empty failure means the file must load to exactly this format and these bytes. "@eof" is
    // swapped for the premature-end message because that text names the file.
    // eof_after_maxval_digits shows that a header ending right on the maxval digits counts as a
    // premature end.
    if (c.failure.empty())
        EXPECT_TRUE(loadsAs(file, img_fmt(c.width, c.height, c.samples, 0), c.expectedBytes));
    else
        EXPECT_TRUE(failsWith(file, c.failure == "@eof" ? prematureEof(file) : c.failure));
}

INSTANTIATE_TEST_SUITE_P(Headers, PnmInMemory, ::testing::ValuesIn(memCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PnmHeader, ReadAloneLeavesFileAtFirstPixel)
{
    scratch_dir dir;
    writeFile(dir / "h.ppm", "P6\n# c\n640 480\n200\nXYZ");
    img_io_load_imp file(dir / "h.ppm", "img_io_load_pxm");
    // readHeader leaves the position just past the whitespace byte after maxval, so the next read
    // returns the first pixel byte 'X'. Maxval 200 is reported as given, and readHeader works
    // although the file holds far fewer than 640 x 480 x 3 pixel bytes.
    const img_io_pxm_header h = img_io_load_pxm::readHeader(file);
    EXPECT_EQ(h.width, 640);
    EXPECT_EQ(h.height, 480);
    EXPECT_EQ(h.samples, 3);
    EXPECT_EQ(h.maxval, 200);
    char next = 0;
    file.read(&next, 1);
    EXPECT_EQ(next, 'X');
}

TEST(PnmLoad, TruncatedAtEveryLengthFailsWithPrematureEof)
{
    scratch_dir dir;
    // A comment line and 4 x 3 colour pixels give cuts inside the magic, the comment, each number
    // and the pixel data; the loader name selects the expected premature-end text.
    expectEveryTruncation(dir / "t.ppm", "P6\n# comment\n4 3\n255\n" + noise(4 * 3 * 3, 3), "img_io_load_pxm");
}

TEST(PnmLoad, ReplacesTheTargetsFormat)
{
    scratch_dir dir;
    writeFile(dir / "g.ppm", "P5 3 2 255\n" + bytes({1, 2, 3, 4, 5, 6}));
    // The target starts as 100 x 50 with 8-byte pixels; loading must replace that format with the
    // file's 3 x 2 one-byte grey rather than keep or check the old one.
    img_wrap image(img_fmt(100, 50, 8, 0));
    ASSERT_EQ(loadFailure(dir / "g.ppm", image), "");
    EXPECT_EQ(image.fmt(), img_fmt(3, 2, 1, 0));
    EXPECT_EQ(image.fmt().pixelType(), 2);
}

TEST(PnmLoad, MissingFileNamesLoaderAndPath)
{
    // The open failure text names the loader and the path exactly as given.
    EXPECT_TRUE(failsWith("/nonexistent/dir/x.ppm", "img_io_load_pxm - can't open /nonexistent/dir/x.ppm"));
}

// ---- Writer -----------------------------------------------------------------

TEST(PnmSave, GreyAndColourReadBackByNetpbm)
{
    // 1- and 3-byte pixels are the grey and colour cases; seeds 11 and 13 give each its own noise.
    for (int szPixel : {1, 3}) {
        scratch_dir dir;
        const img_wrap image = noiseImage(W, H, szPixel, 10 + szPixel);
        const std::string file = dir / "w.pnm";
        save<img_io_save_pxm>(file, image);
        const plainPnm plain = parsePlainPnm(toolOutput(dir, "pnmtopnm -plain '" + file + "'"));
        EXPECT_EQ(plain.samples, szPixel);
        EXPECT_EQ(plain.width, W);
        EXPECT_EQ(plain.height, H);
        EXPECT_EQ(plain.maxval, 255);
        std::string topFirst;
        for (int v : plain.values)
            topFirst += static_cast<char>(v);
        // For both sizes the writer uses maxval 255 and writes the top row first, the reverse of
        // the in-memory bottom-up order.
        EXPECT_EQ(topFirst, bottomUp(bytesOf(image), W * szPixel)) << "szPixel " << szPixel;
    }
}

TEST(PnmSave, GreyFileLayoutIsExact)
{
    scratch_dir dir;
    const img_wrap image = noiseImage(640, 480, 1, 4);
    save<img_io_save_pxm>(dir / "big.pgm", image);
    const std::string written = readFile(dir / "big.pgm");
    // The header has no comments and one newline after each part, so pixel data starts 15 bytes
    // in, and the file holds nothing beyond header plus 640 * 480 bytes.
    const std::string header = "P5\n640 480\n255\n";
    ASSERT_EQ(written.size(), header.size() + 640 * 480);
    EXPECT_EQ(written.substr(0, header.size()), header);
    EXPECT_EQ(written.substr(header.size()), bottomUp(bytesOf(image), 640));
}

TEST(PnmSave, SixteenBitSamplesGoLeastSignificantByteFirst)
{
    scratch_dir dir;
    // With 2-byte pixels, a 3 x 2 image becomes 6 samples with maxval 65535.
    const img_wrap image = noiseImage(3, 2, 2, 5);
    save<img_io_save_pxm>(dir / "s.pgm", image);
    const plainPnm plain = parsePlainPnm(toolOutput(dir, "pnmtopnm -plain '" + dir.path() + "/s.pgm'"));
    ASSERT_EQ(plain.maxval, 65535);
    ASSERT_EQ(plain.values.size(), 6u);
    // netpbm reads most significant byte first, so it sees the two bytes exchanged.
    const std::string top = bottomUp(bytesOf(image), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(plain.values[i], (std::uint8_t(top[2 * i]) << 8) | std::uint8_t(top[2 * i + 1])) << i;
}

TEST(PnmSave, FourByteImageIsConvertedToColour)
{
    scratch_dir dir;
    img_wrap image(img_fmt(2, 1, 4, 0));  // pix_float
    const float values[2] = {2.5f, 200.75f};
    image.copyBits(values);
    save<img_io_save_pxm>(dir / "f.ppm", image);
    const plainPnm plain = parsePlainPnm(toolOutput(dir, "pnmtopnm -plain '" + dir.path() + "/f.ppm'"));
    EXPECT_EQ(plain.samples, 3);
    // Float samples lose their fraction (2.5 to 2, 200.75 to 200), and each value is repeated in
    // all three samples of a P6 pixel.
    EXPECT_EQ(plain.values, (std::vector<int>{2, 2, 2, 200, 200, 200}));
}

TEST(PnmSave, RefusesSixAndEightBytePixels)
{
    // 6- and 8-byte pixels have no PNM form here. The writer throws instead of writing, and
    // ADD_FAILURE catches a save that returns.
    for (int szPixel : {6, 8}) {
        scratch_dir dir;
        try {
            save<img_io_save_pxm>(dir / "x.pgm", img_wrap(img_fmt(2, 2, szPixel, 0)));
            ADD_FAILURE() << "no failure for " << szPixel;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "img_io_save_pxm::operator() - illegal szPixel()");
        }
    }
}

} // namespace
