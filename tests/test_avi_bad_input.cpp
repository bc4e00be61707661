// Damaged and hostile AVI files: truncated at many lengths, with corrupted
// bytes and size fields, with lying, repeating or overlapping indexes. Each
// either opens with a consistent format and frames that are read or missing
// for a stated reason, or is refused with a text of the opening's failure
// table after its result line; no index holds more entries than the file has
// room for chunks.
#include "avi_fixture.h"
#include "avi_test_files.h"
#include "wine_difference.h"

#include "tarvo/video/vs_file_avi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

::testing::Environment* const wineSkip =
    ::testing::AddGlobalTestEnvironment(new skip_under_wine(wine_difference::crashOnDamagedIndex));

const char* const cantOpenFile = "util::AviRead::AviRead - can't open AVI file!";

const std::set<std::string> openingFailures = {
    cantOpenFile,
    "util::AviRead::AviRead - can't open stream!",
    "util::AviRead::AviRead - can't init stream!",
    "util::AviRead::AviRead - can't initialise stream frame",
    "util::AviRead::AviRead - error reading file format!",
    "util::AviRead::AviRead - unsupported format size!",
    "util_bmp_BIH::check - unsupported format",
};

// What opening a file and reading its frames gave.
struct outcome {
    std::string log;      // the standard error stream during the opening
    std::string refusal;  // the opening's failure text; "" when it opened
    std::int32_t width = 0, height = 0, szPixel = 0;
    std::int32_t frames = 0;
    std::vector<std::string> pictures;       // of the positions read, in order
    std::vector<std::string> frameFailures;  // "position: text"
};

constexpr int maxFramesRead = 64;

outcome openAndRead(const std::string& path)
{
    outcome o;
    testing::internal::CaptureStderr();
    std::unique_ptr<vs_file_avi> source;
    try {
        source.reset(new vs_file_avi(vs_file_args{path.c_str()}));
    } catch (const std::runtime_error& e) {
        o.refusal = e.what();
    }
    o.log = testing::internal::GetCapturedStderr();
    if (!source)
        return o;
    o.width = source->format().width();
    o.height = source->format().height();
    o.szPixel = source->format().szPixel();
    o.frames = source->size();
    img_wrap image;
    for (int k = 0; k < o.frames && k < maxFramesRead; ++k) {
        source->seek(k);
        try {
            source->getFrame(image);
            o.pictures.emplace_back(reinterpret_cast<const char*>(image.rawBits()),
                                    static_cast<std::size_t>(image.fmt().szImage()));
        } catch (const std::runtime_error& e) {
            o.frameFailures.push_back(std::to_string(k) + ": " + e.what());
        }
    }
    return o;
}

// The stream's start (strh dwStart, as the interface reports it), or none
// when the file holds no stream header.
std::optional<std::int32_t> streamStart(const std::string& bytes)
{
    const std::size_t strh = bytes.find("strh");
    if (strh == std::string::npos || strh + 8 + 32 > bytes.size())
        return std::nullopt;
    std::uint32_t start = 0;
    for (int i = 0; i < 4; ++i)
        start |= std::uint32_t(static_cast<unsigned char>(bytes[strh + 8 + 28 + i])) << (8 * i);
    return static_cast<std::int32_t>(start);
}

// Why the frame at `position` may be missing: its stream sample (counted
// from the stream's start) has no picture, or lies outside the samples the
// interface can name.
std::string missingFrame(int position, std::int32_t start)
{
    const std::int64_t sample = std::int64_t(start) + position;
    if (sample < 0)
        return std::to_string(position) + ": vs_file_avi::getFrame - position " + std::to_string(position) +
               " gives sample " + std::to_string(sample) + ", before the stream's first";
    if (sample > INT32_MAX)
        return std::to_string(position) + ": util::AviRead::getFrame - sample " + std::to_string(sample) +
               " out of range";
    return std::to_string(position) + ": util::AviRead::getFrame - the decoder yields no picture for sample " +
           std::to_string(sample);
}

// Opened with a consistent format and frames that are each read or missing
// for a stated reason, or refused with a text of the failure table; the
// result line agrees with either. With `good` (the undamaged file's outcome,
// when its pictures are each decoded alone and the damage left their bytes
// alone), every picture of the same format is one of the good file's.
void expectSound(const outcome& o, const std::string& bytes, const outcome* good = nullptr)
{
    std::smatch line;
    ASSERT_TRUE(std::regex_match(o.log, line, std::regex("(-?[0-9]+):-2147205018,-2147221164\n"))) << o.log;
    const long code = std::stol(line[1]);
    if (!o.refusal.empty()) {
        EXPECT_EQ(openingFailures.count(o.refusal), 1u) << o.refusal;
        EXPECT_EQ(code != 0, o.refusal == cantOpenFile) << o.log << o.refusal;
        return;
    }
    EXPECT_EQ(code, 0);
    EXPECT_GT(o.width, 0);
    EXPECT_GT(o.height, 0);
    EXPECT_TRUE(o.szPixel >= 1 && o.szPixel <= 4) << o.szPixel;
    EXPECT_LE(static_cast<std::size_t>(o.frames), bytes.size() / 8);
    const std::optional<std::int32_t> start = streamStart(bytes);
    ASSERT_TRUE(start.has_value());
    for (const std::string& failure : o.frameFailures) {
        const int position = std::stoi(failure);
        EXPECT_EQ(failure, missingFrame(position, *start));
    }
    EXPECT_EQ(o.pictures.size() + o.frameFailures.size(), static_cast<std::size_t>(std::min(o.frames, maxFramesRead)));
    for (const std::string& picture : o.pictures)
        ASSERT_EQ(picture.size(), static_cast<std::size_t>(o.width) * o.height * o.szPixel);
    if (good && o.width == good->width && o.height == good->height && o.szPixel == good->szPixel) {
        for (const std::string& picture : o.pictures)
            EXPECT_TRUE(std::find(good->pictures.begin(), good->pictures.end(), picture) != good->pictures.end());
    }
}

std::string put32(std::string bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<char>(v >> (8 * i));
    return bytes;
}

// Every variant of one good file that the cases below make.
std::vector<std::pair<std::string, std::string>> variants(const std::string& good)
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::size_t n = good.size();
    // Truncations: densely through the headers, then across the data.
    for (std::size_t length = 0; length < std::min<std::size_t>(n, 700); length += 11)
        out.push_back({"truncated at " + std::to_string(length), good.substr(0, length)});
    for (int part = 1; part < 24; ++part)
        out.push_back({"truncated at " + std::to_string(n * part / 24), good.substr(0, n * part / 24)});
    // Corrupted bytes through the headers.
    for (std::size_t at = 0; at < std::min<std::size_t>(n, 400); at += 5) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0xFF);
        out.push_back({"byte " + std::to_string(at) + " inverted", b});
    }
    // Size fields of every chunk kind that matters, made to lie.
    for (const char* id : {"RIFF", "LIST", "avih", "strh", "strf", "indx", "movi", "00dc", "ix00", "idx1", "AVIX", "JUNK"})
        for (std::size_t at = good.find(id); at != std::string::npos && at + 8 <= n; at = good.find(id, at + 4))
            for (std::uint32_t v : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, 41u})
                out.push_back({std::string(id) + " at " + std::to_string(at) + " size " + std::to_string(v),
                               put32(good, at + 4, v)});
    // Lying idx1 entries: offsets beyond the file, sizes too large.
    const std::size_t idx1 = good.rfind("idx1");
    if (idx1 != std::string::npos)
        for (std::size_t e = idx1 + 8; e + 16 <= n && e < idx1 + 8 + 16 * 6; e += 16) {
            out.push_back({"idx1 offset beyond the file", put32(good, e + 8, 0xFFFFFF00u)});
            out.push_back({"idx1 size too large", put32(good, e + 12, 0x7FFFFFF0u)});
            out.push_back({"idx1 size slightly large", put32(good, e + 12, 100000u)});
            out.push_back({"idx1 no key frames", put32(good, e + 4, 0)});
        }
    // The format block's picture fields.
    const std::size_t strf = good.find("strf");
    if (strf != std::string::npos)
        for (std::size_t field : {4u, 8u, 14u, 16u, 0u})
            for (std::uint32_t v : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 8u, 65536u})
                out.push_back({"strf field " + std::to_string(field) + " = " + std::to_string(v),
                               put32(good, strf + 8 + field, v)});
    return out;
}

// The byte ranges of the movie lists of a good file, where its pictures lie.
std::vector<std::pair<std::size_t, std::size_t>> movieLists(const std::string& good)
{
    std::vector<std::pair<std::size_t, std::size_t>> lists;
    for (std::size_t at = good.find("movi"); at != std::string::npos; at = good.find("movi", at + 4))
        if (at >= 8 && good.compare(at - 8, 4, "LIST") == 0) {
            std::uint32_t size = 0;
            for (int i = 0; i < 4; ++i)
                size |= std::uint32_t(static_cast<unsigned char>(good[at - 4 + i])) << (8 * i);
            lists.push_back({at + 4, std::min<std::size_t>(at + size, good.size())});
        }
    return lists;
}

// Whether the variant differs from the good file (beyond being shorter) inside one of `lists`.
bool touchesPictures(const std::string& good, const std::string& variant,
                     const std::vector<std::pair<std::size_t, std::size_t>>& lists)
{
    for (std::size_t i = 0; i < variant.size() && i < good.size(); ++i)
        if (variant[i] != good[i])
            for (const auto& list : lists)
                if (i >= list.first && i < list.second)
                    return true;
    return false;
}

struct bad_base {
    const char* name;
    std::function<void(const std::string&)> make;
    bool intra;  // every picture is decoded from its own chunk alone
};

class avi_bad_input : public ::testing::TestWithParam<bad_base> {};

TEST_P(avi_bad_input, opensSoundlyOrIsRefusedWithItsReason)
{
    scratch_dir dir;
    const std::string good = dir / "good.avi";
    GetParam().make(good);
    const std::string bytes = readFile(good);
    const outcome reference = openAndRead(good);
    ASSERT_EQ(reference.refusal, "");
    ASSERT_GT(reference.frames, 0);
    ASSERT_EQ(reference.frameFailures, std::vector<std::string>());
    expectSound(reference, bytes);

    const auto lists = movieLists(bytes);
    int opened = 0, refused = 0;
    for (const auto& v : variants(bytes)) {
        writeFile(dir / "bad.avi", v.second);
        SCOPED_TRACE(v.first);
        const outcome o = openAndRead(dir / "bad.avi");
        const bool samePictures = GetParam().intra && !touchesPictures(bytes, v.second, lists);
        expectSound(o, v.second, samePictures ? &reference : nullptr);
        (o.refusal.empty() ? opened : refused) += 1;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);
}

const ffmpeg_avi mjpegFile{"mjpeg", "64x48", 8, "-c:v mjpeg", "bgr24", 3, true, 0};
const ffmpeg_avi mpeg4File{"mpeg4", "64x48", 10, "-c:v mpeg4 -g 4", "bgr24", 3, true, 0};
const ffmpeg_avi rawFile{"raw", "33x7", 5, "-c:v rawvideo -pix_fmt bgr24", "bgr24", 3, true, 0};
const ffmpeg_avi h264File{"h264", "64x48", 10, "-c:v libx264 -preset fast -bf 2 -g 4 -pix_fmt yuv420p", "bgr24",
                          3, true, 0};

INSTANTIATE_TEST_SUITE_P(
    files, avi_bad_input,
    ::testing::Values(bad_base{"mjpeg", [](const std::string& p) { makeAvi(mjpegFile, p); }, true},
                      bad_base{"mpeg4", [](const std::string& p) { makeAvi(mpeg4File, p); }, false},
                      bad_base{"h264", [](const std::string& p) { makeAvi(h264File, p); }, false},
                      bad_base{"raw", [](const std::string& p) { makeAvi(rawFile, p); }, true},
                      bad_base{"opendml", [](const std::string& p) {
                                   avi_fixture f;
                                   f.index = avi_fixture::opendml;
                                   f.framesPerRiff = 2;
                                   for (int k = 0; k < 5; ++k)
                                       f.frames.push_back(std::string(48, static_cast<char>('a' + k)));
                                   f.write(p);
                               },
                               true}),
    [](const ::testing::TestParamInfo<bad_base>& i) { return std::string(i.param.name); });

// Files whose indexes or lists name far more chunks than they hold. Each
// opens with the chunks it really has, so that what opening takes grows with
// the file and never with what its headers claim.
struct amplifier {
    const char* name;
    std::function<std::string()> make;
    std::int32_t frames;  // the video chunks the file really holds
};

using namespace avi_bytes;

const std::string picture(48, 'p');  // 5 x 3 pixels of 24 bits, rows padded

// A standard index of `entries` entries that all name the picture at `pictureAt`.
std::string standardIndex(std::uint32_t entries, std::uint32_t pictureAt)
{
    std::string data = le16(2) + '\0' + '\1' + le32(entries) + "00dc" + le64(0) + le32(0);
    for (std::uint32_t i = 0; i < entries; ++i)
        data += le32(pictureAt) + le32(48);
    return chunk("ix00", data);
}

std::string superIndex(const std::vector<std::pair<std::uint64_t, std::uint32_t>>& standardIndexes)
{
    std::string data = le16(4) + '\0' + '\0' + le32(std::uint32_t(standardIndexes.size())) + "00dc" +
                       std::string(12, '\0');
    for (const auto& ix : standardIndexes)
        data += le64(ix.first) + le32(ix.second) + le32(0);
    return chunk("indx", data);
}

// A super index naming one standard index `repeats` times; that standard
// index names the file's only picture `entries` times.
std::string repeatedStandardIndex(std::uint32_t repeats, std::uint32_t entries)
{
    const std::size_t hdrl = headerList(1, superIndex(std::vector<std::pair<std::uint64_t, std::uint32_t>>(
                                                  repeats, {0, 0})))
                                 .size();
    const std::uint64_t moviAt = 12 + hdrl;
    const std::uint64_t pictureAt = moviAt + 12 + 8;
    const std::uint64_t ixAt = pictureAt + 48;
    const std::string ix = standardIndex(entries, std::uint32_t(pictureAt));
    const std::string indx = superIndex(std::vector<std::pair<std::uint64_t, std::uint32_t>>(
        repeats, {ixAt, std::uint32_t(ix.size())}));
    return list("RIFF", "AVI ", headerList(1, indx) + list("LIST", "movi", chunk("00dc", picture) + ix));
}

// Two standard indexes, the second lying inside the entries of the first (a
// field index of 3 words an entry, whose third word is not looked at); every
// word of either reads as a valid entry of the other.
std::string overlappingStandardIndexes()
{
    const std::uint32_t inner = 200, outer = 136;  // 8 + 2 x 200 words fit in 3 x 136
    const std::size_t hdrl = headerList(1, superIndex({{0, 0}, {0, 0}})).size();
    const std::uint64_t moviAt = 12 + hdrl;
    const std::uint64_t outerAt = moviAt + 12 + 8 + 48;

    std::vector<std::uint32_t> words(3 * outer, 48);  // as an offset (base 8): 56; as a size: 48
    const std::uint32_t innerHeader[8] = {8,          // chunk id, read as the outer's offset 8 + 8
                                          24 + 8 * inner,  // chunk size, read as a size
                                          0x01000002,      // 2 words an entry, of chunks: the free word
                                          inner,           // entries: an offset
                                          0x3030,          // chunk id "00": a size
                                          0,               // base, low word: the free word
                                          0,               // base, high word: offset 0 + 8
                                          0};              // reserved: a size
    std::copy(std::begin(innerHeader), std::end(innerHeader), words.begin());
    std::string data = le16(3) + '\0' + '\1' + le32(outer) + "00dc" + le64(8) + le32(0);
    for (std::uint32_t w : words)
        data += le32(w);
    const std::string ix = chunk("ix00", data);
    const std::uint64_t innerAt = outerAt + 8 + 24;
    const std::string indx = superIndex({{outerAt, std::uint32_t(ix.size())}, {innerAt, 8 + 24 + 8 * inner}});
    // Room in the file for every offset and size the words stand for.
    return list("RIFF", "AVI ",
                headerList(1, indx) + list("LIST", "movi", chunk("00dc", picture) + ix) +
                    chunk("JUNK", std::string(16000, '\0')));
}

// Extension lists whose movi lists claim to reach the end of the file: each
// would take in every list after it.
std::string movieListsReachingTheEnd(std::uint32_t extensions)
{
    std::string file = list("RIFF", "AVI ", headerList(extensions + 1) + list("LIST", "movi", chunk("00dc", picture)));
    for (std::uint32_t i = 0; i < extensions; ++i) {
        const std::string movi = "LIST" + le32(0xFFFFFFF0u) + "movi" + chunk("00dc", picture);
        file += "RIFF" + le32(std::uint32_t(4 + movi.size())) + "AVIX" + movi;
    }
    return file;
}

class avi_index_amplification : public ::testing::TestWithParam<amplifier> {};

TEST_P(avi_index_amplification, opensWithTheChunksTheFileHolds)
{
    scratch_dir dir;
    const std::string bytes = GetParam().make();
    writeFile(dir / "a.avi", bytes);
    const outcome o = openAndRead(dir / "a.avi");
    EXPECT_EQ(o.refusal, "");
    EXPECT_EQ(o.frames, GetParam().frames);
    expectSound(o, bytes);
    for (const std::string& p : o.pictures)
        ASSERT_EQ(p.substr(0, 3), "ppp");
}

INSTANTIATE_TEST_SUITE_P(
    files, avi_index_amplification,
    ::testing::Values(amplifier{"standard_index_named_4000_times", [] { return repeatedStandardIndex(4000, 2000); }, 1},
                      amplifier{"standard_index_named_twice", [] { return repeatedStandardIndex(2, 1); }, 1},
                      amplifier{"overlapping_standard_indexes", overlappingStandardIndexes, 1},
                      amplifier{"movie_lists_reaching_the_end", [] { return movieListsReachingTheEnd(700); }, 701}),
    [](const ::testing::TestParamInfo<amplifier>& i) { return std::string(i.param.name); });

} // namespace
