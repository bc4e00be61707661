// Where decoding a Windows Media video stream may start: decoded by
// libavcodec from each entry point's start, every picture from its key frame
// on is the one that decoding from the first frame gives. The streams are
// made of a real WMV2 file's frames (its decoder filters intra pictures by
// what earlier pictures left in its buffers), as stored and rearranged.
#include "test_files.h"
#include "wm_entry_points.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

struct coded_stream {
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    std::vector<std::string> frames;  // stored order
    std::vector<bool> keys;
    ~coded_stream() { avcodec_parameters_free(&parameters); }
};

// The video frames of a file, by libavformat.
void readFrames(const std::string& path, coded_stream& stream)
{
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0) << path;
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(video, 0);
    avcodec_parameters_copy(stream.parameters, format->streams[video]->codecpar);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video) {
            stream.frames.emplace_back(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
            stream.keys.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
}

// The pictures of a fresh decoder fed the frames from `start` on, by stored
// place; empty where a frame gives none.
std::vector<std::string> decodeFrom(const coded_stream& stream, std::size_t start)
{
    const AVCodec* codec = avcodec_find_decoder(stream.parameters->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream.parameters);
    context->thread_count = 1;
    std::vector<std::string> pictures(stream.frames.size());
    if (avcodec_open2(context, codec, nullptr) < 0) {
        ADD_FAILURE() << "the decoder does not open";
        return pictures;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    for (std::size_t q = start; q <= stream.frames.size(); ++q) {
        if (q < stream.frames.size()) {
            av_new_packet(packet, static_cast<int>(stream.frames[q].size()));
            std::copy(stream.frames[q].begin(), stream.frames[q].end(), packet->data);
            packet->pts = static_cast<std::int64_t>(q);
            avcodec_send_packet(context, packet);
            av_packet_unref(packet);
        } else {
            avcodec_send_packet(context, nullptr);
        }
        while (avcodec_receive_frame(context, picture) == 0) {
            std::string& bytes = pictures.at(static_cast<std::size_t>(picture->pts));
            for (int plane = 0; plane < 3; ++plane) {
                const int rows = plane ? (picture->height + 1) / 2 : picture->height;
                const int width = plane ? (picture->width + 1) / 2 : picture->width;
                for (int y = 0; y < rows; ++y)
                    bytes.append(reinterpret_cast<const char*>(picture->data[plane] + y * picture->linesize[plane]),
                                 static_cast<std::size_t>(width));
            }
        }
    }
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return pictures;
}

// A P frame whose macroblock rows are all skipped (320 x 240: 15 rows), which
// libavcodec drops without a picture.
const std::string allSkipped("\x96\xFF\xFE\x00", 4);

struct entry_case {
    const char* name;
    std::vector<int> frames;  // the real file's frames by stored place; -1 the all-skipped frame
    std::vector<std::int64_t> starts;  // of the entry points, each as close to its key frame as it can be
};

void PrintTo(const entry_case& c, std::ostream* os) { *os << c.name; }

std::vector<int> range(int first, int last)
{
    std::vector<int> places;
    for (int q = first; q <= last; ++q)
        places.push_back(q);
    return places;
}

std::vector<int> joined(std::vector<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const std::vector<int>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class wmv_entry_points : public ::testing::TestWithParam<entry_case> {};

TEST_P(wmv_entry_points, decodingFromEachStartGivesThePicturesOfTheDecodeInOrder)
{
    av_log_set_level(AV_LOG_FATAL);  // the decoder complains, as an error, of starting at a P frame
    coded_stream real;
    readFrames(testData("wmv2-x8intra-partial.wmv"), real);
    ASSERT_GE(real.frames.size(), 145u);
    ASSERT_EQ(real.parameters->codec_id, AV_CODEC_ID_WMV2);

    coded_stream stream;
    avcodec_parameters_copy(stream.parameters, real.parameters);
    std::vector<wm_coded_frame> table;
    for (int place : GetParam().frames) {
        stream.frames.push_back(place < 0 ? allSkipped : real.frames.at(static_cast<std::size_t>(place)));
        stream.keys.push_back(place >= 0 && real.keys[static_cast<std::size_t>(place)]);
        wm_coded_frame f{};
        f.key = stream.keys.back();
        f.size = static_cast<int>(stream.frames.back().size());
        table.push_back(f);
    }
    const std::vector<wm_entry_point> entries =
        wmEntryPoints(stream.parameters->codec_id, stream.parameters->extradata,
                      static_cast<std::size_t>(stream.parameters->extradata_size), stream.parameters->width,
                      stream.parameters->height, table);
    std::vector<std::int64_t> starts;
    for (const wm_entry_point& e : entries)
        starts.push_back(e.start);
    EXPECT_EQ(starts, GetParam().starts);

    const std::vector<std::string> inOrder = decodeFrom(stream, 0);
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const std::vector<std::string> fromStart = decodeFrom(stream, static_cast<std::size_t>(entries[e].start));
        std::vector<std::int64_t> differing;
        for (std::size_t q = static_cast<std::size_t>(entries[e].key); q < stream.frames.size(); ++q)
            if (fromStart[q] != inOrder[q])
                differing.push_back(static_cast<std::int64_t>(q));
        EXPECT_EQ(differing, std::vector<std::int64_t>())
            << "from the entry point of key frame " << entries[e].key << ", started at " << entries[e].start;
    }
}

// The real file's key frames are at 0, 4 and 79.
const entry_case entryCases[] = {
    {"as_stored", range(0, 144), {0, 1, 76}},
    // Three frames before key frame 79 stands key frame 4, which holds what
    // the picture three before it left.
    {"an_intra_picture_three_frames_back", joined({range(0, 6), range(79, 90)}), {0, 1, 1}},
    // The skipped frame takes no buffer: the picture three back is one more frame back.
    {"an_all_skipped_frame_before_a_key_frame", joined({range(0, 3), range(5, 7), {-1}, range(79, 90)}), {0, 4}},
};

INSTANTIATE_TEST_SUITE_P(streams, wmv_entry_points, ::testing::ValuesIn(entryCases),
                         [](const ::testing::TestParamInfo<entry_case>& i) { return std::string(i.param.name); });

} // namespace
