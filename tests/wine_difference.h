// Where Wine's implementation of the system differs from Windows itself. A
// test of such a place skips under Wine, giving the reason, and keeps its
// expectation everywhere else (Linux, Windows). The reasons are all here, so
// that the list stays short and each goes once Wine catches up.
#pragma once

#include "test_host.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace wine_difference {

// AVIFile
constexpr const char* noDecoder =
    "Wine brings no decoder for the stream's format (MJPEG, MPEG-4, H.264, TSCC, CineForm, Y800 and more), "
    "where Windows decodes it with the codecs installed";
constexpr const char* cinepakColours =
    "Wine's Cinepak decoder turns the colours into RGB with other rounding than ffmpeg's (by 1 at most)";
constexpr const char* inexactSeek =
    "Wine's AVIStreamGetFrame hands back another sample than the one asked for when frames are read out of order "
    "(going back, the key frame its search found; jumping forward, the sample after the last one read)";
constexpr const char* truncatedStamps =
    "Wine's AVIStreamSampleToTime truncates the milliseconds (67 becomes 66 at 30000/1001 frames a second)";
constexpr const char* streamStartIgnored =
    "Wine's AVIFile numbers the samples from the first chunk whatever start the stream header gives";
constexpr const char* shortChunkGivesPicture =
    "Wine's AVIStreamGetFrame makes a picture of a chunk too short to hold one";
constexpr const char* notAviErrorCode =
    "Wine's AVIFileOpen answers a file that is no AVI with AVIERR_FILEREAD, not AVIERR_BADFORMAT";
constexpr const char* noIndexScan =
    "Wine's AVIFile finds no picture in a file whose idx1 index is missing or points nowhere";
constexpr const char* crashOnDamagedIndex =
    "Wine's AVIFileOpen crashes (a page fault in AVIFILE_LoadIndex) on files with a damaged index";

// Windows Media, capture
constexpr const char* noWindowsMediaEditor =
    "Wine 8's WMCreateEditor is a stub that gives no editor, so no Windows Media file opens";
constexpr const char* readerHangsOnDamage =
    "Wine's Windows Media reader (GStreamer's) now and then never returns from opening a damaged file";
constexpr const char* noCaptureWindow =
    "Wine 8's capCreateCaptureWindowA gives no window, so the capture source fails before it tries the driver";

}  // namespace wine_difference

// Skips the test under Wine with `reason` (wine_difference's).
#define SKIP_UNDER_WINE(reason)                                          \
    do {                                                                 \
        if (underWine())                                                 \
            GTEST_SKIP() << "known difference under Wine: " << (reason); \
    } while (0)

// Skips every test of a program under Wine, for a difference that reaches
// them all: `::testing::AddGlobalTestEnvironment(new skip_under_wine(reason))`.
class skip_under_wine : public ::testing::Environment {
public:
    explicit skip_under_wine(std::string reason) : reason_(std::move(reason)) {}
    void SetUp() override { SKIP_UNDER_WINE(reason_); }

private:
    std::string reason_;
};
