// Scratch directories and real files made by Debian's tools, for tests.
#pragma once

#include "test_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

// Makes one directory (its parent must exist); false when it cannot (it exists).
inline bool makeDirectory(const std::string& path)
{
#ifdef _WIN32
    return _mkdir(path.c_str()) == 0;
#else
    return mkdir(path.c_str(), 0755) == 0;
#endif
}

// A fresh directory under $TARVO_TEST_TMP (or /tmp), removed at the end of
// the test. Its path is a Unix one on Windows too: under Wine, whose current
// drive maps the Unix root, the program and the host's tools share it.
class scratch_dir {
public:
    scratch_dir()
    {
        const char* root = std::getenv("TARVO_TEST_TMP");
        const std::string base = root ? root : "/tmp";
        std::error_code ignored;
        std::filesystem::create_directories(base, ignored);
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::string candidate = base + "/tarvo-" + std::to_string(random());
            if (makeDirectory(candidate))
                path_ = candidate;
        }
        if (path_.empty())
            throw std::runtime_error("scratch_dir - can't make a directory under " + base);
    }
    ~scratch_dir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs a shell command; a failing command fails the test (the tools are part of the set-up).
inline void runTool(const std::string& command)
{
    ASSERT_EQ(runShell(command + " 2>/dev/null"), 0) << "command failed: " << command;
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pixels of a binary PGM/PPM with maxval 255, as written by the tools (top row first).
inline std::string pnmPixels(const std::string& pnm, int width, int height, int samples)
{
    const std::size_t n = static_cast<std::size_t>(width) * height * samples;
    return pnm.size() >= n ? pnm.substr(pnm.size() - n) : std::string();
}

// Rows reversed: top-row-first file order to the library's bottom-row-first order.
inline std::string bottomUp(const std::string& pixels, std::size_t rowBytes)
{
    std::string out;
    for (std::size_t r = pixels.size() / rowBytes; r-- > 0;)
        out += pixels.substr(r * rowBytes, rowBytes);
    return out;
}

// A file of tests/data (or of $TARVO_TEST_DATA): real files no tool here writes.
inline std::string testData(const std::string& name)
{
    const char* root = std::getenv("TARVO_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/" + name;
}
