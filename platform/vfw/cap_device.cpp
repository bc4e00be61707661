/*
 * Routes device system calls through a replaceable table: capDeviceCalls returns the table in use,
 * by default one forwarding to POSIX, and capUseDeviceCalls swaps in another. open, ioctl, read
 * and poll are repeated when interrupted; mmap, munmap and close are called once.
 */
#include "cap_device.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Interrupted calls are repeated, as every caller would have to.
template <class Call>
auto retried(Call call)
{
    // Only a -1 result with errno EINTR repeats the call; any other result, including other
    // errors, is returned.
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

class system_device_calls : public cap_device_calls {
public:
    int open(const char* path, int flags) override { return retried([&] { return ::open(path, flags); }); }
    int ioctl(int fd, unsigned long request, void* argument) override
    {
        return retried([&] { return ::ioctl(fd, request, argument); });
    }
    void* mmap(std::size_t length, int protection, int flags, int fd, off_t offset) override
    {
        return ::mmap(nullptr, length, protection, flags, fd, offset);
    }
    int munmap(void* address, std::size_t length) override { return ::munmap(address, length); }
    ssize_t read(int fd, void* buffer, std::size_t count) override
    {
        return retried([&] { return ::read(fd, buffer, count); });
    }
    int poll(int fd, int timeoutMs) override
    {
        pollfd p{fd, POLLIN, 0};
        const int r = retried([&] { return ::poll(&p, 1, timeoutMs); });
        // Reduces poll's result to -1 on error, 0 on timeout and 1 when any event is reported.
        return r < 0 ? -1 : r == 0 ? 0 : 1;
    }
    int close(int fd) override { return ::close(fd); }
};

system_device_calls systemCalls;
cap_device_calls* inUse = &systemCalls;

} // namespace

cap_device_calls& capDeviceCalls() { return *inUse; }

// A null table restores the system calls, so capDeviceCalls never returns a null table.
void capUseDeviceCalls(cap_device_calls* calls) { inUse = calls ? calls : &systemCalls; }
