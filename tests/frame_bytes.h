// Reading one frame of a source in tests.
#pragma once

#include "failure_text.h"

#include "tarvo/image/img_wrap.h"
#include "tarvo/source/vs_base.h"

#include <cstdint>
#include <string>

// The bytes of the frame at `position`, as the source delivers it.
inline std::string frameBytes(vs_base& source, std::int32_t position)
{
    img_wrap image;
    source.seek(position);
    source.getFrame(image);
    return std::string(reinterpret_cast<const char*>(image.rawBits()), static_cast<std::size_t>(image.fmt().szImage()));
}

// The failure text of reading the frame at `position` ("" when it is delivered).
inline std::string frameFailure(vs_base& source, std::int32_t position)
{
    return failureText([&] { frameBytes(source, position); });
}
