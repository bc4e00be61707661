// A fresh folder under /tmp for a bench's files, removed with them at the end.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

class scratch_folder {
public:
    explicit scratch_folder(const std::string& name)
    {
        std::string pattern = "/tmp/" + name + "-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            throw std::runtime_error(name + " - can't make a folder under /tmp");
        path = pattern;
    }
    ~scratch_folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    std::string path;
};
