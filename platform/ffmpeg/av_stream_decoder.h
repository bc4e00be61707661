// The pictures of one compressed video stream, by number, whatever the
// container: chunks go in (ordinal, key flag, bytes), picture n comes out,
// converted once, straight into the caller's rows.
//
// Every chunk goes into libavcodec with its ordinal (its place in stored
// order) as time stamp, so that a picture names the chunk it came from,
// however late a threaded or reordering decoder hands it out. How pictures
// are numbered depends on the decoder, as the first picture shows it:
//
// Decoders that keep the chunk order (no B-frames) go by time stamp: picture
// n is chunk n's. A chunk that yields no picture (the tiny "no change" chunks
// of screen recorders) shows the latest picture before it. Decoding may
// start at any key chunk.
//
// Decoders that reorder (B-frames) give their pictures in display order, and
// picture n is the n-th of a decode from the start, as ffmpeg counts them.
// A key chunk K need not start a closed group: the B-frames stored after it
// (its "leading" pictures) may show the group before it and so come out
// before K. Every picture decoded before K is shown before K, so K is shown
// at d + L, d its ordinal and L the number of its leading pictures. A seek
// therefore starts at the key chunk before K (so that K's leading pictures
// come out right), drops every picture until K's own comes out, counting the
// pictures stamped after K on the way, and counts on from K. K is the last
// key chunk at least reorderReach chunks before n; if K's leading pictures
// reach back to n all the same, the key chunk before K becomes K. A chunk
// flagged key whose own picture is no key picture (the placeholder after a
// packed B-frame) is struck from the key chunks when found out. Numbers past
// the last picture (writers that store fewer pictures than samples) show
// the last one.
//
// Several decoders are kept, each parked where its last request left it
// (within a budget of memory), and a request continues the nearest one at
// or before it, so that requests alternating between parts of a stream each
// read on. Pictures decoded on the way to one asked for out of order are
// kept too (least recently used first out, within a budget), so that a
// later request for one of them is converted without decoding.
//
// Each decoder runs libavcodec's threads: as many as TARVO_DECODE_THREADS
// says, else one per core. Reading in order, the next picture is decoded on
// a thread of the stream's own while the caller converts and uses the one
// asked for (decoders without threads of their own gain the most). With
// TARVO_DECODE_THREADS=1 everything runs on the calling thread. Every thread
// ends with the stream decoder.
#pragma once

#include "av_owning.h"
#include "av_picture_converter.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Why a picture is not there. The message says which and where.
class av_decode_error : public std::runtime_error {
public:
    enum kind {
        memory,      // out of memory
        unopenable,  // the decoder cannot be opened for the stream
        layout,      // the pictures do not fit the caller's layout
        unreadable,  // the container cannot give a chunk
        refused,     // the decoder fails on the data
        noPicture,   // the stream has no picture for the number
    };
    av_decode_error(kind why, const std::string& what) : std::runtime_error(what), why(why) {}
    kind why;
};

// The container's side: the bytes of a chunk by ordinal.
class av_chunk_reader {
public:
    virtual ~av_chunk_reader() = default;
    virtual std::size_t chunkBytes(std::int64_t ordinal) const = 0;
    // Fills `into` with the first `bytes` bytes of the chunk. Throws
    // av_decode_error (unreadable, memory) saying why not.
    virtual void readChunk(std::int64_t ordinal, std::uint8_t* into, std::size_t bytes) = 0;
    // The chunk as the container names it in messages ("chunk 12", "frame 3").
    virtual std::string chunkName(std::int64_t ordinal) const = 0;
};

// What the container knows of the stream.
struct av_stream_description {
    const AVCodec* codec = nullptr;
    std::uint32_t codecTag = 0;
    std::int32_t width = 0, height = 0;  // picture size in pixels
    int bitsPerCodedSample = 0;
    std::vector<std::uint8_t> extradata;
    std::int64_t chunks = 0;
    std::vector<std::int64_t> keyChunks;  // ordinals flagged key, ascending (chunk 0 always is one)
    // Key chunks whose pictures come out right only when decoding starts
    // earlier (a decoder that carries state across key pictures): key chunk ->
    // the chunk a fresh decoder starts at; the pictures before the key are dropped.
    std::map<std::int64_t, std::int64_t> leadIns;
    // A start takes a new decoder rather than a flushed one (a flushed one
    // keeps tables that some pictures read before they write them).
    bool freshDecoderPerStart = false;
    // Picture number -> chunk for decoders that keep the order, -1 where no
    // picture is before it (empty chunks of a container repeat the picture
    // before them); empty: picture n is chunk n's.
    std::vector<std::int64_t> chunkOfPicture;
    std::int64_t pictures = 0;  // how many numbers the container announces
};

// The threads of each decoder: TARVO_DECODE_THREADS (1 to 16), else one per core.
int av_decode_threads();

class av_stream_decoder {
public:
    // Opens the stream's decoder and decodes its first picture: it shows whether
    // the decoder reorders, and, converted into `probeTop` / `probeStep` (the
    // layout of decode()) unless null, whether the pictures fit. Throws
    // av_decode_error.
    av_stream_decoder(av_stream_description description, av_chunk_reader& reader, av_picture_layout layout,
                      unsigned char* probeTop, std::ptrdiff_t probeStep);
    ~av_stream_decoder();
    av_stream_decoder(const av_stream_decoder&) = delete;
    av_stream_decoder& operator=(const av_stream_decoder&) = delete;

    // Writes picture `number` (below the announced count) row by row, row y
    // (0 = top) at top + y * step. Throws av_decode_error, or what the reader
    // throws; the decoder at work starts afresh at a key chunk next time.
    void decode(std::int64_t number, unsigned char* top, std::ptrdiff_t step);

    // The threads each decoder runs (for tests and benchmarks).
    int threads() const;

private:
    struct line;

    const AVFrame& pictureOf(std::int64_t number);
    void startReadingAhead(std::int64_t number);
    void finishReadingAhead();
    void readAhead();
    const AVFrame& pictureByStamp(std::int64_t number);
    const AVFrame& pictureInDisplayOrder(std::int64_t number);
    void probe(unsigned char* top, std::ptrdiff_t step);
    bool startedReordering() const;

    line& lineByStamp(std::int64_t q);
    line& lineInDisplayOrder(std::int64_t q);
    line& spareLine();
    av_context_ptr openContext() const;

    void decodeByStamp(line& l, std::int64_t q);
    void hold(line& l, av_frame_ptr picture);
    void decodeInDisplayOrder(line& l, std::int64_t q);
    std::size_t anchorFor(std::int64_t q, std::size_t limit) const;
    void restartForAnchor(line& l, std::size_t anchor);
    std::size_t keyIndexAtOrBefore(std::int64_t ordinal) const;
    void restart(line& l, std::int64_t key);
    std::int64_t startOf(std::int64_t key) const;
    bool receive(line& l);
    void sendNext(line& l);
    void drain(line& l);
    bool isKey(std::int64_t ordinal) const;
    std::int64_t failedChunk(const line& l) const;
    std::int64_t stampOf(const AVFrame& picture, const line& l) const;

    void keep(const AVFrame& picture, std::int64_t number);
    const AVFrame* kept(std::int64_t number);
    void forgetKept();
    [[noreturn]] void fail(av_decode_error::kind why, const std::string& what) const;

    av_stream_description d_;
    av_chunk_reader& reader_;
    av_picture_converter converter_;
    std::vector<std::int64_t> keys_;  // ordinals where decoding may start
    bool delays_ = false;             // a picture may come out after later chunks went in
    bool reorders_ = false;
    bool stampsKnown_ = true;
    int threads_ = 0;
    std::size_t maxLines_ = 1;

    av_packet_ptr packet_;
    av_frame_ptr incoming_;  // the picture just received
    std::vector<std::unique_ptr<line>> lines_;
    line* active_ = nullptr;  // the line at work
    std::uint64_t uses_ = 0;
    bool keeping_ = false;  // the request at work keeps the pictures it passes
    bool inOrder_ = false;  // the request at work read on from the one before it
    av_frame_ptr current_;  // the picture being converted, while the next one is decoded

    // The thread that decodes the picture after one read in order, and its
    // work: it touches the lines only between startReadingAhead() and
    // finishReadingAhead(), and the caller touches them only outside.
    std::thread aheadThread_;
    std::mutex aheadLock_;
    std::condition_variable aheadChanged_;
    std::int64_t aheadNumber_ = -1;  // the picture to decode, -1: none
    bool aheadBusy_ = false, aheadStop_ = false;
    std::uint64_t aheadSent_ = 0;  // packets it sent for its last picture

    // Pictures by number (chunk ordinal by stamp, display index in display
    // order), most recently used first in recent_.
    struct kept_picture {
        av_frame_ptr picture;
        std::list<std::int64_t>::iterator place;
    };
    std::map<std::int64_t, kept_picture> kept_;
    std::list<std::int64_t> recent_;
    std::size_t keptBytes_ = 0;
};
