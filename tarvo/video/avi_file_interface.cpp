/*
 * AVIFileInit runs at construction and AVIFileExit at destruction.
 */
#include "tarvo/video/avi_file_interface.h"

#include <vfw.h>

avi_file_interface::avi_file_interface() { AVIFileInit(); }
avi_file_interface::~avi_file_interface() { AVIFileExit(); }
