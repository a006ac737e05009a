// Golden frames: `expect frame NAME` compares the frame composed now, at
// scale 1, with the stored picture NAME.png in a scenario's golden folder.
// On a difference it writes NAME.expected.png, NAME.actual.png and
// NAME.diff.png into the output folder, at the run's scale; with updating
// on, it stores the frame as the new golden picture instead (through a
// temporary file renamed into place) and notes which pictures changed. One
// run may check a name more than once ("back to stowed"); updating, the
// frames under one name must then be the same. Updating may also take only
// the frames named, or only those that fail. Every check is kept as a
// FrameCheck for the reports.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/box.h"
#include "render/rgba_image.h"
#include "support/result.h"

namespace gb::reports {

struct GoldenOptions {
  std::string goldenDir;
  std::string outputDir;
  bool update = false;
  std::size_t tolerance = 0;  // differing pixels allowed, unless a step says otherwise
  int scale = 1;              // of the pictures written as evidence
  std::vector<std::string> inputs;  // never written over (the module, the script)
  // When set, every check's expected, actual and difference pictures are
  // written here too (as CHECK.expected.png and so on), for the HTML report.
  std::string pictureDir;
  // Accepting some golden pictures rather than all (`update`): every check
  // is judged; a failed one is stored when `acceptFailed` is set or its
  // name is in `accept`, and a named one that differs at all is stored too.
  // Every other stays as it is, and the notes say which were written and
  // which were left.
  // `accepting` is set for every scenario of a run that accepts some, so
  // that each says what it left.
  bool accepting = false;
  std::vector<std::string> accept;
  bool acceptFailed = false;
  bool selective() const { return accepting || !accept.empty() || acceptFailed; }
};

// One `expect frame` as it was judged.
struct FrameCheck {
  std::string name;
  std::size_t line = 0;
  bool passed = false;
  std::string golden;  // the golden picture's path
  std::size_t pixels = 0;  // differing pixels, when both have one size
  std::size_t tolerance = 0;
  host::Box box;  // holding them, in gauge pixels (scale 1)
  int width = 0, height = 0;  // the frame's size at scale 1
  std::string message;  // why it failed
  std::string difference;  // in short: "12 pixels differ", "no golden picture", "it is 80 x 178"
  std::string accepted;    // accepting it: what was written ("updated g/armed.png (12 pixels differed)")
  std::vector<std::string> evidence;  // the pictures written into the output folder
  // In pictureDir: file names of the pictures, empty where there is none,
  // and of the script that carries the expected and actual pictures at
  // scale 1 for the report's pixel inspector.
  std::string expectedPicture, actualPicture, diffPicture, pixelScript;
  // The shell command that accepts this one golden (set by the command line).
  std::string acceptCommand;
};

class GoldenFrames {
 public:
  explicit GoldenFrames(GoldenOptions options) : options_(std::move(options)) {}

  // Checks the golden folder itself: it may be missing (then every golden
  // picture is missing, or is created when updating) but not a file.
  Status prepare() const;
  // Ok when the frame matches NAME.png within the tolerance (the step's,
  // when it gives one; or, updating, once it is stored); the error says what
  // differs and what was written. `line` is the script line of the check.
  Status check(const render::RgbaImage& frame, const std::string& name, std::size_t line = 0,
               std::optional<std::size_t> tolerance = std::nullopt);
  // Once the run is over: "created lever-tour/armed.png", "updated
  // lever-tour/stowed.png (12 pixels differed)"; and every check.
  // The frames as seen when the script was recorded, PNG bytes by name: a
  // golden picture is stored only when the frame played back is the same.
  void carrySeen(std::map<std::string, std::string> pictures) { seen_ = std::move(pictures); }
  // Whether it accepts some goldens (see GoldenOptions::selective).
  bool selective() const { return options_.selective(); }
  // Accepting some: a note for each named frame that no check reached.
  std::vector<std::string> takeNotes();
  std::vector<FrameCheck> takeChecks() { return std::move(checks_); }

 private:
  std::string goldenPath(const std::string& name) const;
  Status update(const render::RgbaImage& frame, const std::string& name, std::size_t line);
  Status judge(const render::RgbaImage& frame, FrameCheck& check);
  // Accepting some: stores the judged frame or leaves its golden, as asked.
  Status acceptOrLeave(const render::RgbaImage& frame, FrameCheck& check, Status judged);
  // Writes NAME.expected.png (when there is a golden picture), NAME.actual.png
  // and NAME.diff.png (when both have one size) into `dir` under `stem`, at
  // the run's scale; the paths written, in that order.
  Result<std::vector<std::string>> writePictures(const std::string& dir, const std::string& stem,
                                                 const render::RgbaImage& frame,
                                                 const render::RgbaImage* golden) const;

  // STEM.pixels.js in pictureDir: the frame and the golden picture as data.
  Status writePixelScript(const std::string& stem, const render::RgbaImage& frame,
                          const render::RgbaImage* golden) const;

  struct Stored {
    std::size_t line = 0;
    render::RgbaImage picture;
  };

  GoldenOptions options_;
  std::vector<std::string> notes_;
  std::vector<FrameCheck> checks_;
  std::map<std::string, Stored> stored_;
  std::map<std::string, std::string> seen_;  // updating: the frame each name holds now, and from which line
};

// The default golden folder of a script: its path without the extension,
// so scenarios/lever-tour.txt uses scenarios/lever-tour/.
std::string defaultGoldenDir(const std::string& scriptPath);

// The pictures a check may write under `stem` (its name in the output
// folder, or its report stem): STEM.expected.png, STEM.actual.png and
// STEM.diff.png.
std::vector<std::string> checkPictureFiles(const std::string& stem);

// The report's stem of a run's `index`th check (0-based): "3-stowed"; the
// number tells checks of one name apart.
std::string reportPictureStem(std::size_t index, const std::string& name);

// The report's script of a check's pictures for the pixel inspector
// (STEM.pixels.js): a page opened from a file may not read the pixels of
// the pictures beside it, but may read those it is handed as data.
std::string reportPixelScript(const std::string& stem);

// "74 x 178"
std::string sizeText(int width, int height);

}  // namespace gb::reports
