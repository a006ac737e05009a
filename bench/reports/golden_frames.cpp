/*
 * Compares composed frames against golden PNG pictures and stores them when asked. check() goes
 * straight to update() when updating everything. Otherwise judge() reads the golden, writes report
 * pictures and a pixel script into pictureDir, compares the two, and writes failure evidence into
 * outputDir. acceptOrLeave() then decides, when accepting selectively, whether update() stores the
 * frame. update() refuses two different frames under one name in one run (stored_) and a frame
 * unlike the one the script carries (seen_). It writes only when the golden on disk differs. Notes
 * and FrameChecks accumulate for takeNotes() and takeChecks().
 */
#include "reports/golden_frames.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "render/picture_compare.h"
#include "render/png_reader.h"
#include "render/png_encode.h"
#include "render/png_writer.h"
#include "support/base64.h"
#include "support/output_file.h"
#include "support/terminal_text.h"

namespace gb::reports {

namespace fs = std::filesystem;

namespace {

std::string pixelsText(std::size_t count) { return std::to_string(count) + (count == 1 ? " pixel" : " pixels"); }

std::string sizeOf(const render::RgbaImage& image) { return sizeText(image.width, image.height); }

// "wrote A", "wrote A and B", "wrote A, B and C"
std::string wroteText(const std::vector<std::string>& paths) {
  std::string text = "wrote";
  for (std::size_t i = 0; i < paths.size(); ++i)
    text += (i == 0 ? " " : i + 1 == paths.size() ? " and " : ", ") + paths[i];
  return text;
}

}  // namespace

std::vector<std::string> checkPictureFiles(const std::string& stem) {
  // The order matters: writePictures indexes these as expected, actual and diff.
  return {stem + ".expected.png", stem + ".actual.png", stem + ".diff.png"};
}

std::string reportPictureStem(std::size_t index, const std::string& name) {
  // Example: index 2 and name "stowed" give "3-stowed".
  return std::to_string(index + 1) + "-" + name;
}

std::string reportPixelScript(const std::string& stem) { return stem + ".pixels.js"; }

std::string sizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

std::string defaultGoldenDir(const std::string& scriptPath) {
  fs::path path(scriptPath);
  return (path.parent_path() / path.stem()).string();
}

Status GoldenFrames::prepare() const {
  std::error_code ec;
  // The error code is ignored: a path whose status cannot be read counts as missing, which is
  // allowed.
  const fs::file_status status = fs::status(options_.goldenDir, ec);
  if (fs::exists(status) && !fs::is_directory(status))
    return Error{options_.goldenDir + ": the golden folder is not a folder"};
  return Ok{};
}

std::string GoldenFrames::goldenPath(const std::string& name) const {
  return (fs::path(options_.goldenDir) / (name + ".png")).string();
}

Result<std::vector<std::string>> GoldenFrames::writePictures(const std::string& dir, const std::string& stem,
                                                             const render::RgbaImage& frame,
                                                             const render::RgbaImage* golden) const {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Error{dir + ": cannot create the folder: " + ec.message()};
  std::vector<std::string> written;
  const std::vector<std::string> files = checkPictureFiles(stem);
  // Each picture is enlarged to the run's scale and then written; its path is recorded only after
  // the write succeeds, so on an error the paths of files already written are not returned.
  auto write = [&](const render::RgbaImage& picture, const std::string& file) -> Status {
    Result<render::RgbaImage> larger = render::enlarged(picture, options_.scale);
    if (!larger) return larger.error();
    const std::string path = (fs::path(dir) / file).string();
    if (Status s = render::writePng(*larger, path, options_.inputs); !s) return s;
    written.push_back(path);
    return Ok{};
  };
  // A difference picture needs both pictures at one size; with a size mismatch, only expected and
  // actual are written.
  const bool comparable = golden && golden->width == frame.width && golden->height == frame.height;
  if (golden)
    if (Status s = write(*golden, files[0]); !s) return s.error();
  if (Status s = write(frame, files[1]); !s) return s.error();
  if (comparable)
    if (Status s = write(render::differencePicture(*golden, frame), files[2]); !s) return s.error();
  return written;
}

Status GoldenFrames::writePixelScript(const std::string& stem, const render::RgbaImage& frame,
                                      const render::RgbaImage* golden) const {
  // Pictures go in at scale 1, with the encoder's default compression, as quoted base64 data URLs.
  auto dataUrl = [](const render::RgbaImage& picture) -> Result<std::string> {
    Result<std::string> png = render::encodePng(picture);
    if (!png) return png.error();
    return "\"data:image/png;base64," + base64Encode(*png) + "\"";
  };
  Result<std::string> actual = dataUrl(frame);
  if (!actual) return actual.error();
  // "null" is the JSON literal the page sees when there is no golden picture.
  std::string expected = "null";
  if (golden) {
    Result<std::string> url = dataUrl(*golden);
    if (!url) return url.error();
    expected = *url;
  }
  // The key is the folder and stem, which the page knows: letters, digits,
  // "-", "_", "." and the script's name, escaped as JSON escapes it.
  const std::string key = fs::path(options_.pictureDir).filename().string() + "/" + stem;
  std::string quotedKey = "\"";
  for (unsigned char c : key) {
    // A quote or backslash gets a backslash before it and is then appended as itself.
    if (c == '"' || c == '\\') quotedKey += '\\';
    if (c < 0x20 || c == '<') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      quotedKey += escaped;
      continue;
    }
    quotedKey += char(c);
  }
  quotedKey += '"';
  // Each script adds its own entry to one shared object, keyed by folder and stem, so several
  // scripts on one page do not replace each other.
  const std::string text = "(window.gaugebenchPixels = window.gaugebenchPixels || {})[" + quotedKey +
                           "] = {\"expected\": " + expected + ", \"actual\": " + *actual + "};\n";
  const std::string path = (fs::path(options_.pictureDir) / reportPixelScript(stem)).string();
  if (Status s = refuseInputAsOutput(path, options_.inputs); !s) return s;
  return writeOutputFile(path, text);
}

Status GoldenFrames::update(const render::RgbaImage& frame, const std::string& name, std::size_t line) {
  const std::string path = goldenPath(name);
  // A name stored earlier in this run is compared first: the same frame again is accepted without
  // writing or noting anything.
  if (auto earlier = stored_.find(name); earlier != stored_.end()) {
    const render::PictureDifference difference = render::comparePictures(earlier->second.picture, frame);
    if (difference.sameSize && difference.pixels == 0) return Ok{};
    return Error{"expect frame " + name + " at lines " + std::to_string(earlier->second.line) + " and " +
                 std::to_string(line) + " names two different frames (" +
                 (difference.sameSize ? pixelsText(difference.pixels) + " differ"
                                      : sizeOf(earlier->second.picture) + " and " + sizeOf(frame)) +
                 "); one golden picture cannot hold both: give one of them another name"};
  }
  // A script that carries the frame as it was seen is its witness: the
  // golden is what the user saw, or nothing is written.
  std::string witnessed;
  // The carried picture must decode and match pixel for pixel; any difference refuses the store,
  // whatever the tolerance.
  if (auto seen = seen_.find(name); seen != seen_.end()) {
    Result<render::RgbaImage> picture = render::decodePng(seen->second, "the picture the script carries of " + name);
    if (!picture) return Error{picture.error().message + "; " + path + " not written"};
    const render::PictureDifference difference = render::comparePictures(*picture, frame);
    if (!difference.sameSize)
      return Error{"frame " + name + " is " + sizeOf(frame) + ", the picture the script carries of it " +
                   sizeOf(*picture) + "; " + path + " not written"};
    if (difference.pixels > 0) {
      const host::Box& box = difference.box;
      return Error{"frame " + name + " differs from the picture the script carries of it (as seen when recorded) in " +
                   pixelsText(difference.pixels) + " within the " + sizeText(box.width, box.height) +
                   " box at column " + std::to_string(box.x) + ", row " + std::to_string(box.y) + "; " + path +
                   " not written"};
    }
    witnessed = "; the frame is the one the script carries";
  }
  // The name is recorded before the disk is touched, so a later check of it is compared with this
  // frame even when the file on disk already matched.
  stored_[name] = Stored{line, frame};
  std::error_code ec;
  // The error code is ignored: an unreadable status reads as absent, and the note says "created".
  const bool existed = fs::exists(path, ec);
  std::string change = "created " + path;
  if (existed) {
    Result<render::RgbaImage> golden = render::readPng(path);
    // An unreadable golden is overwritten; an identical one is left alone with no note.
    if (golden) {
      const render::PictureDifference difference = render::comparePictures(*golden, frame);
      if (difference.sameSize && difference.pixels == 0) return Ok{};
      change = "updated " + path + (difference.sameSize ? " (" + pixelsText(difference.pixels) + " differed)"
                                                        : " (it was " + sizeOf(*golden) + ")");
    } else {
      change = "updated " + path + " (it was unreadable)";
    }
  }
  fs::create_directories(options_.goldenDir, ec);
  if (ec) return Error{options_.goldenDir + ": cannot create the golden folder: " + ec.message()};
  if (Status s = render::writePng(frame, path, options_.inputs); !s) return s;
  // A note is added only after a successful write; acceptOrLeave relies on this.
  notes_.push_back(change + witnessed);
  return Ok{};
}

std::vector<std::string> GoldenFrames::takeNotes() {
  for (const std::string& name : options_.accept) {
    // A name counts as reached when any check with that name was recorded.
    const bool reached = std::any_of(checks_.begin(), checks_.end(), [&](const FrameCheck& c) { return c.name == name; });
    if (!reached) notes_.push_back("left " + goldenPath(name) + " as it was: the run stopped before expect frame " + name);
  }
  return std::move(notes_);
}

Status GoldenFrames::acceptOrLeave(const render::RgbaImage& frame, FrameCheck& check, Status judged) {
  const bool named = std::find(options_.accept.begin(), options_.accept.end(), check.name) != options_.accept.end();
  // A frame differs if it failed, or if it passed within tolerance with some differing pixels.
  const bool differs = !judged || check.pixels > 0;
  // The frame is stored when it is named and differs, or when it failed and failed frames are
  // accepted; otherwise the judgement is returned unchanged. A named exact match is noted as kept,
  // an unnamed failure as left, and an unnamed pass gets no note.
  if (!(named && differs) && !(!judged && options_.acceptFailed)) {
    if (named) notes_.push_back("kept " + check.golden + ": the frame matches it");
    else if (!judged) notes_.push_back("left " + check.golden + " as it was: " +
                                     (check.difference.empty() ? check.message : check.difference));
    return judged;
  }
  const std::size_t before = notes_.size();
  if (Status stored = update(frame, check.name, check.line); !stored) return stored;
  // update() adds no note when it writes nothing, because an earlier check in this run already
  // stored the identical frame; the text then credits that check.
  check.accepted = notes_.size() > before ? notes_.back() : "stored by an earlier check of " + check.name;
  check.passed = true;
  check.message.clear();
  return Ok{};
}

Status GoldenFrames::check(const render::RgbaImage& frame, const std::string& name, std::size_t line,
                           std::optional<std::size_t> tolerance) {
  // When updating everything, the frame is stored without judging, and no FrameCheck is recorded.
  if (options_.update) return update(frame, name, line);
  FrameCheck check{.name = name,
                   .line = line,
                   .golden = goldenPath(name),
                   .tolerance = tolerance.value_or(options_.tolerance),
                   .width = frame.width,
                   .height = frame.height};
  // judge fills in the pixel count, box, difference text and picture names of `check`.
  Status status = judge(frame, check);
  // One line, though the paths in it hold the script's name.
  if (!status) status = Error{visibleText(status.error().message)};
  check.passed = status.ok();
  if (!status) check.message = status.error().message;
  // A pass that allowed differences says how many, against what was allowed.
  if (status && check.pixels > 0)
    notes_.push_back("frame " + name + (line ? " at line " + std::to_string(line) : std::string()) + " passed with " +
                     pixelsText(check.pixels) + " differing from " + check.golden + " (within " +
                     std::to_string(check.tolerance) + ")");
  // When accepting selectively, a failure here can become Ok once its frame is stored.
  if (options_.selective()) status = acceptOrLeave(frame, check, status);
  // The check is pushed only after judge, so inside judge checks_.size() is this check's 0-based
  // index.
  checks_.push_back(std::move(check));
  return status;
}

Status GoldenFrames::judge(const render::RgbaImage& frame, FrameCheck& check) {
  const std::string& path = check.golden;
  std::error_code ec;
  std::optional<render::RgbaImage> golden;
  // An unreadable golden returns an error before any picture is written; a missing one goes on
  // with golden empty.
  if (fs::exists(path, ec)) {
    Result<render::RgbaImage> read = render::readPng(path);
    if (!read) return Error{"golden picture " + read.error().message};
    golden = std::move(*read);
  }
  const bool drawable = frame.width > 0 && frame.height > 0;
  // The report's pictures of every check, passed or not; their names say which check.
  if (!options_.pictureDir.empty() && drawable) {
    const std::string stem = reportPictureStem(checks_.size(), check.name);
    Result<std::vector<std::string>> pictures =
        writePictures(options_.pictureDir, stem, frame, golden ? &*golden : nullptr);
    if (!pictures) return pictures.error();
    if (Status s = writePixelScript(stem, frame, golden ? &*golden : nullptr); !s) return s;
    check.pixelScript = reportPixelScript(stem);
    for (const std::string& picture : *pictures) {
      const std::string file = fs::path(picture).filename().string();
      // Each written file is matched by its suffix; anything else is the difference picture.
      std::string& slot = file.ends_with(".expected.png") ? check.expectedPicture
                          : file.ends_with(".actual.png") ? check.actualPicture
                                                          : check.diffPicture;
      slot = file;
    }
  }
  // The evidence of a failure, into the output folder.
  auto evidence = [&](const render::RgbaImage* expected) -> Result<std::string> {
    // Evidence goes under the check's plain name, so a later check of the same name writes to the
    // same paths.
    Result<std::vector<std::string>> written = writePictures(options_.outputDir, check.name, frame, expected);
    if (!written) return written.error();
    check.evidence = *written;
    return wroteText(*written);
  };
  if (!golden) {
    check.difference = "no golden picture";
    Result<std::string> wrote = evidence(nullptr);
    // A failure to write evidence only drops the "wrote" part; the missing golden is still the
    // error.
    return Error{"no golden picture " + path + " (run with --update-golden to create it" +
                 (wrote ? "; " + *wrote + ")" : ")")};
  }
  const render::PictureDifference difference = render::comparePictures(*golden, frame);
  if (!difference.sameSize) {
    // Both sizes first: an empty frame has no picture to write as evidence.
    check.difference = "it is " + sizeOf(*golden) + ", the frame " + sizeOf(frame);
    std::string message = "golden picture " + path + " is " + sizeOf(*golden) + ", the frame " + sizeOf(frame);
    // With sizes unequal, the evidence holds the expected and actual pictures but no difference
    // picture.
    if (!drawable) return Error{message + " (an empty frame; nothing written)"};
    Result<std::string> wrote = evidence(&*golden);
    return Error{message + "; " + (wrote ? *wrote : wrote.error().message)};
  }
  check.pixels = difference.pixels;
  check.box = difference.box;
  check.difference = pixelsText(difference.pixels) + (difference.pixels == 1 ? " differs" : " differ");
  // Example: with tolerance 12, 12 differing pixels pass and 13 fail; with tolerance 0, only an
  // exact match passes.
  if (difference.pixels <= check.tolerance) return Ok{};
  Result<std::string> wrote = evidence(&*golden);
  // If the evidence cannot be written, that error replaces the report of the difference.
  if (!wrote) return wrote.error();
  const host::Box& box = difference.box;
  return Error{"frame " + check.name + " differs from " + path + " in " + pixelsText(difference.pixels) +
               " within the " + sizeText(box.width, box.height) + " box at column " + std::to_string(box.x) +
               ", row " + std::to_string(box.y) +
               (check.tolerance ? " (tolerance " + std::to_string(check.tolerance) + ")" : "") + "; " + *wrote};
}

}  // namespace gb::reports
