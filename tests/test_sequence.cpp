// Text lists, directories and raster sequences, on files made by ImageMagick.
#include "tarvo.h"
#include "frame_bytes.h"
#include "test_files.h"

#include "tarvo/sequence/util_fs_dir.h"
#include "tarvo/sequence/vs_file_many_imp.h"
#include "tarvo/sequence/vs_file_srs.h"
#include "tarvo/sequence/vs_file_txt.h"
#include "tarvo/source/registry.h"
#include "tarvo/source/vs_file_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

// "empty.nof" opens as a source without frames.
struct no_frames : vs_file {
    // The registry key this type is filed under; typeName returns the same text, and the member
    // empty.nof used below is created as this type.
    static constexpr const char* registryKey = "nof";
    explicit no_frames(const vs_file_args&) {}
    const char* asciiDescriptor() const override { return "no frames"; }
    const char* typeName() const override { return registryKey; }
    // Zero frames is the point of this type: a list that reaches this member must report that it
    // has no frames instead of delivering a picture, since getFrame here leaves the image
    // untouched.
    std::int32_t size() const override { return 0; }
    const img_fmt& format() const override { return f; }
    std::int32_t timestamp() const override { return 0; }
    void getFrame(img_wrap&) override {}
    // Default-constructed format handed out by format(); no pixels ever go with it.
    img_fmt f;
};
// Constructed at namespace scope, before any test runs, so the registry already knows no_frames
// when vs_file_util::create meets the .nof member.
util::RegistryCreator<vs_file, no_frames> noFramesCreator;

// Takes ownership of the raw pointer vs_file_util::create returns; creation failures are thrown
// rather than returned, so tests that expect a failure go through failureOf instead.
std::unique_ptr<vs_file> open(const std::string& name) { return std::unique_ptr<vs_file>(vs_file_util::create(name.c_str())); }

// Returns the text of whatever creating the source throws, covering both std::exception and bare
// C-string throws. A successful creation yields "<created>", which matches no expected failure
// text, and the source is destroyed at once.
std::string failureOf(const std::string& name)
{
    try {
        open(name);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const char* text) {
        return text;
    }
    return "<created>";
}

// A picture of ImageMagick's plasma, so that every row and column differs and
// a row or offset fault shows, written by `writer` (a command with {in} and
// {out}). Expected: ImageMagick's own decode of the written file in the
// library's layout (bottom row first, red first).
struct picture {
    img_fmt format;
    std::string bytes;
};

// Three tool runs per picture: ImageMagick draws a seeded plasma into a PPM, the writer command
// turns it into the file under test, and ImageMagick decodes that file back to PGM or PPM. The
// expected bytes come from that last decode, not from the plasma, so any loss in the writer is
// already included. For a.pgm (7 x 5, grey) a row is 7 x 1 = 7 bytes.
picture makePicture(const std::string& path, int w, int h, int seed, bool colour, const std::string& writer)
{
    const std::string plasma = path + ".plasma.ppm";
    runTool("convert -seed " + std::to_string(seed) + " -size " + std::to_string(w) + "x" + std::to_string(h) +
            " plasma: -depth 8 " + plasma);
    std::string command = writer;
    // Only the first {in} and {out} are replaced, 4 and 5 being their lengths; a writer lacking
    // either makes find return npos and replace throw std::out_of_range.
    command.replace(command.find("{in}"), 4, plasma);
    command.replace(command.find("{out}"), 5, path);
    runTool(command);
    const int samples = colour ? 3 : 1;
    const std::string decoded = path + (colour ? ".ppm" : ".pgm");
    runTool("convert " + path + " -depth 8 " + decoded);
    // Colour gives 3 samples and a .ppm decode, grey 1 and a .pgm decode; bottomUp reverses rows
    // of w x samples bytes.
    return {img_fmt(w, h, samples, 0), bottomUp(pnmPixels(readFile(decoded), w, h, samples), std::size_t(w) * samples)};
}

// Four members of different sizes, sample counts and formats, at three directory depths, so that a
// name resolved against the wrong directory or a format carried over from another member shows.
struct Lists : testing::Test {
    scratch_dir dir;
    std::map<std::string, picture> members;  // by name relative to dir
    void SetUp() override
    {
        // The directories must exist before makePicture writes into them; frames is named before
        // frames/more in the same mkdir because no -p is given.
        runTool("mkdir " + (dir / "frames") + " " + (dir / "frames/more"));
        members["a.pgm"] = makePicture(dir / "a.pgm", 7, 5, 1, false, "convert {in} {out}");
        members["b.ppm"] = makePicture(dir / "b.ppm", 9, 4, 2, true, "convert {in} {out}");
        members["frames/c.bmp"] =
            makePicture(dir / "frames/c.bmp", 5, 3, 3, true, "convert {in} -type TrueColor BMP3:{out}");
        members["frames/more/d.ras"] = makePicture(dir / "frames/more/d.ras", 6, 6, 4, true, "convert {in} {out}");
    }
    // Writes the list text and returns its full path; a later call with the same name overwrites
    // the file, which Failures relies on by reusing f.txt for every case.
    std::string list(const std::string& name, const std::string& text)
    {
        writeFile(dir / name, text);
        return dir / name;
    }
    // at throws on an unknown member name, whereas members[...] used elsewhere would insert an
    // empty picture.
    const std::string& bytesOf(const std::string& member) { return members.at(member).bytes; }
};

} // namespace

TEST_F(Lists, CommentsBlanksAndTrimming)
{
    // Leading and trailing spaces and tabs go, text from # on is a comment, and empty,
    // comment-only and CR-only lines add nothing, leaving two members.
    auto s = open(list("l.txt", "a.pgm\n   b.ppm \t # second\n\n# only a comment\n\r\n"));
    EXPECT_STREQ(s->type(), "txt");
    EXPECT_EQ(s->asciiDescriptor(), dir / "l.txt");
    EXPECT_EQ(s->size(), 2);
    EXPECT_EQ(s->fps(), 0.0);
    // The list reports the format of its first member, a.pgm (7 x 5 grey), although b.ppm is
    // larger and has three samples.
    EXPECT_EQ(s->format(), members["a.pgm"].format);
    EXPECT_EQ(frameBytes(*s, 0), bytesOf("a.pgm"));
    EXPECT_EQ(frameBytes(*s, 1), bytesOf("b.ppm"));
    EXPECT_EQ(s->timestamp(), 0);
    // readList resolves each name against the list's own directory and returns the full paths.
    EXPECT_EQ(vs_file_txt::readList(dir / "l.txt"), (std::vector<std::string>{dir / "a.pgm", dir / "b.ppm"}));
}

TEST_F(Lists, BaseDirectoryLines)
{
    const std::string d = dir.path() + "/";
    const struct { std::string text; std::vector<std::string> members; } cases[] = {
        {"@frames\nc.pgm\n@more/\nd.pgm\n", {d + "frames/c.pgm", d + "frames/more/d.pgm"}},
        {"@/data\nx.pgm\n", {"/data/x.pgm"}},
        {"@\\data\\\nx.pgm\n", {"\\data\\x.pgm"}},
        {"C:\\x.pgm\n", {d + "C:\\x.pgm"}},
        {"@\na.pgm\n", {d + "a.pgm"}},  // a bare '@' leaves the base as it is
        {"last-line-without-feed.pgm", {d + "last-line-without-feed.pgm"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vs_file_txt::readList(list("base.txt", c.text)), c.members) << c.text;
}

TEST_F(Lists, NamesWithoutDirectoryAreRelativeToTheProcess)
{
    // A list given with a directory resolves its names against it; the list read next is named
    // without any directory, so its names stay as written, relative to the working directory.
    EXPECT_EQ(vs_file_txt::readList(list("r.txt", "x.pgm\n")).size(), 1u);
    // Written into the process's working directory; std::remove afterwards runs even when an
    // expectation fails, since EXPECT does not end the test.
    writeFile("relative-list-test.txt", "frames/x.pgm\n");
    EXPECT_EQ(vs_file_txt::readList("relative-list-test.txt"), std::vector<std::string>{"frames/x.pgm"});
    std::remove("relative-list-test.txt");
}

TEST_F(Lists, BackslashesWorkAsSeparators)
{
    // Backslashes both inside and at the end of the base line act as separators, so d.ras is found
    // under frames/more.
    auto s = open(list("win.txt", "@frames\\more\\\nd.ras\n"));
    EXPECT_EQ(frameBytes(*s, 0), bytesOf("frames/more/d.ras"));
}

TEST_F(Lists, NestedListsContributeTheirFirstFrame)
{
    // inner.txt sits in the fixture directory but sets its base to frames, so its first member is
    // frames/c.bmp and ../b.ppm resolves to b.ppm.
    list("inner.txt", "@frames\nc.bmp\n../b.ppm\n");
    auto s = open(list("outer.txt", "a.pgm\ninner.txt\n"));
    // A nested list counts as one member and contributes only its first frame, so outer.txt has
    // two positions, not three.
    EXPECT_EQ(s->size(), 2);
    img_wrap image;
    s->seek(1);
    s->getFrame(image);
    // The image carries c.bmp's own 5 x 3 colour format, not the outer list's format taken from
    // a.pgm.
    EXPECT_EQ(image.fmt(), members["frames/c.bmp"].format);  // the member's own format
    EXPECT_EQ(frameBytes(*s, 1), bytesOf("frames/c.bmp"));
}

TEST_F(Lists, SelfReferenceFailsClearly)
{
    list("self.txt", "self.txt\n");
    // ping.txt fails although its second member is an ordinary picture: the loop runs from ping's
    // first member pong.txt back to ping.txt.
    list("ping.txt", "pong.txt\na.pgm\n");
    list("pong.txt", "ping.txt\n");
    for (const char* name : {"self.txt", "ping.txt"}) {
        const std::string message = failureOf(dir / name);
        EXPECT_NE(message.find("a list names itself, directly or through other lists"), std::string::npos) << message;
    }
    // Naming itself at a later position is fine: that member shows the list's first frame.
    auto s = open(list("later.txt", "a.pgm\nlater.txt\n"));
    // Position 1 of later.txt shows later.txt's own first frame, which is a.pgm.
    EXPECT_EQ(frameBytes(*s, 1), bytesOf("a.pgm"));
}

TEST_F(Lists, Failures)
{
    const std::string d = dir.path() + "/";
    writeFile(dir / "junk.pgm", "not a picture");
    // Creation checks every member's access, so missing.pgm fails although a.pgm before it is
    // fine, and a directory named as a member counts as inaccessible. junk.pgm, being the first
    // member, is decoded at creation and its reader's text follows after a line feed. A plain text
    // file named as a member is read as a list, so an empty one fails like an empty list.
    const struct { std::string text, failure; } cases[] = {
        {"", "vs_file_many_imp::vs_file_many_imp - got an empty sequence"},
        {"# nothing\n@frames\n\n", "vs_file_many_imp::vs_file_many_imp - got an empty sequence"},
        {"a.pgm\nmissing.pgm\n", "vs_file_many (" + d + "missing.pgm) - access error"},
        {"frames\n", "vs_file_many (" + d + "frames) - access error"},  // a directory is no member
        {"junk.pgm\n", "vs_file_many - error while creating " + d + "junk.pgm :\nimg_io_load_pxm - illegal magic string"},
        {"empty.txt\n", "vs_file_many_imp::vs_file_many_imp - got an empty sequence"},  // plain text passes through
    };
    // empty.txt must exist before the loop, or its case would fail as an access error instead of
    // as an empty sequence.
    writeFile(dir / "empty.txt", "");
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(list("f.txt", c.text)), c.failure) << c.text;
    // A list file that cannot be opened fails with the list reader's own access text rather than a
    // member's.
    EXPECT_EQ(failureOf(dir / "absent.txt"), "vs_file_txt (" + d + "absent.txt) - access error");
}

TEST_F(Lists, AMemberFailingAtItsFrameLeavesTheOthersAvailable)
{
    writeFile(dir / "junk.pgm", "not a picture");
    // Here junk.pgm is not the first member, so creation succeeds and its decoding failure appears
    // only when its frame is asked for.
    auto s = open(list("f.txt", "a.pgm\njunk.pgm\nb.ppm\n"));
    EXPECT_EQ(frameFailure(*s, 1),
              "vs_file_many - error while creating " + (dir / "junk.pgm") + " :\nimg_io_load_pxm - illegal magic string");
    // Reading position 2 and then 0 after the failure shows that neither a later nor an earlier
    // member is affected by it.
    EXPECT_EQ(frameBytes(*s, 2), bytesOf("b.ppm"));
    EXPECT_EQ(frameBytes(*s, 0), bytesOf("a.pgm"));
}

TEST_F(Lists, AMemberWithoutFramesFailsClearly)
{
    writeFile(dir / "empty.nof", "");
    auto s = open(list("f.txt", "a.pgm\nempty.nof\n"));
    // The member is created without trouble; only asking for its frame fails, because its size is
    // zero.
    EXPECT_EQ(frameFailure(*s, 1), "vs_file_many (" + (dir / "empty.nof") + ") - member has no frames");
}

// Members of every kind and size, repeated and nested: each position gives its
// member's picture, read in order and in a shuffled order.
TEST_F(Lists, EveryPositionInAnyOrderGivesItsMembersPicture)
{
    // Names in frames/inner.txt resolve against frames, so its first frame is frames/more/d.ras,
    // the picture the checks below expect at its position.
    list("frames/inner.txt", "more/d.ras\n../a.pgm\n");
    // a.pgm and b.ppm appear twice, so repeated names must give the same picture at both
    // positions.
    const std::vector<std::string> names = {"a.pgm", "b.ppm", "frames/c.bmp", "frames/more/d.ras",
                                            "b.ppm", "frames/inner.txt", "a.pgm"};
    std::string text;
    for (const std::string& n : names)
        text += n + "\n";
    auto s = open(list("all.txt", text));
    // ASSERT rather than EXPECT, since the index loops below rely on the size matching the names.
    ASSERT_EQ(s->size(), static_cast<std::int32_t>(names.size()));
    std::vector<int> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::vector<int> shuffled = order;
    // Fixed seed 11 keeps the shuffled order the same from run to run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    // Each position is read in order and again shuffled, once through seek and getFrame to check
    // the format and once through frameBytes to check the pixels, so a seek backwards or far ahead
    // must still land on the right member.
    for (const auto* pass : {&order, &shuffled})
        for (int p : *pass) {
            const std::string member = names[static_cast<std::size_t>(p)] == "frames/inner.txt"
                                           ? "frames/more/d.ras" : names[static_cast<std::size_t>(p)];
            img_wrap image;
            s->seek(p);
            s->getFrame(image);
            EXPECT_EQ(image.fmt(), members[member].format) << p;
            EXPECT_EQ(frameBytes(*s, p), bytesOf(member)) << p;
        }
}

// Read through the exports with a buffer sized by one format query: a larger
// member is refused and nothing is written past the buffer; asking for the
// format again before the frame, as the command-line tool does, reads all.
TEST_F(Lists, MembersOfDifferentSizesThroughTheExports)
{
    const std::string small = dir / "one.ppm";
    // A 1 x 1 picture of colour (1,2,3) placed first, so the first format query reports 3 bytes
    // while every later member is larger, b.ppm needing 9 x 4 x 3 = 108.
    runTool("convert -size 1x1 xc:'rgb(1,2,3)' -depth 8 " + small);
    const std::vector<std::string> names = {"one.ppm", "b.ppm", "a.pgm", "frames/more/d.ras"};
    std::string text;
    for (const std::string& n : names)
        text += n + "\n";
    testing::internal::CaptureStderr();
    const int32_t h = ext_tarvo_createVSFile(list("mixed.txt", text).c_str());
    ext_tarvo_fmt f = {};
    EXPECT_EQ(ext_tarvo_getFmt(h, &f), 0);
    EXPECT_EQ(f.szLine * f.height, 3);
    // Three bytes for the reported format plus 64 guard bytes, all 0xEE; after the refused read at
    // position 1 all 67 bytes must still be 0xEE.
    std::vector<unsigned char> guarded(3 + 64, 0xEE);
    ext_tarvo_frame frame = {guarded.data(), 0};
    ext_tarvo_seek(h, 1);
    EXPECT_EQ(ext_tarvo_getFrame(h, &frame), -1);
    EXPECT_EQ(guarded, std::vector<unsigned char>(3 + 64, 0xEE));
    // stderr holds the creation line, then the report of the caught exception naming both sizes;
    // the exception stays inside the export, which returns -1 instead.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ext_tarvo_createVSFile: " + (dir / "mixed.txt") +
                  "\next_tarvo_interface: caught exception in library object:\next_tarvo_getFrame - the frame "
                  "needs 108 bytes, more than the 3 bytes of the format last reported; ask ext_tarvo_getFmt again\n\n");

    const std::string expectedOne = "\1\2\3";
    // Each pass seeks, asks for the format, sizes the buffer from it and reads, visiting positions
    // out of order and some twice; one.ppm is not among the fixture's members, so its expected
    // bytes are written out here.
    for (int p : {3, 0, 2, 1, 0, 3}) {
        ASSERT_EQ(ext_tarvo_seek(h, p), 0);
        ASSERT_EQ(ext_tarvo_getFmt(h, &f), 0);
        std::vector<unsigned char> buffer(static_cast<std::size_t>(f.szLine) * f.height);
        frame.bits = buffer.data();
        ASSERT_EQ(ext_tarvo_getFrame(h, &frame), 0);
        const std::string got(buffer.begin(), buffer.end());
        EXPECT_EQ(got, p == 0 ? expectedOne : bytesOf(names[static_cast<std::size_t>(p)])) << p;
    }
    ext_tarvo_destroy(h);
}

// Below 250 distinct names every member stays open after its first frame, so
// deleting its file changes nothing; from 250 on, every frame reopens its file.
TEST_F(Lists, MembersAreKeptOnlyBelow250DistinctNames)
{
    // 249 distinct names stay below the limit and 250 reach it; each list also ends with a repeat
    // of p0.pgm, giving distinct + 1 positions.
    for (int distinct : {249, 250}) {
        scratch_dir many;
        std::string text;
        for (int i = 0; i < distinct; ++i) {
            const std::string name = "p" + std::to_string(i) + ".pgm";
            // A 1 x 1 PGM whose one grey byte is the file's index, so each frame shows which file
            // it came from.
            writeFile(many / name, "P5 1 1 255\n" + std::string(1, char(i)));
            text += name + "\n";
        }
        text += "p0.pgm\n";  // a repeated name adds a frame, not a member
        writeFile(many / "l.txt", text);
        auto s = open(many / "l.txt");
        EXPECT_EQ(s->size(), distinct + 1);
        // Reading frame 0 opens p0.pgm before its file is deleted on the next line.
        EXPECT_EQ(frameBytes(*s, 0), std::string(1, char(0)));
        std::remove((many / "p0.pgm").c_str());
        // Below the limit p0.pgm stays open, so both of its positions, 0 and the last, still give
        // byte 0 after its file is gone.
        if (distinct == 249) {
            EXPECT_EQ(frameBytes(*s, 0), std::string(1, char(0)));
            EXPECT_EQ(frameBytes(*s, distinct), std::string(1, char(0)));
        } else {
            // At the limit each frame reopens its file, so the deleted p0.pgm fails with the
            // reader's can't-open text while p1.pgm still reads.
            EXPECT_EQ(frameFailure(*s, 0), "vs_file_many - error while creating " + (many / "p0.pgm") +
                                               " :\nimg_io_load_pxm - can't open " + (many / "p0.pgm"));
            EXPECT_EQ(frameBytes(*s, 1), std::string(1, char(1)));
        }
    }
}

TEST(Directories, ListingIsSortedByteWiseAndSkipsDotNames)
{
    scratch_dir dir;
    // Byte-wise, "C" comes before "b"; no two names differ in case alone,
    // which a Windows file system does not tell apart.
    for (const char* name : {"b.png", "A.png", "C.png", ".hidden"})
        writeFile(dir / name, "");
    std::vector<std::string> list;
    testing::internal::CaptureStderr();
    // readDir writes a warning to stderr on each call, so it is captured and compared; list
    // receives full paths.
    ASSERT_TRUE(util_fs::readDir(dir.path(), list));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Beware, util_fs::readDir not tested\n");
    // .hidden is left out and the rest come in byte order, upper-case A and C before lower-case b.
    EXPECT_EQ(list, (std::vector<std::string>{dir / "A.png", dir / "C.png", dir / "b.png"}));

    std::vector<std::string> missing;
    testing::internal::CaptureStderr();
    // A missing directory makes readDir return false and leaves list empty; whatever it writes to
    // stderr is captured and discarded.
    EXPECT_FALSE(util_fs::readDir(dir / "nothing-here", missing));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(missing.empty());
}

TEST(Directories, EveryDirectoryIsRefused)
{
    scratch_dir dir;
    runTool("mkdir " + (dir / "files") + " " + (dir / "dots") + " && touch " + (dir / "files/x.pgm") + " " +
            (dir / "dots/.a"));
    // A name ending in a backslash is opened as a directory; the cases are a directory holding a
    // file, one holding only a dot name, a path that does not exist and a regular file, and each
    // fails at creation with its own text.
    const std::string files = dir / "files\\", dots = dir / "dots\\", none = dir / "none\\";
    const struct { std::string name, failure; } cases[] = {
        {files, "util_fs::isDir not implemented"},
        {dots, "vs_file_many_imp::vs_file_many_imp - got an empty sequence"},
        {none, "vs_file_dir (" + none + ") - access error or not a directory"},
        {dir / "files/x.pgm\\", "vs_file_dir (" + dir / "files/x.pgm\\" + ") - access error or not a directory"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(failureOf(c.name), c.failure);
        // In all four cases the only stderr output is the readDir warning.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Beware, util_fs::readDir not tested\n");
    }
}

namespace {

// Ten 6 x 4 rasters written by ImageMagick, each a different colour, plus
// the PPM of each picture as ImageMagick decodes it.
struct RasterSequence : testing::Test {
    scratch_dir dir;
    std::vector<std::string> expected;  // bottom row first, red first
    // The .srs file made of all ten rasters end to end.
    std::string file;

    void SetUp() override
    {
        std::string all;
        for (int i = 0; i < 10; ++i) {
            const std::string ras = dir / ("f" + std::to_string(i) + ".ras");
            // Both gradient ends depend on i, so each of the ten frames differs from the others.
            runTool("convert -size 6x4 gradient:'rgb(" + std::to_string(20 * i) + ",10,200)-rgb(0," +
                    std::to_string(25 * i) + ",50)' -depth 8 -type TrueColor " + ras);
            runTool("convert " + ras + " -depth 8 ppm:" + ras + ".ppm");
            // 6 x 3 = 18 bytes a row; the rows are reversed to put the bottom row first.
            expected.push_back(bottomUp(pnmPixels(readFile(ras + ".ppm"), 6, 4, 3), 18));
            all += readFile(ras);
        }
        file = dir / "seq.srs";
        // The trailing 40 bytes, fewer than one image, must not count as an eleventh frame.
        writeFile(file, all + all.substr(0, 40));  // and a partial eleventh image
    }
};

} // namespace

TEST_F(RasterSequence, FramesInAnyOrderMatchTheToolsDecode)
{
    auto s = open(file);
    EXPECT_STREQ(s->type(), "srs");
    EXPECT_EQ(s->asciiDescriptor(), file);
    EXPECT_EQ(s->size(), 10);
    EXPECT_EQ(s->fps(), 0.0);
    EXPECT_EQ(s->format(), img_fmt(6, 4, 3, 0));
    // Positions out of order, with 9 read twice in a row, must each give their own raster.
    for (int p : {3, 0, 9, 9, 1, 7, 2, 8, 4, 6, 5})
        EXPECT_EQ(frameBytes(*s, p), expected[p]) << p;
    s->seek(4);
    // Each frame is 125 ms after the previous one, so position 4 stamps 4 x 125 = 500.
    EXPECT_EQ(s->timestamp(), 500);
    // Position 12 of 10 frames wraps to 12 - 10 = 2.
    EXPECT_EQ(frameBytes(*s, 12), expected[2]);
}

TEST_F(RasterSequence, OneImageAndTooShortFiles)
{
    const std::string one = dir / "one.srs";
    runTool("cp " + (dir / "f5.ras") + " " + one);
    auto s = open(one);
    // A file of exactly one image is a one-frame sequence at time 0.
    EXPECT_EQ(s->size(), 1);
    EXPECT_EQ(frameBytes(*s, 0), expected[5]);
    EXPECT_EQ(s->timestamp(), 0);

    const std::string shortFile = dir / "short.srs";
    // 40 bytes hold the raster header but not the pixels, which the sequence reader reports; 20
    // bytes cut the header itself, so the raster reader reports the early end of file first.
    writeFile(shortFile, readFile(one).substr(0, 40));
    EXPECT_EQ(failureOf(shortFile), "vs_file_srs (" + shortFile + ") - file is shorter than one image");
    writeFile(shortFile, readFile(one).substr(0, 20));
    EXPECT_EQ(failureOf(shortFile), "img_io_load_ras - got premature eof while reading " + shortFile);
}

// Through the exports: a frame fetched by a format query is dropped by a
// seek, so picture and time stamp always belong to the same position.
TEST_F(RasterSequence, AFrameAfterASeekIsTheNewPositionsThroughTheExports)
{
    testing::internal::CaptureStderr();
    const int32_t h = ext_tarvo_createVSFile(file.c_str());
    ext_tarvo_fmt f = {};
    EXPECT_EQ(ext_tarvo_getFmt(h, &f), 0);
    std::string buffer(static_cast<std::size_t>(f.szLine) * f.height, '\0');
    // msDayUtc starts at -1 so that a stamp left unwritten would show.
    ext_tarvo_frame frame = {reinterpret_cast<unsigned char*>(&buffer[0]), -1};
    for (int p : {4, 9, 0, 7}) {
        EXPECT_EQ(ext_tarvo_seek(h, p), 0);
        EXPECT_EQ(ext_tarvo_getFrame(h, &frame), 0);
        EXPECT_EQ(buffer, expected[static_cast<std::size_t>(p)]) << p;
        // The stamp is 125 ms a position: 500, 1125, 0 and 875 for the four seeks.
        EXPECT_EQ(frame.msDayUtc, 125 * p);
        // This query fetches the frame at the current position; the seek at the top of the next
        // pass must drop it, or the buffer comparison there would see this position's picture.
        EXPECT_EQ(ext_tarvo_getFmt(h, &f), 0);  // fetches again before the next seek
    }
    ext_tarvo_destroy(h);
    // Only the creation line reaches stderr, so no call threw inside the library.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ext_tarvo_createVSFile: " + file + "\n");
}

// 125 ms a frame passes the largest 32-bit time after 17179869 frames: a
// sparse file of that many tiny images has stamps that stop at that time.
TEST(RasterSequenceStamps, StayAtTheLargestTimeInsteadOfOverflowing)
{
    scratch_dir dir;
    const std::string file = dir / "long.srs";
    // A 2 x 1 grey picture converted to a Sun raster, to be repeated as the sequence's image.
    runTool("printf 'P5 2 1 255\\n\\1\\2' > " + (dir / "x.pgm") + " && convert " + (dir / "x.pgm") + " " +
            (dir / "x.ras"));
    const std::string image = readFile(dir / "x.ras");
    writeFile(file, image);
    // truncate extends the file with zero bytes to exactly 17179871 image lengths without writing
    // them; only the first image has real content, and the size counts whole images.
    runTool("truncate -s " + std::to_string(static_cast<long long>(image.size()) * 17179871) + " " + file);
    auto s = open(file);
    ASSERT_EQ(s->size(), 17179871);
    const struct { std::int32_t position, stamp; } cases[] = {
        {17179869, 2147483625}, {17179870, 2147483647}, {17179870 - 17179871, 2147483647}, {1, 125}};
    for (const auto& c : cases) {
        s->seek(c.position);
        EXPECT_EQ(s->timestamp(), c.stamp) << c.position;
    }
}

TEST_F(RasterSequence, ListsMayNameVideos)
{
    // seq.srs as a member gives its first frame, expected[0], with time stamp 0, and f3.ras
    // follows as position 1.
    writeFile(dir / "l.txt", "seq.srs\nf3.ras\n");
    auto s = open(dir / "l.txt");
    EXPECT_EQ(frameBytes(*s, 0), expected[0]);
    EXPECT_EQ(s->timestamp(), 0);
    EXPECT_EQ(frameBytes(*s, 1), expected[3]);
}
