/*
 * Checks the picture and the path, then encodes the picture as a PNG at the smallest compression
 * setting and writes it out; encoding errors are prefixed with the path.
 */
#include "render/png_writer.h"

#include "render/png_encode.h"
#include "support/output_file.h"

namespace gb::render {

Status writePng(const RgbaImage& image, const std::string& path, const std::vector<std::string>& inputs) {
  if (image.width <= 0 || image.height <= 0)
    return Error{path + ": empty picture (" + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + ")"};
  // Checked before encoding, so a refused path costs no compression work.
  if (Status refused = refuseInputAsOutput(path, inputs); !refused) return refused;
  // Files are written once and kept: smaller over faster.
  Result<std::string> png = encodePng(image, PngCompression::Smallest);
  if (!png) return withContext(path, png.error());
  return writeOutputFile(path, *png);
}

}  // namespace gb::render
