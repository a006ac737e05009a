/*
 * Renders one frame of a gauge module to a PNG file. It parses the --set values, checks the output
 * path and opens a panel session with the chosen host model. It then starts the module, applies
 * the settings and advances the given number of frames. The last frame is written, with the mouse
 * areas drawn when asked. Malformed or refused settings and an output that would overwrite the
 * module are reported as usage errors; other failures go through fail with their plain message.
 */
#include <optional>
#include <ostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/variable_settings.h"
#include "cli/image_write_text.h"
#include "machine/image_write_summary.h"
#include "host/host_model_reader.h"
#include "host/panel_session.h"
#include "render/frame_picture.h"
#include "render/png_writer.h"
#include "support/output_file.h"

namespace gb::cli {

int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err) {
  auto fail = [&](const std::string& message) { return reportError(err, Error{message}); };
  std::vector<VariableSetting> settings;
  for (const std::string& text : options.sets) {
    Result<VariableSetting> setting = parseVariableSetting(text);
    // Bad usage, like any other malformed option.
    if (!setting) return reportError(err, usageError(setting.error().message));
    settings.push_back(*setting);
  }
  // Checked before the module opens, so an unusable output path fails without starting anything.
  if (Status s = checkOutputFile(options.output); !s) return fail(s.error().message);
  // Refused before any work: writing the picture over the module would lose it.
  if (Status refused = refuseInputAsOutput(options.output, {options.path}); !refused)
    return reportError(err, usageError(refused.error().message));
  Result<std::shared_ptr<const host::HostModel>> model = host::hostModelWith(options.hostModels);
  if (!model) return fail(model.error().message);
  host::PanelSession::Options sessionOptions;
  sessionOptions.host.model = *model;
  sessionOptions.host.engine = options.engine;
  sessionOptions.host.symbols = options.symbols;
  Result<std::unique_ptr<host::PanelSession>> session = host::PanelSession::open(options.path, sessionOptions);
  if (!session) return fail(session.error().message);
  host::PanelSession& s = **session;
  if (options.watchWrites)
    if (Status status = s.host().engine().watchImageWrites(true); !status) return fail(status.error().message);
  // The module names its variables as it starts; the settings go in before the first frame.
  if (Status status = s.start(); !status) return fail(status.error().message);
  for (size_t i = 0; i < settings.size(); ++i) {
    // A setting this gauge cannot take is bad usage, as a malformed one is.
    Result<uint32_t> token = settings[i].name.empty() ? Result<uint32_t>(settings[i].token)
                                                      : s.host().model().resolveVariable(settings[i].name);
    // A failed lookup and a refused value end in the same usage message, which names the --set
    // text as typed.
    Status status = token ? s.setVariable(*token, settings[i].value) : Status(token.error());
    if (!status) return reportError(err, usageError("--set " + options.sets[i] + ": " + status.error().message));
  }
  // Each frame advances the session by 1/kFrameRate seconds. With 0 frames nothing is advanced
  // after start.
  for (int i = 0; i < options.frames; ++i)
    if (Status status = s.advance(1.0 / host::kFrameRate); !status) return fail(status.error().message);

  std::optional<host::MouseLayout> layout;
  if (options.areas) {
    Result<host::MouseLayout> found = s.mouseLayout();
    if (!found) return fail(found.error().message);
    layout = std::move(*found);
  }
  Result<render::FramePicture> picture = render::framePicture(
      s.lastFrame(), {.overflow = options.overflow, .scale = options.scale, .areas = layout ? &*layout : nullptr});
  if (!picture) return fail(picture.error().message);
  // The module path goes in as an input, the same list given to refuseInputAsOutput above.
  if (Status status = render::writePng(picture->shown(), options.output, {options.path}); !status) return fail(status.error().message);
  // The write summary is printed only after the picture is written.
  if (options.watchWrites) out << formatImageWrites(machine::summarizeImageWrites(s.host().engine()));
  return 0;
}

}  // namespace gb::cli
