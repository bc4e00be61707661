// The capture source with no capture driver on the machine: every driver
// index fails, and the failure leaves no capture window, no entry in the
// window table and no handle behind, whether the source is built directly or
// through the exports.
#include "failure_text.h"
#include "test_host.h"

#include "tarvo/interface/tarvo.h"
#include "tarvo/live/vs_grab_w32MCI_windows.h"
#include "tarvo/source/registry.h"
#include "tarvo/source/vs_grab.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

namespace {

// Windows makes the capture window and then fails to connect the driver.
// Known difference under Wine (wine_difference::noCaptureWindow): the source
// fails one step earlier, and what it leaves behind is checked all the same.
std::string expectedFailure()
{
    return underWine() ? "vs_grab_w32MCIimp::vs_grab_w32MCIimp - couldn't open capture window."
                       : "vs_grab_w32MCI::vs_grab_w32MCI - couldn't connect specified capture driver.";
}

BOOL CALLBACK countWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// Top-level windows of this thread, hidden ones included: the capture window
// has no parent.
int windowsOfThisThread()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), countWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

std::string lastReport()
{
    char text[512] = "";
    ext_tarvo_lastReport(text, sizeof text);
    return text;
}

struct capture_request {
    int driver, width, height, szPixel;
};

void PrintTo(const capture_request& r, std::ostream* os)
{
    *os << "driver " << r.driver << ", " << r.width << "x" << r.height << "x" << r.szPixel;
}

class capture_failures : public ::testing::TestWithParam<capture_request> {};

TEST_P(capture_failures, directlyNoDriverConnectsAndNothingStays)
{
    const capture_request& r = GetParam();
    const img_fmt format(r.width, r.height, r.szPixel, 0);
    const vs_grab_args args{&format, r.driver, 0};
    EXPECT_EQ(failureText([&] { std::unique_ptr<vs_grab>(util::registry::create<vs_grab>("w32MCI", args)); }),
              "text: " + expectedFailure());
    EXPECT_EQ(windowsOfThisThread(), 0);
    EXPECT_EQ(captureWindows.size(), 0u);
}

TEST_P(capture_failures, throughTheExportsNoHandleAndNothingStays)
{
    const capture_request& r = GetParam();
    const std::int32_t before = ext_tarvo_createVSLive("test", 0, 8, 4, 3);
    ASSERT_GE(before, 0);
    ext_tarvo_destroy(before);
    EXPECT_EQ(ext_tarvo_createVSLive("w32MCI", r.driver, r.width, r.height, r.szPixel), -1);
    EXPECT_EQ(lastReport(), expectedFailure());
    EXPECT_EQ(windowsOfThisThread(), 0);
    EXPECT_EQ(captureWindows.size(), 0u);
    // The failed creation took no handle number: the next source gets the one after `before`.
    const std::int32_t after = ext_tarvo_createVSLive("test", 0, 8, 4, 3);
    EXPECT_EQ(after, before + 1);
    ext_tarvo_destroy(after);
}

// Driver indices from the first to the last the interface knows (0 to 9),
// and every pixel size.
INSTANTIATE_TEST_SUITE_P(wine, capture_failures,
                         ::testing::Values(capture_request{0, 64, 48, 3}, capture_request{1, 320, 240, 1},
                                           capture_request{2, 32, 16, 2}, capture_request{3, 640, 480, 4},
                                           capture_request{9, 64, 48, 3}));

} // namespace
