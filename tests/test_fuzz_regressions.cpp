// Inputs the fuzz targets once failed on (fuzz/regressions/<target>/), replayed
// through the targets' own driver: each must run to its end, with no abort and,
// in the sanitizer build, no report. The seed corpora (fuzz/corpus/<target>/)
// replay the same way.
#include "fuzz/fuzz_driver.h"
#include "wine_difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace {

struct SavedInput {
    tarvo_fuzz::Parser parser;
    std::filesystem::path path;
};

// root/<target>/<file>, ordered by path.
std::vector<SavedInput> inputsUnder(const std::filesystem::path& root)
{
    std::vector<SavedInput> inputs;
    for (const auto& dir : std::filesystem::directory_iterator(root)) {
        tarvo_fuzz::Parser parser;
        if (!dir.is_directory() || !tarvo_fuzz::parserNamed(dir.path().filename().string(), parser))
            continue;
        for (const auto& file : std::filesystem::directory_iterator(dir.path()))
            if (file.is_regular_file())
                inputs.push_back({parser, file.path()});
    }
    std::sort(inputs.begin(), inputs.end(),
              [](const SavedInput& a, const SavedInput& b) { return a.path < b.path; });
    return inputs;
}

std::string testName(const testing::TestParamInfo<SavedInput>& info)
{
    std::string name = std::string(tarvo_fuzz::parserName(info.param.parser)) + "_" + info.param.path.filename().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

tarvo_fuzz::Outcome replay(const SavedInput& input)
{
    std::ifstream file(input.path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof())
        ADD_FAILURE() << "can't read " << input.path;
    return tarvo_fuzz::drive(input.parser, bytes.data(), bytes.size());
}

class FuzzRegression : public testing::TestWithParam<SavedInput> {};

// Under Wine no Windows Media input gets past the opening, the reader a
// failed opening leaves behind keeps the input file from being written
// again, and a damaged input may keep the reader from returning.
TEST_P(FuzzRegression, RunsToItsEnd)
{
    if (GetParam().parser == tarvo_fuzz::Parser::wmv)
        SKIP_UNDER_WINE(std::string(wine_difference::noWindowsMediaEditor) + "; " +
                        wine_difference::readerHangsOnDamage);
    replay(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saved, FuzzRegression, testing::ValuesIn(inputsUnder(TARVO_FUZZ_DIR "/regressions")),
                         testName);

// The seeds include files the readers refuse by design; each must run to its
// end, and some seed of every target must yield frames, or the corpus (or the
// driver's choice of extension) leaves the target's parser unreached.
class FuzzCorpus : public testing::TestWithParam<tarvo_fuzz::Parser> {};

TEST_P(FuzzCorpus, SomeSeedYieldsFrames)
{
#ifdef _WIN32
    if (GetParam() == tarvo_fuzz::Parser::mp4)
        GTEST_SKIP() << "the Windows build has no MP4, MOV, Matroska or WebM source";
#endif
    if (GetParam() == tarvo_fuzz::Parser::wmv)
        SKIP_UNDER_WINE(std::string(wine_difference::noWindowsMediaEditor) + "; " +
                        wine_difference::readerHangsOnDamage);
    int seeds = 0;
    int yielding = 0;
    for (const SavedInput& seed : inputsUnder(TARVO_FUZZ_DIR "/corpus"))
        if (seed.parser == GetParam()) {
            ++seeds;
            const tarvo_fuzz::Outcome outcome = replay(seed);
            yielding += outcome.opened && outcome.framesRead > 0;
        }
    EXPECT_GT(seeds, 0);
    EXPECT_GT(yielding, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus,
                         testing::Values(tarvo_fuzz::Parser::pnm, tarvo_fuzz::Parser::bmp, tarvo_fuzz::Parser::ras,
                                         tarvo_fuzz::Parser::srs, tarvo_fuzz::Parser::txt, tarvo_fuzz::Parser::avi,
                                         tarvo_fuzz::Parser::wmv, tarvo_fuzz::Parser::mp4),
                         [](const testing::TestParamInfo<tarvo_fuzz::Parser>& info) {
                             return std::string(tarvo_fuzz::parserName(info.param));
                         });

} // namespace
