// Writes an OpenDML AVI seed (indx super index, ix00 standard indexes, an AVIX
// list) around raw frames that ffmpeg wrote, since ffmpeg itself writes those
// indexes only past 1 GB. Built and run by make-corpus.sh:
//   make_opendml_seed FRAMES.bgr WIDTH HEIGHT OUT.avi
#include "avi_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: make_opendml_seed FRAMES.bgr WIDTH HEIGHT OUT.avi\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    avi_fixture avi;
    avi.width = std::atoi(argv[2]);
    avi.height = std::atoi(argv[3]);
    avi.bitCount = 24;
    const std::size_t frameBytes = std::size_t(avi.width) * 3 * avi.height;  // rows of 4-byte multiples here
    for (std::size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
        avi.frames.push_back(raw.substr(at, frameBytes));
    avi.index = avi_fixture::opendml;
    avi.framesPerRiff = 2;
    avi.write(argv[4]);
    return avi.frames.empty() ? 1 : 0;
}
