/*
 * Formats the code into a zeroed stack buffer and returns that text as a string.
 */
#include "av_error_text.h"

extern "C" {
#include <libavutil/error.h>
}

std::string av_error_text(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(error, text, sizeof text);
    return text;
}
