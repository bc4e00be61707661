/* A program of a library user: opens a source and prints its frame count and
 * the first frame's format and first byte. */
#include <tarvo.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    int32_t h = ext_tarvo_createVSFile(argv[1]);
    ext_tarvo_fmt f;
    if (h < 0 || ext_tarvo_getFmt(h, &f) != 0)
        return 1;
    unsigned char* bits = malloc((size_t)f.szLine * f.height);
    ext_tarvo_frame frame = {bits, 0};
    if (!bits || ext_tarvo_getFrame(h, &frame) != 0)
        return 1;
    printf("%d frames of %d x %d x %d\n", ext_tarvo_size(h), f.width, f.height, f.szPixel);
    free(bits);
    ext_tarvo_destroy(h);
    return 0;
}
