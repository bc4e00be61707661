// Threads on the exports: each on handles of its own, creating and destroying
// handles at once, two sharing one handle, one destroying a handle another
// reads, and failure reports written together. Every thread's reads are
// compared with one thread's read of the same files before any thread starts;
// run under ThreadSanitizer, any unguarded sharing inside the library fails
// the run as well.
#include "avi_test_files.h"
#include "test_files.h"
#include "wmv_test_files.h"
#include "wine_difference.h"

#include "tarvo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Its files are MJPEG, MPEG-4, H.264 and Windows Media, read in shuffled orders.
::testing::Environment* const wineSkip = ::testing::AddGlobalTestEnvironment(
    new skip_under_wine(std::string(wine_difference::noDecoder) + "; " + wine_difference::inexactSeek + "; " +
                        wine_difference::noWindowsMediaEditor));

constexpr int threadCount = 4;

// A frame as the exports deliver it, or the failure to deliver it.
struct delivered {
    bool ok = false;
    ext_tarvo_fmt fmt{};
    std::string bits;
    std::int32_t msDayUtc = 0;
};

bool operator==(const delivered& a, const delivered& b)
{
    return a.ok == b.ok && a.fmt.width == b.fmt.width && a.fmt.height == b.fmt.height &&
           a.fmt.szPixel == b.fmt.szPixel && a.fmt.szLine == b.fmt.szLine && a.bits == b.bits &&
           a.msDayUtc == b.msDayUtc;
}

// Copies the handle's current frame into a buffer of `bytes` bytes.
delivered copyFrame(std::int32_t handle, std::size_t bytes)
{
    delivered d;
    d.bits.assign(bytes, '\xEE');
    ext_tarvo_frame frame = {reinterpret_cast<unsigned char*>(&d.bits[0]), 0};
    d.ok = ext_tarvo_getFrame(handle, &frame) == 0;
    d.msDayUtc = frame.msDayUtc;
    if (!d.ok)
        d = delivered();
    return d;
}

// Seeks, asks for the format, and copies the frame into a buffer of that size.
delivered readAt(std::int32_t handle, std::int32_t position)
{
    ext_tarvo_fmt f{};
    if (ext_tarvo_seek(handle, position) != 0 || ext_tarvo_getFmt(handle, &f) != 0)
        return delivered();
    delivered d = copyFrame(handle, static_cast<std::size_t>(f.szLine) * static_cast<std::size_t>(f.height));
    d.fmt = f;
    return d;
}

// A file to read, with one thread's read of every position in order.
struct source_file {
    std::string path;
    std::vector<delivered> frames;

    bool oneFormat() const
    {
        return std::all_of(frames.begin(), frames.end(), [&](const delivered& d) {
            return d.fmt.szLine == frames[0].fmt.szLine && d.fmt.height == frames[0].fmt.height;
        });
    }
    // Whether some position delivers these bytes with this time stamp.
    bool hasFrame(const std::string& bits, std::int32_t msDayUtc) const
    {
        return std::any_of(frames.begin(), frames.end(),
                           [&](const delivered& d) { return d.bits == bits && d.msDayUtc == msDayUtc; });
    }
    std::vector<std::int32_t> positions() const
    {
        std::vector<std::int32_t> all(frames.size());
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
};

std::string samplePath(const char* name) { return std::string(TARVO_SAMPLES_DIR "/") + name; }

// Runs body(0) .. body(count - 1) on threads of their own that start together.
void runThreads(int count, const std::function<void(int)>& body)
{
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting > 0)
                std::this_thread::yield();
            body(t);
        });
    for (std::thread& thread : threads)
        thread.join();
}

// What threads found wrong, one list per thread, checked once they are done.
using faults = std::vector<std::vector<std::string>>;

void expectNone(const faults& found)
{
    for (std::size_t t = 0; t < found.size(); ++t)
        EXPECT_EQ(found[t], std::vector<std::string>()) << "thread " << t;
}

const std::string reportHead = "ext_tarvo_interface: caught exception in library object:\n";

// Standard error cut into what each write of the library holds: a failure
// report (head line, message, blank line) or a single line.
std::vector<std::string> writesOf(const std::string& text)
{
    std::vector<std::string> writes;
    for (std::size_t at = 0; at < text.size();) {
        const bool report = text.compare(at, reportHead.size(), reportHead) == 0;
        std::size_t end = report ? text.find("\n\n", at + reportHead.size()) : text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + (report ? 2 : 1);
        writes.push_back(text.substr(at, end - at));
        at = end;
    }
    std::sort(writes.begin(), writes.end());
    return writes;
}

// What of the sorted `a` is not in the sorted `b`: the first few, and how many more.
std::vector<std::string> onlyIn(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> rest;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(rest));
    constexpr std::size_t shown = 6;
    if (rest.size() > shown) {
        const std::size_t more = rest.size() - shown;
        rest.resize(shown);
        rest.push_back("... and " + std::to_string(more) + " more");
    }
    return rest;
}

// The calling thread's last failure through the export.
std::string lastReport()
{
    std::string text(static_cast<std::size_t>(ext_tarvo_lastReport(nullptr, 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(ext_tarvo_lastReport(&text[0], static_cast<std::int32_t>(text.size()))));
    return text;
}

} // namespace

class Threads : public testing::Test {
protected:
    // The bundled samples, and AVI and Windows Media files of the codecs whose
    // decoders keep state between frames, made once for every test here.
    static void SetUpTestSuite()
    {
        dir_ = new scratch_dir;
        sources_ = new std::vector<source_file>;
        for (const char* sample : {"still.ppm", "sequence.txt", "sequence.srs", "mixed.txt", "clip.avi", "clip.wmv"})
            sources_->push_back({samplePath(sample), {}});
        // ffmpeg's defaults for each codec unless said otherwise.
        const ffmpeg_avi avis[] = {
            {"raw.avi", "96x64", 20, "-c:v rawvideo -pix_fmt bgr24", "bgr24", 3, true, 0},
            {"mjpeg.avi", "96x64", 20, "-c:v mjpeg", "bgr24", 3, true, 0},
            {"mpeg4_bframes.avi", "96x64", 30, "-c:v mpeg4 -bf 2 -g 12 -vtag XVID", "bgr24", 3, true, 0},
            {"h264.avi", "96x64", 30, "-c:v libx264", "bgr24", 3, true, 0},
        };
        for (const ffmpeg_avi& c : avis) {
            makeAvi(c, *dir_ / c.name);
            sources_->push_back({*dir_ / c.name, {}});
        }
        const ffmpeg_wmv wmv = {"wmv2.wmv", "96x64", 25, 30, "-c:v wmv2"};
        makeWmv(wmv, *dir_ / wmv.name);
        sources_->push_back({*dir_ / wmv.name, {}});

        testing::internal::CaptureStderr();
        for (source_file& s : *sources_) {
            const std::int32_t h = ext_tarvo_createVSFile(s.path.c_str());
            for (std::int32_t p = 0; p < ext_tarvo_size(h); ++p)
                s.frames.push_back(readAt(h, p));
            ext_tarvo_destroy(h);
        }
        testing::internal::GetCapturedStderr();
    }

    static void TearDownTestSuite()
    {
        delete sources_;
        delete dir_;
    }

    // Every position of every file was read: no comparison here is with a failure.
    void SetUp() override
    {
        for (const source_file& s : *sources_) {
            ASSERT_FALSE(s.frames.empty()) << s.path << " did not open";
            for (std::size_t p = 0; p < s.frames.size(); ++p)
                ASSERT_TRUE(s.frames[p].ok) << s.path << ": frame " << p;
        }
    }

    static const std::vector<source_file>& sources() { return *sources_; }
    static const source_file& sample(const char* name)
    {
        return *std::find_if(sources_->begin(), sources_->end(),
                             [&](const source_file& s) { return s.path == samplePath(name); });
    }
    static const scratch_dir& dir() { return *dir_; }

private:
    static scratch_dir* dir_;
    static std::vector<source_file>* sources_;
};

scratch_dir* Threads::dir_ = nullptr;
std::vector<source_file>* Threads::sources_ = nullptr;

// Every thread opens every file, reads each position in order and then in a
// shuffled order of its own, and gets what one thread alone got.
TEST_F(Threads, OnHandlesOfTheirOwnReadWhatOneThreadReads)
{
    faults found(threadCount);
    runThreads(threadCount, [&](int t) {
        std::mt19937 shuffling(static_cast<unsigned>(t));
        for (const source_file& s : sources()) {
            const std::int32_t h = ext_tarvo_createVSFile(s.path.c_str());
            if (h < 0) {
                found[t].push_back(s.path + ": not opened");
                continue;
            }
            std::vector<std::int32_t> order = s.positions();
            for (const char* pass : {"in order", "shuffled"}) {
                for (std::int32_t p : order)
                    if (!(readAt(h, p) == s.frames[static_cast<std::size_t>(p)]))
                        found[t].push_back(s.path + " " + pass + ": frame " + std::to_string(p) + " differs");
                std::shuffle(order.begin(), order.end(), shuffling);
            }
            ext_tarvo_destroy(h);
        }
    });
    expectNone(found);
}

// Handles of the quickly opened sources created and destroyed by every thread
// at once: each opens, reads its first frame, and gets a number of its own.
TEST_F(Threads, CreatingAndDestroyingAtOnceGiveEachHandleItsOwnNumber)
{
    const source_file* quick[] = {&sample("still.ppm"), &sample("sequence.txt")};
    constexpr int rounds = 500;
    faults found(threadCount);
    std::vector<std::vector<std::int32_t>> numbers(threadCount);
    testing::internal::CaptureStderr();
    runThreads(threadCount, [&](int t) {
        for (int i = 0; i < rounds; ++i) {
            const source_file& s = *quick[(i + t) % 2];
            const std::int32_t h = ext_tarvo_createVSFile(s.path.c_str());
            numbers[t].push_back(h);
            if (!(readAt(h, 0) == s.frames[0]))
                found[t].push_back(s.path + " as handle " + std::to_string(h) + ": first frame differs");
            ext_tarvo_destroy(h);
        }
    });
    testing::internal::GetCapturedStderr();
    expectNone(found);
    std::vector<std::int32_t> all;
    for (const std::vector<std::int32_t>& n : numbers)
        all.insert(all.end(), n.begin(), n.end());
    std::sort(all.begin(), all.end());
    EXPECT_GE(all.front(), 0);
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end()) << "a handle number was handed out twice";
}

// Two threads on one handle are served one call at a time, but a seek of one
// may come between the other's seek and frame. So each gets, whole, the frame
// of a position one of them asked for, with that frame's time stamp: some
// frame of the file. Half the frames are copied after a format query, half
// straight into the caller's buffer.
TEST_F(Threads, TwoOnOneHandleGetWholeFramesOfTheFile)
{
    for (const source_file& s : sources()) {
        if (!s.oneFormat())
            continue;  // a frame size another thread asked for could outgrow this thread's buffer
        const std::int32_t h = ext_tarvo_createVSFile(s.path.c_str());
        ASSERT_GE(h, 0) << s.path;
        const ext_tarvo_fmt f = s.frames[0].fmt;
        const std::size_t bytes = static_cast<std::size_t>(f.szLine) * static_cast<std::size_t>(f.height);
        faults found(2);
        runThreads(2, [&](int t) {
            std::mt19937 shuffling(static_cast<unsigned>(t));
            std::vector<std::int32_t> order = s.positions();
            for (int round = 0; round < 10; ++round) {
                std::shuffle(order.begin(), order.end(), shuffling);
                for (std::size_t i = 0; i < order.size(); ++i) {
                    ext_tarvo_seek(h, order[i]);
                    ext_tarvo_fmt asked{};
                    if (i % 2 && (ext_tarvo_getFmt(h, &asked) != 0 || asked.szLine != f.szLine ||
                                  asked.height != f.height || asked.width != f.width)) {
                        found[t].push_back(s.path + ": format query failed or changed");
                        continue;
                    }
                    const delivered d = copyFrame(h, bytes);
                    const std::int32_t at = ext_tarvo_tell(h);
                    if (!d.ok || !s.hasFrame(d.bits, d.msDayUtc))
                        found[t].push_back(s.path + ": after a seek to " + std::to_string(order[i]) +
                                           ", no frame of the file");
                    if (at < 0 || at >= static_cast<std::int32_t>(s.frames.size()))
                        found[t].push_back(s.path + ": at " + std::to_string(at));
                }
            }
        });
        ext_tarvo_destroy(h);
        expectNone(found);
    }
}

// A handle destroyed while another thread reads it: each of the reader's calls
// either delivers a frame of the file or fails as for an unknown handle, and
// once one has failed every later one does.
TEST_F(Threads, DestroyingAHandleAnotherThreadReads)
{
    for (const source_file& s : sources()) {
        const std::int32_t h = ext_tarvo_createVSFile(s.path.c_str());
        ASSERT_GE(h, 0) << s.path;
        std::atomic<int> read{0};
        std::atomic<bool> stopped{false};
        faults found(2);
        bool failed = false;
        testing::internal::CaptureStderr();
        runThreads(2, [&](int t) {
            if (t == 1) {
                while (read < 3 && !stopped)
                    std::this_thread::yield();
                ext_tarvo_destroy(h);
                return;
            }
            // Ends once the destruction shows; the bound only stops a broken destroy.
            for (int i = 0; i < 1000000 && !failed; ++i) {
                const std::size_t p = static_cast<std::size_t>(i) % s.frames.size();
                const delivered d = readAt(h, static_cast<std::int32_t>(p));
                if (!d.ok)
                    failed = true;
                else if (!(d == s.frames[p]))
                    found[t].push_back(s.path + ": frame " + std::to_string(p) + " differs");
                ++read;
            }
            ext_tarvo_fmt f{};
            if (ext_tarvo_seek(h, 0) != -1 || ext_tarvo_getFmt(h, &f) != -1 || copyFrame(h, s.frames[0].bits.size()).ok ||
                ext_tarvo_size(h) != 0)
                found[t].push_back(s.path + ": the destroyed handle still answers");
            stopped = true;
        });
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(failed) << s.path;
        expectNone(found);
    }
}

// Creations by several threads at once, most of them failing: every line,
// AVI result line and failure report reaches standard error whole, as one
// thread alone writes it, and each thread's last report is that of its own
// last call.
TEST_F(Threads, ConcurrentCreationsWriteWholeLinesAndKeepTheirOwnReports)
{
    // Names of each thread's own: copies of the samples cut short, so that
    // opening fails past the name, files that do not exist, and a sample.
    constexpr int rounds = 100;
    std::vector<std::vector<std::string>> names(threadCount);
    for (int t = 0; t < threadCount; ++t) {
        const std::string tag = std::to_string(t);
        for (const char* sample : {"clip.avi", "clip.wmv", "sequence.srs"}) {
            const std::string cut = dir() / ("cut" + tag + "-" + sample);
            writeFile(cut, readFile(samplePath(sample)).substr(0, 300));
            names[t].push_back(cut);
        }
        for (int i = 0; i < rounds; ++i)
            for (const char* missing : {"missing.avi", "missing.wmv", "missing.ppm", "missing.txt"})
                names[t].push_back(dir() / (tag + "-" + std::to_string(i) + "-" + missing));
        names[t].push_back(samplePath("clip.avi"));  // opens: its entry and AVI result lines, no report
    }
    // Whether each creation gave a handle, and the last report right after it.
    using outcomes = std::vector<std::vector<std::pair<bool, std::string>>>;
    const auto createAll = [&](int t, outcomes& kept) {
        for (const std::string& name : names[t]) {
            const std::int32_t h = ext_tarvo_createVSFile(name.c_str());
            kept[t].emplace_back(h >= 0, lastReport());
            ext_tarvo_destroy(h);
        }
    };

    outcomes alone(threadCount), together(threadCount);
    testing::internal::CaptureStderr();
    for (int t = 0; t < threadCount; ++t)
        createAll(t, alone);
    const std::vector<std::string> writesAlone = writesOf(testing::internal::GetCapturedStderr());
    testing::internal::CaptureStderr();
    runThreads(threadCount, [&](int t) { createAll(t, together); });
    const std::vector<std::string> writesTogether = writesOf(testing::internal::GetCapturedStderr());

    EXPECT_EQ(onlyIn(writesTogether, writesAlone), std::vector<std::string>()) << "torn or unexpected writes";
    EXPECT_EQ(onlyIn(writesAlone, writesTogether), std::vector<std::string>()) << "writes lost or torn";
    faults found(threadCount);
    for (int t = 0; t < threadCount; ++t)
        for (std::size_t i = 0; i < names[t].size(); ++i)
            if (together[t][i] != alone[t][i] || alone[t][i].first != alone[t][i].second.empty())
                found[t].push_back(names[t][i] + ": last report \"" + together[t][i].second + "\", alone \"" +
                                   alone[t][i].second + "\"");
    expectNone(found);
}
