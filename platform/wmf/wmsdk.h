// The Windows Media Format SDK: the synchronous reader and the metadata
// editor with their records, identifiers and result codes.
#pragma once

#include "asferr.h"
#include "nserror.h"
#include "objbase.h"
#include "wmsdkidl.h"
