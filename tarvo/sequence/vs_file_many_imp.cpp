/*
 * Builds a sequence in which every frame is the first frame of a separate file source, opened by
 * name through vs_file_util::create. The constructor checks that each name opens for reading and
 * records it in order. members maps each distinct name to its source, which getFrame opens when
 * needed.
 */
#include "tarvo/sequence/vs_file_many_imp.h"

#include <share.h>
#include "tarvo/source/vs_file_util.h"
#include "tarvo/source/text_failure.h"

#include <limits>
#include <stdexcept>

vs_file_many_imp::vs_file_many_imp(const std::vector<std::string>& list)
{
    for (const std::string& name : list) {
        std::FILE* probe = _fsopen(name.c_str(), "r", _SH_DENYNO);
        if (!probe)
            throw std::runtime_error("vs_file_many (" + name + ") - access error");
        std::fclose(probe);
        // Checked before the increment so the count stays within int32_t. A duplicate name still
        // adds a frame but shares one members entry, because emplace keeps the first.
        if (frameCount == std::numeric_limits<std::int32_t>::max())
            throw std::runtime_error("vs_file_many (" + name + ") - too many names");
        members.emplace(name, boost::shared_ptr<vs_file>());
        names.push_back(name);
        ++frameCount;
    }
    if (frameCount == 0)
        throwText("vs_file_many_imp::vs_file_many_imp - got an empty sequence");
    // Opens the first member only to learn the format announced for the whole sequence; that
    // source is not kept.
    announced = open(names[0])->format();
}

boost::shared_ptr<vs_file> vs_file_many_imp::open(const std::string& name)
{
    try {
        return boost::shared_ptr<vs_file>(vs_file_util::create(name.c_str()));
    } catch (const std::exception& e) {
        throw std::runtime_error("vs_file_many - error while creating " + name + " :\n" + e.what());
    }
}

void vs_file_many_imp::getFrame(std::int32_t position, img_wrap& image)
{
    const std::string& name = names[static_cast<std::size_t>(position)];
    boost::shared_ptr<vs_file> member = members[name];
    if (!member) {
        member = open(name);
        // members already holds an empty entry for every distinct name, so an opened member is
        // kept only when there are fewer distinct names than cacheLimit.
        if (members.size() < cacheLimit)
            members[name] = member;
    }
    if (member->length() <= 0)
        throw std::runtime_error("vs_file_many (" + name + ") - member has no frames");
    // Rewinds before every read, so a member reached again still yields its first frame.
    member->seek(0);
    member->getFrame(image);
    lastTimestamp = member->timestamp();
}
