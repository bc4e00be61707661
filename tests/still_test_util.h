// Helpers for the still-image reader tests: test pictures, the tools' own
// decodes, and loading with the failure text caught.
#pragma once

#include "failure_text.h"
#include "test_files.h"

#include "tarvo/image/img_wrap.h"
#include "tarvo/imageio/img_io_load.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// ImageMagick by its Debian path.
inline const char* imConvert() { return "/usr/bin/convert"; }

// Deterministic noise bytes: every pixel different, so a byte out of place shows.
inline std::string noise(std::size_t count, std::uint32_t seed)
{
    std::string bytes(count, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

// A w x h image of noise bytes.
inline img_wrap noiseImage(int width, int height, int szPixel, std::uint32_t seed)
{
    img_wrap image(img_fmt(width, height, szPixel, 0));
    image.copyBits(noise(static_cast<std::size_t>(image.fmt().szImage()), seed).data());
    return image;
}

// Writes `image` to a new file with the saver class Saver.
template <class Saver>
void save(const std::string& path, const img_wrap& image)
{
    Saver saver(path);
    saver(image);
}


// Runs `command`, whose standard output is the returned bytes; a failing
// command fails the test.
inline std::string toolOutput(const scratch_dir& dir, const std::string& command)
{
    const std::string out = dir / "tool-output";
    const std::string err = dir / "tool-errors";
    EXPECT_EQ(runShell(command + " > '" + out + "' 2> '" + err + "'"), 0)
        << "command failed: " << command << "\n" << readFile(err);
    return readFile(out);
}

// The samples of a plain (text) PNM, as netpbm's pnmtopnm -plain writes it.
struct plainPnm {
    int width = 0, height = 0, samples = 0, maxval = 0;
    std::vector<int> values;  // top row first
};

inline plainPnm parsePlainPnm(const std::string& text)
{
    std::istringstream in(text);
    std::string magic;
    plainPnm p;
    in >> magic >> p.width >> p.height >> p.maxval;
    p.samples = magic == "P3" ? 3 : 1;
    int v;
    while (in >> v)
        p.values.push_back(v);
    return p;
}

inline std::string bytesOf(const img_wrap& image)
{
    if (image.fmt().szImage() <= 0 || !image.rawBits())
        return "";
    return std::string(reinterpret_cast<const char*>(image.rawBits()),
                       static_cast<std::size_t>(image.fmt().szImage()));
}

// The load's failure text ("" when it loaded), whatever it throws.
inline std::string loadFailure(const std::string& name, img_wrap& image)
{
    return failureText([&] { img_io_load_util::load(name.c_str(), image); });
}

inline std::string loadFailure(const std::string& name)
{
    img_wrap image;
    return loadFailure(name, image);
}

// ---- Outcomes of a load: one assertion each ----------------------------------

inline std::string describe(const img_fmt& f)
{
    return std::to_string(f.width()) + " x " + std::to_string(f.height()) + " x " + std::to_string(f.szPixel()) +
           " (szLine " + std::to_string(f.szLine()) + ")";
}

// A loaded image whose format agrees with itself: packed rows of width x
// szPixel bytes, and a buffer of szLine x height bytes whenever that is not 0.
inline ::testing::AssertionResult consistentImage(const img_wrap& image)
{
    const img_fmt& f = image.fmt();
    if (f.width() < 0 || f.height() < 0 || f.szPixel() < 1)
        return ::testing::AssertionFailure() << "format " << describe(f);
    if (std::int64_t(f.szLine()) != std::int64_t(f.width()) * f.szPixel())
        return ::testing::AssertionFailure() << "szLine is not width x szPixel: " << describe(f);
    if (std::int64_t(f.szImage()) != std::int64_t(f.szLine()) * f.height())
        return ::testing::AssertionFailure() << "szImage " << f.szImage() << " is not szLine x height: " << describe(f);
    if (f.szImage() > 0 && !image.rawBits())
        return ::testing::AssertionFailure() << "no buffer for " << describe(f);
    return ::testing::AssertionSuccess();
}

// Loading `file` again into targets of `loaded`'s format, filled with 0x00
// and with 0xFF beforehand, gives `loaded`'s bytes: every byte delivered
// comes from the file, none is left from the target.
inline ::testing::AssertionResult everyByteFromTheFile(const std::string& file, const img_wrap& loaded)
{
    for (int fill : {0x00, 0xff}) {
        img_wrap target(loaded.fmt());
        if (loaded.fmt().szImage() > 0)
            std::memset(target.bits(), fill, static_cast<std::size_t>(loaded.fmt().szImage()));
        const std::string failure = loadFailure(file, target);
        if (!failure.empty())
            return ::testing::AssertionFailure() << "second load failed with \"" << failure << "\"";
        if (target.fmt() != loaded.fmt() || bytesOf(target) != bytesOf(loaded))
            return ::testing::AssertionFailure() << "a load into a target filled with " << fill
                                                 << " delivers other bytes";
    }
    return ::testing::AssertionSuccess();
}

// The load succeeds with exactly `format` and `pixels` (bottom row first).
// Only loads that must succeed build an img_fmt: it refuses the pixel sizes
// of failing cases.
inline ::testing::AssertionResult loadsAs(const std::string& file, const img_fmt& format, const std::string& pixels)
{
    img_wrap image;
    const std::string failure = loadFailure(file, image);
    if (!failure.empty())
        return ::testing::AssertionFailure() << "failed with \"" << failure << "\"";
    const ::testing::AssertionResult consistent = consistentImage(image);
    if (!consistent)
        return consistent;
    if (image.fmt() != format)
        return ::testing::AssertionFailure() << "format " << describe(image.fmt()) << ", expected " << describe(format);
    const std::string got = bytesOf(image);
    if (got != pixels) {
        std::size_t at = 0;
        while (at < got.size() && at < pixels.size() && got[at] == pixels[at])
            ++at;
        return ::testing::AssertionFailure() << "pixels differ from byte " << at << " of " << pixels.size();
    }
    return ::testing::AssertionSuccess();
}

// The load fails with exactly `failure` (character-string failures as "text: ...").
inline ::testing::AssertionResult failsWith(const std::string& file, const std::string& failure)
{
    img_wrap image;
    const std::string got = loadFailure(file, image);
    if (got == failure)
        return ::testing::AssertionSuccess();
    if (got.empty())
        return ::testing::AssertionFailure() << "loaded as " << describe(image.fmt()) << ", expected failure \""
                                             << failure << "\"";
    return ::testing::AssertionFailure() << "failed with \"" << got << "\", expected \"" << failure << "\"";
}

// Byte strings built from a list of values.
inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

inline std::string le16(int v) { return bytes({v & 255, (v >> 8) & 255}); }
inline std::string le32(std::int64_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    return bytes({int(u & 255), int((u >> 8) & 255), int((u >> 16) & 255), int(u >> 24)});
}
inline std::string be32(std::int64_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    return bytes({int(u >> 24), int((u >> 16) & 255), int((u >> 8) & 255), int(u & 255)});
}

// The premature-end text of the loader named `owner` for `path`.
inline std::string prematureEofOf(const std::string& owner, const std::string& path)
{
    return owner + " - got premature eof while reading " + path;
}

// Writes `whole` cut at every length to `path` and loads each cut: a cut
// that loses more than the last `optionalTail` bytes fails with the
// premature-end text of `owner`, the others load as the whole file does.
// Leaves the whole file at `path`.
inline void expectEveryTruncation(const std::string& path, const std::string& whole, const std::string& owner,
                                  std::size_t optionalTail = 0)
{
    writeFile(path, whole);
    img_wrap intact;
    ASSERT_EQ(loadFailure(path, intact), "") << "the whole file";
    for (std::size_t n = 0; n < whole.size(); ++n) {
        writeFile(path, whole.substr(0, n));
        if (n + optionalTail >= whole.size())
            EXPECT_TRUE(loadsAs(path, intact.fmt(), bytesOf(intact))) << "truncated to " << n;
        else
            EXPECT_EQ(loadFailure(path), prematureEofOf(owner, path)) << "truncated to " << n;
    }
    writeFile(path, whole);
}
