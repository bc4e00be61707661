/* Opens each named source through the exports alone and writes what every
 * call returned, one line per call, with a digest of each frame's bytes.
 * Built for Linux and for Windows alike: two builds of the library that read
 * the same files give the same transcript, and the same standard error lines
 * (compare_with_linux.sh). Every frame is read forward, backward and at the
 * positions that wrap around, so that a seek that lands on the wrong picture
 * shows as well as a wrong pixel. */
#include "tarvo.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Bytes after the frame that getFrame must leave alone. */
enum { canaryBytes = 16, canary = 0xA5 };

/* 64-bit FNV-1a, printed as two 32-bit halves so that both run times print it alike. */
static void printDigest(const unsigned char* bytes, size_t n)
{
    unsigned long long h = 14695981039346656037ULL;
    size_t k;
    for (k = 0; k < n; ++k) {
        h ^= bytes[k];
        h *= 1099511628211ULL;
    }
    printf("%08lx%08lx", (unsigned long)(h >> 32), (unsigned long)(h & 0xFFFFFFFFUL));
}

/* The rate as written and as its exact bits: a rate off in the last bit shows. */
static void printRate(double fps)
{
    unsigned char bits[sizeof fps];
    size_t k;
    memcpy(bits, &fps, sizeof fps);
    printf("fps %.6f ", fps);
    for (k = 0; k < sizeof fps; ++k)
        printf("%02x", bits[k]);
    printf("\n");
}

static void readAt(int32_t handle, int32_t position, const ext_tarvo_fmt* format, unsigned char* buffer)
{
    const size_t n = (size_t)format->szLine * (size_t)format->height;
    ext_tarvo_frame frame;
    int32_t seek, got;
    size_t k;
    int canaryKept = 1;

    memset(buffer, canary, n + canaryBytes);
    frame.bits = buffer;
    frame.msDayUtc = -7;
    seek = ext_tarvo_seek(handle, position);
    got = ext_tarvo_getFrame(handle, &frame);
    for (k = n; k < n + canaryBytes; ++k)
        canaryKept = canaryKept && buffer[k] == canary;
    printf("seek %ld -> %ld, tell %ld, getFrame %ld, stamp %ld, ", (long)position, (long)seek,
           (long)ext_tarvo_tell(handle), (long)got, (long)frame.msDayUtc);
    printDigest(buffer, n);
    printf("%s\n", canaryKept ? "" : ", wrote past the frame");
}

static void transcribe(const char* name)
{
    ext_tarvo_fmt format;
    unsigned char* buffer;
    int32_t handle, frames, k, got;

    printf("== %s\n", name);
    handle = ext_tarvo_createVSFile(name);
    printf("createVSFile %ld\n", (long)handle);
    if (handle < 0)
        return;
    frames = ext_tarvo_size(handle);
    printf("size %ld\n", (long)frames);
    printRate(ext_tarvo_fps(handle));
    printf("type %s\n", ext_tarvo_type(handle));
    printf("descriptor %s\n", ext_tarvo_asciiDescriptor(handle));
    printf("tell %ld\n", (long)ext_tarvo_tell(handle));
    got = ext_tarvo_getFmt(handle, &format);
    printf("getFmt %ld: %ldx%ld, %ld bytes a pixel, %ld a line\n", (long)got, (long)format.width,
           (long)format.height, (long)format.szPixel, (long)format.szLine);
    if (got == 0 && format.szLine > 0 && format.height > 0) {
        buffer = malloc((size_t)format.szLine * (size_t)format.height + canaryBytes);
        if (!buffer) {
            printf("out of memory\n");
            return;
        }
        for (k = 0; k < frames; ++k)
            readAt(handle, k, &format, buffer);
        for (k = frames; k-- > 0;)
            readAt(handle, k, &format, buffer);
        readAt(handle, -1, &format, buffer);
        readAt(handle, frames, &format, buffer);
        free(buffer);
    }
    printf("destroy %ld\n", (long)ext_tarvo_destroy(handle));
}

int main(int argc, char** argv)
{
    int k;
    if (argc < 2) {
        fprintf(stderr, "usage: export_transcript NAME...\n");
        return 2;
    }
    for (k = 1; k < argc; ++k)
        transcribe(argv[k]);
    return 0;
}
