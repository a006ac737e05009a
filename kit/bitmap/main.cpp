// gaugebench-bitmap: a gauge's bitmap resource from a PNG picture, as the
// gaugebench package's gauge_bitmaps() makes each one at build time.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bmp_file.h"
#include "indexed_picture.h"
#include "render/png_reader.h"
#include "support/output_file.h"
#include "support/version.h"

namespace {

// Prefixes every message and names the program in the version line.
constexpr std::string_view kProgram = "gaugebench-bitmap";

constexpr std::string_view kHelp =
    "Usage: gaugebench-bitmap PICTURE BITMAP\n"
    "\n"
    "Writes BITMAP, an 8-bit Windows bitmap for a gauge module's resources, from\n"
    "PICTURE, a PNG file (any colour type; 16-bit samples only where 8 bits hold\n"
    "them). Palette index 0 is pure black, which the panel host does not draw on an\n"
    "element with the transparent-black flag: a transparent pixel (alpha below 128)\n"
    "becomes pure black, and an opaque pure black pixel becomes RGB 1, 1, 1, so\n"
    "that it still shows. The picture's other colours follow in the order they first\n"
    "appear, rows from the top, so the same picture always gives the same bytes. At\n"
    "most 255 colours besides transparent black: reduce a picture with more first.\n"
    "\n"
    "BITMAP is written whole or not at all ('-': standard output).\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print this help message and exit\n"
    "  --version      Print the version and exit\n"
    "\n"
    "Exit status: 0 written, 1 the picture cannot be made a bitmap, 2 bad usage.\n";

// Prints the message after the program name; bad usage (status 2) also points to the help.
int fail(const std::string& message, int status) {
  std::fprintf(stderr, "%s: %s\n", std::string(kProgram).c_str(), message.c_str());
  if (status == 2) std::fprintf(stderr, "Run '%s --help' for usage.\n", std::string(kProgram).c_str());
  return status;
}

}  // namespace

// Collects the operands in order, PICTURE then BITMAP; any count other than two is bad usage.
int main(int argc, char** argv) {
  std::vector<std::string> operands;
  // Help and version answer at once, wherever they stand and whatever else is given.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kHelp.data(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts(gb::versionLine(kProgram).c_str());
      return 0;
    }
    // A lone '-' is not taken as an option: it passes as an operand, the standard-output target.
    if (arg.size() > 1 && arg[0] == '-') return fail("unknown option " + std::string(arg), 2);
    operands.emplace_back(arg);
  }
  if (operands.size() != 2)
    return fail("expected a PICTURE and a BITMAP, got " + std::to_string(operands.size()) + " operands", 2);
  const std::string& picturePath = operands[0];
  const std::string& bitmapPath = operands[1];

  // Both output checks run before the picture is read, and their failures exit with status 2.
  if (gb::Status usable = gb::checkOutputFile(bitmapPath); !usable) return fail(usable.error().message, 2);
  if (gb::Status distinct = gb::refuseInputAsOutput(bitmapPath, {picturePath}); !distinct)
    return fail(distinct.error().message, 2);
  gb::Result<gb::render::RgbaImage> picture = gb::render::readPng(picturePath);
  // From here on a failure exits with status 1: the picture could not be read, indexed or written
  // out.
  if (!picture) return fail(picture.error().message, 1);
  gb::Result<gb::bitmap::IndexedPicture> indexed = gb::bitmap::indexPicture(*picture, picturePath);
  if (!indexed) return fail(indexed.error().message, 1);
  // The whole bitmap is encoded in memory before writing starts.
  if (gb::Status written = gb::writeOutputFile(bitmapPath, gb::bitmap::encodeBmp(*indexed)); !written)
    return fail(written.error().message, 1);
  return 0;
}
