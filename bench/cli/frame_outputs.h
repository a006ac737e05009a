// Where the frames of a script's run go: a named frame into a PNG file in
// the frame folder, an expected one judged against its golden picture (at
// scale 1, whatever the run's scale), and every one into the animation when
// one is asked for.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>

#include "reports/golden_frames.h"
#include "cli/script_play.h"
#include "scenario/scenario_runner.h"
#include "render/webp_animation.h"
#include "support/result.h"

namespace gb::cli {

class FrameOutputs {
 public:
  // `options` outlives this.
  FrameOutputs(const ScriptPlayOptions& options, std::ostream& out);

  // Before the first step: the golden folder is no file, the frame folder is made.
  Status prepare(const LoadedScript& script);
  // One frame of the run; `tolerance` is the step's own, if it gives one.
  Status take(const scenario::ScenarioFrame& frame, std::optional<std::size_t> tolerance);
  // After the last step (`report.outcome` set): the animation written, or
  // why not; the golden notes and checks.
  void finish(reports::ScriptPlayReport& report);

 private:
  Status writeFrame(const render::RgbaImage& picture, const std::string& name);
  void finishAnimation(reports::ScriptPlayReport& report);

  const ScriptPlayOptions& options_;
  std::ostream& out_;
  reports::GoldenFrames golden_;
  std::string scriptName_;  // as the runner names it in errors
  // Accepting some goldens: the first frame left as it was fails the run
  // at its end, so that the checks after it are still reached.
  std::optional<Error> left_;
  std::optional<render::WebpAnimation> animation_;
};

}  // namespace gb::cli
