/*
 * Sends each frame a scenario composes where the options ask: named frames to PNG files, expected
 * frames to the golden check, and every frame into an animated WebP when one is wanted. The order
 * of calls is prepare once per script, take for each frame, then finish, which fills the report.
 * In selective golden mode a failing frame does not stop the run; the first failure is kept in
 * left_ and only fails the run at finish.
 */
#include "cli/frame_outputs.h"

#include <filesystem>
#include <ostream>

#include "render/frame_picture.h"
#include "render/png_writer.h"
#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;

// The golden checker gets the run's settings once, including the module and script paths as
// inputs.
FrameOutputs::FrameOutputs(const ScriptPlayOptions& options, std::ostream& out)
    : options_(options),
      out_(out),
      golden_({.goldenDir = options.play.goldenDir,
               .outputDir = options.play.frameDir,
               .update = options.play.updateGolden,
               .tolerance = options.play.tolerance,
               .scale = options.play.scale,
               .inputs = {options.play.path, options.play.script},
               .pictureDir = options.pictureDir,
               .accepting = options.accepting,
               .accept = options.acceptFrames,
               .acceptFailed = options.acceptFailed}) {
  // An animation is recorded only when a path was given, at the host's frame rate.
  if (!options.play.animation.empty()) animation_.emplace(options.play.animation, host::kFrameRate);
}

Status FrameOutputs::prepare(const LoadedScript& script) {
  scriptName_ = script.scenario.name;
  golden_.carrySeen(script.seen);
  // The golden folder is prepared only if the script judges a frame, and the frame folder is
  // created only if it writes one. A script with neither touches no folder.
  if (!script.judged.empty())
    if (Status s = golden_.prepare(); !s) return s;
  if (!script.written.empty()) {
    std::error_code ec;
    fs::create_directories(options_.play.frameDir, ec);
    if (ec) return Error{options_.play.frameDir + ": cannot create the frame folder: " + ec.message()};
  }
  return Ok{};
}

// The file is named after the frame, e.g. frame "dial" writes FRAMEDIR/dial.png.
Status FrameOutputs::writeFrame(const render::RgbaImage& picture, const std::string& name) {
  const std::string path = (fs::path(options_.play.frameDir) / (name + ".png")).string();
  // Never over the module or the script, even through a link made since the plan.
  if (Status s = render::writePng(picture, path, {options_.play.path, options_.play.script}); !s) return s;
  out_ << "      wrote " << path << "\n";
  return Ok{};
}

Status FrameOutputs::take(const scenario::ScenarioFrame& frame, std::optional<std::size_t> tolerance) {
  if (options_.keepGoing)
    if (Status s = options_.keepGoing(); !s) return s;
  // keepGoing runs on every frame, so a stop request ends the run even while only time passes.
  if (!animation_ && frame.name.empty()) return Ok{};  // time passing, with nothing to keep of it
  // Files and the animation at the run's scale; golden pictures are judged at scale 1.
  const bool shown = animation_ || !frame.expected;
  Result<render::FramePicture> made = render::framePicture(frame.frame, {.scale = shown ? options_.play.scale : 1});
  if (!made) return made.error();
  const render::RgbaImage& picture = made->composition.image;
  // judge always compares `picture`, the composition image, never the enlarged shown() picture.
  auto judge = [&]() -> Status {
    Status judged = golden_.check(picture, frame.name, frame.line, tolerance);
    // Outside selective mode, the check's result is returned as is.
    if (judged || !golden_.selective()) return judged;
    // Only the first selective failure is kept, prefixed "SCRIPT:LINE: ", and the run goes on.
    if (!left_) left_ = Error{scriptName_ + ":" + std::to_string(frame.line) + ": " + judged.error().message};
    return Ok{};
  };
  if (!shown) return judge();
  const render::RgbaImage& larger = made->shown();
  // After overflow no frame is added. An add error is ignored only when the animation is report
  // evidence and has overflowed, since finishAnimation then writes a note instead.
  if (animation_ && !animation_->overflowed())
    if (Status s = animation_->add(larger); !s && !(options_.animationIsEvidence && animation_->overflowed()))
      return s;
  // Expected frames are judged, never written as files by this path.
  if (frame.expected) return judge();
  if (frame.name.empty()) return Ok{};
  return writeFrame(larger, frame.name);
}

// Writes the WebP or records why it is missing. A failed write fails the run.
void FrameOutputs::finishAnimation(reports::ScriptPlayReport& report) {
  const std::string& path = options_.play.animation;
  // For evidence animations, an overflowed or empty one becomes a note giving its cause, and no
  // file is written.
  if (animation_ && options_.animationIsEvidence && (animation_->overflowed() || animation_->frames() == 0)) {
    report.animationNote = path + ": not written: " +
                           (animation_->overflowed() ? "the run is longer than an animation holds (" +
                                                           std::to_string(render::kMaxAnimationFrames) + " frames)"
                                                     : std::string("the run composed no frame"));
    return;
  }
  // An overflowed animation that is not evidence is dropped without a note.
  if (!animation_ || animation_->overflowed()) return;
  Result<std::string> webp = animation_->encode();
  Status written = webp ? writeOutputFile(path, *webp) : Status(webp.error());
  if (!written) {
    // A write failure replaces the status only when the run had passed, so an earlier failure is
    // kept.
    if (report.outcome.status) report.outcome.status = written;
    return;
  }
  out_ << "wrote " << path << "\n";
  report.animation = path;
  // A failed run's animation, beside its pictures in the report.
  if (options_.reportAnimation.empty() || report.outcome.status) return;
  if (Status copied = writeOutputFile(options_.reportAnimation, *webp); !copied)
    report.animationNote = copied.error().message;
  else
    report.reportAnimation = true;
}

// Must come after the last take: it settles left_ and hands the golden notes and checks over to
// the report.
void FrameOutputs::finish(reports::ScriptPlayReport& report) {
  // A frame left fails the run; it came before any step that stopped it.
  if (left_ && !report.outcome.divergence) report.outcome.status = *left_;
  finishAnimation(report);
  report.goldenNotes = golden_.takeNotes();
  report.checks = golden_.takeChecks();
}

}  // namespace gb::cli
