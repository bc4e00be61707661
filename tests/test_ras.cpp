// Sun raster header record, reader, multi-image reader and writer: real
// files from ffmpeg, netpbm and ImageMagick against the tools' decodes,
// headers built in memory, and written files read back by ImageMagick.
#include "still_test_util.h"

#include "tarvo/imageio/img_io_ras.h"
#include "tarvo/imageio/util_ras_hdr.h"

#include <gtest/gtest.h>

#include <array>

namespace {

const int W = 14, H = 6;  // even width: the only kind the format allows here

// Expected premature-end text for path, naming the raster loader; it is compared wherever a case
// uses "@eof".
std::string prematureEof(const std::string& path) { return prematureEofOf("img_io_load_ras", path); }

// Runs the tools in `dir` on its noise pictures src.rgb, src.gray, src.rgba (14 x 6) and big.rgb (14 x 20).
void makeSources(const scratch_dir& dir)
{
    writeFile(dir / "src.rgb", noise(W * H * 3, 41));
    writeFile(dir / "src.gray", noise(W * H, 42));
    writeFile(dir / "src.rgba", noise(W * H * 4, 43));
    writeFile(dir / "big.rgb", noise(14 * 20 * 3, 44));  // more than 256 colours: netpbm writes 24 bits
    // Only the PPM and PGM copies are made here; big.rgb and src.rgba are read directly by the
    // case commands.
    runTool("cd '" + dir.path() + "' && rawtoppm 14 6 src.rgb > src.ppm && rawtopgm 14 6 src.gray > src.pgm");
}

// ---- Real files ------------------------------------------------------------

enum class expect { grey, rgb, argb };

struct realCase {
    const char* label;
    const char* command;  // writes a.ras in the directory of makeSources
    int height;
    int depth, rasType, mapType;  // what the tool is known to write (checked in the header)
    const char* decode;           // independent decode of a.ras, top row first
    expect kind;
};

void PrintTo(const realCase& c, std::ostream* os) { *os << c.label; }

// Decodes a.ras with ImageMagick to 8-bit RGB triplets, top row first. The two red-first
// ImageMagick files use their own decoders instead.
#define IM_RGB "/usr/bin/convert a.ras -depth 8 rgb:-"
// Prefix for ffmpeg reading headerless 14 x 6 frames; each case appends the pixel format and
// input.
#define FF_RAW "ffmpeg -v error -y -f rawvideo -s 14x6 "

// depth, rasType and mapType are checked in the header before decoding, so a tool that changes its
// output fails that assertion rather than the pixel comparison. netpbm_24 uses the 14 x 20 source,
// so its height differs from H.
const realCase realCases[] = {
    {"ffmpeg_grey", FF_RAW "-pix_fmt gray -i src.gray -c:v sunrast -rle 0 a.ras", H, 8, 1, 0, IM_RGB, expect::grey},
    {"ffmpeg_colour_map", "ffmpeg -v error -y -i src.ppm -pix_fmt pal8 -c:v sunrast -rle 0 a.ras", H, 8, 1, 1, IM_RGB,
     expect::rgb},
    {"ffmpeg_bgr24", FF_RAW "-pix_fmt rgb24 -i src.rgb -pix_fmt bgr24 -c:v sunrast -rle 0 a.ras", H, 24, 1, 0, IM_RGB,
     expect::rgb},
    {"netpbm_grey_map", "pnmtorast -standard src.pgm > a.ras", H, 8, 1, 1, IM_RGB, expect::grey},
    {"netpbm_colour_map", "ppmquant 20 src.ppm | pnmtorast -standard > a.ras", H, 8, 1, 1, IM_RGB, expect::rgb},
    {"netpbm_24", "rawtoppm 14 20 big.rgb | pnmtorast -standard > a.ras", 20, 24, 1, 0, IM_RGB, expect::rgb},
    {"imagemagick_24_red_first", "/usr/bin/convert -size 14x6 -depth 8 rgb:src.rgb a.ras", H, 24, 3, 0,
     "ffmpeg -v error -i a.ras -f rawvideo -pix_fmt rgb24 -", expect::rgb},
    {"imagemagick_32_red_first", "/usr/bin/convert -size 14x6 -depth 8 rgba:src.rgba a.ras", H, 32, 3, 0,
     "/usr/bin/convert a.ras -depth 8 rgba:-", expect::argb},
};

class RasRealFile : public ::testing::TestWithParam<realCase> {};

TEST_P(RasRealFile, MatchesToolDecode)
{
    const realCase& c = GetParam();
    scratch_dir dir;
    makeSources(dir);
    runTool("cd '" + dir.path() + "' && " + c.command);
    const std::string file = dir / "a.ras";

    const std::string raw = readFile(file);
    ASSERT_GE(raw.size(), 32u);
    // The header is eight big-endian 32-bit fields; bytes 12, 20 and 24 hold the depth, the raster
    // type and the map type.
    ASSERT_EQ(raw.substr(12, 4), be32(c.depth));
    ASSERT_EQ(raw.substr(20, 4), be32(c.rasType));
    ASSERT_EQ(raw.substr(24, 4), be32(c.mapType));

    const std::string decoded = toolOutput(dir, "cd '" + dir.path() + "' && " + c.decode);
    std::string expected;
    // Decoders give RGB triplets by default. Grey pictures must have three equal bytes per pixel
    // and keep one of them, and RGBA output is reordered to put alpha first, matching the loader's
    // four-byte pixels.
    int szPixel = 3;
    if (c.kind == expect::grey) {
        szPixel = 1;
        for (std::size_t i = 0; i + 2 < decoded.size(); i += 3) {
            ASSERT_TRUE(decoded[i] == decoded[i + 1] && decoded[i + 1] == decoded[i + 2]) << "not grey at " << i;
            expected += decoded[i];
        }
    } else if (c.kind == expect::argb) {
        // Stored alpha, red, green, blue; type 3 is delivered as stored.
        szPixel = 4;
        for (std::size_t i = 0; i + 3 < decoded.size(); i += 4)
            expected += std::string(1, decoded[i + 3]) + decoded.substr(i, 3);
    } else {
        expected = decoded;
    }
    // Catches a decode with more or fewer pixels than the file claims before the bytes are
    // compared.
    ASSERT_EQ(expected.size(), std::size_t(W * c.height * szPixel));

    img_wrap image;
    ASSERT_EQ(loadFailure(file, image), "");
    EXPECT_EQ(image.fmt(), img_fmt(W, c.height, szPixel, 0));
    // The loader keeps the bottom row first, so the top-first decode is turned upside down with
    // rows of W * szPixel bytes.
    EXPECT_EQ(bytesOf(image), bottomUp(expected, W * szPixel));
}

INSTANTIATE_TEST_SUITE_P(Tools, RasRealFile, ::testing::ValuesIn(realCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct refusedCase {
    const char* label;
    const char* command;
    const char* failure;
};

void PrintTo(const refusedCase& c, std::ostream* os) { *os << c.label; }

// The ImageMagick 30-colour map fails the same RMT_EQUAL_RGB rule as map_length_767 below.
// pnmtorast without -standard and ffmpeg without -rle 0 write run-length type 2, which the header
// check refuses.
const refusedCase refusedCases[] = {
    {"imagemagick_short_colour_map", "/usr/bin/convert -size 14x6 -depth 8 rgb:src.rgb -colors 30 a.ras",
     "util_ras_hdr::check - error for RMT_EQUAL_RGB"},
    {"netpbm_run_length", "pnmtorast src.ppm > a.ras", "util_ras_hdr::check - unstandard type"},
    {"ffmpeg_run_length", "ffmpeg -v error -y -i src.ppm -pix_fmt bgr24 -c:v sunrast a.ras",
     "util_ras_hdr::check - unstandard type"},
    // One bit per pixel, rows padded to 16 bits: refused for the pixel size, not for the padded length.
    {"netpbm_1_bit", "pgmtopbm src.pgm | pnmtorast -standard > a.ras", "img_wrap:img_fmt: unsupported pixel size (0)"},
    {"ffmpeg_1_bit", "ffmpeg -v error -y -i src.pgm -pix_fmt monow -c:v sunrast -rle 0 a.ras",
     "img_wrap:img_fmt: unsupported pixel size (0)"},
};

class RasRefusedFile : public ::testing::TestWithParam<refusedCase> {};

TEST_P(RasRefusedFile, FailsWithItsMessage)
{
    scratch_dir dir;
    makeSources(dir);
    runTool("cd '" + dir.path() + "' && " + GetParam().command);
    EXPECT_TRUE(failsWith(dir / "a.ras", GetParam().failure));
}

INSTANTIATE_TEST_SUITE_P(Tools, RasRefusedFile, ::testing::ValuesIn(refusedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Many images in one file -------------------------------------------------

// Three different pictures by ffmpeg, back to back, with half an image after them.
struct sequenceFile {
    std::string path;
    std::vector<std::string> images;  // each as we deliver it
};

// Each of three noise pictures (seeds 50 to 52, so a seek to the wrong image shows) is made by a
// tool, appended to one file and decoded by ImageMagick. In the grey-map case, every third byte of
// the RGB decode is kept.
sequenceFile makeSequence(const scratch_dir& dir, bool greyMap)
{
    sequenceFile s;
    s.path = dir / "seq.ras";
    std::string all;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        const int szPixel = greyMap ? 1 : 3;
        writeFile(dir / ("p" + n), noise(W * H * szPixel, 50 + i));
        if (greyMap)
            runTool("cd '" + dir.path() + "' && rawtopgm 14 6 p" + n + " | pnmtorast -standard > p" + n + ".ras");
        else
            runTool("cd '" + dir.path() + "' && " FF_RAW "-pix_fmt rgb24 -i p" + n +
                    " -pix_fmt bgr24 -c:v sunrast -rle 0 p" + n + ".ras");
        all += readFile(dir / ("p" + n + ".ras"));
        std::string decoded = toolOutput(dir, "/usr/bin/convert '" + (dir / ("p" + n + ".ras")) + "' -depth 8 rgb:-");
        if (greyMap) {
            std::string grey;
            for (std::size_t k = 0; k < decoded.size(); k += 3)
                grey += decoded[k];
            decoded = grey;
        }
        s.images.push_back(bottomUp(decoded, W * szPixel));
    }
    // all.size() / 6 is half of one image, since all three share a size, so the file ends with an
    // incomplete fourth image.
    writeFile(s.path, all + all.substr(0, all.size() / 6));
    return s;
}

TEST(RasMany, ReadsImagesInTurnAndAfterSeek)
{
    for (bool greyMap : {false, true}) {
        SCOPED_TRACE(greyMap ? "grey map (800-byte headers)" : "24 bits (32-byte headers)");
        scratch_dir dir;
        const sequenceFile s = makeSequence(dir, greyMap);
        img_io_load_rasMany many(s.path.c_str());
        // size counts only the three whole images, and format reports the first image's size
        // before any read.
        EXPECT_EQ(many.size(), 3);
        EXPECT_EQ(many.format(), img_fmt(W, H, greyMap ? 1 : 3, 0));
        img_wrap image;
        // Each call reads the next image and moves on; after seek(i) the next call reads image i,
        // and reading then continues with i + 1.
        for (int i = 0; i < 3; ++i) {
            many(image);
            EXPECT_EQ(bytesOf(image), s.images[i]) << "image " << i;
        }
        many.seek(1);
        many(image);
        EXPECT_EQ(bytesOf(image), s.images[1]);
        many(image);
        EXPECT_EQ(bytesOf(image), s.images[2]);
        many.seek(0);
        many(image);
        EXPECT_EQ(bytesOf(image), s.images[0]);
    }
}

TEST(RasMany, FailuresLeaveTheReaderUsable)
{
    scratch_dir dir;
    const sequenceFile s = makeSequence(dir, false);
    img_io_load_rasMany many(s.path.c_str());
    img_wrap image;
    // Seeking to the half image succeeds; the failure comes only when it is read.
    many.seek(3);  // the partial image
    try {
        many(image);
        ADD_FAILURE() << "partial image read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), prematureEof(s.path));
    }
    try {
        // A negative index throws, with the index in the text.
        many.seek(-1);
        ADD_FAILURE() << "negative index accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "img_io_load_rasMany::seek - negative image index -1");
    }
    // Both failures leave the reader able to seek and read a whole image.
    many.seek(2);
    many(image);
    EXPECT_EQ(bytesOf(image), s.images[2]);
}

TEST(RasMany, ConstructionFailsOnABadFirstHeader)
{
    scratch_dir dir;
    // Twelve bytes are only the magic, width and height, so the constructor reads past the end on
    // the first header.
    writeFile(dir / "bad.ras", be32(0x59a66a95) + be32(3) + be32(2));
    EXPECT_EQ(failureText([&] { img_io_load_rasMany((dir / "bad.ras").c_str()); }), prematureEof(dir / "bad.ras"));
    // A full 32-byte header with width 3 and 6 pixel bytes makes the constructor's check of the
    // first header report the odd width.
    writeFile(dir / "odd.ras", be32(0x59a66a95) + be32(3) + be32(2) + be32(8) + be32(0) + be32(1) + be32(0) +
                                   be32(0) + std::string(6, 'x'));
    EXPECT_EQ(failureText([&] { img_io_load_rasMany((dir / "odd.ras").c_str()); }), "util_ras_hdr::check - odd width");
    // A missing file fails with the single-image loader's open message.
    EXPECT_EQ(failureText([&] { img_io_load_rasMany((dir / "none.ras").c_str()); }),
              "img_io_load_ras - can't open " + (dir / "none.ras"));
}

// ---- Header record alone ---------------------------------------------------------

struct hdrFields {
    // 64-bit fields hold the magic, which is above the int32 range, as well as negative sizes. The
    // defaults describe a valid 4 x 2 grey header with length 0 and no map.
    std::int64_t magic = 0x59a66a95, width = 4, height = 2, depth = 8, length = 0, type = 1, mapType = 0,
                 mapLength = 0;
};

// Serialises the fields in header order as big-endian 32-bit words, 32 bytes in all.
std::string headerBytes(const hdrFields& f)
{
    return be32(f.magic) + be32(f.width) + be32(f.height) + be32(f.depth) + be32(f.length) + be32(f.type) +
           be32(f.mapType) + be32(f.mapLength);
}

struct hdrCase {
    const char* label;
    hdrFields fields;
    std::string failure;         // "" when it passes
    std::int32_t lengthAfter;   // when it passes
};

void PrintTo(const hdrCase& c, std::ostream* os) { *os << c.label; }

std::vector<hdrCase> hdrCases()
{
    std::vector<hdrCase> cases;
    // add starts from the valid defaults and applies one change, so each case differs from a
    // passing header only in the fields it names.
    auto add = [&](const char* label, auto change, std::string failure, std::int32_t lengthAfter = 0) {
        hdrFields f;
        change(f);
        cases.push_back({label, f, std::move(failure), lengthAfter});
    };
    const std::string p = "util_ras_hdr::check - ";
    // A zero length is replaced by width * height * depth / 8, giving 4 * 2 * 8 / 8 = 8, or 32 at
    // depth 32. A non-zero length must equal that value, so 7 fails.
    add("zero_length_filled_in", [](hdrFields&) {}, "", 8);
    add("length_given", [](hdrFields& f) { f.length = 8; }, "", 8);
    add("length_7", [](hdrFields& f) { f.length = 7; }, p + "error in ras_length");
    add("colour_map", [](hdrFields& f) { f.mapType = 1, f.mapLength = 768; }, "", 8);
    add("depth_32", [](hdrFields& f) { f.depth = 32; }, "", 32);
    add("type_3", [](hdrFields& f) { f.type = 3; }, "", 8);
    add("bad_magic", [](hdrFields& f) { f.magic = 0x956aa659; }, p + "unknown magic");
    // Zero magic, type 2 and odd width all fail here, but only the magic message appears, so the
    // magic is checked before type and width.
    add("magic_checked_first", [](hdrFields& f) { f.magic = 0, f.type = 2, f.width = 3; }, p + "unknown magic");
    add("type_0_old", [](hdrFields& f) { f.type = 0; }, p + "unstandard type");
    add("type_2_run_length", [](hdrFields& f) { f.type = 2; }, p + "unstandard type");
    add("type_4", [](hdrFields& f) { f.type = 4; }, p + "unstandard type");
    // With a map, the length must be exactly 768 and the depth 8; map type 0 requires map length
    // 0.
    add("map_length_767", [](hdrFields& f) { f.mapType = 1, f.mapLength = 767; }, p + "error for RMT_EQUAL_RGB");
    add("map_with_depth_24", [](hdrFields& f) { f.mapType = 1, f.mapLength = 768, f.depth = 24; },
        p + "error for RMT_EQUAL_RGB");
    add("map_type_2", [](hdrFields& f) { f.mapType = 2; }, p + "unknown maptype");
    add("map_type_0_with_length", [](hdrFields& f) { f.mapLength = 768; }, p + "error for RMT_NONE");
    add("odd_width", [](hdrFields& f) { f.width = 3; }, p + "odd width");
    // Width -3 is both odd and negative, and the odd-width message is the one reported.
    add("negative_odd_width", [](hdrFields& f) { f.width = -3; }, p + "odd width");
    add("negative_width", [](hdrFields& f) { f.width = -4; }, p + "negative size (-4 x 2)");
    add("negative_height", [](hdrFields& f) { f.height = -2; }, p + "negative size (4 x -2)");
    // Depths that are not whole bytes above 8 would be misread; the others
    // are judged by their pixel size depth / 8 (the depth table below).
    const std::string pixelSize = "img_wrap:img_fmt: unsupported pixel size ";
    // depth / 8 truncates toward zero: 1 and 0 give 0, -8 and -12 give -1, 72 gives 9. These pass
    // the whole-byte rule, and check itself reports the img_fmt pixel-size message.
    add("depth_1", [](hdrFields& f) { f.depth = 1; }, pixelSize + "(0)");
    add("depth_12", [](hdrFields& f) { f.depth = 12; }, p + "unsupported depth (12)");
    add("depth_0", [](hdrFields& f) { f.depth = 0; }, pixelSize + "(0)");
    add("depth_minus_8", [](hdrFields& f) { f.depth = -8; }, pixelSize + "(-1)");
    add("depth_minus_12", [](hdrFields& f) { f.depth = -12; }, pixelSize + "(-1)");
    add("depth_72", [](hdrFields& f) { f.depth = 72; }, pixelSize + "(9)");
    add("depth_66", [](hdrFields& f) { f.depth = 66; }, p + "unsupported depth (66)");
    // 65536 * 65536 * 1 is 2^32, one past 32 bits.
    add("size_beyond_32_bits", [](hdrFields& f) { f.width = 65536, f.height = 65536; },
        p + "image size out of range (65536 x 65536 x 1 bytes)");
    // 65536 * 16384 * 4 is also 2^32, which wrapped to 32 bits is 0 and would match the zero
    // length field, so the size must be refused before the length is filled in.
    add("length_wraps_32_bits", [](hdrFields& f) { f.width = 65536, f.height = 16384, f.depth = 32, f.length = 0; },
        p + "image size out of range (65536 x 16384 x 4 bytes)");
    return cases;
}

class RasHeader : public ::testing::TestWithParam<hdrCase> {};

TEST_P(RasHeader, Check)
{
    const hdrCase& c = GetParam();
    util_ras_hdr header;
    const std::string raw = headerBytes(c.fields);
    // The header is filled from raw bytes without init, so check sees exactly the fields written.
    std::copy(raw.begin(), raw.end(), header.raw);
    EXPECT_EQ(failureText([&] { header.check(); }), c.failure);
    if (c.failure.empty()) {
        // length() is read only after a passing check, when it holds the filled-in or confirmed
        // value.
        EXPECT_EQ(header.length(), c.lengthAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, RasHeader, ::testing::ValuesIn(hdrCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RasHeaderRecord, ConstructorAndInit)
{
    util_ras_hdr header;
    EXPECT_EQ(header.magic(), util_ras_hdr::magicValue);
    EXPECT_EQ(header.rasterType(), 1);
    EXPECT_FALSE(header.hasMap());
    EXPECT_EQ(header.mapLength(), 0);
    // init(depth, width, height) sets length to width * height * depth / 8 (6 * 5 * 3 = 90), with
    // type 1 and no map.
    header.init(24, 6, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header.raw), 32),
              headerBytes({0x59a66a95, 6, 5, 24, 90, 1, 0, 0}));
    // init refuses 1, 16 and 48 bits, although 16-bit files load.
    for (int depth : {1, 16, 48})
        EXPECT_EQ(failureText([&] { header.init(depth, 2, 2); }), "util_ras_hdr::init - unsupported depth") << depth;
}

// ---- Files built in memory ---------------------------------------------------------

struct memCase {
    const char* label;
    hdrFields fields;
    std::string map;       // written after the header
    std::string pixels;    // as stored
    int szPixel;           // of the loaded image
    std::string expected;  // its bytes
    std::string failure;   // "@eof": premature end
};

void PrintTo(const memCase& c, std::ostream* os) { *os << c.label; }

// Three planes of 256 entries, the third being blue, with entry i holding 255 - i. Only blue entry
// differingEntry is set to 7, so -1 leaves all planes equal (a grey map), and any index from 0 to
// 255 makes the map colour.
std::string colourMap(int differingEntry)
{
    std::string m;
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 256; ++i)
            m += static_cast<char>(t == 2 && i == differingEntry ? 7 : 255 - i);
    return m;
}

std::vector<memCase> memCases()
{
    std::vector<memCase> cases;
    const std::string eight = bytes({1, 2, 3, 4, 5, 6, 7, 8});
    const std::string p = "util_ras_hdr::check - ";
    hdrFields f;
    // The 4 x 2 grey rows {1,2,3,4} and {5,6,7,8} load bottom row first.
    cases.push_back({"grey_rows_reversed", f, "", eight, 1, bytes({5, 6, 7, 8, 1, 2, 3, 4}), ""});
    f.length = 7;
    cases.push_back({"length_mismatch", f, "", eight, 0, "", p + "error in ras_length"});
    f = {};
    f.width = 3;
    cases.push_back({"odd_width", f, "", eight, 0, "", p + "odd width"});

    f = {};
    f.mapType = 1, f.mapLength = 768;
    // Grey map: each pixel maps to 255 - value, so the bottom row 5..8 becomes 250..247 and the
    // top row 1..4 becomes 254..251, one byte each.
    cases.push_back({"grey_map", f, colourMap(-1), eight, 1, bytes({250, 249, 248, 247, 254, 253, 252, 251}), ""});
    // One blue entry differs, even one no pixel uses: the picture is colour.
    cases.push_back({"colour_map_red_first", f, colourMap(200), eight, 3,
                     bytes({250, 250, 250, 249, 249, 249, 248, 248, 248, 247, 247, 247, 254, 254, 254, 253, 253, 253,
                            252, 252, 252, 251, 251, 251}),
                     ""});
    f.type = 3;
    // Type 3 does not change the map order. The top-row pixel 4 gives red 251, green 251 and the
    // changed blue 7 in that order, while the seven zero pixels give 255, 255, 255.
    cases.push_back({"colour_map_ignores_type_3", f, colourMap(4), bytes({4, 0, 0, 0, 0, 0, 0, 0}), 3,
                     std::string(12, '\xff') + bytes({251, 251, 7}) + std::string(9, '\xff'), ""});

    f = {};
    f.width = 2, f.height = 1, f.depth = 24;
    // Type 1 24-bit pixels arrive with their bytes reversed, {10,20,30} as {30,20,10}; type 3
    // arrives as stored.
    cases.push_back({"rgb24_type1_blue_first", f, "", bytes({10, 20, 30, 40, 50, 60}), 3,
                     bytes({30, 20, 10, 60, 50, 40}), ""});
    f.type = 3;
    cases.push_back({"rgb24_type3_red_first", f, "", bytes({10, 20, 30, 40, 50, 60}), 3,
                     bytes({10, 20, 30, 40, 50, 60}), ""});
    f = {};
    f.width = 2, f.height = 1, f.depth = 32;
    // At 32 bits, type 1 exchanges bytes 0 and 2 of each pixel, so {1,2,3,4} becomes {3,2,1,4};
    // type 3 leaves them as stored.
    cases.push_back({"depth32_type1", f, "", eight, 4, bytes({3, 2, 1, 4, 7, 6, 5, 8}), ""});
    f.type = 3;
    cases.push_back({"depth32_type3", f, "", eight, 4, eight, ""});
    f = {};
    f.width = 2, f.height = 2, f.depth = 16;
    // 16-bit pixels keep their byte order; only the two rows of the 2 x 2 image swap.
    cases.push_back({"depth16_least_significant_first", f, "", eight, 2, bytes({5, 6, 7, 8, 1, 2, 3, 4}), ""});
    // The next three reuse a 2 x 1 header. 48 bits passes check and is refused by the loader, 40
    // bits by pixel size 5, and 20 bits by check.
    f.depth = 48, f.height = 1, f.width = 2;
    cases.push_back({"depth48", f, "", std::string(12, 'x'), 0, "",
                     "text: img_io_load_ras::operator() - illegal szPixel()"});
    f.depth = 40;
    cases.push_back({"depth40", f, "", std::string(10, 'x'), 0, "", "img_wrap:img_fmt: unsupported pixel size (5)"});
    f.depth = 20;
    cases.push_back({"depth20", f, "", std::string(5, 'x'), 0, "", p + "unsupported depth (20)"});
    f = {};
    f.height = -1;
    cases.push_back({"negative_height", f, "", eight, 0, "", p + "negative size (4 x -1)"});
    f = {};
    // 30000 * 30000 is 9e8, under 2^31, but three bytes per colour pixel make 2.7e9, above 2^31 -
    // 1. The loader, not check, refuses it, since only the colour map makes the pixels three
    // bytes.
    f.width = 30000, f.height = 30000, f.mapType = 1, f.mapLength = 768;  // 1 byte fits, 3 do not
    cases.push_back({"colour_map_beyond_32_bits", f, colourMap(0), eight, 0, "",
                     "img_io_load_ras - image size out of range (30000 x 30000 x 3 bytes)"});
    f = {};
    f.width = 40000, f.height = 40000;
    // 40000 * 40000 is 1.6e9 bytes, which the size checks accept, so the failure comes from the
    // file ending.
    cases.push_back({"large_claim_small_file", f, "", eight, 0, "", "@eof"});
    f = {};
    cases.push_back({"eof_in_pixels", f, "", eight.substr(0, 7), 0, "", "@eof"});
    f.mapType = 1, f.mapLength = 768;
    // Only 700 of the 768 map bytes are present, so the end comes inside the map, before any
    // pixel.
    cases.push_back({"eof_in_map", f, colourMap(-1).substr(0, 700), "", 0, "", "@eof"});
    return cases;
}

class RasInMemory : public ::testing::TestWithParam<memCase> {};

TEST_P(RasInMemory, LoadsOrFailsClearly)
{
    const memCase& c = GetParam();
    scratch_dir dir;
    const std::string file = dir / "x.ras";
    // The file is the header, then the map, then the pixel bytes, in that order.
    writeFile(file, headerBytes(c.fields) + c.map + c.pixels);
    if (c.failure.empty())
        EXPECT_TRUE(loadsAs(file, img_fmt(std::int32_t(c.fields.width), std::int32_t(c.fields.height), c.szPixel, 0),
                            c.expected));
    else
        EXPECT_TRUE(failsWith(file, c.failure == "@eof" ? prematureEof(file) : c.failure));
}

INSTANTIATE_TEST_SUITE_P(Files, RasInMemory, ::testing::ValuesIn(memCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Every depth from 1 to 33 bits and the wide ones, in a 2 x 1 file without
// colour map whose length field is 0 and whose pixel bytes are all there.
struct depthCase {
    int depth;
    int szPixel;           // of the loaded image (0: refused)
    std::string expected;  // its bytes, or the failure text
};

void PrintTo(const depthCase& c, std::ostream* os) { *os << c.depth << " bits"; }

// Multiples of 8 up to 32 load. Depths 1 to 7 fail with pixel size 0, and other non-multiples up
// to 65 fail in check. Wide multiples fail in img_fmt (5, 7, 9 bytes) or in the loader (6 and 8
// bytes, the sizes the writers also refuse).
std::vector<depthCase> depthCases()
{
    const std::string pixelSize = "img_wrap:img_fmt: unsupported pixel size ";
    std::vector<depthCase> cases;
    for (int depth = 1; depth <= 7; ++depth)
        cases.push_back({depth, 0, pixelSize + "(0)"});
    cases.push_back({8, 1, bytes({1, 2})});
    for (int depth = 9; depth <= 15; ++depth)
        cases.push_back({depth, 0, "util_ras_hdr::check - unsupported depth (" + std::to_string(depth) + ")"});
    cases.push_back({16, 2, bytes({1, 2, 3, 4})});
    for (int depth = 17; depth <= 23; ++depth)
        cases.push_back({depth, 0, "util_ras_hdr::check - unsupported depth (" + std::to_string(depth) + ")"});
    cases.push_back({24, 3, bytes({3, 2, 1, 6, 5, 4})});
    for (int depth = 25; depth <= 31; ++depth)
        cases.push_back({depth, 0, "util_ras_hdr::check - unsupported depth (" + std::to_string(depth) + ")"});
    cases.push_back({32, 4, bytes({3, 2, 1, 4, 7, 6, 5, 8})});
    cases.push_back({33, 0, "util_ras_hdr::check - unsupported depth (33)"});
    cases.push_back({40, 0, pixelSize + "(5)"});
    cases.push_back({48, 0, "text: img_io_load_ras::operator() - illegal szPixel()"});
    cases.push_back({56, 0, pixelSize + "(7)"});
    cases.push_back({64, 0, "text: img_io_load_ras::operator() - illegal szPixel()"});
    cases.push_back({65, 0, "util_ras_hdr::check - unsupported depth (65)"});
    cases.push_back({72, 0, pixelSize + "(9)"});
    return cases;
}

class RasDepth : public ::testing::TestWithParam<depthCase> {};

TEST_P(RasDepth, LoadsOrFailsWithItsMessage)
{
    const depthCase& c = GetParam();
    scratch_dir dir;
    const std::string file = dir / "d.ras";
    hdrFields f;
    f.width = 2, f.height = 1, f.depth = c.depth;
    // Eighteen bytes cover two pixels at the widest depth, 72 bits, so no case fails for lack of
    // data.
    writeFile(file, headerBytes(f) + bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    if (c.szPixel != 0)
        EXPECT_TRUE(loadsAs(file, img_fmt(2, 1, c.szPixel, 0), c.expected));
    else
        EXPECT_TRUE(failsWith(file, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Depths, RasDepth, ::testing::ValuesIn(depthCases()),
                         [](const auto& info) { return std::to_string(info.param.depth) + "_bits"; });

TEST(RasLoad, TruncatedAtEveryLengthFailsWithPrematureEof)
{
    scratch_dir dir;
    hdrFields f;
    f.mapType = 1, f.mapLength = 768;
    // 32 header bytes, 768 map bytes with blue entry 9 changed, and 8 pixel bytes make 808 bytes.
    // Every cut in the header, map or pixels must give the premature-end message.
    expectEveryTruncation(dir / "t.ras", headerBytes(f) + colourMap(9) + noise(8, 60), "img_io_load_ras");
    EXPECT_TRUE(failsWith(dir / "missing.ras", "img_io_load_ras - can't open " + (dir / "missing.ras")));
}

TEST(RasMany, SizeCountsWholeImagesOnly)
{
    scratch_dir dir;
    const std::string one = headerBytes({}) + bytes({1, 2, 3, 4, 5, 6, 7, 8});  // 40 bytes
    // Three whole images and half of a fourth give size 3; a file holding exactly one image
    // reports 1.
    writeFile(dir / "m.ras", one + one + one + one.substr(0, 20));
    img_io_load_rasMany many((dir / "m.ras").c_str());
    EXPECT_EQ(many.size(), 3);
    writeFile(dir / "one.ras", one);
    EXPECT_EQ(img_io_load_rasMany((dir / "one.ras").c_str()).size(), 1);
}

// ---- Writer -------------------------------------------------------------------

TEST(RasSave, GreyAndColourReadBackByImageMagick)
{
    for (int szPixel : {1, 3}) {
        scratch_dir dir;
        const img_wrap image = noiseImage(W, H, szPixel, 70 + szPixel);
        save<img_io_save_ras>(dir / "w.ras", image);
        const std::string written = readFile(dir / "w.ras");
        // The writer uses depth szPixel * 8, type 1, the exact pixel length and no map.
        EXPECT_EQ(written.substr(0, 32), headerBytes({0x59a66a95, W, H, szPixel * 8, W * H * szPixel, 1, 0, 0}));
        const std::string decoded = toolOutput(dir, "/usr/bin/convert '" + (dir / "w.ras") + "' -depth 8 rgb:-");
        std::string expected;
        // ImageMagick gives grey pixels as three equal bytes, so each grey byte is tripled; colour
        // bytes are compared as they are.
        for (char v : bottomUp(bytesOf(image), W * szPixel))
            expected += szPixel == 1 ? std::string(3, v) : std::string(1, v);
        EXPECT_EQ(decoded, expected) << "szPixel " << szPixel;
    }
}

TEST(RasSave, SixteenBitImageGoesOutAsGreyColour)
{
    scratch_dir dir;
    img_wrap image(img_fmt(2, 1, 2, 0));
    const std::int16_t values[2] = {64 * 100 + 63, -64};  // 100.98 and -1.0
    image.copyBits(values);
    save<img_io_save_ras>(dir / "f.ras", image);
    const std::string decoded = toolOutput(dir, "/usr/bin/convert '" + (dir / "f.ras") + "' -depth 8 rgb:-");
    // Both 2-byte values go out as grey: 100.98 as 100 and -1.0 as 255, each tripled in the RGB
    // decode.
    EXPECT_EQ(decoded, bytes({100, 100, 100, 255, 255, 255}));
}

TEST(RasSave, FourBytePixelsRoundTripByteForByte)
{
    scratch_dir dir;
    img_wrap image(img_fmt(2, 2, 4, 0));  // pix_float
    // The second pixel is a signalling NaN as a float: a float-to-float
    // conversion would set its quiet bit.
    image.copyBits(bytes({1, 2, 3, 4, 0x01, 0x00, 0x80, 0x7f, 9, 10, 11, 12, 13, 14, 15, 16}).data());
    save<img_io_save_ras>(dir / "q.ras", image);
    const std::string written = readFile(dir / "q.ras");
    // Top row first, bytes 0 and 2 exchanged.
    EXPECT_EQ(written.substr(32), bytes({11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 0x80, 0x00, 0x01, 0x7f}));
    img_wrap back;
    // Loading as type 1 exchanges bytes 0 and 2 again and reverses the rows, giving back the exact
    // bytes, the NaN pattern included.
    ASSERT_EQ(loadFailure(dir / "q.ras", back), "");
    EXPECT_EQ(bytesOf(back), bytesOf(image));
}

TEST(RasSave, RefusedSizes)
{
    scratch_dir dir;
    // init accepts no depth for 6- or 8-byte pixels, so the save throws with init's message.
    for (int szPixel : {6, 8}) {
        try {
            save<img_io_save_ras>(dir / "d.ras", img_wrap(img_fmt(2, 2, szPixel, 0)));
            ADD_FAILURE() << szPixel;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "util_ras_hdr::init - unsupported depth");
        }
    }
    // An odd width is written, and refused when read.
    save<img_io_save_ras>(dir / "odd.ras", noiseImage(3, 2, 1, 80));
    EXPECT_EQ(loadFailure(dir / "odd.ras"), "util_ras_hdr::check - odd width");
}

} // namespace
