// Still images end to end through the exported functions, and the readers'
// robustness against truncated and corrupted real files.
#include "still_test_util.h"

#include "tarvo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>

namespace {

// ---- End to end ----------------------------------------------------------------

struct e2eCase {
    // Label used in test names, the file to load, the shell command that makes it in the scratch
    // directory, and its size.
    const char* label;
    const char* file;
    const char* command;  // from src.ppm
    int width, height;
};

// Lets gtest print a case by its label instead of its raw bytes.
void PrintTo(const e2eCase& c, std::ostream* os) { *os << c.label; }

// 24-bit BMP and Sun raster through ffmpeg, plus the PPM itself; the raster case is 14 wide where
// the others are 13, the raster header check having an odd-width refusal.
const e2eCase e2eCases[] = {
    {"bmp_24", "a.bmp", "ffmpeg -v error -y -i src.ppm -pix_fmt bgr24 -c:v bmp a.bmp", 13, 7},
    {"ppm", "a.ppm", "cp src.ppm a.ppm", 13, 7},
    {"ras_24", "a.ras", "ffmpeg -v error -y -i src.ppm -pix_fmt bgr24 -c:v sunrast -rle 0 a.ras", 14, 7},
};

class StillEndToEnd : public ::testing::TestWithParam<e2eCase> {};

TEST_P(StillEndToEnd, DeliversTheToolsPixelsThroughTheExports)
{
    const e2eCase& c = GetParam();
    scratch_dir dir;
    writeFile(dir / "src.rgb", noise(std::size_t(c.width) * c.height * 3, 90));
    // rawtoppm turns the seeded noise into src.ppm, from which the case's command writes the file
    // under test, all inside the scratch directory.
    runTool("cd '" + dir.path() + "' && rawtoppm " + std::to_string(c.width) + " " + std::to_string(c.height) +
            " src.rgb > src.ppm && " + c.command);
    const std::string file = dir / c.file;
    // ImageMagick's decode, top row first, is the reference; bottomUp reverses rows of width x 3
    // bytes.
    const std::string decoded = toolOutput(dir, std::string(imConvert()) + " '" + file + "' -depth 8 rgb:-");
    const std::string expected = bottomUp(decoded, std::size_t(c.width) * 3);

    const int32_t handle = ext_tarvo_createVSFile(file.c_str());
    ASSERT_GE(handle, 0);
    EXPECT_EQ(ext_tarvo_size(handle), 1);
    // A still image reports type "null" and a single frame.
    EXPECT_STREQ(ext_tarvo_type(handle), "null");
    EXPECT_STREQ(ext_tarvo_asciiDescriptor(handle), file.c_str());
    ext_tarvo_fmt format{};
    ASSERT_EQ(ext_tarvo_getFmt(handle, &format), 0);
    EXPECT_EQ(format.width, c.width);
    EXPECT_EQ(format.height, c.height);
    EXPECT_EQ(format.szPixel, 3);
    EXPECT_EQ(format.szLine, c.width * 3);
    std::vector<unsigned char> buffer(expected.size(), 0);
    // msDayUtc starts at -1 so the 0 stamped for a still image must really be written.
    ext_tarvo_frame frame{buffer.data(), -1};
    ASSERT_EQ(ext_tarvo_getFrame(handle, &frame), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
    EXPECT_EQ(frame.msDayUtc, 0);
    EXPECT_EQ(ext_tarvo_destroy(handle), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, StillEndToEnd, ::testing::ValuesIn(e2eCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(StillEndToEnd, BadFileIsRefusedAtCreationWithItsReport)
{
    scratch_dir dir;
    const std::string bmp = dir / "bad.bmp";
    const std::string ras = dir / "bad.ras";
    // A BMP of its two magic bytes only, ending before the rest of the header.
    writeFile(bmp, "BM");
    // Big-endian Sun raster header: magic, 2 x 2, depth 48, then four further words, followed by
    // 24 bytes of pixels; depth 48 gives 6 bytes a pixel, which the raster reader refuses by
    // throwing a C string.
    writeFile(ras, be32(0x59a66a95) + be32(2) + be32(2) + be32(48) + be32(0) + be32(1) + be32(0) + be32(0) +
                       std::string(24, 'x'));
    const std::string report = "ext_tarvo_interface: caught exception in library object:\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(ext_tarvo_createVSFile(bmp.c_str()), -1);
    EXPECT_EQ(ext_tarvo_createVSFile(ras.c_str()), -1);  // a character-string failure
    // Each refusal writes the creation line and the caught report to stderr and makes createVSFile
    // return -1.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ext_tarvo_createVSFile: " + bmp + "\n" + report + "img_io_load_bmp - got premature eof while reading " +
                  bmp + "\n\n" + "ext_tarvo_createVSFile: " + ras + "\n" + report +
                  "img_io_load_ras::operator() - illegal szPixel()\n\n");
}

// ---- Robustness ---------------------------------------------------------------------
//
// Real files cut at every length and with their headers corrupted. Every
// variant either fails with a text of its reader's failure table or loads
// with a self-consistent format, the size its header states, and pixels that
// all come from the file: the original's pixels exactly when only bytes the
// reader ignores changed. (Independent decoders differ from these readers on
// damaged headers, in leniency and in palette use, so they judge only the
// intact files.) Only header bytes are corrupted: pixel bytes of these
// uncompressed formats are valid whatever their values.

enum class format { bmp, pnm, ras };
// How toolPixels turns the decoder's output into the reader's layout: grey averages each RGB
// triple, plainPnm parses netpbm's plain text, and rgb and raw16 are taken as they come.
enum class decoded { grey, rgb, raw16, plainPnm };

struct fuzzCase {
    const char* label;
    const char* file;
    const char* command;  // from src.ppm (14 x 6)
    // Selects the failure table, the header length and which header bytes count as ignored.
    format kind;
    const char* decode;   // independent decode of the file named by $F to stdout, top row first
    decoded as;
};

void PrintTo(const fuzzCase& c, std::ostream* os) { *os << c.label; }

// ImageMagick decode to 8-bit RGB, top row first, of the file named by $F.
#define IM_DECODE "/usr/bin/convert \"$F\" -depth 8 rgb:-"

// The palette BMP is compared as grey: the reader delivers one sample a pixel, matched against the
// rounded mean of ImageMagick's RGB. The 16-bit BMP is compared with ffmpeg's raw rgb565le, two
// bytes a pixel as stored.
const fuzzCase fuzzCases[] = {
    {"bmp_palette", "a.bmp", "ffmpeg -v error -y -i src.ppm -pix_fmt pal8 -c:v bmp a.bmp", format::bmp, IM_DECODE,
     decoded::grey},
    {"bmp_16", "a.bmp", "ffmpeg -v error -y -i src.ppm -pix_fmt rgb565le -c:v bmp a.bmp", format::bmp,
     "ffmpeg -v error -i \"$F\" -f rawvideo -pix_fmt rgb565le -", decoded::raw16},
    {"bmp_24", "a.bmp", "ppmtobmp -bpp 24 src.ppm > a.bmp", format::bmp, IM_DECODE, decoded::rgb},
    {"bmp_32", "a.bmp", "ffmpeg -v error -y -i src.ppm -pix_fmt bgra -c:v bmp a.bmp", format::bmp, IM_DECODE,
     decoded::rgb},
    {"ppm", "a.ppm", "cp src.ppm a.ppm", format::pnm, "pnmtopnm -plain \"$F\"", decoded::plainPnm},
    {"pgm", "a.pgm", "ppmtopgm src.ppm > a.pgm", format::pnm, "pnmtopnm -plain \"$F\"", decoded::plainPnm},
    {"ras_colour_map", "a.ras", "ffmpeg -v error -y -i src.ppm -pix_fmt pal8 -c:v sunrast -rle 0 a.ras",
     format::ras, IM_DECODE, decoded::rgb},
    {"ras_24", "a.ras", "/usr/bin/convert src.ppm a.ras", format::ras, "ffmpeg -v error -i \"$F\" -f rawvideo -pix_fmt rgb24 -",
     decoded::rgb},
};

// Signed little-endian 32-bit field at byte at, or 0 when the four bytes run past the end of a
// short file; FF FF FF FF reads as -1.
std::int64_t fieldLE32(const std::string& b, std::size_t at)
{
    return at + 4 <= b.size() ? std::int32_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8 |
                                              std::uint8_t(b[at + 2]) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24)
                              : 0;
}
// Big-endian counterpart, for the Sun raster header.
std::int64_t fieldBE32(const std::string& b, std::size_t at)
{
    return at + 4 <= b.size() ? std::int32_t(std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint8_t(b[at + 1]) << 16 |
                                              std::uint8_t(b[at + 2]) << 8 | std::uint8_t(b[at + 3]))
                              : 0;
}
// Unsigned little-endian 16-bit field, 0 to 65535, or 0 past the end.
std::int64_t fieldLE16(const std::string& b, std::size_t at)
{
    return at + 2 <= b.size() ? std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8 : 0;
}

// Eight upper-case hex digits after 0x, the form of the reader's mask texts: 255 becomes
// 0x000000FF; 11 chars leave room for the terminator.
std::string hex32(std::int64_t v)
{
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(std::uint32_t(v)));
    return text;
}

// The BMP reader's failure texts for this file: the compression refusal
// that its compression and bit count call for, numbers from its header.
std::set<std::string> bmpFailures(const std::string& b, const std::string& path)
{
    // Width, height and bit count at offsets 18, 22 and 28, compression at 30, as in the BMP
    // information header.
    const std::int64_t width = fieldLE32(b, 18), height = fieldLE32(b, 22), bits = fieldLE16(b, 28);
    const auto compression = std::uint32_t(fieldLE32(b, 30));
    const std::string at = "img_io_load_bmp::init - ";
    // The size text shows 3 bytes a pixel for 32-bit files and bits / 8 otherwise, so 24 bits show
    // 3 and 16 show 2.
    std::set<std::string> texts = {
        "util_bmp_BFH::check - unsupported format",
        at + "unsupported file format",
        "util_bmp_BIH::check - unsupported format",
        "img_io_load_bmp - got premature eof while reading " + path,
        "img_io_load_bmp - negative width",
        "img_io_load_bmp - negative height (top-down bitmaps are not supported)",
        "img_io_load_bmp - image size out of range (" + std::to_string(width) + " x " + std::to_string(height) +
            " x " + std::to_string(bits == 32 ? 3 : bits / 8) + " bytes)"};
    // Only the refusal matching the header's compression is accepted; compression 3 with 32 bits
    // adds both mask texts, reading the masks at 54, 58 and 62.
    switch (compression) {
    case 0: break;
    case 1: texts.insert(at + "run-length compressed pixels (RLE8) are not supported"); break;
    case 2: texts.insert(at + "run-length compressed pixels (RLE4) are not supported"); break;
    case 3:
        if (bits != 16 && bits != 32)
            texts.insert(at + "bit fields with " + std::to_string(bits) + " bits per pixel are not supported");
        if (bits == 32) {
            texts.insert(at + "bit-field masks missing from the information block");
            texts.insert(at + "32-bit bit-field masks red " + hex32(fieldLE32(b, 54)) + ", green " +
                         hex32(fieldLE32(b, 58)) + ", blue " + hex32(fieldLE32(b, 62)) +
                         " are not supported (only red 0x00FF0000, green 0x0000FF00, blue 0x000000FF)");
        }
        break;
    case 4: texts.insert(at + "JPEG compressed pixels are not supported"); break;
    case 5: texts.insert(at + "PNG compressed pixels are not supported"); break;
    case 6: texts.insert(at + "bit fields with an alpha mask (compression 6) are not supported"); break;
    default: texts.insert(at + "unknown compression (" + std::to_string(compression) + ")"); break;
    }
    return texts;
}

// The Sun raster reader's failure texts for this file: the depth refusal
// that its depth calls for, numbers from its header.
std::set<std::string> rasFailures(const std::string& b, const std::string& path)
{
    // Width, height and depth are big-endian words at 4, 8 and 12.
    const std::string w = std::to_string(fieldBE32(b, 4)), h = std::to_string(fieldBE32(b, 8));
    const std::int64_t depth = fieldBE32(b, 12);
    const std::int64_t szPixel = depth / 8;
    const std::string s = std::to_string(szPixel);
    const std::string at = "util_ras_hdr::check - ";
    std::set<std::string> texts = {at + "unknown magic",
                                   at + "unstandard type",
                                   at + "error for RMT_EQUAL_RGB",
                                   at + "unknown maptype",
                                   at + "error for RMT_NONE",
                                   at + "odd width",
                                   at + "error in ras_length",
                                   at + "negative size (" + w + " x " + h + ")",
                                   at + "image size out of range (" + w + " x " + h + " x " + s + " bytes)",
                                   "img_io_load_ras - image size out of range (" + w + " x " + h + " x 3 bytes)",
                                   "img_io_load_ras - got premature eof while reading " + path};
    // One depth text at most: a depth above 8 that is no multiple of 8, such as 12, fails the
    // header check; 48 and 64 give 6 and 8 bytes a pixel, refused when reading; any other depth
    // giving 0, 5, 7 or over 8 bytes, such as 4 giving 0, fails as an unsupported pixel size.
    if (depth > 8 && depth % 8 != 0)
        texts.insert(at + "unsupported depth (" + std::to_string(depth) + ")");
    else if (szPixel == 6 || szPixel == 8)
        texts.insert("text: img_io_load_ras::operator() - illegal szPixel()");
    else if (szPixel < 1 || szPixel == 5 || szPixel == 7 || szPixel > 8)
        texts.insert("img_wrap:img_fmt: unsupported pixel size (" + s + ")");
    return texts;
}

// The PNM reader's failure texts: its malformed-header text names the byte
// and the field, the others are fixed.
std::set<std::string> pnmFailures(const std::string& path)
{
    // Besides five fixed texts, the malformed-header text is listed for every byte value 0 to 255
    // and each of width, height and maxval, 768 texts in all.
    std::set<std::string> texts = {"img_io_load_pxm - illegal magic string",
                                   "img_io_load_pxm - got premature eof while reading " + path,
                                   "img_io_load_pxm - width out of range",
                                   "img_io_load_pxm - height out of range",
                                   "img_io_load_pxm - maxval out of range"};
    for (const char* field : {"width", "height", "maxval"})
        for (int byte = 0; byte < 256; ++byte)
            texts.insert("img_io_load_pxm - malformed header (byte " + std::to_string(byte) + " where the " + field +
                         " should be)");
    return texts;
}

bool isFailureOf(format kind, const std::string& failure, const std::string& bytes, const std::string& path)
{
    switch (kind) {
    case format::bmp: return bmpFailures(bytes, path).count(failure) != 0;
    case format::ras: return rasFailures(bytes, path).count(failure) != 0;
    default: break;
    }
    // The maxval above 255 and the size beyond 32 bits name numbers of the header's text.
    const std::string maxval = "img_io_load_pxm - illegal maxval: ";
    // A maxval text counts only when its number is above 255; a size text counts whatever numbers
    // it names.
    if (failure.compare(0, maxval.size(), maxval) == 0)
        return std::stoll(failure.substr(maxval.size())) > 255;
    const std::string size = "img_io_load_pxm - image size out of range (";
    if (failure.compare(0, size.size(), size) == 0)
        return true;
    return pnmFailures(path).count(failure) != 0;
}

// Bytes of the header: the BMP file and information headers (with the masks
// of 16-bit bit fields), the Sun raster header, the PNM text up to the pixels.
std::size_t headerLength(format kind, const std::string& b)
{
    switch (kind) {
    // BMP: 14-byte file header plus 40-byte information header, and 12 more for three masks when
    // compression is 3; Sun raster: eight 32-bit words.
    case format::bmp: return fieldLE32(b, 30) == 3 ? 66 : 54;
    case format::ras: return 32;
    default: break;
    }
    // Example "P6\n14 6\n255\n": from 2, skip the line feed, read 14 and step over the space to 6,
    // read 6 and step to 8, read 255 and step past its line feed to 12, where the pixels start.
    std::size_t at = 2;  // magic, then three numbers each ended by one white-space byte
    for (int field = 0; field < 3; ++field) {
        while (std::isspace(static_cast<unsigned char>(b[at])))
            ++at;
        while (!std::isspace(static_cast<unsigned char>(b[at])))
            ++at;
        ++at;
    }
    return at;
}

// Header bytes the reader must not look at: the BMP file size, reserved
// words, image size, resolutions, colour counts and the 16-bit masks.
bool onlyIgnoredBytesDiffer(format kind, const std::string& a, const std::string& b)
{
    // Only BMP has ignored header bytes; other kinds must match byte for byte. The ranges are the
    // file size and reserved words (2 to 9), image size to colour counts (34 to 53) and the masks
    // (54 to 65) when the unmodified file's compression is 3; both strings have the same length
    // here.
    if (kind != format::bmp)
        return a == b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool ignored = (i >= 2 && i < 10) || (i >= 34 && i < 54) || (i >= 54 && i < 66 && fieldLE32(a, 30) == 3);
        if (a[i] != b[i] && !ignored)
            return false;
    }
    return true;
}

// The independent decoder's pixels of `file` as the reader delivers them.
std::string toolPixels(const scratch_dir& dir, const fuzzCase& c, const std::string& file, const img_fmt& f)
{
    std::string command = c.decode;
    // Only the first $F is replaced with the variant's path.
    command.replace(command.find("$F"), 2, file);
    const std::string out = toolOutput(dir, command);
    std::string topFirst;
    if (c.as == decoded::plainPnm) {
        for (int v : parsePlainPnm(out).values)
            topFirst += static_cast<char>(v);
    } else if (c.as == decoded::grey) {
        // (2 x sum + 3) / 6 rounds sum / 3 half up: 10, 11 and 13 sum to 34, and (68 + 3) / 6 =
        // 11.
        for (std::size_t i = 0; i + 2 < out.size(); i += 3)
            topFirst += static_cast<char>((2 * (std::uint8_t(out[i]) + std::uint8_t(out[i + 1]) +
                                                std::uint8_t(out[i + 2])) + 3) / 6);
    } else {
        topFirst = out;
    }
    // The reader's own line length sets the row size for flipping to bottom row first.
    return bottomUp(topFirst, std::size_t(f.szLine()));
}

class StillRobustness : public ::testing::TestWithParam<fuzzCase> {};

TEST_P(StillRobustness, EveryVariantLoadsConsistentlyOrFailsWithATableText)
{
    const fuzzCase& c = GetParam();
    scratch_dir dir;
    writeFile(dir / "src.rgb", noise(14 * 6 * 3, 91));
    runTool("cd '" + dir.path() + "' && rawtoppm 14 6 src.rgb > src.ppm && " + c.command);
    const std::string original = readFile(dir / c.file);
    const std::size_t header = headerLength(c.kind, original);
    // There must be pixel bytes after the header, or no header corruption below could leave pixels
    // to compare.
    ASSERT_GT(original.size(), header);
    img_wrap first;
    // Only the intact file is judged against the independent decoder; each variant is judged
    // against this first load and its own header.
    ASSERT_EQ(loadFailure(dir / c.file, first), "");
    ASSERT_TRUE(consistentImage(first));
    ASSERT_EQ(bytesOf(first), toolPixels(dir, c, dir / c.file, first.fmt()));
    // Prefixing f keeps the extension, so each variant goes to the same reader.
    const std::string file = dir / (std::string("f") + c.file);

    // The last BMP row may lack its padding.
    std::size_t optionalTail = 0;
    if (c.kind == format::bmp)
        optionalTail = (4 - fieldLE32(original, 18) * fieldLE16(original, 28) / 8 % 4) % 4;
    expectEveryTruncation(file, original, c.kind == format::bmp   ? "img_io_load_bmp"
                                          : c.kind == format::ras ? "img_io_load_ras"
                                                                  : "img_io_load_pxm",
                          optionalTail);
    if (HasFatalFailure())
        return;

    // A failing variant must fail with a text of its reader's table; a loading one must have a
    // consistent format, and if only ignored bytes changed it must load exactly as the unmodified
    // file. Otherwise BMP and Sun raster sizes must equal the header's fields, and every pixel
    // byte must come from the file.
    auto check = [&](const std::string& bad, const std::string& what) {
        writeFile(file, bad);
        img_wrap image;
        const std::string failure = loadFailure(file, image);
        if (!failure.empty()) {
            EXPECT_TRUE(isFailureOf(c.kind, failure, bad, file)) << what << ": not a failure-table text: " << failure;
            return;
        }
        ASSERT_TRUE(consistentImage(image)) << what;
        if (onlyIgnoredBytesDiffer(c.kind, original, bad)) {
            EXPECT_TRUE(loadsAs(file, first.fmt(), bytesOf(first))) << what;
            return;
        }
        if (c.kind == format::bmp) {
            EXPECT_EQ(image.fmt().width(), fieldLE32(bad, 18)) << what;
            EXPECT_EQ(image.fmt().height(), fieldLE32(bad, 22)) << what;
        } else if (c.kind == format::ras) {
            EXPECT_EQ(image.fmt().width(), fieldBE32(bad, 4)) << what;
            EXPECT_EQ(image.fmt().height(), fieldBE32(bad, 8)) << what;
        }
        EXPECT_TRUE(everyByteFromTheFile(file, image)) << what;
    };
    // Extreme values over every 32-bit window of the header, in both byte orders.
    const std::int64_t extremes[] = {0, 1, -1, 0x7fffffff, 0x80000000LL, 0x40000001, 65536};
    for (std::size_t at = 0; at + 4 <= header; ++at)
        for (std::int64_t v : extremes) {
            std::string bad = original;
            // The big-endian write overwrites the same four bytes, so the second variant keeps no
            // trace of the first. For the 32-byte Sun raster header this gives 29 offsets x 7
            // values x 2 orders = 406 variants.
            bad.replace(at, 4, le32(v));
            check(bad, "value " + std::to_string(v) + " at " + std::to_string(at));
            bad.replace(at, 4, be32(v));
            check(bad, "value " + std::to_string(v) + " (big-endian) at " + std::to_string(at));
            if (HasFatalFailure())
                return;
        }
    // Random bytes in the header.
    std::mt19937 random(12345);
    // 300 rounds of 1 to 4 random bytes at random header offsets, seed 12345 making them the same
    // each run; an offset may be hit twice in one round.
    for (int round = 0; round < 300; ++round) {
        std::string bad = original;
        const int changes = 1 + int(random() % 4);
        for (int k = 0; k < changes; ++k)
            bad[random() % header] = static_cast<char>(random());
        check(bad, "round " + std::to_string(round));
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, StillRobustness, ::testing::ValuesIn(fuzzCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
