// Every kind of source opened through the exports by a name with non-ASCII
// characters, in its directory and in its own name, in the locale the
// environment gives (CTest runs this program in the "C" locale and in a
// UTF-8 one: the locale is the whole process's). The name reaches the file
// system as the bytes it is, whether the locale can read them or not, and the
// frames are the tools' decode of the file.
#include "avi_test_files.h"
#include "test_files.h"
#include "wmv_test_files.h"
#include "wine_difference.h"

#include "tarvo.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What opening a source by its name should give.
struct expected_source {
    std::string name;
    std::string type;
    std::vector<std::string> frames;  // the tools' decode: bottom row first, red first
    std::string failure;              // the last report of a source that does not open
};

// A picture of ImageMagick's plasma written by ImageMagick to `path` in the
// format its extension (or `format`, such as "BMP3:") names, and ImageMagick's
// decode of that file.
std::string writePicture(const std::string& path, int seed, bool colour, const std::string& format = "")
{
    runTool("convert -seed " + std::to_string(seed) + " -size 6x4 plasma: -depth 8 " + (colour ? "-type TrueColor " : "") +
            format + "'" + path + "'");
    const std::string decoded = path + (colour ? ".ppm" : ".pgm");
    runTool("convert '" + path + "' -depth 8 '" + decoded + "'");
    const int samples = colour ? 3 : 1;
    return bottomUp(pnmPixels(readFile(decoded), 6, 4, samples), static_cast<std::size_t>(6 * samples));
}

void moveTo(const std::string& from, const std::string& to) { ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0) << to; }

// Each kind writes its file in `dir` under an ASCII name (the tools then see
// no other name) and moves it into `folder` as `name` and its extension.
expected_source stillImage(const std::string& dir, const std::string& at, const char* extension, bool colour,
                           const std::string& format = "")
{
    const std::string written = dir + "/picture." + extension;
    expected_source e{at + "." + extension, "null", {writePicture(written, 1, colour, format)}, ""};
    moveTo(written, e.name);
    return e;
}

expected_source ppm(const std::string& dir, const std::string& folder, const std::string& name)
{
    return stillImage(dir, folder + "/" + name, "ppm", true);
}
expected_source pgm(const std::string& dir, const std::string& folder, const std::string& name)
{
    return stillImage(dir, folder + "/" + name, "pgm", false);
}
expected_source bmp(const std::string& dir, const std::string& folder, const std::string& name)
{
    return stillImage(dir, folder + "/" + name, "bmp", true, "BMP3:");
}
expected_source ras(const std::string& dir, const std::string& folder, const std::string& name)
{
    return stillImage(dir, folder + "/" + name, "ras", true);
}

// Its members have such names too, named in the list without their folder.
expected_source txtList(const std::string& dir, const std::string& folder, const std::string& name)
{
    expected_source e{folder + "/" + name + ".txt", "txt", {}, ""};
    std::string text;
    for (int i = 0; i < 2; ++i) {
        const char* extension = i == 0 ? "pgm" : "ppm";
        const std::string written = dir + "/member." + extension;
        e.frames.push_back(writePicture(written, i + 2, i == 1));
        const std::string member = name + "-" + std::to_string(i) + "." + extension;
        moveTo(written, folder + "/" + member);
        text += member + "\n";
    }
    writeFile(e.name, text);
    return e;
}

expected_source rasterSequence(const std::string& dir, const std::string& folder, const std::string& name)
{
    expected_source e{folder + "/" + name + ".srs", "srs", {}, ""};
    std::string all;
    for (int i = 0; i < 3; ++i) {
        const std::string written = dir + "/frame" + std::to_string(i) + ".ras";
        e.frames.push_back(writePicture(written, i + 4, true));
        all += readFile(written);
    }
    writeFile(e.name, all);
    return e;
}

expected_source avi(const std::string& dir, const std::string& folder, const std::string& name)
{
    const ffmpeg_avi c{"raw", "32x24", 3, "-c:v rawvideo -pix_fmt bgr24", "bgr24", 3, true, 0};
    const std::string written = dir + "/clip.avi";
    makeAvi(c, written);
    expected_source e{folder + "/" + name + ".avi", "avi", ffmpegFrames(c, written, 32, 24), ""};
    moveTo(written, e.name);
    return e;
}

expected_source wmv(const std::string& dir, const std::string& folder, const std::string& name)
{
    const std::string written = dir + "/clip.wmv";
    makeWmv({"wmv2", "64x48", 10, 12, "-c:v wmv2"}, written);
    expected_source e{folder + "/" + name + ".wmv", "wmv", ffmpegWmvFrames(written, 64, 48, true), ""};
    moveTo(written, e.name);
    return e;
}

// A directory is read, and then refused as every directory is (a directory
// that cannot be read would be "access error or not a directory").
expected_source directory(const std::string& dir, const std::string& folder, const std::string& name)
{
    const std::string frames = folder + "/" + name + "-frames";
    EXPECT_TRUE(makeDirectory(frames)) << frames;
    const std::string written = dir + "/picture.pgm";
    writePicture(written, 1, false);
    moveTo(written, frames + "/" + name + ".pgm");
    return {frames + "\\", "", {}, "util_fs::isDir not implemented"};
}

struct source_kind {
    const char* name;
    expected_source (*make)(const std::string& dir, const std::string& folder, const std::string& name);
};

void PrintTo(const source_kind& k, std::ostream* os) { *os << k.name; }

const source_kind kinds[] = {
    {"ppm", ppm}, {"pgm", pgm},   {"bmp", bmp}, {"ras", ras},           {"txt", txtList},
    {"srs", rasterSequence},     {"avi", avi}, {"wmv", wmv}, {"directory", directory},
};

struct name_case {
    const char* name;
    const char* bytes;
};

void PrintTo(const name_case& n, std::ostream* os) { *os << n.name; }

const name_case names[] = {
    {"e_acute_utf8", "\xC3\xA9"},               // "é" in UTF-8
    {"nihon_utf8", "\xE6\x97\xA5\xE6\x9C\xAC"},  // "日本" in UTF-8
    {"e_acute_latin1", "\xE9"},                 // "é" in ISO 8859-1: no UTF-8 at all
};

// What a caller of the exports sees of the source `name`: its type,
// descriptor and every frame, or the last report of the failure.
expected_source openThroughExports(const std::string& name)
{
    expected_source seen{"", "", {}, ""};
    char report[512];
    testing::internal::CaptureStderr();
    const int32_t handle = ext_tarvo_createVSFile(name.c_str());
    if (handle < 0) {
        ext_tarvo_lastReport(report, sizeof report);
        seen.failure = report;
    } else {
        seen.name = ext_tarvo_asciiDescriptor(handle);
        seen.type = ext_tarvo_type(handle);
        for (int32_t p = 0; p < ext_tarvo_size(handle) && seen.failure.empty(); ++p) {
            ext_tarvo_fmt format = {};
            std::string bits;
            ext_tarvo_frame frame = {nullptr, 0};
            if (ext_tarvo_seek(handle, p) == 0 && ext_tarvo_getFmt(handle, &format) == 0) {
                bits.assign(static_cast<std::size_t>(format.szLine) * static_cast<std::size_t>(format.height), '\0');
                frame.bits = reinterpret_cast<unsigned char*>(&bits[0]);
            }
            if (!frame.bits || ext_tarvo_getFrame(handle, &frame) != 0) {
                ext_tarvo_lastReport(report, sizeof report);
                seen.failure = "frame " + std::to_string(p) + ": " + report;
            }
            seen.frames.push_back(bits);
        }
        ext_tarvo_destroy(handle);
    }
    testing::internal::GetCapturedStderr();
    return seen;
}

} // namespace

class non_ascii_names : public ::testing::TestWithParam<std::tuple<source_kind, name_case>> {};

TEST_P(non_ascii_names, openAsTheToolsDecodeTheirFiles)
{
    const source_kind& kind = std::get<0>(GetParam());
    if (kind.make == wmv)
        SKIP_UNDER_WINE(wine_difference::noWindowsMediaEditor);
    const std::string name = std::get<1>(GetParam()).bytes;
    scratch_dir dir;
    const std::string folder = dir / (name + "-files");
    ASSERT_TRUE(makeDirectory(folder)) << folder;
    const expected_source expected = kind.make(dir.path(), folder, name);
    const expected_source seen = openThroughExports(expected.name);
    EXPECT_EQ(seen.failure, expected.failure);
    if (expected.failure.empty()) {
        EXPECT_EQ(seen.name, expected.name);
        EXPECT_EQ(seen.type, expected.type);
    }
    ASSERT_EQ(seen.frames.size(), expected.frames.size());
    for (std::size_t p = 0; p < expected.frames.size(); ++p)
        EXPECT_TRUE(seen.frames[p] == expected.frames[p]) << "frame " << p << " differs from the tools' decode";
}

INSTANTIATE_TEST_SUITE_P(kinds, non_ascii_names, ::testing::Combine(::testing::ValuesIn(kinds), ::testing::ValuesIn(names)),
                         [](const ::testing::TestParamInfo<std::tuple<source_kind, name_case>>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// The locale LC_ALL names, for the whole program; on a host that does not
// have it every test skips, and the program with them.
class locale_environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* locale = std::setlocale(LC_ALL, "");
        if (!locale)
            GTEST_SKIP() << "the locale \"" << (std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "") << "\" is not installed";
        std::printf("locale %s, at most %d bytes a character\n", locale, static_cast<int>(MB_CUR_MAX));
    }
};

::testing::Environment* const localeEnvironment = ::testing::AddGlobalTestEnvironment(new locale_environment);
