// Golden frames: `expect frame NAME` compares the frame composed now, at
// scale 1, with the stored picture NAME.png in a scenario's golden folder.
// On a difference it writes NAME.actual.png and NAME.diff.png into the
// output folder; with updating on, it stores the frame as the new golden
// picture instead (through a temporary file renamed into place) and notes
// which pictures changed. One run may check a name more than once ("back to
// stowed"); updating, the frames under one name must then be the same.
#pragma once

#include <cstddef>
#include <map>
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
  // `line` is the script line of the check, for messages.
  Status check(const render::RgbaImage& frame, const std::string& name, std::size_t line = 0);
  // "created lever-tour/armed.png", "updated lever-tour/stowed.png (12 pixels differed)"
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  std::string goldenPath(const std::string& name) const;
  Status update(const render::RgbaImage& frame, const std::string& name, std::size_t line);
  // Writes NAME.actual.png, and NAME.diff.png when there is something to compare with.
  Result<std::string> writeEvidence(const render::RgbaImage& frame, const render::RgbaImage* golden,
                                    const std::string& name) const;

  struct Stored {
    std::size_t line = 0;
    render::RgbaImage picture;
  };

  GoldenOptions options_;
  std::vector<std::string> notes_;
  std::map<std::string, Stored> stored_;  // updating: the frame each name holds now, and from which line
};

// The default golden folder of a script: its path without the extension,
// so scenarios/lever-tour.txt uses scenarios/lever-tour/.
std::string defaultGoldenDir(const std::string& scriptPath);

}  // namespace gb::cli
