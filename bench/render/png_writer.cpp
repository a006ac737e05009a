#include "render/png_writer.h"

#include "render/png_encode.h"
#include "support/output_file.h"

namespace gb::render {

Status writePng(const RgbaImage& image, const std::string& path) {
  // Files are written once and kept: smaller over faster.
  Result<std::string> png = encodePng(image, PngCompression::Smallest);
  if (!png) return withContext(path, png.error());
  return writeFileAtomically(path, *png);
}

}  // namespace gb::render
