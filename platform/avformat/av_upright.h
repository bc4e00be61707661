// Display rotation, as players apply it: the stream's display matrix names
// the turn that shows its pictures upright.
#pragma once

#include <cstddef>
#include <cstdint>

struct AVStream;

// Clockwise degrees that turn the stream's pictures upright: 0, 90, 180 or
// 270 (a matrix of another angle, or none, gives 0).
int av_upright_turn(const AVStream& stream);

// Turns a picture of `width` x `height` 3-byte pixels, rows packed top row
// first in `from`, clockwise by `degrees` (90, 180, 270) into `to`: packed
// rows, bottom row first, of the turned size.
void av_turn_picture(const std::uint8_t* from, std::int32_t width, std::int32_t height, int degrees, std::uint8_t* to);
