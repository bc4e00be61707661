// Sun raster images (the header record is util_ras_hdr.h).
//
// One reader, img_io_load_rasMany, reads images stored back to back in one
// file, keeping the file open; img_io_load_ras reads the first image of a
// file through it. Every image of a file is read with the first image's
// header and colour map: later headers are skipped unread.
//
// Delivered: bottom row first; 8-bit pixels as stored or through a grey map;
// colour-mapped pixels as red-first 3-byte pixels; 16-bit pixels least
// significant byte first; 24- and 32-bit pixels with bytes 0 and 2
// exchanged for type 1 (blue first) and as stored for type 3 (red first).
#pragma once

#include "tarvo/image/img_fmt.h"
#include "tarvo/image/img_wrap.h"
#include "tarvo/imageio/img_io_load.h"
#include "tarvo/imageio/img_io_load_imp.h"
#include "tarvo/imageio/img_io_save.h"

#include <cstdint>

class img_io_load_rasMany {
public:
    // Opens the file, which stays open for the object's lifetime, and reads
    // the first image's header and colour map.
    explicit img_io_load_rasMany(const char* name);
    virtual ~img_io_load_rasMany() = default;
    img_io_load_rasMany(const img_io_load_rasMany&) = delete;
    img_io_load_rasMany& operator=(const img_io_load_rasMany&) = delete;

    const img_fmt& format() const { return format_; }
    // Whole images in the file; a partial image at the end does not count.
    std::int32_t size() const;
    // The next read delivers image `index`. An index at or beyond size() makes
    // that read fail with the premature-eof message; a negative one fails here.
    void seek(std::int32_t index);
    // Reads the next image (image 0 after construction) and moves on by one.
    void operator()(img_wrap& target);

private:
    img_io_load_imp file;
    std::int32_t mapLength;
    bool greyMap;
    unsigned char red[256];
    unsigned char green[256];
    unsigned char blue[256];
    bool redFirst;            // type 3: 24- and 32-bit pixels stored red first
    std::int32_t fileDepth;   // bits per pixel in the file
    img_fmt format_;
    bool firstPending;        // the first image's pixels come next in the file
    std::int64_t recordSize;  // header, colour map and pixels of one image
    std::int32_t length;
};

// Loads the first image of a Sun raster file.
class img_io_load_ras : public img_io_load {
public:
    static constexpr const char* registryKey = "ras";
    explicit img_io_load_ras(const img_io_load_args&) {}
    const char* typeName() const override { return registryKey; }
    void operator()(const char* name, img_wrap& target) override;
};

// Writes a type 1 raster without colour map: 1-byte images at 8 bits, 2- and
// 3-byte images at 24 bits (2-byte ones converted to colour), 4-byte images
// at 32 bits. Odd widths give files that readers refuse.
class img_io_save_ras : public img_io_save {
public:
    using img_io_save::img_io_save;
    void operator()(const img_wrap& image) override;
};
