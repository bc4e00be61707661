// The calling thread's last report (ext_tarvo_lastReport) and live sources
// through the exports (ext_tarvo_createVSLive), on real files and devices.
#include "tarvo.h"

#include "test_files.h"
#include "wine_difference.h"
#include "wmv_test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string lastReport()
{
    // Capacity 0 only returns the length; the second call gets length + 1 so the terminator fits,
    // and must return the same length.
    const int32_t length = ext_tarvo_lastReport(nullptr, 0);
    std::vector<char> text(static_cast<std::size_t>(length) + 1, 'x');
    EXPECT_EQ(ext_tarvo_lastReport(text.data(), static_cast<int32_t>(text.size())), length);
    return text.data();
}

// The report's first line, the message; and the line after it, the layer's reason ("" when none).
std::string messageOf(const std::string& report) { return report.substr(0, report.find('\n')); }
// Everything after the first newline, or "" when the report is one line.
std::string reasonOf(const std::string& report)
{
    const std::size_t end = report.find('\n');
    return end == std::string::npos ? "" : report.substr(end + 1);
}

// TARVO_SAMPLES names the directory of sample media files.
std::string sample(const std::string& name) { return std::string(TARVO_SAMPLES) + "/" + name; }

// The message line, and the layer's reason where the layer gave one.
struct failure_case {
    const char* name;
    std::string (*make)(const scratch_dir& dir);  // the name to open
    // nullptr leaves the message line unchecked, apart from its printing on standard error.
    const char* message;
    const char* reasonStart;  // "" when no layer gives a reason
};

// Lets gtest show the case by name in its output.
void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

// Writes the sample's first `bytes` bytes into the scratch directory under the new name and
// returns that path.
std::string copyCut(const scratch_dir& dir, const std::string& from, const std::string& to, std::size_t bytes)
{
    writeFile(dir / to, readFile(sample(from)).substr(0, bytes));
    return dir / to;
}

std::string copyEdited(const scratch_dir& dir, const std::string& from, const std::string& to,
                       std::string (*edit)(const std::string&))
{
    writeFile(dir / to, edit(readFile(sample(from))));
    return dir / to;
}

// Our Windows Media layer names the encryption object; on Windows the
// system's reader gives the reason in its own words.
#ifdef _WIN32
#define TARVO_ENCRYPTED_REASON(object) "the Windows Media layer says: "
#else
// String-literal concatenation ends the prefix with the object name, e.g. "...encrypted (Content
// Encryption", so the check also fixes which object was named.
#define TARVO_ENCRYPTED_REASON(object) "the Windows Media layer says: wm_asf_file - the file's content is encrypted (" object
#endif

// Missing, truncated (100 bytes of AVI, 200 of WMV) and encryption-marked files each fail creation
// with -1; a name with no extension is refused by vs_file_util::create with no layer reason.
const failure_case creationFailures[] = {
    {"missing_avi", [](const scratch_dir& d) { return d / "missing.avi"; },
     "util::AviRead::AviRead - can't open AVI file!", "the AVI layer says: "},
    {"cut_avi", [](const scratch_dir& d) { return copyCut(d, "clip.avi", "cut.avi", 100); },
     "util::AviRead::AviRead - can't open AVI file!", "the AVI layer says: "},
    {"missing_wmv", [](const scratch_dir& d) { return d / "missing.wmv"; },
     "vs_file_wmv_imp - couldn't open input file", "the Windows Media layer says: "},
    {"cut_wmv", [](const scratch_dir& d) { return copyCut(d, "clip.wmv", "cut.wmv", 200); },
     "vs_file_wmv_imp - couldn't open input file", "the Windows Media layer says: "},
    {"encrypted_wmv", [](const scratch_dir& d) { return copyEdited(d, "clip.wmv", "e.wmv", withContentEncryption); },
     "vs_file_wmv_imp - couldn't open input file", TARVO_ENCRYPTED_REASON("Content Encryption")},
    {"encrypted_wmv_extended",
     [](const scratch_dir& d) { return copyEdited(d, "clip.wmv", "e.wmv", withExtendedContentEncryption); },
     "vs_file_wmv_imp - couldn't open input file", TARVO_ENCRYPTED_REASON("Extended Content Encryption")},
    {"missing_still", [](const scratch_dir& d) { return d / "missing.ppm"; }, nullptr, ""},
    {"no_extension", [](const scratch_dir& d) { return d / "name"; },
     "vs_file_util::create - got file without extension", ""},
};

class last_report_of_creation : public ::testing::TestWithParam<failure_case> {};

TEST_P(last_report_of_creation, holdsTheMessageAndTheLayersReason)
{
    scratch_dir dir;
    const std::string name = GetParam().make(dir);
    // Only existing .wmv files, the damaged ones, are skipped under Wine; the missing one fails to
    // open in ifstream and still runs.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wmv") == 0 && std::ifstream(name).good())
        SKIP_UNDER_WINE(wine_difference::readerHangsOnDamage);
    // Standard error is captured so the printed message can be matched and the reason shown to
    // stay off it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ext_tarvo_createVSFile(name.c_str()), -1);
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::string report = lastReport();

    // The report's first line is the message printed on standard error.
    const std::string message = messageOf(report);
    // The message is printed inside a block that ends in a blank line.
    EXPECT_NE(printed.find("caught exception in library object:\n" + message + "\n\n"), std::string::npos) << printed;
    if (GetParam().message) {
        EXPECT_EQ(message, GetParam().message);
    }
    const std::string reason = reasonOf(report);
    if (*GetParam().reasonStart) {
        // The reason starts with the case's prefix, adds text of its own, and stays on one line.
        EXPECT_EQ(reason.rfind(GetParam().reasonStart, 0), 0u) << report;
        EXPECT_GT(reason.size(), std::strlen(GetParam().reasonStart)) << report;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << report;
        EXPECT_EQ(printed.find(reason), std::string::npos) << "the reason stays off standard error";
    } else {
        EXPECT_EQ(reason, "") << report;
    }
}

INSTANTIATE_TEST_SUITE_P(names, last_report_of_creation, ::testing::ValuesIn(creationFailures),
                         [](const ::testing::TestParamInfo<failure_case>& i) { return std::string(i.param.name); });

TEST(last_report, isClearedByTheNextCallAndCopiedWithinTheCapacity)
{
    testing::internal::CaptureStderr();
    // 424242 is no handle: ext_tarvo_size returns 0 and leaves the manager's index error as the
    // report.
    EXPECT_EQ(ext_tarvo_size(424242), 0);
    const std::string message = "VSManager::get - illegal index";
    EXPECT_EQ(lastReport(), message);
    EXPECT_EQ(lastReport(), message) << "asking does not clear it";

    char small[8];
    std::memset(small, 'x', sizeof small);
    // The report is 30 characters; capacity 8 receives its first 7 and a terminator, and the
    // return value is still the full length.
    EXPECT_EQ(ext_tarvo_lastReport(small, 8), static_cast<int32_t>(message.size()));
    EXPECT_STREQ(small, message.substr(0, 7).c_str());
    // Capacity 1 leaves room for the terminator only.
    EXPECT_EQ(ext_tarvo_lastReport(small, 1), static_cast<int32_t>(message.size()));
    EXPECT_STREQ(small, "");
    small[0] = 'x';
    EXPECT_EQ(ext_tarvo_lastReport(small, 0), static_cast<int32_t>(message.size()));
    EXPECT_EQ(small[0], 'x') << "capacity 0 writes nothing";
    // A negative capacity writes nothing, like 0.
    EXPECT_EQ(ext_tarvo_lastReport(small, -5), static_cast<int32_t>(message.size()));
    EXPECT_EQ(small[0], 'x');

    const int32_t h = ext_tarvo_createVSFile(sample("still.ppm").c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(lastReport(), "") << "a successful call clears it";
    // The failed size call sets the report again, and the successful destroy clears it.
    EXPECT_EQ(ext_tarvo_size(424242), 0);
    EXPECT_EQ(ext_tarvo_destroy(h), 0);
    EXPECT_EQ(lastReport(), "");
    testing::internal::GetCapturedStderr();
}

TEST(last_report, belongsToTheCallingThread)
{
    testing::internal::CaptureStderr();
    // This failure sets this thread's report only: a fresh thread reads it empty.
    EXPECT_EQ(ext_tarvo_tell(424242), -1);
    std::string other = "not asked";
    std::thread([&] { other = lastReport(); }).join();
    EXPECT_EQ(other, "");
    // Another thread's failure leaves this thread's report as it was.
    std::thread([] { ext_tarvo_fps(-7); }).join();
    EXPECT_EQ(lastReport(), "VSManager::get - illegal index");
    testing::internal::GetCapturedStderr();
}

// ---- live sources ----

TEST(live_exports, theTestPatternOpensAsAHandleWithItsFrames)
{
    testing::internal::CaptureStderr();
    // Kind "test" with driver 0 opens a 120 × 60 picture of 3-byte pixels; creation prints the
    // kind on standard error.
    const int32_t h = ext_tarvo_createVSLive("test", 0, 120, 60, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ext_tarvo_createVSLive: test\n");
    ASSERT_GE(h, 0);
    EXPECT_STREQ(ext_tarvo_type(h), "test");
    ext_tarvo_fmt f;
    ASSERT_EQ(ext_tarvo_getFmt(h, &f), 0);
    EXPECT_EQ(f.width, 120);
    EXPECT_EQ(f.height, 60);
    EXPECT_EQ(f.szPixel, 3);
    // 120 pixels × 3 bytes.
    EXPECT_EQ(f.szLine, 360);
    std::vector<unsigned char> bits(360 * 60, 7);
    // msDayUtc starts at -1 so the check below shows getFrame wrote a time.
    ext_tarvo_frame frame = {bits.data(), -1};
    ASSERT_EQ(ext_tarvo_getFrame(h, &frame), 0);
    EXPECT_GE(frame.msDayUtc, 0);
    // Squares of 50 pixels from the first corner of the buffer, the first band
    // one pixel narrower: levels 255 and 204.
    EXPECT_EQ(bits[0], 255);
    // Pixel 48 of row 0, byte 144, is the last of the first 255 band; pixel 49 starts a 204
    // square, as does row 49 at byte 17640, and their corner (49, 49) is back at 255.
    EXPECT_EQ(bits[48 * 3], 255);
    EXPECT_EQ(bits[49 * 3], 204);
    EXPECT_EQ(bits[49 * 360], 204);
    EXPECT_EQ(bits[49 * 360 + 49 * 3], 255);
    EXPECT_EQ(ext_tarvo_destroy(h), 0);
}

// One failed live creation: the arguments passed to ext_tarvo_createVSLive, the exact message line
// and the reason prefix ("" for none).
struct live_failure {
    const char* kind;
    int32_t driver, width, height, bytesPerPixel;
    const char* message;
    const char* reasonStart;
};

// A null kind is printed as "null" so the case can still be named.
void PrintTo(const live_failure& c, std::ostream* os) { *os << (c.kind ? c.kind : "null") << " " << c.message; }

// Each setting fails: an unknown kind in the registry, a null kind, a non-positive side, pixel
// size 5, a 100000² × 8-byte picture, and a capture driver whose device /dev/video97 can't be
// opened.
const live_failure liveFailures[] = {
    {"nothing", 0, 64, 48, 3, "util::registry::create<class vs_grab> - unsupported type: nothing", ""},
    {nullptr, 0, 64, 48, 3, "ext_tarvo_createVSLive - got a null kind", ""},
    {"test", 0, 0, 48, 3, "ext_tarvo_createVSLive - got a picture of 0 x 48 pixels", ""},
    {"test", 0, 64, -1, 3, "ext_tarvo_createVSLive - got a picture of 64 x -1 pixels", ""},
    {"test", 0, 64, 48, 5, "img_wrap:img_fmt: unsupported pixel size (5)", ""},
    {"test", 0, 100000, 100000, 8, "ext_tarvo_createVSLive - image size out of range (100000 x 100000 x 8 bytes)", ""},
    {"w32MCI", 97, 64, 48, 3, "vs_grab_w32MCI::vs_grab_w32MCI - couldn't connect specified capture driver.",
     "the capture layer says: can't open /dev/video97: "},
};

class live_creation_failures : public ::testing::TestWithParam<live_failure> {};

TEST_P(live_creation_failures, areReportedAndKeptAsTheLastReport)
{
    const live_failure& c = GetParam();
    if (c.kind && std::string(c.kind) == "w32MCI")
        SKIP_UNDER_WINE(wine_difference::noCaptureWindow);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ext_tarvo_createVSLive(c.kind, c.driver, c.width, c.height, c.bytesPerPixel), -1);
    const std::string printed = testing::internal::GetCapturedStderr();
    // The whole of standard error is fixed: the creation line, with "(null)" for a null kind, then
    // the interface's caught-exception block.
    EXPECT_EQ(printed, std::string("ext_tarvo_createVSLive: ") + (c.kind ? c.kind : "(null)") +
                           "\next_tarvo_interface: caught exception in library object:\n" + c.message + "\n\n");
    const std::string report = lastReport();
    EXPECT_EQ(messageOf(report), c.message);
    const std::string reason = reasonOf(report);
    if (*c.reasonStart)
        EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << report;
    else
        EXPECT_EQ(reason, "");
}

// No name generator: gtest numbers the cases, and PrintTo describes each.
INSTANTIATE_TEST_SUITE_P(settings, live_creation_failures, ::testing::ValuesIn(liveFailures));

} // namespace
