/*
 * Builds the capture implementation without a parent window, turning bytes per pixel into bits.
 */
#include "tarvo/live/vs_grab_w32MCI.h"

#include "tarvo/source/vs_file_args.h"

vs_grab_w32MCI::vs_grab_w32MCI(const vs_grab_args& args)
    : imp_(new vs_grab_w32MCIimp(nullptr, args.imageFormat->width(), args.imageFormat->height(),
                                 args.imageFormat->szPixel() * 8, args.driverIndex, args.showSourceDialog != 0))
{
}
