// A synthetic live source: one checkerboard of the requested format, painted
// at construction and delivered as every frame.
#pragma once

#include "tarvo/image/img_wrap.h"
#include "tarvo/source/vs_grab.h"

class vs_grab_test : public vs_grab {
public:
    static constexpr const char* registryKey = "test";
    static constexpr std::int32_t squareSize = 50;

    // Reads only args.imageFormat.
    explicit vs_grab_test(const vs_grab_args& args);

    const char* typeName() const override { return registryKey; }
    const img_fmt& format() const override { return pattern.fmt(); }
    // The unchanged pattern, whatever the position.
    void getFrame(img_wrap& image) override { image = pattern; }

private:
    img_wrap pattern;
};
