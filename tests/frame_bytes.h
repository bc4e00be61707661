// Reading one frame of a source in tests.
#pragma once

#include "failure_text.h"

#include "tarvo/image/img_wrap.h"
#include "tarvo/source/vs_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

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

// The orders a video test reads positions 0 .. count - 1 in: in order, shuffled
// (by `seed`), backwards.
struct reading_orders {
    std::vector<int> inOrder, shuffled, backwards;
};

inline reading_orders readingOrders(std::size_t count, unsigned seed)
{
    reading_orders o;
    for (std::size_t i = 0; i < count; ++i)
        o.inOrder.push_back(static_cast<int>(i));
    o.shuffled = o.inOrder;
    std::shuffle(o.shuffled.begin(), o.shuffled.end(), std::mt19937(seed));
    o.backwards.assign(o.inOrder.rbegin(), o.inOrder.rend());
    return o;
}

// Reads the orders of `passes`, each on a fresh source from `open()`, then
// the shuffled order again on that source, from the pictures it keeps; every
// frame must be `expected`'s.
template <class Open>
void expectEveryOrder(Open open, const std::vector<std::string>& expected, const std::string& name,
                      const reading_orders& o, std::initializer_list<const std::vector<int>*> passes)
{
    for (const std::vector<int>* pass : passes) {
        auto source = open();
        for (int k : *pass)
            ASSERT_TRUE(frameBytes(*source, k) == expected[static_cast<std::size_t>(k)])
                << name << ": frame " << k << " differs from ffmpeg's";
        for (int k : o.shuffled)
            ASSERT_TRUE(frameBytes(*source, k) == expected[static_cast<std::size_t>(k)])
                << name << ": frame " << k << " differs from ffmpeg's when read again";
    }
}
