/*
 * Builds a frame table for every video stream of an ASF file and reads frames back through it. The
 * constructor reads the header, refuses encrypted content, and collects the video stream numbers
 * for one pass over the data packets; readFrame then gathers a stored frame's bytes from the
 * fragment list that pass left.
 */
#include "wm_asf_file.h"

#include "asferr.h"
#include "nserror.h"
#include "wm_error.h"

// header_ is declared before file_, so the header is read before the file opens.
wm_asf_file::wm_asf_file(const std::string& path) : header_(asf_header::read(path)), file_(path)
{
    if (!file_.isOpen())
        throw wm_error(NS_E_FILE_OPEN_FAILED, "wm_asf_file - can't open " + path);
    // Encrypted content would only decode to noise.
    if (!header_.encryption().empty())
        throw wm_error(E_ACCESSDENIED, "wm_asf_file - " + header_.encryption());
    std::vector<WORD> video;
    for (const asf_stream& s : header_.streams()) {
        if (s.kind == asf_stream_kind::video && s.encrypted)
            throw wm_error(E_ACCESSDENIED, "wm_asf_file - the content of stream " + std::to_string(s.number) +
                                                       " is encrypted (its Stream Properties say so)");
        if (s.kind == asf_stream_kind::video)
            video.push_back(s.number);
    }
    asf_media_objects data = asf_read_media_objects(file_, header_, video);
    damage_ = std::move(data.damage);
    // data.streams follows the order of video, which is header order, so next advances only at
    // video streams.
    std::size_t next = 0;
    for (const asf_stream& s : header_.streams()) {
        wm_stream_info info{&s, s.number, s.kind, {}, {}};
        if (s.kind == asf_stream_kind::video) {
            asf_stream_objects& objects = data.streams[next++];
            info.frames.reserve(objects.objects.size());
            for (const asf_media_object& o : objects.objects)
                info.frames.push_back({o.pts, o.key, static_cast<int>(o.size), o.firstFragment, o.fragments});
            info.fragments = std::move(objects.fragments);
            // The frames counted here are the stream's, whatever the header says.
            header_.setFrameCount(s.number, info.frames.size());
        }
        streams_.push_back(std::move(info));
    }
}

void wm_asf_file::readFrame(const wm_stream_info& stream, std::size_t stored, unsigned char* bytes)
{
    // at throws std::out_of_range for an index past the frame table.
    const wm_coded_frame& frame = stream.frames.at(stored);
    for (std::size_t i = 0; i < frame.fragments; ++i) {
        const asf_fragment& part = stream.fragments[frame.firstFragment + i];
        if (!file_.readAt(part.at, bytes, part.bytes))
            throw wm_error(NS_E_FILE_READ, "wm_asf_file - can't read " + std::to_string(part.bytes) +
                                               " bytes of stored frame " + std::to_string(stored) + " at byte " +
                                               std::to_string(part.at) + ": the file changed since it was opened");
        // Fragments are copied back to back, so bytes must hold the frame's whole size.
        bytes += part.bytes;
    }
}
