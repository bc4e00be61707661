// The exported functions, driven through the public header with a test source.
#include "tarvo.h"

#include "tarvo/interface/vs_manager.h"
#include "tarvo/source/registry.h"
#include "tarvo/source/vs_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the frames test_video actually decodes; a frame 13 call never counts. The count is shared
// by all tests, so a test sets it to 0 just before the calls it measures.
int framesDecoded = 0;

// "N.tvs" has N frames; frame p is p + 1 pixels wide, one row, every byte p,
// stamped p * 100 ms. "throw.tvs" fails at construction with a text message.
struct test_video : vs_file {
    // typeName returns this key, which is why ext_tarvo_type answers "tvs" for a handle made from
    // a .tvs name.
    static constexpr const char* registryKey = "tvs";
    // std::atoi reads only the leading digits, so "10.tvs" gives 10 frames and "bad.tvs",
    // "throw.tvs" or "0.tvs" give 0. name is declared before frames, so it is set before the
    // checks below read it.
    explicit test_video(const vs_file_args& args) : name(args.name), frames(std::atoi(args.name))
    {
        // A bare const char* throw: the creation test expects its text in the report, while the
        // same kind of throw from getFrame is reported only as an unknown exception.
        if (name == "throw.tvs")
            throw "test_video - refused by a text message";
        if (name == "bad.tvs")
            throw std::runtime_error("test_video - refused");
    }
    const char* asciiDescriptor() const override { return name.c_str(); }
    const char* typeName() const override { return registryKey; }
    std::int32_t size() const override { return frames; }
    double fps() const override { return 25.0; }
    const img_fmt& format() const override { return f; }
    // The time stamp follows cur, so after a seek to 3 the frame handed out carries msDayUtc 300.
    std::int32_t timestamp() const override { return cur * 100; }
    // The frame's size depends on the position: position p becomes p + 1 one-byte pixels in one
    // row, all set to p. For example, position 4 gives 5 bytes of value 4. Position 13 throws
    // before the counter is raised.
    void getFrame(img_wrap& image) override
    {
        if (cur == 13)
            throw "test_video - frame 13 fails with a text message";
        ++framesDecoded;
        image.reformat(img_fmt(cur + 1, 1, 1, 0));
        // Fills exactly szImage bytes, so a caller's buffer shows the frame's extent wherever the
        // 0xEE filler stops.
        std::memset(image.bits(), cur, static_cast<std::size_t>(image.fmt().szImage()));
    }
    std::string name;
    std::int32_t frames;
    // format() always returns this fixed one-pixel value, whatever the position. The frame sizes
    // the tests check come from the frames getFrame produces.
    img_fmt f{1, 1, 1, 0};
};

// A namespace-scope object, so it is constructed before any test runs and the .tvs names the tests
// create can be resolved to test_video.
util::RegistryCreator<vs_file, test_video> testVideoCreator;

const std::string reportHead = "ext_tarvo_interface: caught exception in library object:\n";

// Builds one expected report: the fixed head, the message, then a blank line. For example,
// report("x") is reportHead + "x\n\n".
std::string report(const std::string& message) { return reportHead + message + "\n\n"; }

struct Exports : testing::Test {
    // Capture starts in every test, and each test must end it with stderrText(). That is why tests
    // call it even when they ignore the output.
    void SetUp() override { testing::internal::CaptureStderr(); }
    std::string stderrText() { return testing::internal::GetCapturedStderr(); }
};

} // namespace

// Runs first: handle numbers start at 0 in a fresh process.
TEST_F(Exports, HandlesAreNumberedInOrderAndNeverReused)
{
    // Relies on this being the first test in a fresh process, so the numbering starts at 0.
    EXPECT_EQ(ext_tarvo_createVSFile("3.tvs"), 0);
    EXPECT_EQ(ext_tarvo_createVSFile("3.tvs"), 1);
    EXPECT_EQ(ext_tarvo_destroy(0), 0);
    // A refused creation takes no number, so the next success gets 2 rather than 3.
    EXPECT_EQ(ext_tarvo_createVSFile("bad.tvs"), -1);  // consumes no number
    EXPECT_EQ(ext_tarvo_createVSFile("3.tvs"), 2);
    // A destroyed handle answers like an unknown one. Its report goes to the capture that the
    // final stderrText() discards.
    EXPECT_EQ(ext_tarvo_size(0), 0);                   // destroyed
    EXPECT_EQ(ext_tarvo_destroy(1), 0);
    EXPECT_EQ(ext_tarvo_destroy(2), 0);
    stderrText();
}

// A creation call writes its entry line before anything else, and a refused one adds a report for
// the message of what was thrown.
TEST_F(Exports, CreationWritesTheEntryLineThenTheReport)
{
    EXPECT_EQ(ext_tarvo_createVSFile("bad.tvs"), -1);
    EXPECT_EQ(ext_tarvo_createVSFile("throw.tvs"), -1);
    EXPECT_EQ(stderrText(), "ext_tarvo_createVSFile: bad.tvs\n" + report("test_video - refused") +
                                "ext_tarvo_createVSFile: throw.tvs\n" +
                                report("test_video - refused by a text message"));
}

TEST_F(Exports, GrabCreationIsUnsupported)
{
    // Both calls fail the same way, so a null name makes no difference here.
    EXPECT_EQ(ext_tarvo_createVSGrab("test"), -1);
    EXPECT_EQ(ext_tarvo_createVSGrab(nullptr), -1);
    EXPECT_EQ(stderrText(), report("ext_tarvo_createGrab: unsupported operation") +
                                report("ext_tarvo_createGrab: unsupported operation"));
}

TEST_F(Exports, UnknownHandlesGiveTheFailureValues)
{
    ext_tarvo_fmt f;
    unsigned char buffer[4];
    ext_tarvo_frame frame = {buffer, 0};
    // 8 calls for each of 2 handles give the 16 identical reports expected below.
    for (int32_t handle : {-1, 12345}) {
        EXPECT_EQ(ext_tarvo_getFmt(handle, &f), -1);
        EXPECT_EQ(ext_tarvo_getFrame(handle, &frame), -1);
        EXPECT_EQ(ext_tarvo_seek(handle, 0), -1);
        EXPECT_EQ(ext_tarvo_tell(handle), -1);
        EXPECT_EQ(ext_tarvo_fps(handle), 0.0);
        EXPECT_EQ(ext_tarvo_size(handle), 0);
        EXPECT_STREQ(ext_tarvo_type(handle), "<none>");
        EXPECT_STREQ(ext_tarvo_asciiDescriptor(handle), "<none>");
    }
    std::string expected;
    for (int i = 0; i < 16; ++i)
        expected += report("VSManager::get - illegal index");
    EXPECT_EQ(stderrText(), expected);
}

TEST_F(Exports, DestroyingUnknownHandlesSucceedsSilently)
{
    const int32_t h = ext_tarvo_createVSFile("2.tvs");
    // Ends the first capture so the creation's entry line is dropped, then starts a new capture.
    // What follows checks only the destroy calls, none of which may write anything.
    stderrText();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ext_tarvo_destroy(h), 0);
    EXPECT_EQ(ext_tarvo_destroy(h), 0);
    EXPECT_EQ(ext_tarvo_destroy(987654), 0);
    EXPECT_EQ(stderrText(), "");
}

TEST_F(Exports, NullPointersGiveTheUniformFailure)
{
    // The entry line still comes first and prints the null name as "(null)", followed by its own
    // report.
    EXPECT_EQ(ext_tarvo_createVSFile(nullptr), -1);
    const int32_t h = ext_tarvo_createVSFile("2.tvs");
    EXPECT_EQ(ext_tarvo_getFmt(h, nullptr), -1);
    EXPECT_EQ(ext_tarvo_getFrame(h, nullptr), -1);
    // A frame record with no buffer is refused separately from a null record, with a message of
    // its own.
    ext_tarvo_frame noBuffer = {nullptr, 0};
    EXPECT_EQ(ext_tarvo_getFrame(h, &noBuffer), -1);
    ext_tarvo_destroy(h);
    EXPECT_EQ(stderrText(), "ext_tarvo_createVSFile: (null)\n" + report("ext_tarvo_createVSFile - got a null name") +
                                "ext_tarvo_createVSFile: 2.tvs\n" +
                                report("ext_tarvo_getFmt - got a null record pointer") +
                                report("ext_tarvo_getFrame - got a null record pointer") +
                                report("ext_tarvo_getFrame - got a null frame buffer"));
}

TEST_F(Exports, QueriesAnswerFromTheSource)
{
    const int32_t h = ext_tarvo_createVSFile("10.tvs");
    EXPECT_EQ(ext_tarvo_size(h), 10);
    EXPECT_EQ(ext_tarvo_fps(h), 25.0);
    EXPECT_STREQ(ext_tarvo_type(h), "tvs");
    EXPECT_STREQ(ext_tarvo_asciiDescriptor(h), "10.tvs");
    // Seeks wrap modulo the 10 frames in both directions: 10 goes to 0, 23 to 3, -1 to 9 and -11
    // to 9.
    const struct { int32_t to, at; } seeks[] = {{3, 3}, {10, 0}, {-1, 9}, {-11, 9}, {23, 3}};
    for (const auto& s : seeks) {
        EXPECT_EQ(ext_tarvo_seek(h, s.to), 0);
        EXPECT_EQ(ext_tarvo_tell(h), s.at) << s.to;
    }
    ext_tarvo_destroy(h);
    stderrText();
}

TEST_F(Exports, FormatQueryFetchesTheFrameThatGetFrameHandsOut)
{
    const int32_t h = ext_tarvo_createVSFile("10.tvs");
    std::vector<unsigned char> buffer(16, 0xEE);
    // The 0xEE filler and the -1 time stamp make any write visible.
    ext_tarvo_frame frame = {buffer.data(), -1};
    ext_tarvo_fmt f = {};

    framesDecoded = 0;
    // getFmt fetches frame 2 (3 bytes). The first getFrame hands out that fetched frame without
    // decoding again, so the counter reaches only 1.
    ext_tarvo_seek(h, 2);
    EXPECT_EQ(ext_tarvo_getFmt(h, &f), 0);
    EXPECT_EQ(f.width, 3);
    EXPECT_EQ(f.height, 1);
    EXPECT_EQ(f.szPixel, 1);
    EXPECT_EQ(f.szLine, 3);
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), 0);
    EXPECT_EQ(framesDecoded, 1);  // handed out the fetched frame
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), 0);
    EXPECT_EQ(framesDecoded, 2);  // then decodes anew: the same frame
    // Frame 2 is 3 bytes of 2, so the last byte written is buffer[2]; its stamp is 2 * 100.
    EXPECT_EQ(buffer[2], 2);
    EXPECT_EQ(frame.msDayUtc, 200);

    ext_tarvo_destroy(h);
    stderrText();
}

// A seek drops the fetched frame: the frame delivered after it is the new
// position's, with that position's time stamp, fetched once.
TEST_F(Exports, SeekDropsTheFetchedFrame)
{
    const int32_t h = ext_tarvo_createVSFile("10.tvs");
    std::vector<unsigned char> buffer(16, 0xEE);
    ext_tarvo_frame frame = {buffer.data(), -1};
    ext_tarvo_fmt f = {};
    // getFmt here fetches frame 5 (6 bytes) and sets a 6-byte bound. The seek to 3 then discards
    // the fetched frame.
    ext_tarvo_seek(h, 5);
    ASSERT_EQ(ext_tarvo_getFmt(h, &f), 0);
    EXPECT_EQ(f.szLine, 6);

    framesDecoded = 0;
    ext_tarvo_seek(h, 3);
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), 0);
    EXPECT_EQ(framesDecoded, 1);
    // Frame 3 fills 4 bytes and stays within the 6-byte bound, so buffer[4] keeps its filler.
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 5),
              (std::vector<unsigned char>{3, 3, 3, 3, 0xEE}));
    EXPECT_EQ(frame.msDayUtc, 300);

    // A seek to the position already fetched fetches again as well.
    ASSERT_EQ(ext_tarvo_getFmt(h, &f), 0);
    ext_tarvo_seek(h, 3);
    // Reset after the getFmt and the seek, so the 1 counts only getFrame's new decode.
    framesDecoded = 0;
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), 0);
    EXPECT_EQ(framesDecoded, 1);
    ext_tarvo_destroy(h);
    // Only the entry line is expected: none of these calls failed.
    EXPECT_EQ(stderrText(), "ext_tarvo_createVSFile: 10.tvs\n");
}

// getFrame never writes more than the format getFmt last reported: a larger
// frame is refused untouched until the caller asks for the format again.
TEST_F(Exports, AFrameLargerThanTheReportedFormatIsRefused)
{
    const int32_t h = ext_tarvo_createVSFile("10.tvs");
    std::vector<unsigned char> buffer(16, 0xEE);
    ext_tarvo_frame frame = {buffer.data(), -1};
    ext_tarvo_fmt f = {};

    // Before any format query the whole frame is copied.
    ext_tarvo_seek(h, 4);
    // With no getFmt yet there is no bound, so frame 4's 5 bytes go out in full.
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), 0);
    EXPECT_EQ(buffer[4], 4);

    ext_tarvo_seek(h, 1);
    ASSERT_EQ(ext_tarvo_getFmt(h, &f), 0);  // 2 bytes
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), 0);
    ext_tarvo_seek(h, 0);
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), 0);  // smaller: copied
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0xEE);

    ext_tarvo_seek(h, 2);
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    frame.msDayUtc = -1;
    // Frame 2 needs 3 bytes but the bound is 2: the call returns -1 and changes neither the buffer
    // nor msDayUtc.
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), -1);
    EXPECT_EQ(buffer, std::vector<unsigned char>(16, 0xEE));
    EXPECT_EQ(frame.msDayUtc, -1);

    // Asking again raises the bound to 3 and fetches frame 2, which getFrame then copies, leaving
    // buffer[3] alone.
    ASSERT_EQ(ext_tarvo_getFmt(h, &f), 0);
    EXPECT_EQ(f.szLine, 3);
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), 0);
    EXPECT_EQ(buffer[2], 2);
    EXPECT_EQ(buffer[3], 0xEE);
    ext_tarvo_destroy(h);
    EXPECT_EQ(stderrText(), "ext_tarvo_createVSFile: 10.tvs\n" +
                                report("ext_tarvo_getFrame - the frame needs 3 bytes, more than the 2 bytes of the "
                                       "format last reported; ask ext_tarvo_getFmt again"));
}

// The format a thread was told bounds that thread's copies: another thread
// sharing the handle and asking about a larger frame does not widen it.
TEST_F(Exports, EachThreadIsBoundByTheFormatItWasTold)
{
    const int32_t h = ext_tarvo_createVSFile("10.tvs");
    std::vector<unsigned char> small(2, 0xEE);
    ext_tarvo_frame frame = {small.data(), -1};
    ext_tarvo_fmt f = {};
    ext_tarvo_seek(h, 1);
    ASSERT_EQ(ext_tarvo_getFmt(h, &f), 0);  // 2 bytes, for this thread
    ASSERT_EQ(ext_tarvo_getFrame(h, &frame), 0);
    EXPECT_EQ(small, std::vector<unsigned char>(2, 1));
    std::fill(small.begin(), small.end(), 0xEE);
    // join makes the other thread's seek and fetch finish before this thread's next getFrame.
    std::thread([h] {
        ext_tarvo_fmt large = {};
        ext_tarvo_seek(h, 8);
        ASSERT_EQ(ext_tarvo_getFmt(h, &large), 0);  // 9 bytes, for the other thread
    }).join();
    // This thread gets the 9-byte frame 8 fetched by the other thread. Its own bound is still 2,
    // so the frame is refused and the buffer is untouched.
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), -1);  // the 9-byte frame it fetched
    EXPECT_EQ(small, std::vector<unsigned char>(2, 0xEE));
    ext_tarvo_destroy(h);
    EXPECT_EQ(stderrText(), "ext_tarvo_createVSFile: 10.tvs\n" +
                                report("ext_tarvo_getFrame - the frame needs 9 bytes, more than the 2 bytes of the "
                                       "format last reported; ask ext_tarvo_getFmt again"));
}

TEST_F(Exports, AFailedFrameLeavesTheHandleOpen)
{
    const int32_t h = ext_tarvo_createVSFile("20.tvs");
    unsigned char buffer[32];
    ext_tarvo_frame frame = {buffer, 0};
    ext_tarvo_seek(h, 13);
    // Frame 13 throws a text message, which this path reports only as an unknown exception.
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), -1);  // text messages are unknown here
    EXPECT_EQ(ext_tarvo_seek(h, 14), 0);
    // Frame 14 is 15 bytes. That fits the 32-byte buffer, and no getFmt has set a bound.
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), 0);
    EXPECT_EQ(buffer[0], 14);
    ext_tarvo_destroy(h);
    EXPECT_EQ(stderrText(), "ext_tarvo_createVSFile: 20.tvs\n" + report("unknown exception"));
}

TEST_F(Exports, SeekOnASourceWithoutFramesFails)
{
    // "0.tvs" has 0 frames, so even a seek to 0 has no frame to land on and is refused by
    // vs_base::seek.
    const int32_t h = ext_tarvo_createVSFile("0.tvs");
    EXPECT_EQ(ext_tarvo_seek(h, 0), -1);
    ext_tarvo_destroy(h);
    EXPECT_EQ(stderrText(), "ext_tarvo_createVSFile: 0.tvs\n" + report("vs_base::seek - source has no frames"));
}

TEST(HandleTable, RefusesToRunPastTheLargestHandle)
{
    // As the first create shows, numbering starts at lastHandle here, so one creation uses the
    // last number.
    VSManager table(VSManager::lastHandle);
    EXPECT_EQ(table.create(new test_video(vs_file_args{"1.tvs"})), VSManager::lastHandle);
    try {
        table.create(new test_video(vs_file_args{"1.tvs"}));
        // Reached only if the second create returned instead of throwing.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "VSManager::create - all handle numbers are used up");
    }
    // The refused creation left the existing entry in place: its "1.tvs" source still reports 1
    // frame.
    EXPECT_EQ(table.get(VSManager::lastHandle)->source->size(), 1);
}
