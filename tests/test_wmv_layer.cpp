// The Windows Media layer on its own: outputs and media types, samples by
// frame and by time against ffmpeg's decode and the packets decoded for them,
// the header attributes, encrypted content, the ASF header reader on damaged
// headers and the data packets, byte by byte, whole, damaged and cut short.
#include "decode_work.h"
#include "failure_text.h"
#include "wmv_reader.h"
#include "wmv_test_files.h"

#include "asf_header.h"
#include "wm_asf_file.h"
#include "wm_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

namespace {

const WM_MEDIA_TYPE& typeOf(const std::vector<BYTE>& buffer)
{
    return *reinterpret_cast<const WM_MEDIA_TYPE*>(buffer.data());
}

VIDEOINFOHEADER videoInfo(const std::vector<BYTE>& buffer)
{
    VIDEOINFOHEADER v;
    std::memcpy(&v, typeOf(buffer).pbFormat, sizeof v);
    return v;
}

} // namespace

// The video output announces packed bottom-up 24-bit RGB; an audio stream
// before it is output 0 and keeps its own stream number.
TEST(wmv_layer, outputsAndTheirMediaTypes)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"after_audio", "162x37", 10, 12, "-c:v wmv2", true}, path);
    opened_wmv file(path);
    ASSERT_EQ(file.result, S_OK);
    DWORD outputs = 0;
    ASSERT_EQ(file.reader->GetOutputCount(&outputs), S_OK);
    ASSERT_EQ(outputs, 2u);
    WORD streams[2] = {0, 0};
    file.reader->GetStreamNumberForOutput(0, &streams[0]);
    file.reader->GetStreamNumberForOutput(1, &streams[1]);
    EXPECT_EQ(streams[0], 1);
    EXPECT_EQ(streams[1], 2);

    EXPECT_TRUE(IsEqualGUID(typeOf(file.mediaType(0)).majortype, WMMEDIATYPE_Audio));
    const std::vector<BYTE> video = file.mediaType(1);
    ASSERT_EQ(video.size(), sizeof(WM_MEDIA_TYPE) + sizeof(VIDEOINFOHEADER));
    const WM_MEDIA_TYPE& t = typeOf(video);
    EXPECT_TRUE(IsEqualGUID(t.majortype, WMMEDIATYPE_Video));
    EXPECT_TRUE(IsEqualGUID(t.subtype, WMMEDIASUBTYPE_RGB24));
    EXPECT_TRUE(IsEqualGUID(t.formattype, WMFORMAT_VideoInfo));
    EXPECT_EQ(t.lSampleSize, 162u * 3 * 37);
    const VIDEOINFOHEADER v = videoInfo(video);
    EXPECT_EQ(v.bmiHeader.biWidth, 162);
    EXPECT_EQ(v.bmiHeader.biHeight, 37);  // positive: bottom row first
    EXPECT_EQ(v.bmiHeader.biBitCount, 24);
    EXPECT_EQ(v.bmiHeader.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(v.AvgTimePerFrame, 1000000);  // 10 frames per second

    // Samples come from the video stream only; each is exactly the packed frame.
    EXPECT_EQ(file.next(1), "");
    EXPECT_EQ(file.result, NS_E_INVALID_REQUEST);
    EXPECT_EQ(file.next(2).size(), 162u * 3 * 37);
}

// Frame p by number, in any order, is ffmpeg's picture p; reading on gives
// the following frames with their times, then no more samples.
TEST(wmv_layer, framesByNumberAndInOrder)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"key_every_25", "160x120", 25, 60, "-c:v wmv2 -g 25"}, path);
    const std::vector<std::string> expected = ffmpegWmvFrames(path, 160, 120, false);
    ASSERT_EQ(expected.size(), 60u);
    opened_wmv file(path);
    ASSERT_EQ(file.result, S_OK);

    std::vector<int> order(60);
    for (int k = 0; k < 60; ++k)
        order[static_cast<std::size_t>(k)] = k;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (int k : order) {
        ASSERT_EQ(file.reader->SetRangeByFrame(1, static_cast<QWORD>(k), 0), S_OK);
        QWORD time = 0;
        ASSERT_TRUE(file.next(1, &time) == expected[static_cast<std::size_t>(k)]) << "frame " << k;
        EXPECT_EQ(time, static_cast<QWORD>(k) * 400000);
    }

    ASSERT_EQ(file.reader->SetRangeByFrame(1, 50, 0), S_OK);
    for (int k = 50; k < 60; ++k) {
        QWORD time = 0;
        ASSERT_TRUE(file.next(1, &time) == expected[static_cast<std::size_t>(k)]) << "frame " << k;
        EXPECT_EQ(time, static_cast<QWORD>(k) * 400000);
    }
    EXPECT_EQ(file.next(1), "");
    EXPECT_EQ(file.result, NS_E_NO_MORE_SAMPLES);
    EXPECT_EQ(file.reader->SetRangeByFrame(1, 60, 0), S_OK);
    EXPECT_EQ(file.next(1), "");
    EXPECT_EQ(file.result, NS_E_NO_MORE_SAMPLES);
    EXPECT_EQ(file.reader->SetRangeByFrame(2, 0, 0), NS_E_INVALID_REQUEST);  // no such stream
}

// By time: the first frame at or after it.
TEST(wmv_layer, framesByTime)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"wmv2_10fps", "176x144", 10, 12, "-c:v wmv2"}, path);
    const std::vector<std::string> expected = ffmpegWmvFrames(path, 176, 144, false);
    opened_wmv file(path);
    const struct {
        QWORD time;
        int frame;
    } cases[] = {{0, 0}, {1, 1}, {1000000, 1}, {1000001, 2}, {7500000, 8}, {11000000, 11}};
    for (const auto& c : cases) {
        ASSERT_EQ(file.reader->SetRange(c.time, 0), S_OK);
        QWORD time = 0;
        EXPECT_TRUE(file.next(1, &time) == expected[static_cast<std::size_t>(c.frame)]) << c.time;
        EXPECT_EQ(time, static_cast<QWORD>(c.frame) * 1000000);
    }
    ASSERT_EQ(file.reader->SetRange(11000001, 0), S_OK);
    EXPECT_EQ(file.next(1), "");
    EXPECT_EQ(file.result, NS_E_NO_MORE_SAMPLES);
}

// Work counted in packets sent to the decoder, on files whose decoders keep
// the stored order: a frame asked for costs at most the packets from the key
// frame at or before it, wherever the reader stood; read in order, each
// packet is decoded once.
class wmv_decoding_work : public ::testing::TestWithParam<ffmpeg_wmv> {};

TEST_P(wmv_decoding_work, noFrameDecodedFromBeforeItsKeyFrame)
{
    const ffmpeg_wmv& c = GetParam();
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv(c, path);
    const probed_stream probed = ffprobeStream(path);
    ASSERT_EQ(probed.packets, c.frames);
    ASSERT_EQ(probed.reorderDelay, 0);
    const std::string size = c.size;
    const std::vector<std::string> expected =
        ffmpegWmvFrames(path, std::stoi(size), std::stoi(size.substr(size.find('x') + 1)), false);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.frames));
    // The packets frame k costs, asked for by number.
    const auto frameCost = [&](opened_wmv& file, int k) {
        std::string got;
        const std::int64_t sent = packetsSentBy([&] {
            file.reader->SetRangeByFrame(1, static_cast<QWORD>(k), 0);
            got = file.next(1);
        });
        EXPECT_TRUE(got == expected[static_cast<std::size_t>(k)]) << c.name << ": frame " << k;
        return sent;
    };
    const auto bound = [&](int k) { return packetsFrom(probed, probed.keyAtOrBefore(k), k); };

    opened_wmv file(path);
    std::int64_t sent = 0;
    for (int k = 0; k < c.frames; ++k)
        sent += packetsSentBy([&] { EXPECT_TRUE(file.next(1) == expected[static_cast<std::size_t>(k)]) << k; });
    EXPECT_EQ(sent, probed.packets) << c.name << ": read in order, a packet is decoded more than once";
    for (int k = c.frames - 1; k >= 0; --k)
        EXPECT_LE(frameCost(file, k), bound(k)) << c.name << ": frame " << k << " read backwards";
    // Each frame by a reader of its own standing at the other end, which holds
    // no picture decoded on the way to the frame.
    for (int k = 0; k < c.frames; ++k) {
        opened_wmv far(path);
        frameCost(far, k < c.frames / 2 ? c.frames - 1 : 0);
        EXPECT_LE(frameCost(far, k), bound(k)) << c.name << ": frame " << k << " after a far one";
    }
}

INSTANTIATE_TEST_SUITE_P(files, wmv_decoding_work,
                         ::testing::Values(ffmpeg_wmv{"wmv2_key_every_12", "64x48", 25, 100, "-c:v wmv2 -g 12"},
                                           ffmpeg_wmv{"msmpeg4_key_every_12", "64x48", 25, 100, "-c:v msmpeg4 -g 12"}),
                         [](const ::testing::TestParamInfo<ffmpeg_wmv>& i) { return std::string(i.param.name); });

TEST(wmv_layer, openingAnswersWhyItFails)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"wmv2_10fps", "176x144", 10, 3, "-c:v wmv2"}, path);
    const std::string bytes = readFile(path);
    EXPECT_EQ(opened_wmv(dir / "missing.wmv").result, NS_E_FILE_OPEN_FAILED);
    writeFile(dir / "text.wmv", "not a Windows Media file\n");
    EXPECT_EQ(opened_wmv(dir / "text.wmv").result, ASF_E_BADFILE);
    writeFile(dir / "cut.wmv", bytes.substr(0, 100));
    EXPECT_EQ(opened_wmv(dir / "cut.wmv").result, ASF_E_BADFILE);

    // A picture size that no frame of the file can code (though libav would allow it):
    // refused before anything is sized for it.
    writeFile(dir / "huge.wmv", withPictureSize(bytes, 8000, 8000));
    EXPECT_EQ(opened_wmv(dir / "huge.wmv").result, NS_E_INVALID_DATA);
    writeFile(dir / "same.wmv", withPictureSize(bytes, 176, 144));
    EXPECT_EQ(opened_wmv(dir / "same.wmv").result, S_OK);

    opened_wmv twice(path);
    std::vector<wchar_t> wide(path.begin(), path.end());
    wide.push_back(0);
    EXPECT_EQ(twice.reader->Open(wide.data()), NS_E_INVALID_REQUEST);
}

// ---- header attributes ----

struct opened_header {
    explicit opened_header(const std::string& path)
    {
        WMCreateEditor(&editor);
        std::vector<wchar_t> wide(path.begin(), path.end());
        wide.push_back(0);
        opened = editor->Open(wide.data());
        editor->QueryInterface(IID_IWMHeaderInfo, reinterpret_cast<void**>(&info));
    }
    ~opened_header()
    {
        info->Release();
        editor->Release();
    }

    HRESULT get(const wchar_t* name, WMT_ATTR_DATATYPE* type, BYTE* value, WORD* length)
    {
        WORD stream = 0;
        return info->GetAttributeByName(&stream, name, type, value, length);
    }

    IWMMetadataEditor* editor = nullptr;
    IWMHeaderInfo* info = nullptr;
    HRESULT opened;
};

TEST(wmv_layer, headerAttributesComeFromTheHeaderObjects)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"wmv2_10fps", "176x144", 10, 12, "-c:v wmv2"}, path);
    opened_header plain(path);
    ASSERT_EQ(plain.opened, S_OK);
    WMT_ATTR_DATATYPE type;
    BOOL seekable = 0;
    WORD length = 4;
    ASSERT_EQ(plain.get(L"Seekable", &type, reinterpret_cast<BYTE*>(&seekable), &length), S_OK);
    EXPECT_EQ(type, WMT_TYPE_BOOL);
    EXPECT_EQ(seekable, 1);
    QWORD duration = 0;
    length = 8;
    ASSERT_EQ(plain.get(L"Duration", &type, reinterpret_cast<BYTE*>(&duration), &length), S_OK);
    EXPECT_EQ(type, WMT_TYPE_QWORD);
    EXPECT_EQ(duration, 12000000u);  // play duration less preroll
    DWORD rate = 0;
    length = 4;
    EXPECT_EQ(plain.get(L"WM/VideoFrameRate", &type, reinterpret_cast<BYTE*>(&rate), &length), ASF_E_NOTFOUND);
    length = 8;
    EXPECT_EQ(plain.get(L"NumberOfFrames", &type, reinterpret_cast<BYTE*>(&duration), &length), ASF_E_NOTFOUND);

    writeFile(dir / "g.wmv", withContentDescription(readFile(path), {{"WM/VideoFrameRate", 3, 30}, {"NumberOfFrames", 4, 7}}));
    opened_header rich(dir / "g.wmv");
    length = 4;
    ASSERT_EQ(rich.get(L"WM/VideoFrameRate", &type, reinterpret_cast<BYTE*>(&rate), &length), S_OK);
    EXPECT_EQ(type, WMT_TYPE_DWORD);
    EXPECT_EQ(rate, 30u);
    length = 0;
    ASSERT_EQ(rich.get(L"NumberOfFrames", &type, nullptr, &length), S_OK);
    EXPECT_EQ(length, 8);
    length = 4;
    EXPECT_EQ(rich.get(L"NumberOfFrames", &type, reinterpret_cast<BYTE*>(&duration), &length), ASF_E_BUFFERTOOSMALL);
    length = 8;
    ASSERT_EQ(rich.get(L"NumberOfFrames", &type, reinterpret_cast<BYTE*>(&duration), &length), S_OK);
    EXPECT_EQ(duration, 7u);
}

// ---- the ASF header reader on damaged headers, byte by byte ----

namespace {

std::string object(const char* guid, const std::string& data) { return asfGuid(guid) + le(24 + data.size(), 8) + data; }

std::string header(const std::string& objects, std::uint64_t size = 0, std::uint32_t count = 1)
{
    return asfGuid("75B22630-668E-11CF-A6D9-00AA0062CE6C") + le(size ? size : 30 + objects.size(), 8) + le(count, 4) +
           std::string("\x01\x02", 2) + objects;
}

std::string fileProperties(std::uint32_t flags)
{
    std::string data(80, '\0');
    putLe(data, 40, 20000000, 8);
    putLe(data, 56, 1000, 8);
    putLe(data, 64, flags, 4);
    return object(asfFileProperties, data);
}

std::string utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii + '\0')
        out += std::string(1, c) + '\0';
    return out;
}

// A Stream Properties object's data: a video stream numbered 1 whose
// type-specific data claims `specificBytes` and holds `specific`.
std::string streamProperties(std::uint32_t specificBytes, const std::string& specific)
{
    return asfGuid(asfVideoMedia) + std::string(16, '\0') + le(0, 8) + le(specificBytes, 4) + le(0, 4) + le(1, 2) +
           le(0, 4) + specific;
}

// Video type-specific data whose format claims `formatBytes` and holds `format`.
std::string videoFormat(std::uint16_t formatBytes, const std::string& format)
{
    return le(16, 4) + le(16, 4) + '\x02' + le(formatBytes, 2) + format;
}

std::string inHeaderExtension(const std::string& objects)
{
    return object(asfHeaderExtension, asfGuid("ABD3D211-A9BA-11cf-8EE6-00C00C205365") + le(6, 2) +
                                          le(objects.size(), 4) + objects);
}

struct damaged_header {
    const char* name;
    std::string bytes;
    const char* text;
};

void PrintTo(const damaged_header& c, std::ostream* os) { *os << c.name; }

const damaged_header damagedHeaders[] = {
    {"too_short", header("").substr(0, 29), "asf_header - no ASF header object at the start"},
    {"not_asf", std::string(40, 'x'), "asf_header - no ASF header object at the start"},
    {"header_larger_than_data", header(fileProperties(2), 5000),
     "asf_header - the header object claims 5000 bytes, 134 are there"},
    {"header_smaller_than_itself", header("", 12), "asf_header - the header object claims 12 bytes, 30 are there"},
    {"object_past_the_header", header(asfGuid(asfFileProperties) + le(1u << 31, 8) + std::string(80, '\0')),
     "asf_header - the object at byte 30 claims 2147483648 bytes, 104 are left in its parent"},
    {"object_of_no_size", header(asfGuid(asfFileProperties) + le(0, 8) + std::string(80, '\0')),
     "asf_header - the object at byte 30 claims 0 bytes, 104 are left in its parent"},
    {"short_file_properties", header(object(asfFileProperties, std::string(10, '\0'))),
     "asf_header - File Properties: its fields needs 80 bytes at byte 0, the object has 10"},
    {"content_name_past_the_object", header(object(asfContentDescription, le(1, 2) + le(0xFFFF, 2) + "ab")),
     "asf_header - Extended Content Description: a name and value header needs 65539 bytes at byte 4, the object "
     "has 6"},
    {"content_count_beyond_its_entries", header(object(asfContentDescription, le(2, 2) + le(4, 2) + utf16("a") +
                                                                                le(3, 2) + le(4, 2) + le(25, 4))),
     "asf_header - Extended Content Description: a name length needs 2 bytes at byte 16, the object has 16"},
    {"content_value_of_unknown_type",
     header(object(asfContentDescription, le(1, 2) + le(4, 2) + utf16("a") + le(9, 2) + le(4, 2) + le(25, 4))),
     "asf_header - Extended Content Description: unknown value type 9"},
    {"content_dword_in_two_bytes",
     header(object(asfContentDescription, le(1, 2) + le(4, 2) + utf16("a") + le(3, 2) + le(2, 2) + le(25, 2))),
     "asf_header - Extended Content Description: a value of type 3 in 2 bytes"},
    {"short_stream_properties", header(object(asfStreamProperties, std::string(10, '\0'))),
     "asf_header - Stream Properties: its fields needs 54 bytes at byte 0, the object has 10"},
    {"type_specific_data_past_the_object", header(object(asfStreamProperties, streamProperties(1000, ""))),
     "asf_header - Stream Properties: the type-specific data needs 1000 bytes at byte 54, the object has 54"},
    {"video_format_shorter_than_a_bitmap_header",
     header(object(asfStreamProperties, streamProperties(31, videoFormat(20, std::string(20, '\0'))))),
     "asf_header - Stream Properties: a video format of 20 bytes, a bitmap header alone has 40"},
    {"video_format_past_its_data",
     header(object(asfStreamProperties, streamProperties(51, videoFormat(400, std::string(40, '\0'))))),
     "asf_header - Stream Properties: the video format needs 400 bytes at byte 11, the object has 51"},
    {"bit_rates_past_the_object",
     header(object("7BF875CE-468D-11D1-8D82-006097C9A2B2", le(3, 2) + le(1, 2) + le(64000, 4))),
     "asf_header - Stream Bitrate Properties: the bit rates needs 18 bytes at byte 2, the object has 8"},
    {"stream_name_past_the_extended_properties",
     header(inHeaderExtension(object(asfExtendedStreamProperties, std::string(48, '\0') + le(1, 2) + le(0, 2) +
                                                                      le(0, 8) + le(1, 2) + le(0, 2) + le(0, 2) +
                                                                      le(500, 2) + "ab"))),
     "asf_header - Extended Stream Properties: a stream name needs 500 bytes at byte 68, the object has 70"},
};

} // namespace

class asf_damaged_headers : public ::testing::TestWithParam<damaged_header> {};

TEST_P(asf_damaged_headers, areRefusedWithTheirPlace)
{
    const std::string& b = GetParam().bytes;
    EXPECT_EQ(failureText([&] { asf_header::parse(reinterpret_cast<const unsigned char*>(b.data()), b.size()); }),
              GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(bytes, asf_damaged_headers, ::testing::ValuesIn(damagedHeaders),
                         [](const ::testing::TestParamInfo<damaged_header>& i) { return std::string(i.param.name); });

// A header held in a Metadata object of the header extension; a record whose
// value length runs past its object is refused, not allocated.
TEST(asf_header_reader, metadataOfTheHeaderExtension)
{
    const auto extension = [](const std::string& records, std::uint16_t count) {
        const std::string metadata = object("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA", le(count, 2) + records);
        return object("5FBF03B5-A92E-11CF-8EE3-00C00C205365",
                      asfGuid("ABD3D211-A9BA-11cf-8EE6-00C00C205365") + le(6, 2) + le(metadata.size(), 4) + metadata);
    };
    const std::string name = utf16("NumberOfFrames");
    const std::string good = header(fileProperties(3) + extension(le(0, 2) + le(0, 2) + le(name.size(), 2) + le(4, 2) +
                                                                      le(8, 4) + name + le(42, 8), 1));
    const asf_header h = asf_header::parse(reinterpret_cast<const unsigned char*>(good.data()), good.size());
    const asf_attribute* frames = h.find(0, u"NumberOfFrames");
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->type, WMT_TYPE_QWORD);
    EXPECT_EQ(frames->value, std::vector<BYTE>({42, 0, 0, 0, 0, 0, 0, 0}));
    const asf_attribute* broadcast = h.find(0, u"Broadcast");
    ASSERT_NE(broadcast, nullptr);
    EXPECT_EQ(broadcast->value, std::vector<BYTE>({1, 0, 0, 0}));
    const asf_attribute* duration = h.find(0, u"Duration");
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->value, std::vector<BYTE>({0x80, 0x96, 0x98, 0, 0, 0, 0, 0}));  // 2 s less 1 s preroll
    EXPECT_EQ(h.find(0, u"WM/VideoFrameRate"), nullptr);

    const std::string bad = header(fileProperties(3) + extension(le(0, 2) + le(0, 2) + le(name.size(), 2) + le(4, 2) +
                                                                     le(0xFFFFFFF0u, 4) + name + le(42, 8), 1));
    EXPECT_EQ(failureText([&] { asf_header::parse(reinterpret_cast<const unsigned char*>(bad.data()), bad.size()); }),
              "asf_header - Metadata: a value needs 4294967280 bytes at byte 44, the object has 52");
}

// A stream that only an Extended Stream Properties object of the Header
// Extension describes, its Stream Properties object inside it after a name
// and a payload extension system: read as one described at the top.
TEST(wmv_layer, streamPropertiesInsideTheHeaderExtension)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"wmv2_10fps", "176x144", 10, 12, "-c:v wmv2"}, path);
    const std::vector<std::string> expected = ffmpegWmvFrames(path, 176, 144, false);
    std::string bytes = readFile(path);
    const std::size_t at = findObject(bytes, asfStreamProperties);
    const std::size_t size = static_cast<std::size_t>(getLe(bytes, at + 16, 8));
    const std::string stream = bytes.substr(at, size);
    bytes.erase(at, size);
    putLe(bytes, 16, getLe(bytes, 16, 8) - size, 8);
    putLe(bytes, 24, getLe(bytes, 24, 4) - 1, 4);
    // start and end time, six rates and sizes, the largest object, flags; stream, language, time per
    // frame; a name, a payload extension system of 3 bytes; the Stream Properties object
    const std::string body = std::string(48, '\0') + le(videoStreamNumber(stream), 2) + le(0, 2) + le(0, 8) +
                             le(1, 2) + le(1, 2) + le(0, 2) + le(4, 2) + std::string("v\0\0\0", 4) + std::string(16, 'g') +
                             le(3, 2) + le(3, 4) + "abc" + stream;
    const std::string object = asfGuid(asfExtendedStreamProperties) + le(24 + body.size(), 8) + body;
    const std::size_t extension = findObject(bytes, asfHeaderExtension);
    putLe(bytes, 16, getLe(bytes, 16, 8) + object.size(), 8);
    putLe(bytes, extension + 16, getLe(bytes, extension + 16, 8) + object.size(), 8);
    putLe(bytes, extension + 24 + 18, getLe(bytes, extension + 24 + 18, 4) + object.size(), 4);
    bytes.insert(extension + 24 + 22, object);
    writeFile(dir / "g.wmv", bytes);

    opened_wmv file(dir / "g.wmv");
    ASSERT_EQ(file.result, S_OK) << WMGetLastErrorText();
    for (std::size_t k = 0; k < expected.size(); ++k)
        ASSERT_TRUE(file.next(1) == expected[k]) << "frame " << k;
    EXPECT_EQ(file.next(1), "");
    EXPECT_EQ(file.result, NS_E_NO_MORE_SAMPLES);
}

// ---- encrypted content ----

// A header that says the content is encrypted is refused at opening, with
// its reason; so is a video stream whose Stream Properties say so.
TEST(wmv_layer, encryptedContentIsRefused)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"wmv2_10fps", "176x144", 10, 3, "-c:v wmv2"}, path);
    const std::string bytes = readFile(path);
    std::string flagged = bytes;
    const std::size_t stream = findObject(flagged, asfStreamProperties);
    putLe(flagged, stream + 24 + 48, getLe(flagged, stream + 24 + 48, 2) | 0x8000, 2);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"content_encryption", withContentEncryption(bytes),
         "wm_asf_file - the file's content is encrypted (Content Encryption Object)"},
        {"extended_content_encryption", withExtendedContentEncryption(bytes),
         "wm_asf_file - the file's content is encrypted (Extended Content Encryption Object)"},
        {"stream_flag", flagged, "wm_asf_file - the content of stream 1 is encrypted (its Stream Properties say so)"},
    };
    for (const auto& c : cases) {
        writeFile(dir / "e.wmv", c.bytes);
        testing::internal::CaptureStderr();
        opened_wmv file(dir / "e.wmv");
        EXPECT_EQ(file.result, E_ACCESSDENIED) << c.name;
        EXPECT_STREQ(WMGetLastErrorText(), c.reason) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    }
}

// ---- a real file cut short ----

// A WMV2 file a real program wrote, cut after 160 KB in the middle of a
// frame: its header announces 356 packets and 35.2 s (528 frames at its 15
// per second), ffprobe -count_frames counts 146 (the last one cut off, 561
// of its 633 bytes); the reader counts the 145 it holds whole, and each,
// read in order, is ffmpeg's picture of it. Nothing reaches the standard
// error stream.
TEST(wmv_layer, aRealFileCutShortCountsTheFramesItHoldsWhole)
{
    scratch_dir dir;
    const std::string path = dir / "cut.wmv";
    writeFile(path, readFile(testData("wmv2-x8intra-partial.wmv")));
    const std::vector<std::string> expected = ffmpegWmvFrames(path, 320, 240, false);
    ASSERT_EQ(expected.size(), 146u);
    testing::internal::CaptureStderr();
    opened_wmv file(path);
    ASSERT_EQ(file.result, S_OK);
    IWMHeaderInfo* info = nullptr;
    ASSERT_EQ(file.reader->QueryInterface(IID_IWMHeaderInfo, reinterpret_cast<void**>(&info)), S_OK);
    QWORD frames = 0;
    WORD stream = 2, length = sizeof frames;
    WMT_ATTR_DATATYPE type;
    EXPECT_EQ(info->GetAttributeByName(&stream, L"NumberOfFrames", &type, reinterpret_cast<BYTE*>(&frames), &length), S_OK);
    info->Release();
    EXPECT_EQ(frames, 145u);
    for (std::size_t k = 0; k < 145; ++k)
        ASSERT_TRUE(file.next(2) == expected[k]) << "frame " << k;
    EXPECT_EQ(file.next(2), "");
    EXPECT_EQ(file.result, NS_E_NO_MORE_SAMPLES);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- the reader's header information ----

// As the editor's, and each video stream's "NumberOfFrames": the frames its
// packets hold, whatever the header's own says.
TEST(wmv_layer, theReadersHeaderInformationCountsThePackets)
{
    scratch_dir dir;
    const std::string path = dir / "f.wmv";
    makeWmv({"wmv2_after_audio", "160x120", 10, 12, "-c:v wmv2", true}, path);
    writeFile(path, withContentDescription(readFile(path), {{"NumberOfFrames", 4, 1558}}));
    opened_wmv file(path);
    ASSERT_EQ(file.result, S_OK);
    IWMHeaderInfo* info = nullptr;
    ASSERT_EQ(file.reader->QueryInterface(IID_IWMHeaderInfo, reinterpret_cast<void**>(&info)), S_OK);
    const auto count = [&](WORD stream, HRESULT* result) {
        QWORD frames = 0;
        WORD length = sizeof frames;
        WMT_ATTR_DATATYPE type = WMT_TYPE_DWORD;
        *result = info->GetAttributeByName(&stream, L"NumberOfFrames", &type, reinterpret_cast<BYTE*>(&frames), &length);
        EXPECT_TRUE(FAILED(*result) || (type == WMT_TYPE_QWORD && length == 8));
        return frames;
    };
    HRESULT result;
    EXPECT_EQ(count(2, &result), 12u);  // the video stream
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(count(0, &result), 1558u);  // the file's, as stored
    EXPECT_EQ(result, S_OK);
    count(1, &result);  // audio: not counted here
    EXPECT_EQ(result, ASF_E_NOTFOUND);
    BOOL seekable = 0;
    WORD stream = 0, length = sizeof seekable;
    WMT_ATTR_DATATYPE type;
    EXPECT_EQ(info->GetAttributeByName(&stream, L"Seekable", &type, reinterpret_cast<BYTE*>(&seekable), &length), S_OK);
    EXPECT_EQ(seekable, 1);
    info->Release();
}

// ---- the data packets, byte by byte ----

namespace {

constexpr std::size_t fixturePacketBytes = 128;
constexpr std::uint32_t fixturePreroll = 3000;

// A payload's fields before its data, as these packets store them (object
// number BYTE, offset DWORD, replicated length BYTE): a part of a media
// object of `size` bytes presented at `time`.
std::string part(unsigned stream, bool key, unsigned object, std::uint32_t offset, std::uint32_t size, std::uint32_t time)
{
    return std::string(1, static_cast<char>(stream | (key ? 0x80 : 0))) + static_cast<char>(object) + le(offset, 4) +
           '\x08' + le(size, 4) + le(time, 4);
}

// A compressed payload's fields: the offset holds the time, one replicated
// byte the time step.
std::string compressed(unsigned stream, unsigned object, std::uint32_t time, unsigned step)
{
    return std::string(1, static_cast<char>(stream)) + static_cast<char>(object) + le(time, 4) + '\x01' +
           static_cast<char>(step);
}

std::string subPayloads(const std::vector<std::string>& objects)
{
    std::string data;
    for (const std::string& o : objects)
        data += static_cast<char>(o.size()) + o;
    return data;
}

// The parsing information: length types (padding length a WORD), property
// types (replicated BYTE, offset DWORD, object number BYTE, stream BYTE),
// the padding length and the send time and duration; error correction data
// before it when `correction`.
std::string parsing(bool several, bool correction)
{
    return (correction ? std::string("\x82\0\0", 3) : "") + static_cast<char>(0x10 | (several ? 1 : 0)) + '\x5D' +
           le(0, 2) + le(0, 4) + le(0, 2);
}

// Fills the packet to its size, the padding length saying how much was added.
std::string padded(std::string packet, std::size_t paddingAt)
{
    const std::size_t padding = fixturePacketBytes - packet.size();
    putLe(packet, paddingAt, padding, 2);
    return packet + std::string(padding, '\0');
}

std::string severalPayloads(const std::vector<std::pair<std::string, std::string>>& payloads)
{
    std::string packet = parsing(true, true) + static_cast<char>(0x80 | payloads.size());
    for (const auto& p : payloads)
        packet += p.first + le(p.second.size(), 2) + p.second;
    return padded(packet, 5);
}

std::string singlePayload(const std::string& fields, const std::string& data)
{
    return padded(parsing(false, false) + fields + data, 2);
}

// A file of one video stream (number 1) and the packets given.
std::string fixtureFile(const std::vector<std::string>& packets)
{
    std::string properties(80, '\0');
    putLe(properties, 56, fixturePreroll, 8);
    putLe(properties, 64, 2, 4);
    putLe(properties, 68, fixturePacketBytes, 4);
    putLe(properties, 72, fixturePacketBytes, 4);
    std::string bitmap(40, '\0');
    putLe(bitmap, 0, 40, 4);
    putLe(bitmap, 4, 16, 4);
    putLe(bitmap, 8, 16, 4);
    putLe(bitmap, 16, 0x32564D57, 4);  // WMV2
    const std::string specific = le(16, 4) + le(16, 4) + '\x02' + le(44, 2) + bitmap + "abcd";
    const std::string stream = asfGuid(asfVideoMedia) + std::string(16, '\0') + le(0, 8) + le(specific.size(), 4) +
                               le(0, 4) + le(1, 2) + le(0, 4) + specific;
    std::string file = header(object(asfFileProperties, properties) + object(asfStreamProperties, stream), 0, 2);
    std::string data;
    for (const std::string& p : packets)
        data += p;
    return file + asfGuid("75B22636-668E-11CF-A6D9-00AA0062CE6C") + le(50 + data.size(), 8) + std::string(16, '\0') +
           le(packets.size(), 8) + "\x01\x01" + data;
}

std::string bytesOf(char first, std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>(first + i);
    return s;
}

const std::string objectA = bytesOf('A', 30), objectC = bytesOf('c', 5), objectD = bytesOf('d', 7),
                  objectE = bytesOf('e', 6), objectH = bytesOf('h', 4);

// Four packets: A (key) in two parts over two packets, between them another
// stream's object; C and D in a compressed payload and E (key) whole; then an
// object broken off by a gap, H whole, and F begun but cut off by the end.
std::vector<std::string> fixturePackets()
{
    return {
        severalPayloads({{part(1, true, 1, 0, 30, 3000), objectA.substr(0, 20)}, {part(2, true, 9, 0, 4, 3000), "zzzz"}}),
        singlePayload(part(1, true, 1, 20, 30, 3000), objectA.substr(20)),
        severalPayloads({{compressed(1, 2, 3100, 40), subPayloads({objectC, objectD})},
                         {part(1, true, 4, 0, 6, 3200), objectE}}),
        severalPayloads({{part(1, false, 5, 0, 20, 3250), bytesOf('g', 10)},
                         {part(1, false, 5, 15, 20, 3250), bytesOf('G', 10)},  // after a gap: its sum is no object
                         {part(1, false, 6, 0, 4, 3300), objectH},
                         {part(1, false, 7, 0, 50, 3400), bytesOf('f', 10)}}),
    };
}

struct expected_frame {
    std::int64_t pts;
    bool key;
    std::string bytes;
};

// The frame table of the file, with each frame's bytes.
std::vector<expected_frame> frameTable(const std::string& path, std::string* damage = nullptr)
{
    wm_asf_file file(path);
    if (damage)
        *damage = file.damage();
    const wm_stream_info& video = file.streams().at(0);
    EXPECT_EQ(video.number, 1);
    EXPECT_EQ(video.properties->compression, 0x32564D57u);
    EXPECT_EQ(video.properties->codecData, std::vector<BYTE>({'a', 'b', 'c', 'd'}));
    std::vector<expected_frame> frames;
    for (std::size_t k = 0; k < video.frames.size(); ++k) {
        std::string bytes(static_cast<std::size_t>(video.frames[k].size), '\0');
        file.readFrame(video, k, reinterpret_cast<unsigned char*>(&bytes[0]));
        frames.push_back({video.frames[k].pts, video.frames[k].key, bytes});
    }
    return frames;
}

void expectFrames(const std::vector<expected_frame>& got, const std::vector<expected_frame>& expected, const std::string& name)
{
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].pts, expected[k].pts) << name << ": frame " << k;
        EXPECT_EQ(got[k].key, expected[k].key) << name << ": frame " << k;
        EXPECT_EQ(got[k].bytes, expected[k].bytes) << name << ": frame " << k;
    }
}

const std::vector<expected_frame> fixtureFrames = {
    {0, true, objectA}, {100, false, objectC}, {140, false, objectD}, {200, true, objectE}, {300, false, objectH}};

} // namespace

TEST(asf_packets, framesPutTogetherFromTheirParts)
{
    scratch_dir dir;
    writeFile(dir / "f.wmv", fixtureFile(fixturePackets()));
    std::string damage = "?";
    expectFrames(frameTable(dir / "f.wmv", &damage), fixtureFrames, "whole");
    EXPECT_EQ(damage, "");
}

// A file cut short keeps the frames it holds whole, also those of a packet
// it cuts (the last packet's payloads up to the cut).
TEST(asf_packets, aFileCutShortKeepsTheFramesItHoldsWhole)
{
    scratch_dir dir;
    const std::string whole = fixtureFile(fixturePackets());
    const std::size_t packets = whole.size() - 4 * fixturePacketBytes;
    // The third packet's compressed payload ends at its byte 38: 13 of the parsing information, the count, 8 of
    // the payload's fields and 2 of its length, then 14 of sub-payloads.
    const std::size_t third = packets + 2 * fixturePacketBytes;
    const struct {
        std::size_t length;
        std::size_t frames;
    } cuts[] = {
        {packets, 0},
        {packets + 2 * fixturePacketBytes, 1},
        {third + 37, 1},  // in the compressed payload
        {third + 38, 3},  // after it
        {packets + 3 * fixturePacketBytes, 4},
        {whole.size() - 1, 5},
    };
    for (const auto& c : cuts) {
        writeFile(dir / "cut.wmv", whole.substr(0, c.length));
        const std::vector<expected_frame> expected(fixtureFrames.begin(),
                                                   fixtureFrames.begin() + static_cast<std::ptrdiff_t>(c.frames));
        std::string damage = "?";
        expectFrames(frameTable(dir / "cut.wmv", &damage), expected, "cut at " + std::to_string(c.length));
        EXPECT_EQ(damage, "") << c.length;
    }
    // No data object at all is no file to read.
    writeFile(dir / "cut.wmv", whole.substr(0, packets - 1));
    EXPECT_EQ(failureText([&] { wm_asf_file file(dir / "cut.wmv"); }),
              "asf_packets - no data object after the header: the file ends at byte " +
                  std::to_string(packets - 1));
}

// A packet that breaks the grammar ends the data before it: the frames of
// the packets before it stay, with the reason.
struct damaged_packet {
    const char* name;
    std::string packet;  // in place of the third
    const char* damage;
};

void PrintTo(const damaged_packet& c, std::ostream* os) { *os << c.name; }

std::string withByte(std::string bytes, std::size_t at, char value)
{
    bytes[at] = value;
    return bytes;
}

const std::string thirdPacket = fixturePackets()[2];

const damaged_packet damagedPackets[] = {
    {"error_correction_of_type_1", withByte(thirdPacket, 0, '\xA2'), "an error correction of type 1"},
    {"stream_number_of_length_type_2", withByte(thirdPacket, 4, '\x9D'), "a stream number of length type 2"},
    {"padding_past_the_packet", withByte(thirdPacket, 6, '\x7F'),
     "padding of 32579 bytes in a packet of 128 with 13 bytes of fields"},
    {"replicated_data_of_3_bytes", withByte(thirdPacket, 20, '\x03'), "replicated data of 3 bytes"},
    {"payload_past_the_packet", withByte(thirdPacket, 23, '\x7F'), "a payload of 32526 bytes, 37 are left"},
    {"sub_payload_past_its_payload", withByte(thirdPacket, 24, '\x30'),
     "a sub-payload needs 48 bytes at byte 1, 13 are left"},
    {"payloads_past_the_padding", withByte(thirdPacket, 13, '\x8F'),
     "a payload's stream number needs 1 bytes at byte 61, 0 are left"},
    {"object_of_2_gigabytes", withByte(thirdPacket, 48, '\x80'), "a media object of 2147483654 bytes"},
};

class asf_damaged_packets : public ::testing::TestWithParam<damaged_packet> {};

TEST_P(asf_damaged_packets, endTheDataWithTheirReason)
{
    scratch_dir dir;
    std::vector<std::string> packets = fixturePackets();
    packets[2] = GetParam().packet;
    const std::string bytes = fixtureFile(packets);
    writeFile(dir / "f.wmv", bytes);
    std::string damage;
    expectFrames(frameTable(dir / "f.wmv", &damage), {fixtureFrames[0]}, GetParam().name);
    const std::size_t at = bytes.size() - 2 * fixturePacketBytes;
    EXPECT_EQ(damage, "packet 2 at byte " + std::to_string(at) + ": " + GetParam().damage);
}

INSTANTIATE_TEST_SUITE_P(bytes, asf_damaged_packets, ::testing::ValuesIn(damagedPackets),
                         [](const ::testing::TestParamInfo<damaged_packet>& i) { return std::string(i.param.name); });

// The frames' bytes are read when they are asked for: a file that lost them
// since it was opened fails the read. (Packets of another stream keep the
// last packet away from the first, beyond what the run time buffers.)
TEST(asf_packets, aFileThatChangedFailsTheRead)
{
    scratch_dir dir;
    std::vector<std::string> packets = fixturePackets();
    packets.insert(packets.begin() + 3, 64, singlePayload(part(2, true, 9, 0, 100, 3000), bytesOf('0', 100)));
    const std::string bytes = fixtureFile(packets);
    writeFile(dir / "f.wmv", bytes);
    wm_asf_file file(dir / "f.wmv");
    const wm_stream_info& video = file.streams().at(0);
    ASSERT_EQ(video.frames.size(), 5u);
    writeFile(dir / "f.wmv", bytes.substr(0, bytes.size() - fixturePacketBytes));
    std::string frame(30, '\0');
    file.readFrame(video, 0, reinterpret_cast<unsigned char*>(&frame[0]));
    EXPECT_EQ(frame, objectA);
    HRESULT code = S_OK;
    try {
        file.readFrame(video, 4, reinterpret_cast<unsigned char*>(&frame[0]));  // H, in the last packet
    } catch (const wm_error& e) {
        code = e.code;
    }
    EXPECT_EQ(code, NS_E_FILE_READ);
}
