// What `inspect` shows of the module's resources, and the PNG files it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "module_resources.h"
#include "cli/resource_listing.h"
#include "cli_runner.h"

namespace {

// Each expected piece is looked for on its own with find, so the listing may hold more lines or
// put them in another order; a piece that spans several lines must still appear as one unbroken
// block.
TEST(ResourceListing, ListsEachResourceWithItsHeaderOrStrings) {
  const gb::pe::PeFile* file = module_resources::builtModule();
  ASSERT_NE(file, nullptr);
  const std::string text = gb::cli::describeResources(*file);
  for (const char* line : {
           "resources: 6\n",
           "  RT_BITMAP 0x2000 language 1033 size 12080\n"
           "    71 x 153, 8 bits, planes 1, compression 0, stride 72, biSizeImage 11016\n"
           "    pels per metre 3790 x 3780, colours used 0, important 0, table 256 entries, rows at 1064\n",
           "  RT_BITMAP 0x4503 language 1033 size 11620\n",
           "    file version 1.0.0.0, product version 1.0.0.0\n",
           "    flags 0x0 (mask 0x3f), OS 0x10004, type 1, subtype 0, date 0x0\n",
           "    string table 040904b0\n      CompanyName: \"Your Company\"\n",
           "      FileDescription: \"Flight Simulator 98 Gauge\"\n",
           "    translation language 0x0409, code page 0x04b0\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << "missing:\n" << line << "\nin:\n" << text;
  // The word "error" anywhere in the listing fails the test, so every resource shown must have
  // been read without a reported failure.
  EXPECT_EQ(text.find("error"), std::string::npos) << text;
}

TEST(ResourceListing, WritesEachBitmapAsPngAndNamesAPathItCannotWrite) {
  const gb::pe::PeFile* file = module_resources::builtModule();
  ASSERT_NE(file, nullptr);
  const test::TempFolder folder("gaugebench-pngs");
  const std::filesystem::path& dir = folder.path();
  gb::Status written = gb::cli::writeBitmapPngs(*file, dir.string(), 2);
  ASSERT_TRUE(written.ok()) << written.error().message;
  for (const char* name : {"bitmap-0x1000.png", "bitmap-0x2000.png", "bitmap-0x4000.png", "bitmap-0x4500.png",
                           "bitmap-0x4503.png"}) {
    std::ifstream png(dir / name, std::ios::binary);
    // Zero-filled so that a missing or short file leaves bytes that cannot spell "PNG", rather
    // than whatever the stack held.
    char signature[8] = {};
    png.read(signature, 8);
    // A PNG file starts with one byte and then the letters "PNG", so bytes 1 to 3 are compared.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << name;
  }

  // A folder that cannot be made: its way passes through a file.
  const std::string unmakeable = (dir / "bitmap-0x1000.png" / "below").string();
  // The folder's path runs through a bitmap file written above, so it cannot be created; the
  // message names the first file it would write, then the folder, then the system's reason.
  gb::Status failed = gb::cli::writeBitmapPngs(*file, unmakeable);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, unmakeable + "/bitmap-0x1000.png: cannot create the folder " + unmakeable +
                                        ": Not a directory");
}

}  // namespace
