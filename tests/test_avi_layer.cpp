// The AVI file layer: container reading with every kind of index, the
// stream calls and their result codes, the frame decoder's bitmaps, and
// sample times at every rate as far as the source's frames and time stamps.
#include "avi_fixture.h"
#include "avi_opened.h"
#include "test_files.h"

#include "tarvo.h"
#include "avi_container.h"
#include <vfw.h>
#include "tarvo/video/vs_file_avi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Distinct bytes for every frame.
std::string pattern(std::size_t bytes, int frame)
{
    // Byte i of frame f is (f * 31 + i * 7 + 1) mod 256: frame 0 starts 1, 8, 15 and frame 1
    // starts 32, 39, 46. Neighbouring frames differ at every byte, so a picture taken from the
    // wrong sample shows.
    std::string s(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i)
        s[i] = static_cast<char>((frame * 31 + i * 7 + 1) & 0xFF);
    return s;
}

// Every test below builds on this: the fixture's defaults with the given number of frames, each
// frame carrying its own pattern.
avi_fixture rawFixture(int frames)
{
    avi_fixture f;  // 5 x 3, 24 bits: rows of 15 bytes padded to 16
    for (int k = 0; k < frames; ++k)
        f.frames.push_back(pattern(16 * 3, k));
    return f;
}

} // namespace

TEST(avi_layer, resultCodesHaveTheirWindowsValues)
{
    // The decimal forms of AVIERR_BADFORMAT and REGDB_E_CLASSNOTREG are pinned as signed values
    // because the same two numbers appear in the standard error line that avi_rates expects from
    // opening a source.
    EXPECT_EQ(AVIERR_OK, 0);
    EXPECT_EQ(AVIERR_BADFORMAT, -2147205018);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, -2147221164);
    EXPECT_EQ(AVIERR_FILEOPEN, static_cast<HRESULT>(0x8004406Fu));
    EXPECT_EQ(AVIERR_FILEREAD, static_cast<HRESULT>(0x8004406Du));
    EXPECT_EQ(AVIERR_NODATA, static_cast<HRESULT>(0x80044073u));
    EXPECT_EQ(AVIERR_MEMORY, static_cast<HRESULT>(0x80044067u));
    // The info structure must keep its 140-byte Windows size, since callers pass sizeof info to
    // AVIStreamInfoA.
    EXPECT_EQ(sizeof(AVISTREAMINFOA), 140u);
    EXPECT_EQ(streamtypeVIDEO, 0x73646976u);
}

// kind and framesPerRiff go to the fixture's writer, and source is the indexSource text the
// container must report. The two OpenDML cases differ only in framesPerRiff: one RIFF list against
// several AVIX lists.
struct index_case {
    const char* name;
    avi_fixture::index_kind kind;
    int framesPerRiff;
    const char* source;
};

class avi_index_kinds : public ::testing::TestWithParam<index_case> {};

// Every index kind finds every chunk; OpenDML's indexes win over an idx1
// that covers only the first RIFF list.
TEST_P(avi_index_kinds, deliversEveryFrameExactly)
{
    scratch_dir dir;
    avi_fixture f = rawFixture(8);
    f.index = GetParam().kind;
    f.framesPerRiff = GetParam().framesPerRiff;
    f.write(dir / "x.avi");

    // The container is opened directly, apart from the AVI calls, so the test can see which index
    // it chose: idx1, indx or scan.
    avi_container container((dir / "x.avi").c_str());
    ASSERT_EQ(container.streams().size(), 1u);
    EXPECT_STREQ(container.streams()[0].indexSource, GetParam().source);

    opened_avi avi(dir / "x.avi");
    ASSERT_EQ(avi.result, AVIERR_OK);
    ASSERT_NE(avi.frame, nullptr);
    ASSERT_EQ(AVIStreamLength(avi.stream), 8);
    // The order jumps forward and back and returns to 0 at the end, so a frame read after others
    // must still come from its own chunk, not from whatever was read last.
    for (int k : {0, 7, 3, 4, 1, 2, 6, 5, 0})
        EXPECT_EQ(avi.pixels(k), f.frames[k]) << "sample " << k;
}

// Both OpenDML cases must report indx, the one with AVIX extension lists included; a file without
// an index is read by scanning movi.
INSTANTIATE_TEST_SUITE_P(kinds, avi_index_kinds,
                         ::testing::Values(index_case{"idx1_relative", avi_fixture::idx1_relative, 0, "idx1"},
                                           index_case{"idx1_absolute", avi_fixture::idx1_absolute, 0, "idx1"},
                                           index_case{"no_index", avi_fixture::no_index, 0, "scan"},
                                           index_case{"opendml_one_riff", avi_fixture::opendml, 0, "indx"},
                                           index_case{"opendml_avix", avi_fixture::opendml, 3, "indx"}),
                         [](const ::testing::TestParamInfo<index_case>& i) { return std::string(i.param.name); });

TEST(avi_layer, keyFlagsComeFromIdx1AndFromIx)
{
    scratch_dir dir;
    for (auto kind : {avi_fixture::idx1_relative, avi_fixture::opendml}) {
        avi_fixture f = rawFixture(6);
        f.index = kind;
        // With four frames per RIFF, the OpenDML file gets a second RIFF list for frames 4 and 5,
        // so their flags must be read from past the first list.
        f.framesPerRiff = 4;
        // Keys fall at 0, 3 and 5 only, so an index that marks every entry key fails at entries 1,
        // 2 and 4.
        f.keys = {true, false, false, true, false, true};
        f.write(dir / "k.avi");
        avi_container container((dir / "k.avi").c_str());
        const auto& index = container.streams()[0].index;
        // Either index kind must list all six chunks, one entry per frame.
        ASSERT_EQ(index.size(), kind == avi_fixture::opendml ? 6u : 6u);
        for (std::size_t i = 0; i < index.size(); ++i)
            EXPECT_EQ(index[i].key, f.keys[i]) << "entry " << i << ", " << container.streams()[0].indexSource;
    }
}

// The last extension list lies past 4 GB (a sparse gap): its chunks are
// found through 64-bit offsets in the super index and ix00's base offset.
TEST(avi_layer, openDmlFilePastFourGigabytes)
{
    scratch_dir dir;
    avi_fixture f = rawFixture(9);
    f.index = avi_fixture::opendml;
    f.framesPerRiff = 3;
    // With 9 frames at 3 per RIFF there are three RIFF lists; a gap of 0xFFFFFF00 bytes before the
    // third puts it past 2^32.
    f.gapBeforeLastRiff = 0xFFFFFF00;
    f.write(dir / "big.avi");

    avi_container container((dir / "big.avi").c_str());
    ASSERT_GT(container.file().size(), 0x100000000LL);
    const auto& index = container.streams()[0].index;
    ASSERT_EQ(index.size(), 9u);
    // The last frame's data offset above 2^32 shows that the index kept all 64 bits; a 32-bit
    // offset would wrap back near the file's start.
    EXPECT_GT(index[8].data, 0x100000000LL);

    opened_avi avi(dir / "big.avi");
    ASSERT_NE(avi.frame, nullptr);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(avi.pixels(k), f.frames[k]) << "sample " << k;
}

// A damaged idx1 (offsets pointing nowhere) gives way to a scan of movi.
TEST(avi_layer, damagedIdx1FallsBackToScan)
{
    scratch_dir dir;
    avi_fixture f = rawFixture(4);
    f.write(dir / "d.avi");
    std::string bytes = readFile(dir / "d.avi");
    const std::size_t idx1 = bytes.rfind("idx1");
    ASSERT_NE(idx1, std::string::npos);
    // Skipping idx1's tag and size (8) and the first entry's ckid and flags (8) lands on its
    // little-endian offset. Setting the offset's third byte to 0x7F makes it at least 0x7F0000,
    // far past this small file.
    bytes[idx1 + 8 + 8 + 2] = '\x7F';  // first entry's offset beyond the file
    writeFile(dir / "d.avi", bytes);

    avi_container container((dir / "d.avi").c_str());
    // The container drops the whole idx1, not just the bad entry, and every frame is still found
    // by the scan.
    EXPECT_STREQ(container.streams()[0].indexSource, "scan");
    opened_avi avi(dir / "d.avi");
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(avi.pixels(k), f.frames[k]);
}

// A lying index entry (the right place is found, but the chunk there is of
// another size) gives no picture rather than wrong bytes.
TEST(avi_layer, lyingEntryGivesNoPicture)
{
    scratch_dir dir;
    avi_fixture f = rawFixture(3);
    f.write(dir / "l.avi");
    std::string bytes = readFile(dir / "l.avi");
    const std::size_t idx1 = bytes.rfind("idx1");
    // Entries are 16 bytes, so +16 reaches the second entry and +12 reaches its size field. The
    // low byte goes from 48 to 60 while the offset still points at the right chunk.
    bytes[idx1 + 8 + 16 + 12] = 60;  // second entry: 60 bytes instead of 48
    writeFile(dir / "l.avi", bytes);

    opened_avi avi(dir / "l.avi");
    ASSERT_NE(avi.frame, nullptr);
    EXPECT_EQ(avi.pixels(0), f.frames[0]);
    // The mismatch yields an empty picture for sample 1 only. The error text names the offset
    // taken from the index and the size the index claimed.
    EXPECT_EQ(avi.pixels(1), "");
    EXPECT_STREQ(AVIGetLastErrorText(), "the index points at offset 280, where no chunk of stream 0 with 60 bytes is");
    // A failed sample does not spoil later reads: sample 2 still comes from its own chunk.
    EXPECT_EQ(avi.pixels(2), f.frames[2]);
}

TEST(avi_layer, emptyChunkRepeatsThePictureBeforeIt)
{
    scratch_dir dir;
    avi_fixture f = rawFixture(4);
    // A cleared frame is written as a zero-length chunk.
    f.frames[2].clear();
    f.write(dir / "e.avi");
    opened_avi avi(dir / "e.avi");
    // Sample 2 gives frame 1's bytes, and sample 3 is still its own frame afterwards.
    EXPECT_EQ(avi.pixels(2), f.frames[1]);
    EXPECT_EQ(avi.pixels(3), f.frames[3]);

    f.frames[0].clear();  // nothing before it to repeat
    f.write(dir / "e0.avi");
    opened_avi first(dir / "e0.avi");
    // With no earlier picture to repeat, the empty first chunk yields an empty result, while
    // sample 1 still decodes.
    EXPECT_EQ(first.pixels(0), "");
    EXPECT_EQ(first.pixels(1), f.frames[1]);
}

TEST(avi_layer, unpaddedRowsArePadded)
{
    scratch_dir dir;
    avi_fixture f;
    // 45 bytes are three rows of 15 with no padding, although the header's 5 x 3 pixels at 24 bits
    // call for 16-byte rows.
    f.frames = {pattern(15 * 3, 0)};
    f.write(dir / "u.avi");
    opened_avi avi(dir / "u.avi");
    const std::string got = avi.pixels(0);
    // The layer returns the padded size, 3 rows of 16. Only the first 15 bytes of each row are
    // compared, because the test does not fix the pad byte's value.
    ASSERT_EQ(got.size(), 48u);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(got.substr(16 * y, 15), f.frames[0].substr(15 * y, 15)) << "row " << y;
}

TEST(avi_layer, bitmapHeaderIsTheFormatBlockWithPlainRgb)
{
    scratch_dir dir;
    avi_fixture f = rawFixture(1);
    // A negative height marks top-down rows. The first 16 bytes compared below include biHeight,
    // so the bitmap must keep the sign.
    f.height = -3;
    // Nine bytes of codec data after the 40-byte header make a 49-byte format block.
    f.formatExtra = "codecdata";
    f.write(dir / "h.avi");
    opened_avi avi(dir / "h.avi");
    ASSERT_NE(avi.frame, nullptr);
    const auto* bitmap = static_cast<const unsigned char*>(AVIStreamGetFrame(avi.frame, 0));
    ASSERT_NE(bitmap, nullptr);
    LONG size = 0;
    // A null buffer asks only for the size the block needs.
    ASSERT_EQ(AVIStreamReadFormat(avi.stream, 0, nullptr, &size), AVIERR_OK);
    ASSERT_EQ(size, 49);
    std::vector<unsigned char> format(static_cast<std::size_t>(size));
    ASSERT_EQ(AVIStreamReadFormat(avi.stream, 0, format.data(), &size), AVIERR_OK);
    EXPECT_EQ(std::memcmp(format.data() + 40, "codecdata", 9), 0);
    EXPECT_EQ(std::memcmp(bitmap, format.data(), 16), 0);  // up to the compression field
    // Bytes 16 to 23 are not compared with the format block: the compression field and biSizeImage
    // may differ there, and biSizeImage's low byte must be 48, the padded picture size.
    EXPECT_EQ(bitmap[20], 48);                              // biSizeImage
    EXPECT_EQ(std::memcmp(bitmap + 24, format.data() + 24, 25), 0);
    // The pixels follow the whole 49-byte block, codec data included, and keep the file's row
    // order.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap) + 49, 48), f.frames[0]);  // stored order

    // A buffer smaller than the block is accepted: the call succeeds and leaves size at 10 instead
    // of reporting 49.
    LONG small = 10;
    ASSERT_EQ(AVIStreamReadFormat(avi.stream, 0, format.data(), &small), AVIERR_OK);
    EXPECT_EQ(small, 10);
}

TEST(avi_layer, streamInformationComesFromTheStreamHeader)
{
    scratch_dir dir;
    avi_fixture f = rawFixture(4);
    f.rate = 30000;
    f.scale = 1001;
    f.start = 2;
    f.length = 100;  // a header that claims more than the index holds
    f.write(dir / "i.avi");
    opened_avi avi(dir / "i.avi");
    ASSERT_EQ(avi.result, AVIERR_OK);
    AVISTREAMINFOA info;
    // Filling the structure with 0xAB makes any field the call leaves unwritten show up, such as
    // szName, which must come back as an empty string.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(AVIStreamInfoA(avi.stream, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.fccType, streamtypeVIDEO);
    EXPECT_EQ(info.dwRate, 30000u);
    EXPECT_EQ(info.dwScale, 1001u);
    EXPECT_EQ(info.dwStart, 2u);
    // dwLength counts the four indexed chunks, not the header's 100.
    EXPECT_EQ(info.dwLength, 4u);
    // rcFrame spans the picture, 5 x 3.
    EXPECT_EQ(info.rcFrame.right, 5);
    EXPECT_EQ(info.rcFrame.bottom, 3);
    EXPECT_EQ(info.szName[0], '\0');
    EXPECT_EQ(AVIStreamStart(avi.stream), 2);
    EXPECT_EQ(AVIStreamLength(avi.stream), 4);
    // Samples count from the start: sample 2 is the first chunk.
    EXPECT_EQ(avi.pixels(2), f.frames[0]);
    EXPECT_EQ(avi.pixels(5), f.frames[3]);
    // Samples before the start (1), or at start plus length (6), lie outside the stream and give
    // no picture.
    EXPECT_EQ(avi.pixels(1), "");
    EXPECT_EQ(avi.pixels(6), "");
}

// Sample times at every rate: a sample's time is rounded to the nearest
// millisecond; a time gives the sample whose span holds it, kept within the
// stream, so that the stream's first sample comes back from its own time.
struct time_case {
    const char* name;
    DWORD rate, scale, start;
    std::vector<std::pair<LONG, LONG>> sampleToTime;  // sample, milliseconds
    std::vector<std::pair<LONG, LONG>> timeToSample;  // milliseconds, sample
};

class avi_sample_times : public ::testing::TestWithParam<time_case> {};

TEST_P(avi_sample_times, convertBothWays)
{
    scratch_dir dir;
    // Twenty frames set the upper limit for time-to-sample: at the NTSC rate, 100000 ms would be
    // sample 2997 but answers 20, which is start plus length.
    avi_fixture f = rawFixture(20);
    f.rate = GetParam().rate;
    f.scale = GetParam().scale;
    f.start = GetParam().start;
    f.write(dir / "t.avi");
    opened_avi avi(dir / "t.avi");
    ASSERT_EQ(avi.result, AVIERR_OK);
    for (const auto& c : GetParam().sampleToTime)
        EXPECT_EQ(AVIStreamSampleToTime(avi.stream, c.first), c.second) << "sample " << c.first;
    for (const auto& c : GetParam().timeToSample)
        EXPECT_EQ(AVIStreamTimeToSample(avi.stream, c.first), c.second) << c.first << " ms";
}

// Writing -longMax - 1 keeps the minimum a LONG expression. These two bounds are the values that
// times beyond 32 bits are kept at.
constexpr LONG longMax = 2147483647, longMin = -longMax - 1;

// At the NTSC rate, sample 1 is 1001/30000 s = 33.37 ms, giving 33, and sample 2 is 66.73 ms,
// giving 67. Going back, 33 ms lies before sample 1's span and answers 0, while 34 ms answers 1.
// At rate 3000, sample 5 is 1.667 ms, giving 2. At rate 0xFFFFFFFF, sample 2147484 is just over
// 0.5 ms and rounds up to 1. In rate_3000_start_8, 3 ms is exactly sample 9's start yet answers 8,
// and 10 ms (sample 30) is kept at 28.
INSTANTIATE_TEST_SUITE_P(
    rates, avi_sample_times,
    ::testing::Values(
        time_case{"ntsc", 30000, 1001, 0,
                  {{0, 0}, {1, 33}, {2, 67}, {3, 100}, {29, 968}, {30, 1001}, {-1, -33}, {2000000000, longMax}},
                  {{0, 0}, {32, 0}, {33, 0}, {34, 1}, {66, 1}, {67, 2}, {-5, 0}, {longMin, 0}, {100000, 20}}},
        time_case{"rate_3000", 3000, 1, 0,
                  {{1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}},
                  {{0, 0}, {1, 3}, {2, 6}, {6, 18}, {7, 20}, {longMax, 20}}},
        time_case{"rate_10000", 10000, 1, 0, {{4, 0}, {5, 1}, {-5, -1}, {-4, 0}}, {{0, 0}, {1, 10}, {2, 20}}},
        time_case{"rate_max", 0xFFFFFFFF, 1, 0,
                  {{2147483, 0}, {2147484, 1}, {longMax, 500}, {longMin, -500}},
                  {{0, 0}, {1, 20}}},
        time_case{"scale_max", 1, 0xFFFFFFFF, 0,
                  {{0, 0}, {1, longMax}, {-1, longMin}, {longMax, longMax}},
                  {{0, 0}, {longMax, 0}, {-1, 0}}},
        time_case{"rate_and_scale_max", 0xFFFFFFFF, 0xFFFFFFFF, 0,
                  {{1, 1000}, {2147483, 2147483000}, {2147484, longMax}},
                  {{999, 0}, {1000, 1}, {19999, 19}, {20000, 20}}},
        // The first sample's time (2.67 ms, rounded up to 3) lies in the span of the next one.
        time_case{"rate_3000_start_8", 3000, 1, 8,
                  {{8, 3}, {9, 3}, {0, 0}},
                  {{0, 8}, {2, 8}, {3, 8}, {4, 12}, {9, 27}, {10, 28}}},
        // The first sample's time is past 2^31 - 1 ms: it answers 2^31 - 1.
        time_case{"start_past_the_time_range", 30000, 1001, 0x7FFFFFF0,
                  {{0x7FFFFFF0, longMax}, {1000, 33367}},
                  {{32767, 0x7FFFFFF0}, {longMax, 0x7FFFFFF0}, {0, 0x7FFFFFF0}}}),
    [](const ::testing::TestParamInfo<time_case>& i) { return std::string(i.param.name); });

// The reader finds its start sample as the time of AVIStreamStart, limited
// to 32767 ms, converted back: that must be AVIStreamStart at every rate and
// scale.
TEST(avi_layer, firstSampleComesBackFromItsTime)
{
    // Each of the 13 x 5 x 9 = 585 combinations of rate, scale and start is written as its own
    // file and must send the first sample's time back to that sample.
    scratch_dir dir;
    avi_fixture f = rawFixture(1);
    f.write(dir / "s.avi");
    const std::string bytes = readFile(dir / "s.avi");
    // The first strh is the stream header of this one-stream file. After its 8-byte tag and size
    // comes the header body, where dwScale, dwRate and dwStart sit at offsets 20, 24 and 28.
    const std::size_t strh = bytes.find("strh");
    ASSERT_NE(strh, std::string::npos);
    // Stores v little-endian, as the AVI header does.
    auto put32 = [](std::string& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    };
    for (DWORD rate : {1u, 2u, 999u, 1000u, 1001u, 1999u, 2001u, 3000u, 10000u, 30000u, 1000000u, 0x7FFFFFFFu,
                       0xFFFFFFFFu})
        for (DWORD scale : {1u, 3u, 1001u, 1000000u, 0xFFFFFFFFu})
            for (DWORD start : {0u, 1u, 2u, 3u, 7u, 8u, 1000u, 123457u, 0x7FFFFFF0u}) {
                // Each case starts from the unmodified bytes, so only the three fields change.
                std::string b = bytes;
                put32(b, strh + 8 + 20, scale);
                put32(b, strh + 8 + 24, rate);
                put32(b, strh + 8 + 28, start);
                writeFile(dir / "v.avi", b);
                opened_avi avi(dir / "v.avi");
                ASSERT_EQ(avi.result, AVIERR_OK);
                const LONG first = AVIStreamStart(avi.stream);
                // For a start such as 0x7FFFFFF0 at the NTSC rate, the time exceeds 32767 ms. The
                // limited time then lies before the start's span, and it must still answer the
                // start.
                const LONG time = std::min<LONG>(AVIStreamSampleToTime(avi.stream, first), 32767);
                ASSERT_EQ(AVIStreamTimeToSample(avi.stream, time), LONG(start))
                    << rate << " / " << scale << ", start " << start;
            }
}

TEST(avi_layer, streamWithoutRateHasNoTimes)
{
    scratch_dir dir;
    avi_fixture f = rawFixture(1);
    // With dwRate 0 no sample has a time, and both conversions answer -1.
    f.rate = 0;
    f.write(dir / "z.avi");
    opened_avi zero(dir / "z.avi");
    EXPECT_EQ(AVIStreamSampleToTime(zero.stream, 1), -1);
    EXPECT_EQ(AVIStreamTimeToSample(zero.stream, 1), -1);
    EXPECT_EQ(zero.pixels(0), f.frames[0]);  // the pictures do not need a rate
}

// Every frame of a stream at any rate, through the source and through the
// exports, with its time stamp: milliseconds from the stream's first frame.
struct rate_case {
    const char* name;
    DWORD rate, scale, start;
    // The rate divided by the scale, compared exactly with what the source and the export report.
    double fps;
    // Expected time stamps of frames 0 to 4, in milliseconds from the stream's first frame.
    std::int32_t stamps[5];
};

class avi_rates : public ::testing::TestWithParam<rate_case> {};

TEST_P(avi_rates, everyFrameWithItsTimeStamp)
{
    const rate_case& c = GetParam();
    scratch_dir dir;
    avi_fixture f;  // 5 x 3 pixels of 24 bits, every byte of frame k is 'a' + k
    for (int k = 0; k < 5; ++k)
        f.frames.push_back(std::string(48, static_cast<char>('a' + k)));
    f.rate = c.rate;
    f.scale = c.scale;
    f.start = c.start;
    const std::string path = dir / "r.avi";
    f.write(path);

    testing::internal::CaptureStderr();
    // The source is built from the path alone; its standard error output is checked right after
    // construction.
    std::unique_ptr<vs_file_avi> source(new vs_file_avi(vs_file_args{path.c_str()}));
    // Opening prints one line: 0: followed by the same two decimal numbers checked in
    // resultCodesHaveTheirWindowsValues.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "0:-2147205018,-2147221164\n");
    ASSERT_EQ(source->size(), 5);
    EXPECT_EQ(source->fps(), c.fps);
    img_wrap image;
    // Frames are read forward and then revisited out of order, so each seek must reposition rather
    // than step on.
    for (int k : {0, 1, 2, 3, 4, 3, 0, 4, 1, 2}) {
        source->seek(k);
        source->getFrame(image);
        // Only 45 bytes are compared. Every byte of frame k is the same character, so the check
        // holds whatever row padding the image uses.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.rawBits()), 45), std::string(45, 'a' + k)) << k;
        // The start cases expect the same stamps as start 0, so a stamp depends only on the
        // distance from the first frame. In rate_3000_start_8, frame 2 is sample 10 at 3.33 ms and
        // frame 0 is sample 8 at 2.67 ms, yet the stamp is 1: the rounded time of 2 samples, 0.67
        // ms.
        EXPECT_EQ(source->timestamp(), c.stamps[k]) << k;
    }
    // The source is destroyed before the export opens the same file.
    source.reset();

    testing::internal::CaptureStderr();
    const std::int32_t handle = ext_tarvo_createVSFile(path.c_str());
    // The export adds a line with its own name and the path ahead of the source's line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ext_tarvo_createVSFile: " + path + "\n0:-2147205018,-2147221164\n");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(ext_tarvo_size(handle), 5);
    EXPECT_EQ(ext_tarvo_fps(handle), c.fps);
    std::vector<unsigned char> buffer(45);
    for (int k : {4, 2, 0, 3, 1}) {
        ASSERT_EQ(ext_tarvo_seek(handle, k), 0);
        // msDayUtc starts at -7, so a getFrame that does not set the stamp fails the check, even
        // where the expected stamp is 0.
        ext_tarvo_frame frame{buffer.data(), -7};
        ASSERT_EQ(ext_tarvo_getFrame(handle, &frame), 0) << k;
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(45, 'a' + k)) << k;
        EXPECT_EQ(frame.msDayUtc, c.stamps[k]) << k;
    }
    EXPECT_EQ(ext_tarvo_destroy(handle), 0);
}

// In scale_max one frame lasts 4294967295 s, so frame 1's time of about 4.29e12 ms is kept at
// longMax. In rate_and_scale_max_start_2 the rate is one frame per second, so stamps are 1000 ms
// apart.
INSTANTIATE_TEST_SUITE_P(
    rates, avi_rates,
    ::testing::Values(rate_case{"rate_3000", 3000, 1, 0, 3000.0, {0, 0, 1, 1, 1}},
                      rate_case{"rate_3000_start_8", 3000, 1, 8, 3000.0, {0, 0, 1, 1, 1}},
                      rate_case{"rate_10000", 10000, 1, 0, 10000.0, {0, 0, 0, 0, 0}},
                      rate_case{"rate_10000_start_3", 10000, 1, 3, 10000.0, {0, 0, 0, 0, 0}},
                      rate_case{"rate_max", 0xFFFFFFFF, 1, 0, 4294967295.0, {0, 0, 0, 0, 0}},
                      rate_case{"rate_max_start_5", 0xFFFFFFFF, 1, 5, 4294967295.0, {0, 0, 0, 0, 0}},
                      rate_case{"ntsc", 30000, 1001, 0, 30000.0 / 1001.0, {0, 33, 67, 100, 133}},
                      rate_case{"ntsc_start_7", 30000, 1001, 7, 30000.0 / 1001.0, {0, 33, 67, 100, 133}},
                      rate_case{"ntsc_start_past_the_time_range", 30000, 1001, 0x7FFFFFF0, 30000.0 / 1001.0,
                                {0, 33, 67, 100, 133}},
                      // A frame every 49.7 days: time stamps past 2^31 - 1 ms answer 2^31 - 1.
                      rate_case{"scale_max", 1, 0xFFFFFFFF, 0, 1.0 / 4294967295.0,
                                {0, longMax, longMax, longMax, longMax}},
                      rate_case{"scale_max_start_1", 1, 0xFFFFFFFF, 1, 1.0 / 4294967295.0,
                                {0, longMax, longMax, longMax, longMax}},
                      rate_case{"rate_and_scale_max_start_2", 0xFFFFFFFF, 0xFFFFFFFF, 2, 1.0,
                                {0, 1000, 2000, 3000, 4000}}),
    [](const ::testing::TestParamInfo<rate_case>& i) { return std::string(i.param.name); });

// The bytes of a file that must fail to open, with the result code and last-error text expected
// for it.
struct open_failure {
    const char* name;
    std::string bytes;
    HRESULT result;
    const char* reason;  // the layer's last-error text
};

TEST(avi_layer, openingReportsWhyItFails)
{
    scratch_dir dir;
    // The WAVE and AVI headers hold NUL bytes, so they are built with an explicit length of 12; a
    // plain literal would stop at the first NUL.
    const open_failure cases[] = {
        {"empty", "", AVIERR_BADFORMAT, "file too short for a RIFF header"},
        {"text", "just some text, no RIFF here\n", AVIERR_BADFORMAT, "not a RIFF file"},
        {"wave", std::string("RIFF\x04\0\0\0WAVE", 12), REGDB_E_CLASSNOTREG, "RIFF form WAVE has no handler"},
        {"no header list", std::string("RIFF\x04\0\0\0AVI ", 12), AVIERR_BADFORMAT, "no header list (hdrl)"},
    };
    for (const auto& c : cases) {
        writeFile(dir / "f.avi", c.bytes);
        // file starts non-null so the test sees that a failed open sets it to nullptr.
        PAVIFILE file = reinterpret_cast<PAVIFILE>(1);
        EXPECT_EQ(AVIFileOpenA(&file, (dir / "f.avi").c_str(), OF_READ, nullptr), c.result) << c.name;
        EXPECT_EQ(file, nullptr) << c.name;
        EXPECT_STREQ(AVIGetLastErrorText(), c.reason) << c.name;
    }
    PAVIFILE file = nullptr;
    EXPECT_EQ(AVIFileOpenA(&file, (dir / "missing.avi").c_str(), OF_READ, nullptr), AVIERR_FILEOPEN);
    // A directory path fails the same way as a missing file.
    EXPECT_EQ(AVIFileOpenA(&file, dir.path().c_str(), OF_READ, nullptr), AVIERR_FILEOPEN);

    rawFixture(1).write(dir / "ok.avi");
    // Opening for writing is refused with AVIERR_READONLY.
    EXPECT_EQ(AVIFileOpenA(&file, (dir / "ok.avi").c_str(), OF_WRITE, nullptr), AVIERR_READONLY);
    AVIFileExit();  // the library's own start is undone for a moment
    EXPECT_EQ(AVIFileOpenA(&file, (dir / "ok.avi").c_str(), OF_READ, nullptr), CO_E_NOTINITIALIZED);
    // The library is started again so the remaining calls here, and later tests, work.
    AVIFileInit();
    ASSERT_EQ(AVIFileOpenA(&file, (dir / "ok.avi").c_str(), OF_READ, nullptr), AVIERR_OK);
    PAVISTREAM stream = nullptr;
    // The file holds a single video stream. Asking for audio, or for a second video stream, gives
    // AVIERR_NODATA, while type 0 takes the first stream of any type.
    EXPECT_EQ(AVIFileGetStream(file, &stream, streamtypeAUDIO, 0), AVIERR_NODATA);
    EXPECT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 1), AVIERR_NODATA);
    ASSERT_EQ(AVIFileGetStream(file, &stream, 0, 0), AVIERR_OK);
    // The stream outlives the file handle that gave it.
    EXPECT_EQ(AVIFileRelease(file), 0u);
    EXPECT_EQ(AVIStreamLength(stream), 1);
    EXPECT_EQ(AVIStreamRelease(stream), 0u);
}

// A stream that the frame decoder must refuse, with the last-error text the refusal must leave.
struct decoder_refusal {
    const char* name;
    avi_fixture fixture;
    const char* reason;  // the layer's last-error text
};

// Streams whose pictures cannot be had in their format block's layout get no decoder.
TEST(avi_layer, decoderRefusesWhatItCannotDeliver)
{
    // Each case is the two-frame raw fixture with one change applied.
    auto with = [](auto change) {
        avi_fixture f = rawFixture(2);
        change(f);
        return f;
    };
    // The MJPG case shows that opening a decoder already decodes sample 0: the pattern bytes are
    // no JPEG data, so the open fails with the decoder's own text.
    const decoder_refusal cases[] = {
        {"unknown codec", with([](avi_fixture& f) { f.compression = mmioFOURCC('A', 'B', 'C', 'D'); }),
         "no decoder for compression 'ABCD'"},
        {"4-bit pixels", with([](avi_fixture& f) { f.bitCount = 4; }),
         "uncompressed pictures of 4 bits"},
        {"12-bit I420", with([](avi_fixture& f) { f.compression = mmioFOURCC('I', '4', '2', '0'); f.bitCount = 12; }),
         "no decoded layout of 12 bits per pixel"},
        {"width 0", with([](avi_fixture& f) { f.width = 0; }),
         "picture of 0 x 3 pixels (header size 40)"},
        {"negative width", with([](avi_fixture& f) { f.width = -5; }),
         "picture of -5 x 3 pixels (header size 40)"},
        {"height 0", with([](avi_fixture& f) { f.height = 0; }),
         "picture of 5 x 0 pixels (header size 40)"},
        {"larger than the file", with([](avi_fixture& f) { f.width = 30000; f.height = 30000; }),
         "picture of 30000 x 30000 pixels is too large"},
        {"one row more than an 8K frame", with([](avi_fixture& f) { f.width = 8192; f.height = 4321; }),
         "picture of 8192 x 4321 pixels is too large"},
        {"a row of more pixels than an 8K frame", with([](avi_fixture& f) { f.width = 40000000; f.height = 1; }),
         "picture of 40000000 x 1 pixels is too large"},
        {"undecodable MJPEG", with([](avi_fixture& f) { f.compression = mmioFOURCC('M', 'J', 'P', 'G'); }),
         "picture of sample 0: the decoder fails on chunk 0: Invalid data found when processing input"},
        {"short format block", with([](avi_fixture& f) { f.biSize = 12; }),
         "picture of 5 x 3 pixels (header size 12)"},
        {"audio stream", with([](avi_fixture& f) { f.streamType = "auds"; }),
         "stream 0 is no video stream"},
    };
    scratch_dir dir;
    // Opening the file and the stream must still succeed; only AVIStreamGetFrameOpen refuses, so
    // each reason comes from the decoder setup.
    for (const auto& c : cases) {
        c.fixture.write(dir / "r.avi");
        PAVIFILE file = nullptr;
        ASSERT_EQ(AVIFileOpenA(&file, (dir / "r.avi").c_str(), OF_READ, nullptr), AVIERR_OK) << c.name;
        PAVISTREAM stream = nullptr;
        ASSERT_EQ(AVIFileGetStream(file, &stream, 0, 0), AVIERR_OK) << c.name;
        EXPECT_EQ(AVIStreamGetFrameOpen(stream, nullptr), nullptr) << c.name;
        EXPECT_STREQ(AVIGetLastErrorText(), c.reason) << c.name;
        AVIStreamRelease(stream);
        AVIFileRelease(file);
    }
}

TEST(avi_layer, wantedFormatMustBeTheStreamsOwn)
{
    scratch_dir dir;
    rawFixture(1).write(dir / "w.avi");
    opened_avi avi(dir / "w.avi");
    // The wanted header describes exactly the stream's own picture: a 40-byte header, 5 x 3
    // pixels, 24 bits, and biCompression 0 left by the memset.
    BITMAPINFOHEADER wanted;
    std::memset(&wanted, 0, sizeof wanted);
    wanted.biSize = 40;
    wanted.biWidth = 5;
    wanted.biHeight = 3;
    wanted.biBitCount = 24;
    PGETFRAME same = AVIStreamGetFrameOpen(avi.stream, &wanted);
    EXPECT_NE(same, nullptr);
    AVIStreamGetFrameClose(same);
    // Asking for 32 bits gets no decoder, and the error text names the stream's own layout.
    wanted.biBitCount = 32;
    EXPECT_EQ(AVIStreamGetFrameOpen(avi.stream, &wanted), nullptr);
    EXPECT_STREQ(AVIGetLastErrorText(), "only the stream's own layout: 5 x 3 pixels, 24 bits, uncompressed");
}

TEST(avi_layer, nullHandlesAreRefused)
{
    // Each call given a null handle answers its failure value (-1, nullptr or AVIERR_BADHANDLE),
    // and releasing null answers a count of 0.
    EXPECT_EQ(AVIStreamLength(nullptr), -1);
    EXPECT_EQ(AVIStreamStart(nullptr), -1);
    EXPECT_EQ(AVIStreamSampleToTime(nullptr, 0), -1);
    EXPECT_EQ(AVIStreamGetFrameOpen(nullptr, nullptr), nullptr);
    EXPECT_EQ(AVIStreamGetFrame(nullptr, 0), nullptr);
    EXPECT_EQ(AVIStreamGetFrameClose(nullptr), AVIERR_BADHANDLE);
    EXPECT_EQ(AVIFileRelease(nullptr), 0u);
    EXPECT_EQ(AVIStreamRelease(nullptr), 0u);
    LONG size = 0;
    EXPECT_EQ(AVIStreamReadFormat(nullptr, 0, nullptr, &size), AVIERR_BADHANDLE);
    AVISTREAMINFOA info;
    EXPECT_EQ(AVIStreamInfoA(nullptr, &info, sizeof info), AVIERR_BADHANDLE);
    // A null out-pointer gives AVIERR_BADPARAM rather than AVIERR_FILEOPEN for the absent x.avi,
    // so the parameter is checked before the file.
    EXPECT_EQ(AVIFileOpenA(nullptr, "x.avi", OF_READ, nullptr), AVIERR_BADPARAM);
}
