// A live source on a capture driver, through a capture window (platform/vfw
// on Video4Linux2 devices). Registered under "w32MCI"; the exported
// interface cannot open it.
#pragma once

#include "tarvo/live/vs_grab_w32MCIimp.h"
#include "tarvo/source/vs_grab.h"

#include <memory>

class vs_grab_w32MCI : public vs_grab {
public:
    static constexpr const char* registryKey = "w32MCI";

    // Reads args.imageFormat (width, height, szPixel x 8 bits), driverIndex, showSourceDialog.
    explicit vs_grab_w32MCI(const vs_grab_args& args);

    const char* typeName() const override { return registryKey; }
    const img_fmt& format() const override { return imp_->format(); }
    // A frame grabbed at the moment of the call, whatever the position.
    void getFrame(img_wrap& image) override { imp_->getFrame(image); }

    HWND captureWindow() const { return imp_->captureWindow(); }

private:
    std::unique_ptr<vs_grab_w32MCIimp> imp_;
};
