// The calls the capture drivers make to a Video4Linux2 device. They all go
// through one object, which tests replace with a scripted device; the
// system's calls are used otherwise. Each answers as its system call does:
// -1 (MAP_FAILED for mmap) with errno set on failure.
#pragma once

#include <cstddef>
#include <sys/types.h>

class cap_device_calls {
public:
    virtual ~cap_device_calls() = default;
    virtual int open(const char* path, int flags) = 0;
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual void* mmap(std::size_t length, int protection, int flags, int fd, off_t offset) = 0;
    virtual int munmap(void* address, std::size_t length) = 0;
    virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
    // Waits up to timeoutMs for a frame to be ready: 1 ready, 0 not in time, -1 failed.
    virtual int poll(int fd, int timeoutMs) = 0;
    virtual int close(int fd) = 0;
};

// The calls in use.
cap_device_calls& capDeviceCalls();
// Makes `calls` (owned by the caller, alive while in use) the calls of every
// driver connected from now on; null restores the system's.
void capUseDeviceCalls(cap_device_calls* calls);
