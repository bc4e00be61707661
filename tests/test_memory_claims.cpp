// Files whose headers or bitstreams claim far more than they hold (pictures
// of gigabytes, billions of samples): each is refused, at its opening or at
// its frames, without the memory the claim would take. Each case runs in a
// child process, whose peak resident memory the test reads.
#include "avi_test_files.h"
#include "frame_bytes.h"
#include "test_files.h"

#include "tarvo/source/vs_file_util.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// What a child process reports of reading a file.
struct reading {
    bool refused = false;    // the opening or some frame failed
    long grownKiB = -1;      // growth of the peak resident memory while reading
    std::string firstFailure;
};

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Opens the file and reads every frame, in a child process.
reading readInChild(const std::string& path)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const long before = peakKiB();
        std::string failure = failureText([&] {
            std::unique_ptr<vs_file> source(vs_file_util::create(path.c_str()));
            for (std::int32_t k = 0; k < source->length(); ++k)
                frameBytes(*source, k);
        });
        const std::string report = std::to_string(peakKiB() - before) + "\n" + failure;
        ssize_t written = write(pipeEnds[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    reading r;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return r;
    const std::size_t end = report.find('\n');
    r.grownKiB = std::stol(report.substr(0, end));
    r.firstFailure = report.substr(end + 1);
    r.refused = !r.firstFailure.empty();
    return r;
}

void put16(std::string& bytes, std::size_t at, unsigned v, bool bigEndian)
{
    bytes[at + (bigEndian ? 1 : 0)] = static_cast<char>(v & 0xFF);
    bytes[at + (bigEndian ? 0 : 1)] = static_cast<char>(v >> 8);
}

// Rewrites the file's bytes after each occurrence of `marker`.
void patchAfterEach(const std::string& path, const std::string& marker, const std::function<void(std::string&, std::size_t)>& patch)
{
    std::string bytes = readFile(path);
    int patched = 0;
    for (std::size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 1), ++patched)
        patch(bytes, at + marker.size());
    ASSERT_GT(patched, 0) << marker << " not found in " << path;
    writeFile(path, bytes);
}

struct claim_case {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> make;
};

void PrintTo(const claim_case& c, std::ostream* os) { *os << c.name; }

void ffmpeg(const std::string& options, const std::string& path)
{
    runTool("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=40x12:rate=5 -frames:v 5 " + options + " '" + path +
            "'");
}

const claim_case cases[] = {
    // the format block's biWidth and biHeight: 20000 x 20000
    {"avi_format_block_claims_20000_square", "f.avi",
     [](const std::string& path) {
         ffmpeg("-c:v mjpeg", path);
         patchAfterEach(path, "strf", [](std::string& b, std::size_t at) {
             for (std::size_t field : {8u, 12u})
                 put16(b, at + field, 20000, false);
         });
     }},
    // a fragment's run of samples, its flags giving no field per sample: 60 million of them
    {"fragment_run_claims_60_million_samples", "f.mp4",
     [](const std::string& path) {
         ffmpeg("-c:v libx264 -movflags frag_keyframe+empty_moov", path);
         patchAfterEach(path, "trun", [](std::string& b, std::size_t at) {
             put16(b, at, 0, true);  // version and flags: a data offset only
             put16(b, at + 2, 1, true);
             put16(b, at + 4, 60000000 >> 16, true);
             put16(b, at + 6, 60000000 & 0xFFFF, true);
         });
     }},
    // every VP8 key frame's start code, then its width and height: 16144 x 9059
    {"vp8_key_frames_claim_16144x9059", "f.webm",
     [](const std::string& path) {
         ffmpeg("-c:v libvpx", path);
         patchAfterEach(path, "\x9D\x01\x2A", [](std::string& b, std::size_t at) {
             put16(b, at, 16144, false);
             put16(b, at + 2, 9059, false);
         });
     }},
};

class memory_claims : public ::testing::TestWithParam<claim_case> {};

TEST_P(memory_claims, isRefusedWithoutTheMemoryItClaims)
{
    scratch_dir dir;
    const std::string path = dir / GetParam().file;
    GetParam().make(path);
    const reading r = readInChild(path);
    ASSERT_GE(r.grownKiB, 0) << "the child reading the file did not end normally";
    EXPECT_TRUE(r.refused);
    // The claim takes gigabytes; the file's true pictures, kilobytes.
    EXPECT_LT(r.grownKiB, 200 * 1024) << r.firstFailure;
}

INSTANTIATE_TEST_SUITE_P(files, memory_claims, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<claim_case>& i) { return std::string(i.param.name); });

} // namespace
