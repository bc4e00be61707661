// Creation arguments, one record per registry base.
#pragma once

class img_fmt;

struct vs_file_args {
    const char* name;  // the source name, borrowed for the call
};

struct img_io_load_args {};

// Capture settings read by the live sources.
struct vs_grab_args {
    const img_fmt* imageFormat;    // wanted picture: width, height, szPixel (and pixel type)
    int driverIndex;               // capture driver number, also the capture window's identifier
    int showSourceDialog;          // non-zero: show the driver's video-source dialog after connecting
};
