/*
 * Compares a composed frame with its stored PNG, or stores the frame when updating, and writes
 * actual and difference pictures into the output folder when a check fails. check is the entry
 * point. When updating it hands off to update; otherwise it reads the golden, compares with
 * comparePictures and decides by the tolerance. update keeps the first frame of each name in
 * stored_, so a later frame under that name must match it. A note is added only when a file is
 * written. prepare only rejects a golden path that is a file.
 */
#include "cli/golden_frames.h"

#include <filesystem>

#include "render/picture_compare.h"
#include "render/png_encode.h"
#include "render/png_reader.h"
#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;

namespace {

Status writePicture(const render::RgbaImage& image, const std::string& path) {
  Result<std::string> png = render::encodePng(image);
  // The encoder's error is prefixed with the target path, so the message says which picture
  // failed.
  if (!png) return Error{path + ": " + png.error().message};
  return writeOutputFile(path, *png);
}

std::string sizeText(const render::RgbaImage& image) {
  return std::to_string(image.width) + " x " + std::to_string(image.height);
}

std::string pixelsText(std::size_t count) { return std::to_string(count) + (count == 1 ? " pixel" : " pixels"); }

}  // namespace

std::string defaultGoldenDir(const std::string& scriptPath) {
  fs::path path(scriptPath);
  // Joining parent_path with stem drops only the last extension: "a/b.tar.txt" gives "a/b.tar".
  return (path.parent_path() / path.stem()).string();
}

Status GoldenFrames::prepare() const {
  std::error_code ec;
  // The error-code form keeps fs::status from throwing; a path that is missing or cannot be
  // examined does not count as existing, so prepare passes.
  const fs::file_status status = fs::status(options_.goldenDir, ec);
  if (fs::exists(status) && !fs::is_directory(status))
    return Error{options_.goldenDir + ": the golden folder is not a folder"};
  return Ok{};
}

std::string GoldenFrames::goldenPath(const std::string& name) const {
  return (fs::path(options_.goldenDir) / (name + ".png")).string();
}

Result<std::string> GoldenFrames::writeEvidence(const render::RgbaImage& frame, const render::RgbaImage* golden,
                                                const std::string& name) const {
  std::error_code ec;
  // create_directories succeeds when the folder already exists; only a real failure sets ec.
  fs::create_directories(options_.outputDir, ec);
  if (ec) return Error{options_.outputDir + ": cannot create the output folder: " + ec.message()};
  const std::string actual = (fs::path(options_.outputDir) / (name + ".actual.png")).string();
  if (Status s = writePicture(frame, actual); !s) return s.error();
  // Without a golden (missing, or of another size) there is nothing to diff against, so only the
  // actual picture is written.
  if (!golden) return "wrote " + actual;
  const std::string diff = (fs::path(options_.outputDir) / (name + ".diff.png")).string();
  if (Status s = writePicture(render::differencePicture(*golden, frame), diff); !s) return s.error();
  return "wrote " + actual + " and " + diff;
}

Status GoldenFrames::update(const render::RgbaImage& frame, const std::string& name, std::size_t line) {
  const std::string path = goldenPath(name);
  // A name already stored in this run must come back pixel for pixel the same; then it is Ok and
  // nothing is rewritten, otherwise the error names both script lines.
  if (auto earlier = stored_.find(name); earlier != stored_.end()) {
    const render::PictureDifference difference = render::comparePictures(earlier->second.picture, frame);
    if (difference.sameSize && difference.pixels == 0) return Ok{};
    return Error{"expect frame " + name + " at lines " + std::to_string(earlier->second.line) + " and " +
                 std::to_string(line) + " names two different frames (" +
                 (difference.sameSize ? pixelsText(difference.pixels) + " differ"
                                      : sizeText(earlier->second.picture) + " and " + sizeText(frame)) +
                 "); one golden picture cannot hold both: give one of them another name"};
  }
  // The frame is stored before the comparison with the disk, so an unchanged golden still fixes
  // what later frames of this name must equal.
  stored_[name] = Stored{line, frame};
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  std::string change = "created " + path;
  if (existed) {
    Result<render::RgbaImage> golden = render::readPng(path);
    if (golden) {
      const render::PictureDifference difference = render::comparePictures(*golden, frame);
      // An identical golden is left untouched: no write and no note.
      if (difference.sameSize && difference.pixels == 0) return Ok{};
      change = "updated " + path + (difference.sameSize ? " (" + pixelsText(difference.pixels) + " differed)"
                                                        : " (it was " + sizeText(*golden) + ")");
    } else {
      // An unreadable golden is overwritten instead of failing the update.
      change = "updated " + path + " (it was unreadable)";
    }
  }
  fs::create_directories(options_.goldenDir, ec);
  if (ec) return Error{options_.goldenDir + ": cannot create the golden folder: " + ec.message()};
  if (Status s = writePicture(frame, path); !s) return s;
  // The note is recorded only after the write has succeeded.
  notes_.push_back(change);
  return Ok{};
}

Status GoldenFrames::check(const render::RgbaImage& frame, const std::string& name, std::size_t line) {
  if (options_.update) return update(frame, name, line);
  const std::string path = goldenPath(name);
  std::error_code ec;
  // A missing golden fails even if the evidence cannot be written; the message then just leaves
  // out what was written.
  if (!fs::exists(path, ec)) {
    Result<std::string> wrote = writeEvidence(frame, nullptr, name);
    return Error{"no golden picture " + path + " (run with --update-golden to create it" +
                 (wrote ? "; " + *wrote + ")" : ")")};
  }
  Result<render::RgbaImage> golden = render::readPng(path);
  if (!golden) return Error{"golden picture " + golden.error().message};
  const render::PictureDifference difference = render::comparePictures(*golden, frame);
  if (!difference.sameSize) {
    // Both sizes first: an empty frame has no picture to write as evidence.
    std::string message = "golden picture " + path + " is " + sizeText(*golden) + ", the frame " + sizeText(frame);
    if (frame.width <= 0 || frame.height <= 0) return Error{message + " (an empty frame; nothing written)"};
    Result<std::string> wrote = writeEvidence(frame, nullptr, name);
    return Error{message + "; " + (wrote ? *wrote : wrote.error().message)};
  }
  // The tolerance counts differing pixels: with tolerance 12, 12 differing pixels pass and 13
  // fail; the default 0 needs an exact match.
  if (difference.pixels <= options_.tolerance) return Ok{};
  Result<std::string> wrote = writeEvidence(frame, &*golden, name);
  // A failure to write the evidence replaces the mismatch message with the write error.
  if (!wrote) return wrote.error();
  return Error{"frame " + name + " differs from " + path + " in " + pixelsText(difference.pixels) +
               (options_.tolerance ? " (tolerance " + std::to_string(options_.tolerance) + ")" : "") + "; " +
               *wrote};
}

}  // namespace gb::cli
