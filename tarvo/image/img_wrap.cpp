#include "tarvo/image/img_wrap.h"

#include <cstring>
#include <stdexcept>

img_wrap::img_wrap() : img_wrap(img_fmt()) {}

img_wrap::img_wrap(const img_fmt& format) : format_(format)
{
    allocate();
}

img_wrap::img_wrap(const img_fmt& format, std::nullptr_t) : format_(format) {}

img_wrap::img_wrap(const img_wrap& other) : format_(other.format_)
{
    if (other.buffer_) {
        allocate();
        std::memcpy(buffer_.get(), other.buffer_.get(), static_cast<std::size_t>(format_.szImage()));
    }
}

img_wrap& img_wrap::operator=(const img_wrap& other)
{
    if (this == &other)
        return *this;
    if (buffer_ && buffer_ == other.buffer_) {
        // Already the same bytes; only the format may still differ.
        takeFormatOf(other);
        return *this;
    }
    reformat(other.format_);
    if (other.buffer_)
        std::memcpy(bitsToOverwrite(), other.buffer_.get(), static_cast<std::size_t>(format_.szImage()));
    return *this;
}

img_wrap::~img_wrap() = default;

void img_wrap::reformat(const img_fmt& format)
{
    if (buffer_ && format == format_)
        return;
    release();
    format_ = format;
    allocate();
}

void img_wrap::shareBits(const img_wrap& other)
{
    if (!other.buffer_)
        throw std::runtime_error("img_wrap::shareBits - the shared image has no buffer");
    if (this == &other)
        return;
    takeFormatOf(other);
    buffer_ = other.buffer_;
}

unsigned char* img_wrap::bits()
{
    if (!buffer_) {
        allocate();
    } else if (buffer_.use_count() > 1) {
        const std::shared_ptr<unsigned char[]> shared = buffer_;
        allocate();
        std::memcpy(buffer_.get(), shared.get(), static_cast<std::size_t>(format_.szImage()));
    }
    return buffer_.get();
}

unsigned char* img_wrap::bitsToOverwrite()
{
    // A shared buffer is left to its other owners rather than copied first.
    if (!buffer_ || buffer_.use_count() > 1)
        allocate();
    return buffer_.get();
}

img_wrap img_wrap::over(const img_fmt& format, unsigned char* bits)
{
    img_wrap image(format, nullptr);
    image.buffer_ = std::shared_ptr<unsigned char[]>(bits, [](unsigned char*) {});
    return image;
}

void img_wrap::copyBits(const void* source)
{
    std::memcpy(bitsToOverwrite(), source, static_cast<std::size_t>(format_.szImage()));
}

void img_wrap::takeFormatOf(const img_wrap& other)
{
    // An equal geometry keeps this image's own pixel type, as reformat does.
    if (!buffer_ || !(other.format_ == format_))
        format_ = other.format_;
}

void img_wrap::allocate()
{
    // A format can carry any width and height; only a describable size gets memory.
    img_check_size("img_wrap", format_.width(), format_.height(), format_.szPixel());
    // Uncleared on purpose: every user writes all szImage() bytes.
    buffer_.reset(new unsigned char[static_cast<std::size_t>(format_.szImage())]);
}

void img_wrap::release()
{
    buffer_.reset();
}
