// The README's pictures of the gauge (docs/) are what the bench makes now:
// scripts/docs-pictures.sh makes them afresh into a folder of this test's
// own, and each must show the same pixels (and, animated, the same frames
// at the same times) as the committed one. A stale picture fails, saying
// how to refresh it; the bytes may differ, as another encoder version writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "folder_test.h"
#include "program_run.h"
#include "render/png_reader.h"
#include "render/png_writer.h"
#include "render/webp_animation.h"
#include "webp_decode.h"

namespace {

namespace fs = std::filesystem;
using gb::render::RgbaImage;

const fs::path kSourceDir = SOURCE_DIR;

// Where two pictures first differ, or empty when they show the same.
std::string difference(const RgbaImage& committed, const RgbaImage& fresh) {
  if (committed.width != fresh.width || committed.height != fresh.height)
    return "it is " + std::to_string(committed.width) + "x" + std::to_string(committed.height) + ", the bench makes " +
           std::to_string(fresh.width) + "x" + std::to_string(fresh.height);
  const auto [at, ignored] = std::mismatch(committed.pixels.begin(), committed.pixels.end(), fresh.pixels.begin());
  if (at == committed.pixels.end()) return "";
  const size_t index = size_t(at - committed.pixels.begin());
  return "pixel (" + std::to_string(index % size_t(committed.width)) + "," +
         std::to_string(index / size_t(committed.width)) + ") differs";
}

std::string pngDifference(const fs::path& committed, const fs::path& fresh) {
  gb::Result<RgbaImage> a = gb::render::readPng(committed.string());
  gb::Result<RgbaImage> b = gb::render::readPng(fresh.string());
  if (!a) return a.error().message;
  if (!b) return "the fresh one cannot be read: " + b.error().message;
  return difference(*a, *b);
}

std::string frames(size_t count) { return std::to_string(count) + (count == 1 ? " frame" : " frames"); }

std::string webpDifference(const fs::path& committed, const fs::path& fresh) {
  const test::DecodedWebp a = test::decodeWebp(test::readFile(committed));
  const test::DecodedWebp b = test::decodeWebp(test::readFile(fresh));
  if (a.frames.empty()) return "it is no animated WebP";
  if (b.frames.empty()) return "the fresh one is no animated WebP";
  if (a.frames.size() != b.frames.size())
    return "it has " + frames(a.frames.size()) + ", the bench makes " + frames(b.frames.size());
  if (a.loopCount != b.loopCount) return "its loop count differs";
  for (size_t i = 0; i < a.frames.size(); ++i) {
    if (a.timestamps[i] != b.timestamps[i])
      return "frame " + std::to_string(i) + " ends at " + std::to_string(a.timestamps[i]) + " ms, the bench's at " +
             std::to_string(b.timestamps[i]) + " ms";
    if (std::string d = difference(a.frames[i], b.frames[i]); !d.empty())
      return "frame " + std::to_string(i) + ": " + d;
  }
  return "";
}

// What is stale among the pictures in `committed`, against the ones made
// afresh in `fresh`: one line for each, saying how it differs and how to
// refresh it.
std::vector<std::string> stalePictures(const fs::path& committed, const fs::path& fresh,
                                       const std::vector<std::string>& names) {
  std::vector<std::string> stale;
  const std::string refresh = "; refresh the pictures with scripts/docs-pictures.sh and commit them";
  for (const std::string& name : names) {
    if (!fs::exists(committed / name)) {
      stale.push_back("docs/" + name + " is missing" + refresh);
      continue;
    }
    const std::string why = fs::path(name).extension() == ".webp" ? webpDifference(committed / name, fresh / name)
                                                                   : pngDifference(committed / name, fresh / name);
    if (!why.empty()) stale.push_back("docs/" + name + " is stale: " + why + refresh);
  }
  return stale;
}

const std::vector<std::string> kPictures = {"lever-tour.webp", "quandel-areas.png", "quandel.png"};

class DocsPictures : public test::FolderTest {
 protected:
  DocsPictures() : FolderTest("docs-pictures-test") {}
};

TEST_F(DocsPictures, TheCommittedOnesAreWhatTheBenchMakesNow) {
  const test::Outcome made =
      test::runProgram((kSourceDir / "scripts/docs-pictures.sh").string(), {dir.string()},
                       {std::string("GAUGEBENCH=") + GAUGEBENCH_PATH, std::string("QUANDEL_GAU=") + QUANDEL_GAU_PATH});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, kPictures) << "the pictures the script makes";
  for (const std::string& line : stalePictures(kSourceDir / "docs", dir, names)) ADD_FAILURE() << line;
}

// The comparison finds what it claims to: with the committed pictures
// standing for fresh ones, a copy with a pixel changed, one missing and an
// animation cut short are each named.
TEST_F(DocsPictures, AStalePictureIsNamedWithHowToRefreshIt) {
  const fs::path docs = kSourceDir / "docs";
  gb::Result<RgbaImage> still = gb::render::readPng((docs / "quandel.png").string());
  ASSERT_TRUE(still) << still.error().message;
  still->at(10, 20).r ^= 0xff;
  ASSERT_TRUE(gb::render::writePng(*still, path("quandel.png")));
  const test::DecodedWebp tour = test::decodeWebp(test::readFile(docs / "lever-tour.webp"));
  ASSERT_GT(tour.frames.size(), 1u);
  gb::render::WebpAnimation cut("lever-tour.webp", 18.0);
  ASSERT_TRUE(cut.add(tour.frames[0]));
  gb::Result<std::string> cutBytes = cut.encode();
  ASSERT_TRUE(cutBytes) << cutBytes.error().message;
  write("lever-tour.webp", *cutBytes);
  const size_t cutFrames = test::decodeWebp(*cutBytes).frames.size();
  ASSERT_LT(cutFrames, tour.frames.size());

  const std::string refresh = "; refresh the pictures with scripts/docs-pictures.sh and commit them";
  EXPECT_EQ(stalePictures(dir, docs, kPictures),
            (std::vector<std::string>{
                "docs/lever-tour.webp is stale: it has " + frames(cutFrames) + ", the bench makes " +
                    frames(tour.frames.size()) + refresh,
                "docs/quandel-areas.png is missing" + refresh,
                "docs/quandel.png is stale: pixel (20,10) differs" + refresh}));
}

}  // namespace
