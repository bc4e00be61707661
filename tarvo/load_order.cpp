// Every static object of the library, in the order they must come into being.
//
// C++ orders the construction of statics within one file, never across
// files, so they all live here. They are built at load from top to bottom
// and destroyed at unload from bottom to top:
//   1. the handle table, so that it outlives everything it may still hold;
//   2. the still-image loaders;
//   3. the AVI file interface, started before any AVI source can exist;
//   4. the file sources: by extension (the media files of libavformat
//      after AVI and Windows Media), then the directory and the still
//      image, which the form of a name chooses;
//   5. the live sources;
//   6. the capture sources' window table, which their windows' callbacks
//      reach; it goes first at unload, which is safe because the handle
//      table can hold no live source.
// The creator registry is a function-local static built by the first
// creator that registers, so it goes after that creator and before the
// handle table.
#include "tarvo/imageio/img_io_bmp.h"
#include "tarvo/imageio/img_io_pxm.h"
#include "tarvo/imageio/img_io_ras.h"
#include "tarvo/imageio/vs_file_single.h"
#include "tarvo/interface/vs_manager.h"
#include "tarvo/live/vs_grab_test.h"
#include "tarvo/live/vs_grab_w32MCI.h"
#include "tarvo/live/vs_grab_w32MCI_windows.h"
#include "tarvo/sequence/vs_file_dir.h"
#include "tarvo/sequence/vs_file_srs.h"
#include "tarvo/sequence/vs_file_txt.h"
#include "tarvo/source/registry.h"
#include "tarvo/source/vs_file_util.h"
#include "tarvo/video/avi_file_interface.h"
#include "tarvo/video/vs_file_avi.h"
#include "tarvo/video/vs_file_wmv.h"
#ifndef _WIN32
#include "tarvo/video/vs_file_mp4.h"
#endif

// 1. The handle table.
VSManager vsManager;

namespace {

// 2. Still-image loaders, by lower-cased extension.
util::RegistryCreator<img_io_load, img_io_load_bmp> creatorBmp;
util::RegistryCreator<img_io_load, img_io_load_ppm> creatorPpm;
util::RegistryCreator<img_io_load, img_io_load_pgm> creatorPgm;
util::RegistryCreator<img_io_load, img_io_load_ras> creatorRas;

// 3. The AVI file interface.
avi_file_interface aviFileInterface;

// 4. File sources, by exact extension; then by the form of the name.
util::RegistryCreator<vs_file, vs_file_avi> creatorAvi;
util::RegistryCreator<vs_file, vs_file_srs> creatorSrs;
util::RegistryCreator<vs_file, vs_file_txt> creatorTxt;
util::RegistryCreator<vs_file, vs_file_wmv> creatorWmv;
// MP4, MOV, Matroska and WebM through libavformat, which Windows builds lack.
#ifndef _WIN32
util::RegistryCreator<vs_file, vs_file_mp4> creatorMp4;
util::RegistryCreator<vs_file, vs_file_mp4_as<vs_file_mp4_keys::m4v>> creatorM4v;
util::RegistryCreator<vs_file, vs_file_mp4_as<vs_file_mp4_keys::mov>> creatorMov;
util::RegistryCreator<vs_file, vs_file_mp4_as<vs_file_mp4_keys::mkv>> creatorMkv;
util::RegistryCreator<vs_file, vs_file_mp4_as<vs_file_mp4_keys::webm>> creatorWebm;
#endif
util::RegistryCreator<vs_file, vs_file_dir> creatorDir(vs_file_util::directoryKey);
util::RegistryCreator<vs_file, vs_file_single> creatorStill(vs_file_util::stillImageKey);

// 5. Live sources, by name, which ext_tarvo_createVSLive looks up.
util::RegistryCreator<vs_grab, vs_grab_test> creatorTest;
util::RegistryCreator<vs_grab, vs_grab_w32MCI> creatorW32MCI;

} // namespace

// 6. The capture sources' window table.
vs_grab_w32MCI_windows captureWindows;
