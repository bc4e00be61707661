// The text libavutil gives for one of its error codes.
#pragma once

#include <string>

std::string av_error_text(int error);
