#include "tarvo/interface/vs_manager.h"

#include <stdexcept>

std::int32_t VSManager::create(vs_base* source)
{
    // Built before the lock: a source is freed outside it, and entries of
    // several threads are built at once.
    const boost::shared_ptr<vs_base> owned(source);
    auto entry = std::make_shared<VSEntry>(owned);
    std::lock_guard<std::mutex> hold(tableLock);
    if (next > lastHandle)
        throw std::runtime_error("VSManager::create - all handle numbers are used up");
    table.emplace(next, std::move(entry));
    return next++;
}

std::shared_ptr<VSEntry> VSManager::get(std::int32_t handle) const
{
    std::lock_guard<std::mutex> hold(tableLock);
    auto found = table.find(handle);
    if (found == table.end())
        throw std::runtime_error("VSManager::get - illegal index");
    return found->second;
}

void VSManager::destroy(std::int32_t handle)
{
    std::shared_ptr<VSEntry> leaving;  // its source is closed after the lock is let go
    std::lock_guard<std::mutex> hold(tableLock);
    auto found = table.find(handle);
    if (found == table.end())
        return;
    leaving = std::move(found->second);
    table.erase(found);
}
