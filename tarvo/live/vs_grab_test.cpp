/*
 * Paints the checkerboard once into the pattern image built from the requested format.
 */
#include "tarvo/live/vs_grab_test.h"

#include "tarvo/image/img_access.h"
#include "tarvo/live/img_test_pattern.h"

vs_grab_test::vs_grab_test(const vs_grab_args& args) : pattern(*args.imageFormat)
{
    img_test_pattern painter(squareSize);
    img_access_dispatch1(pattern, painter);
}
