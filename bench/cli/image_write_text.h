// The stores write watching saw, as the programs print them.
#pragma once

#include <string>
#include <string_view>

#include "machine/image_write_summary.h"

namespace gb::cli {

// "image writes: 3 stores into quandel.gau\n"
// "  quandel.gau+0x3010  4 bytes  by quandel.gau+0x1134  2 times\n" ...,
// each line after `indent`.
std::string formatImageWrites(const machine::ImageWriteSummary& summary, std::string_view indent = "");

}  // namespace gb::cli
