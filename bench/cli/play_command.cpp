#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/commands.h"
#include "cli/golden_frames.h"
#include "cli/play_support.h"
#include "cli/scenario_run.h"
#include "render/compose.h"
#include "render/png_encode.h"
#include "render/png_writer.h"
#include "support/output_file.h"

namespace gb::cli {

Result<std::string> readScript(const std::string& path) { return readScenarioScript(path); }

panel::FrameSink namedFrameWriter(const PlayOptions& options, std::ostream& out) {
  auto golden = std::make_shared<GoldenFrames>(GoldenOptions{
      options.goldenDir.empty() ? defaultGoldenDir(options.script) : options.goldenDir, options.frameDir,
      options.updateGolden, options.tolerance});
  return [&options, &out, golden](const panel::ScenarioFrame& frame) -> Status {
    if (frame.name.empty()) return Ok{};
    Result<render::Composition> composed = render::compose(frame.frame, {});
    if (!composed) return composed.error();
    const render::RgbaImage& picture = composed->image;
    if (frame.expected) {
      const size_t before = golden->notes().size();
      Status judged = golden->check(picture, frame.name, frame.line);
      for (size_t i = before; i < golden->notes().size(); ++i) out << "      " << golden->notes()[i] << "\n";
      return judged;
    }
    Result<render::RgbaImage> image = render::enlarged(picture, options.scale);
    if (!image) return image.error();
    const std::string path = (std::filesystem::path(options.frameDir) / (frame.name + ".png")).string();
    // Never over the module or the script.
    if (Status s = render::writePng(*image, path, {options.path, options.script}); !s) return s;
    out << "      wrote " << path << "\n";
    return Ok{};
  };
}

int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
  ScenarioRunOptions run{options.path,          options.script,    options.frameDir, options.goldenDir,
                         options.updateGolden,  options.tolerance, options.scale,    options.instant,
                         options.watchWrites,   options.animation, options.engine};
  // The animation on standard output leaves the event log to the error stream.
  std::ostream& log = options.animation == kStandardOutput ? err : out;
  ScenarioRunReport report = runScenarioScript(run, log);
  log << report.writeReport;
  for (const std::string& note : report.goldenNotes) log << note << "\n";
  if (!report.status) {
    err << "gaugebench: " << report.status.error().message << "\n";
    return 1;
  }
  log << "all " << report.steps << " steps passed\n";
  return 0;
}

}  // namespace gb::cli
