#include "cli/step_states.h"

#include <filesystem>

#include "render/frame_picture.h"
#include "render/png_writer.h"

namespace gb::cli {

void StepStates::after(const host::PanelSession& session, reports::StepTrace& step) {
  // Named as the host model names them: "326 LeverPosition".
  for (const auto& [token, value] : session.host().variables())
    step.variables.emplace_back(session.host().variableLabel(token), value);
  if (written_ == kMaxStepPictures) return;
  Result<render::FramePicture> made = render::framePicture(session.lastFrame(), {.scale = 1});
  if (!made) return;  // a frame the host cannot draw: the step shows the picture before it
  const render::RgbaImage& picture = made->composition.image;
  if (written_ > 0 && picture.width == previous_.width && picture.height == previous_.height &&
      picture.pixels == previous_.pixels)
    return;
  const std::string file = "step-" + std::to_string(step.line) + ".png";
  if (!render::writePng(picture, (std::filesystem::path(dir_) / file).string(), inputs_)) return;
  previous_ = picture;
  ++written_;
  step.frame = file;
}

}  // namespace gb::cli
