// Golden frames: `expect frame NAME` compares the frame composed now, at
// scale 1, with the stored picture NAME.png in a scenario's golden folder.
// On a difference it writes NAME.actual.png and NAME.diff.png into the
// output folder; with updating on, it stores the frame as the new golden
// picture instead (through a temporary file renamed into place) and notes
// which pictures changed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "render/rgba_image.h"
#include "support/result.h"

namespace gb::cli {

struct GoldenOptions {
  std::string goldenDir;
  std::string outputDir;
  bool update = false;
  std::size_t tolerance = 0;  // differing pixels allowed
};

class GoldenFrames {
 public:
  explicit GoldenFrames(GoldenOptions options) : options_(std::move(options)) {}

  // Checks the golden folder itself: it may be missing (then every golden
  // picture is missing, or is created when updating) but not a file.
  Status prepare() const;
  // Ok when the frame matches NAME.png within the tolerance (or, updating,
  // once it is stored); the error says what differs and what was written.
  Status check(const render::RgbaImage& frame, const std::string& name);
  // "created lever-tour/armed.png", "updated lever-tour/stowed.png (12 pixels differed)"
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  std::string goldenPath(const std::string& name) const;
  Status update(const render::RgbaImage& frame, const std::string& name);
  // Writes NAME.actual.png, and NAME.diff.png when there is something to compare with.
  Result<std::string> writeEvidence(const render::RgbaImage& frame, const render::RgbaImage* golden,
                                    const std::string& name) const;

  GoldenOptions options_;
  std::vector<std::string> notes_;
};

// The default golden folder of a script: its path without the extension,
// so scenarios/lever-tour.txt uses scenarios/lever-tour/.
std::string defaultGoldenDir(const std::string& scriptPath);

}  // namespace gb::cli
