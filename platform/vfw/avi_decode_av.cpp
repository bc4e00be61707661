// Compressed pictures: the stream's non-empty chunks feed the shared stream
// decoder, which converts picture n straight into the bitmap's rows. Sample
// n is picture n; an empty chunk repeats the picture before it.
#include "avi_decoder.h"

#include "av_codec_tags.h"
#include "av_stream_decoder.h"
#include "bitmap_info_header.h"

namespace {

// Maps the stream decoder's failure kinds to AVI result codes; unreadable, refused and any kind
// not listed become AVIERR_FILEREAD.
HRESULT aviCode(av_decode_error::kind why)
{
    switch (why) {
    case av_decode_error::memory: return AVIERR_MEMORY;
    case av_decode_error::unopenable: return AVIERR_COMPRESSOR;
    case av_decode_error::layout: return AVIERR_BADFORMAT;
    case av_decode_error::noPicture: return AVIERR_NODATA;
    case av_decode_error::unreadable:
    case av_decode_error::refused: break;
    }
    return AVIERR_FILEREAD;
}

// Acts as its own decoder's chunk source: the stream decoder calls back chunkBytes, readChunk and
// chunkName with ordinals, which are positions in coded(), not in the stream's index.
class avi_codec_decoder : public avi_frame_decoder, private av_chunk_reader {
public:
    avi_codec_decoder(std::shared_ptr<avi_container> container, int stream)
        : avi_frame_decoder(std::move(container), stream)
    {
        const std::vector<unsigned char>& f = this->stream().format;
        const DWORD compression = static_cast<DWORD>(bitmap_info_header::read(f.data()).compression());
        // The handler fourcc is tried only when the compression field maps to no codec; the tag
        // passed on below stays the compression field either way.
        AVCodecID id = av_codec_for_tag(compression);
        if (id == AV_CODEC_ID_NONE)
            id = av_codec_for_tag(this->stream().fccHandler);
        av_stream_description d;
        d.codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
        if (!d.codec)
            throw avi_error(AVIERR_NOCOMPRESSOR, "no decoder for compression '" + avi_fourcc_text(compression) + "'");
        d.codecTag = compression;
        d.width = width();
        d.height = rows();
        d.bitsPerCodedSample = bitCount();
        // Bytes past the first 40 of the format block go to the decoder as its extra data.
        if (f.size() > 40)
            d.extradata.assign(f.begin() + 40, f.end());
        d.chunks = static_cast<std::int64_t>(coded().size());
        const std::vector<avi_index_entry>& index = this->stream().index;
        // Key chunks are counted in coded() positions: with chunk sizes 10, 0, 5 all flagged key,
        // coded() is 0, 2 and keyChunks is 0, 1.
        if (this->stream().keyFlagsKnown)
            for (std::size_t q = 0; q < coded().size(); ++q)
                if (index[coded()[q]].key)
                    d.keyChunks.push_back(static_cast<std::int64_t>(q));
        d.chunkOfPicture = codedOfSample();
        d.pictures = static_cast<std::int64_t>(codedOfSample().size());

        allocate(BI_RGB);  // before any picture: the first is converted at opening
        try {
            // The decoder gets the top display row and the step between rows, so it writes rows
            // straight into the bitmap whichever way up they are stored.
            decoder_.reset(new av_stream_decoder(std::move(d), *this, av_picture_layout{bitCount()},
                                                 row(0), rowStep()));
        } catch (const av_decode_error& e) {
            throw avi_error(aviCode(e.why), e.what());
        }
    }

private:
    void decode(std::int64_t sample) override
    {
        try {
            decoder_->decode(sample, row(0), rowStep());
        } catch (const av_decode_error& e) {
            throw avi_error(aviCode(e.why), e.what());
        }
    }

    std::size_t chunkBytes(std::int64_t ordinal) const override { return entry(ordinal).size; }

    void readChunk(std::int64_t ordinal, std::uint8_t* into, std::size_t bytes) override
    {
        try {
            container().readChunk(stream(), entry(ordinal), into, bytes);
        } catch (const avi_error& e) {
            // Only a memory failure keeps its kind; any other read failure becomes unreadable,
            // which aviCode returns as AVIERR_FILEREAD.
            throw av_decode_error(e.code == AVIERR_MEMORY ? av_decode_error::memory : av_decode_error::unreadable, e.what());
        }
    }

    std::string chunkName(std::int64_t ordinal) const override
    {
        // Names the chunk by its place in the stream's index: with coded() 0, 2, ordinal 1 is
        // reported as chunk 2.
        return "chunk " + std::to_string(coded()[static_cast<std::size_t>(ordinal)]);
    }

    const avi_index_entry& entry(std::int64_t ordinal) const { return stream().index[coded()[static_cast<std::size_t>(ordinal)]]; }

    // The top row in the bitmap, and the step to the row below it.
    unsigned char* row(std::int32_t y)
    {
        // For 480 rows and a positive height, display row 0 is stored row 479; for a negative
        // height it is stored row 0.
        const std::int32_t stored = height() < 0 ? y : rows() - 1 - y;
        return pixels() + static_cast<std::size_t>(stored) * stride();
    }
    std::ptrdiff_t rowStep() const
    {
        const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(stride());
        // Bottom-up storage walks backwards through memory from one display row to the next.
        return height() < 0 ? step : -step;
    }

    std::unique_ptr<av_stream_decoder> decoder_;
};

} // namespace

std::unique_ptr<avi_frame_decoder> avi_open_codec_decoder(std::shared_ptr<avi_container> container, int stream)
{
    return std::unique_ptr<avi_frame_decoder>(new avi_codec_decoder(std::move(container), stream));
}
