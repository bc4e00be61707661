// A video file that ffmpeg makes from its test pattern at a bench's start,
// with the orders the bench reads it in: every frame in order, and random
// positions drawn with a fixed seed. The coding names only what the bench
// is about (codec, key-frame interval); the rest is the tool's defaults.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

constexpr int randomPositions = 100;
constexpr std::uint32_t randomSeed = 20050605;

struct video_clip {
    std::string label;
    std::string size;    // of testsrc2's pictures
    std::string coding;  // ffmpeg's output options
    int frames;
    std::string path;
    std::vector<int> inOrder, random;
};

// Makes the clip's file in folder and draws its orders; false (with the
// command printed) when ffmpeg fails.
inline bool makeClip(video_clip& c, const std::string& folder, const std::string& extension, std::mt19937& generator)
{
    c.path = folder + "/" + c.label + extension;
    const std::string command = "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=" + c.size +
                                ":rate=25 -frames:v " + std::to_string(c.frames) + " " + c.coding + " -y " + c.path;
    if (std::system(command.c_str()) != 0) {
        std::printf("can't make %s with: %s\n", c.label.c_str(), command.c_str());
        return false;
    }
    c.inOrder.clear();
    c.random.clear();
    for (int p = 0; p < c.frames; ++p)
        c.inOrder.push_back(p);
    for (int i = 0; i < randomPositions; ++i)
        c.random.push_back(static_cast<int>(generator() % static_cast<std::uint32_t>(c.frames)));
    return true;
}

inline const char* orderName(bool random) { return random ? "random" : "in_order"; }
