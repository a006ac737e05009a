// What the HTML report shows after each step of a traced run: the picture
// the host showed then, written into the scenario's report folder at scale
// 1 only when it differs from the one before (most steps change nothing on
// screen), and every variable's value, named as the host names it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/panel_session.h"
#include "render/rgba_image.h"
#include "reports/play_report.h"

namespace gb::cli {

// The most pictures one scenario's steps write: a long run's later steps
// show the last one written.
inline constexpr std::size_t kMaxStepPictures = 2000;

class StepStates {
 public:
  // Pictures go into `dir`, never over one of `inputs`.
  StepStates(std::string dir, std::vector<std::string> inputs) : dir_(std::move(dir)), inputs_(std::move(inputs)) {}

  // Notes the state `session` is in as the state after `step`.
  void after(const host::PanelSession& session, reports::StepTrace& step);

 private:
  std::string dir_;
  std::vector<std::string> inputs_;
  render::RgbaImage previous_;
  std::size_t written_ = 0;
};

}  // namespace gb::cli
