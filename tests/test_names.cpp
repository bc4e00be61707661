/*
 * Tests the name helpers and the choice of source by name. extension returns the text after the
 * last dot anywhere in the string, even across separators. splitPath cuts after the last slash or
 * backslash. trim strips five blank characters, and toLower changes only ASCII capitals.
 * vs_file_util::create is judged by the text of the failure it throws, which shows which loader or
 * source each name reached.
 */
#include "tarvo/source/util_fs.h"
#include "tarvo/source/util_string.h"
#include "tarvo/source/vs_file_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// The last dot may sit before a slash or backslash, so "a.b/c" gives "b/c"; a name ending in a
// dot, a name without one, and the empty name all give the empty string.
TEST(Extension, IsTheTextAfterTheLastDotAnywhere)
{
    const struct { const char* name; const char* extension; } cases[] = {
        {"clip.avi", "avi"}, {"a.b/c", "b/c"}, {"frame.", ""}, {"frame", ""},
        {"C:\\old.set\\frame", "set\\frame"}, {"x.tar.PGM", "PGM"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(util_fs::extension(c.name), c.extension) << c.name;
    const char name[] = "seq.srs";
    // For "seq.srs" the dot is at index 3, so the returned pointer must be name + 4, inside the
    // caller's array.
    EXPECT_EQ(util_fs::extension(name), name + 4);  // a position inside the name, no copy
}

TEST(SplitPath, CutsAfterTheLastSlashOrBackslash)
{
    const struct { const char* path; const char* dir; const char* file; } cases[] = {
        {"dir/sub\\f.pgm", "dir/sub\\", "f.pgm"}, {"f.pgm", "", "f.pgm"}, {"/f", "/", "f"}, {"d\\", "d\\", ""},
    };
    for (const auto& c : cases) {
        // Both outputs start as "junk", so the checks prove that splitPath overwrites them, even
        // with an empty directory or file part.
        std::string dir = "junk", file = "junk";
        util_fs::splitPath(c.path, dir, file);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(file, c.file) << c.path;
    }
}

TEST(Trim, RemovesTheFiveBlanksButNotTheVerticalTab)
{
    // The vertical tab stays at both ends because trimming stops at the first character outside
    // the five, so the inner space is never reached.
    const struct { const char* in; const char* out; } cases[] = {
        {" \tname \r\n", "name"}, {" \t\r\n\f", ""}, {"", ""}, {"\va b\v", "\va b\v"}, {"a b", "a b"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        util_string::trim(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(ToLower, ChangesOnlyAsciiCapitals)
{
    // The byte 0xC4 lies above the ASCII range and must pass unchanged; '@' and '[' are the
    // neighbours of 'A' and 'Z' and must not be lowered.
    std::string text = "Photo.BMP\xC4Z@[";
    util_string::toLower(text);
    EXPECT_EQ(text, "photo.bmp\xC4z@[");
}

namespace {

// Returns the text of whatever creation throws, either a std::exception's what() or a thrown C
// string; "<created>" means create returned a source, which the unique_ptr destroys at once.
std::string creationFailure(const char* name)
{
    try {
        std::unique_ptr<vs_file> source(vs_file_util::create(name));
    } catch (const std::exception& e) {
        return e.what();
    } catch (const char* text) {
        return text;
    }
    return "<created>";
}

} // namespace

TEST(CreateByName, DecidesByTrailingBackslashAndExtension)
{
    const struct { const char* name; const char* failure; } cases[] = {
        {"", "vs_file_util::create - got file without extension"},
        {"C:/data/seq/", "vs_file_util::create - got file without extension"},
        {"noextension", "vs_file_util::create - got file without extension"},
        // still images: the loader is chosen by the lower-cased extension
        {"clip.AVI", "util::registry::create<class img_io_load> - unsupported type: avi"},
        {"frame.jpg", "util::registry::create<class img_io_load> - unsupported type: jpg"},
        {"frame.", "util::registry::create<class img_io_load> - unsupported type: "},
        {"C:\\old.set\\frame", "util::registry::create<class img_io_load> - unsupported type: set\\frame"},
        // the keys of the directory and the still image are reached by no extension
        {"x..directory", "util::registry::create<class img_io_load> - unsupported type: directory"},
        {"x..still", "util::registry::create<class img_io_load> - unsupported type: still"},
        {"seq./", "util::registry::create<class img_io_load> - unsupported type: /"},
        // a registered extension reaches its own source
        {"missing-list.txt", "vs_file_txt (missing-list.txt) - access error"},
        {"no-such-dir\\", "vs_file_dir (no-such-dir\\) - access error or not a directory"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(creationFailure(c.name), c.failure) << c.name;
}
