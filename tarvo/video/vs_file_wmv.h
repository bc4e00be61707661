// The video frames of a Windows Media file, through the Windows Media
// Format SDK's synchronous reader (vs_file_wmv_imp does the work).
//
// Frames come bottom row first, red first. Failures are plain texts.
#pragma once

#include "tarvo/source/vs_file.h"

class vs_file_wmv_imp;

class vs_file_wmv : public vs_file {
public:
    static constexpr const char* registryKey = "wmv";

    // Throws the plain texts of vs_file_wmv_imp's opening.
    explicit vs_file_wmv(const vs_file_args& args);
    ~vs_file_wmv() override;

    const char* asciiDescriptor() const override;
    const char* typeName() const override { return registryKey; }
    std::int32_t size() const override;
    double fps() const override;
    const img_fmt& format() const override;
    std::int32_t timestamp() const override;
    void getFrame(img_wrap& image) override;

private:
    vs_file_wmv_imp* imp_;  // owned
};
