/* What the C interface gives for a source, for the Java tests to compare
 * with: type, descriptor, rate and count as text lines, then for every
 * position in order a line "position width height szPixel szLine msDayUtc"
 * followed by the frame's szLine x height bytes.
 *   reference_frames NAME OUTPUT */
#include <tarvo.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: reference_frames NAME OUTPUT\n");
        return 2;
    }
    int32_t h = ext_tarvo_createVSFile(argv[1]);
    FILE* out = fopen(argv[2], "wb");
    if (h < 0 || !out)
        return 1;
    int32_t size = ext_tarvo_size(h);
    fprintf(out, "%s\n%s\n%.17g\n%d\n", ext_tarvo_type(h), ext_tarvo_asciiDescriptor(h), ext_tarvo_fps(h), size);
    for (int32_t i = 0; i < size; ++i) {
        ext_tarvo_fmt fmt;
        if (ext_tarvo_seek(h, i) != 0 || ext_tarvo_getFmt(h, &fmt) != 0)
            return 1;
        size_t bytes = (size_t)fmt.szLine * (size_t)fmt.height;
        unsigned char* bits = malloc(bytes ? bytes : 1);
        ext_tarvo_frame frame = {bits, 0};
        if (!bits || ext_tarvo_getFrame(h, &frame) != 0)
            return 1;
        fprintf(out, "%d %d %d %d %d %d\n", i, fmt.width, fmt.height, fmt.szPixel, fmt.szLine, frame.msDayUtc);
        fwrite(bits, 1, bytes, out);
        free(bits);
    }
    ext_tarvo_destroy(h);
    return fclose(out) == 0 ? 0 : 1;
}
