// The work of vs_file_wmv: opens the file with the synchronous reader, finds
// its video output and reads the header attributes that give the frame rate
// and count; then delivers frames by index, reading on without repositioning
// when they are asked for in order.
#pragma once

#include "tarvo/image/img_fmt.h"
#include "tarvo/image/img_wrap.h"

#include <cstdint>
#include <string>

class IWMSyncReader;

class vs_file_wmv_imp final {
public:
    // Throws plain texts: "vs_file_wmv_imp - couldn't open input file",
    // "vs_file_wmv_imp - input file is not seekable", and for a file without
    // video "vs_file_wmv_imp - input file has no video output".
    explicit vs_file_wmv_imp(const char* name);
    ~vs_file_wmv_imp();  // not virtual: final, owned and deleted as itself only
    vs_file_wmv_imp(const vs_file_wmv_imp&) = delete;
    vs_file_wmv_imp& operator=(const vs_file_wmv_imp&) = delete;

    virtual std::int32_t size() const;
    virtual double fps() const;
    virtual const char* asciiDescriptor() const;
    virtual const img_fmt& format() const;
    // Milliseconds of the last frame read, rounded; 0 before the first.
    virtual std::int32_t timestamp() const;
    // Throws plain texts: "vs_file_wmv_imp::getFrame - undetected EOF",
    // "... - did not succeed to get a frame" (after the line "CRKO" on the
    // standard error stream), "... - buffer size mismatch".
    virtual void getFrame(img_wrap& image, std::int32_t frame);

private:
    std::string name_;
    img_fmt format_;
    std::int32_t frameCount_ = 0;
    std::int32_t nextFrame_ = 0;
    std::int32_t frameRate_ = 0;
    IWMSyncReader* reader_ = nullptr;
    std::uint32_t outputNumber_ = 0;
    std::uint16_t streamNumber_ = 0;
    std::uint64_t sampleTime_ = 0;  // 100 ns units
};
