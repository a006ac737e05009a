// The host's picture loader: bitmaps from the module's own resources, by
// type RT_BITMAP, numeric id and language 1033.
#pragma once

#include "host/picture.h"
#include "pe/pe_file.h"

namespace gb::host {

inline constexpr uint32_t kResourceLanguage = 1033;

// The source keeps a reference to `file`, which must outlive it. Without
// `pixels`, each bitmap is decoded and checked as with them, and its picture
// holds its size alone (no rgb): for a host that never draws.
PictureSource modulePictureSource(const pe::PeFile& file, bool pixels = true);

}  // namespace gb::host
