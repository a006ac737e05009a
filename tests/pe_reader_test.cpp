// The PE reader on a well-formed image: headers, sections, relocations,
// exports and resources as parsed, the image laid out, and the move to
// another base.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder_test.h"
#include "pe/pe_file.h"
#include "pe_fixture.h"
#include "support/byte_reader.h"
#include "support/number_text.h"

namespace {

using gb::pe::PeFile;
using pe_test::Fixture;

// Renders an export as name@ordinal=rva in hex. An unnamed export has an empty name, so its string
// starts with '@'.
std::string describe(const gb::pe::Export& e) {
  return e.name + "@" + gb::hex(e.ordinal) + "=" + gb::hex(e.rva);
}

// Renders a resource leaf as type/id/language. A type or id without a name shows as its number in
// hex, and the code page is shown in decimal.
std::string describe(const gb::pe::Resource& r) {
  std::string type = r.typeName.empty() ? gb::hex(r.type) : r.typeName;
  std::string id = r.idName.empty() ? gb::hex(r.id) : r.idName;
  return type + "/" + id + "/" + gb::hex(r.language) + " size " + gb::hex(r.size) + " cp " +
         std::to_string(r.codePage);
}

// Parses a fixture, a fresh default one if none is given. On refusal it records a non-fatal
// failure with the message and returns an empty PeFile, so the caller's later checks fail instead
// of reading a missing value.
PeFile parseFixture(const Fixture& fixture = Fixture()) {
  auto parsed = gb::pe::parsePe(fixture.bytes());
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
  return parsed.ok() ? std::move(parsed).value() : PeFile{};
}

TEST(PeReader, ParsesHeadersAndSections) {
  PeFile file = parseFixture();
  EXPECT_EQ(file.machine, gb::pe::kMachineI386);
  EXPECT_TRUE(file.isDll());
  EXPECT_EQ(file.timeDateStamp, 0u);
  EXPECT_EQ(file.imageBase, Fixture::kImageBase);
  EXPECT_EQ(file.sizeOfImage, Fixture::kImageSize);
  EXPECT_EQ(file.sizeOfHeaders, 0x200u);
  EXPECT_EQ(file.entryRva, Fixture::kTextRva);
  EXPECT_EQ(file.sectionAlignment, 0x1000u);
  EXPECT_EQ(file.fileAlignment, 0x200u);
  EXPECT_EQ(file.optionalHeaderOffset, pe_test::kOptionalOffset);
  // A 0xe0-byte optional header holds 16 directories, kept in order by index.
  ASSERT_EQ(file.directories.size(), 16u);
  EXPECT_EQ(file.directories[gb::pe::kExportDirectory].rva, Fixture::kExportRva);
  EXPECT_EQ(file.directories[gb::pe::kResourceDirectory].rva, Fixture::kResourceRva);

  ASSERT_EQ(file.sections.size(), 2u);
  const gb::pe::Section& text = file.sections[0];
  EXPECT_EQ(text.name, ".text");
  EXPECT_EQ(text.virtualAddress, 0x1000u);
  EXPECT_EQ(text.virtualSize, 0x100u);
  EXPECT_EQ(text.rawOffset, 0x200u);
  EXPECT_EQ(text.rawSize, 0x200u);
  EXPECT_TRUE(text.executable());
  EXPECT_FALSE(text.writable());
  const gb::pe::Section& rdata = file.sections[1];
  EXPECT_EQ(rdata.name, ".rdata");
  EXPECT_EQ(rdata.virtualAddress, 0x2000u);
  // .rdata maps 0x2000 bytes from RVA 0x2000, ending exactly at SizeOfImage 0x4000; the mapped
  // part past its raw data is zero fill.
  EXPECT_EQ(rdata.virtualSize, 0x2000u);
  EXPECT_EQ(rdata.rawOffset, 0x400u);
  EXPECT_TRUE(rdata.readable());
  EXPECT_FALSE(rdata.executable());
}

TEST(PeReader, CollectsHighLowFixupsAndSkipsPadding) {
  // The 0x10-byte .text block holds four 2-byte entries after its 8-byte header, and the 0xc-byte
  // .rdata block holds two. One entry in each block is ABSOLUTE padding, and the list leaves it
  // out.
  EXPECT_EQ(parseFixture().relocations, (std::vector<uint32_t>{0x1010, 0x1020, 0x1030, 0x2100}));
}

TEST(PeReader, ReadsExportsByNameAndOrdinal) {
  PeFile file = parseFixture();
  EXPECT_EQ(file.exports.dllName, "fixture.dll");
  // With ordinal base 3, address-table index i is ordinal 3 + i. Entries follow the address table,
  // and a name is attached wherever a name pointer leads to that entry.
  EXPECT_EQ(file.exports.ordinalBase, 3u);
  std::vector<std::string> entries;
  for (const auto& e : file.exports.entries) entries.push_back(describe(e));
  EXPECT_EQ(entries, (std::vector<std::string>{"Gamma@0x3=0x1040", "Beta@0x4=0x1080", "@0x5=0x10c0"}));

  ASSERT_NE(file.findExport("Beta"), nullptr);
  EXPECT_EQ(file.findExport("Beta")->rva, 0x1080u);
  EXPECT_EQ(file.findExport("Delta"), nullptr);
  EXPECT_EQ(file.findExport(""), nullptr);  // the unnamed export is found by ordinal only
}

TEST(PeReader, ReadsResourceTreeWithNumericAndNamedEntries) {
  PeFile file = parseFixture();
  std::vector<std::string> leaves;
  for (const auto& r : file.resources) leaves.push_back(describe(r));
  // The expected order is the tree's order: the named type comes first, and under id 0x2000,
  // language 0x409 comes before 0x407. The named id contains a character outside the Basic
  // Multilingual Plane, so a UTF-16 surrogate pair must decode as one character.
  EXPECT_EQ(leaves, (std::vector<std::string>{
                        "PICTURE/Gr\u00fc\u00dfe\U0001F600/0x0 size 0x1 cp 0",
                        "0x2/0x1000/0x409 size 0x5 cp 0",
                        "0x2/0x2000/0x409 size 0x2 cp 0",
                        "0x2/0x2000/0x407 size 0x1 cp 0",
                        "0x10/0x1/0x409 size 0x4 cp 1200",
                    }));

  // Lookup needs type, id and language all to match.
  const gb::pe::Resource* bitmap = file.findResource(gb::pe::kResourceTypeBitmap, 0x2000, 0x407);
  ASSERT_NE(bitmap, nullptr);
  auto bytes = file.resourceBytes(*bitmap);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->end()), std::vector<uint8_t>{8});

  EXPECT_EQ(file.findResource(gb::pe::kResourceTypeBitmap, 0x2000, 0x409)->size, 2u);
  // Id 0x4000 does not exist, and id 0x1000 exists only in language 0x409, so asking for 0x407
  // finds nothing.
  EXPECT_EQ(file.findResource(gb::pe::kResourceTypeBitmap, 0x4000, 0x409), nullptr);
  EXPECT_EQ(file.findResource(gb::pe::kResourceTypeBitmap, 0x1000, 0x407), nullptr);
  // A named resource is not found under id 0.
  EXPECT_EQ(file.findResource(0, 0, 0), nullptr);
}

TEST(PeReader, BytesAtRvaComeFromHeadersOrSectionRawData) {
  PeFile file = parseFixture();
  // RVA 0 lies in the headers, which map to the file's first bytes.
  auto header = file.bytesAtRva(0, 2, "test");
  ASSERT_TRUE(header.ok()) << header.error().message;
  EXPECT_EQ((*header)[0], 'M');

  auto word = file.bytesAtRva(0x1010, 4, "test");
  ASSERT_TRUE(word.ok()) << word.error().message;
  // The first fixup site holds the preferred-base address of Gamma's RVA 0x1040.
  EXPECT_EQ(gb::loadU32(word->data()), Fixture::kImageBase + 0x1040);

  // .text's raw data (0x200 bytes, file-aligned) ends at 0x1200; .rdata's
  // zero fill beyond its raw data and the gap between sections have no file bytes.
  struct Case {
    uint32_t rva, size;
    const char* error;
  } cases[] = {
      {0x11FE, 4, "test RVA 0x11fe (0x4 bytes) outside the file"},
      {0x1800, 1, "test RVA 0x1800 (0x1 bytes) outside the file"},
      {0x3F00, 4, "test RVA 0x3f00 (0x4 bytes) outside the file"},
      {0x3FFE, 4, "test RVA 0x3ffe (0x4 bytes) outside the image"},
      {0xFFFFFFFF, 2, "test RVA 0xffffffff (0x2 bytes) outside the image"},
  };
  // 0x3ffe + 4 = 0x4002 passes the end of the 0x4000-byte image, so that case names the image, not
  // the file. 0xffffffff + 2 wraps 32 bits and is still reported as outside the image.
  for (const Case& c : cases) {
    auto bytes = file.bytesAtRva(c.rva, c.size, "test");
    ASSERT_FALSE(bytes.ok()) << gb::hex(c.rva);
    EXPECT_EQ(bytes.error().message, c.error);
  }
}

TEST(PeReader, BuildImagePlacesSectionsAtTheirRvas) {
  Fixture fixture;
  PeFile file = parseFixture(fixture);
  std::vector<uint8_t> image = file.buildImage();
  // The image is SizeOfImage bytes long, with the headers copied to its start.
  ASSERT_EQ(image.size(), Fixture::kImageSize);
  EXPECT_EQ(image[0], 'M');
  EXPECT_EQ(image[1], 'Z');
  EXPECT_TRUE(std::equal(fixture.text.begin(), fixture.text.end(), image.begin() + 0x1000));
  std::vector<uint8_t> rdata = fixture.rdata();
  EXPECT_TRUE(std::equal(rdata.begin(), rdata.end(), image.begin() + 0x2000));
  // Between the headers and .text, after .text's raw data, and in .rdata's
  // zero fill: nothing.
  EXPECT_TRUE(std::all_of(image.begin() + 0x200, image.begin() + 0x1000, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(image.begin() + 0x1200, image.begin() + 0x2000, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(image.begin() + 0x3000, image.end(), [](uint8_t b) { return b == 0; }));
}

TEST(PeReader, ApplyRelocationsMovesEveryFixupAndNothingElse) {
  PeFile file = parseFixture();
  std::vector<uint8_t> original = file.buildImage();
  struct Case {
    uint32_t newBase;
    // Expected values at three fixup sites. At the preferred base 0x10000000 the sites hold
    // 0x10001040, 0x00000010 and 0x10001080.
    uint32_t at1010, at1030, at2100;
  } cases[] = {
      {0x10000000, 0x10001040, 0x00000010, 0x10001080},  // the preferred base: unchanged
      {0x00400000, 0x00401040, 0xF0400010, 0x00401080},  // downwards: 0x10 wraps around 2^32
      {0x7FFF0000, 0x7FFF1040, 0x6FFF0010, 0x7FFF1080},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = original;
    // Each fixup gains newBase - imageBase modulo 2^32. For 0x00400000 the delta is 0xf0400000, so
    // 0x10 becomes 0xf0400010 and 0x10001040 becomes 0x00401040.
    auto status = gb::pe::applyRelocations(image, file, c.newBase);
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(gb::loadU32(&image[0x1010]), c.at1010) << gb::hex(c.newBase);
    EXPECT_EQ(gb::loadU32(&image[0x1030]), c.at1030) << gb::hex(c.newBase);
    EXPECT_EQ(gb::loadU32(&image[0x2100]), c.at2100) << gb::hex(c.newBase);
    // Putting the original fixup bytes back must restore the image exactly, which proves that only
    // the four bytes at each fixup changed.
    for (uint32_t rva : file.relocations)
      for (uint32_t i = 0; i < 4; ++i) image[rva + i] = original[rva + i];
    EXPECT_EQ(image, original) << "bytes outside the fixups changed at " << gb::hex(c.newBase);
  }
}

TEST(PeReader, ApplyRelocationsRefusesAFixupPastTheImageSpan) {
  PeFile file = parseFixture();
  std::vector<uint8_t> image = file.buildImage();
  // A span of 0x2102 bytes still holds the .text fixups but not all 4 bytes at 0x2100, which would
  // end at 0x2104.
  auto status = gb::pe::applyRelocations(std::span(image).first(0x2102), file, 0x00400000);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message,
            "base relocations: fixup at RVA 0x2100 outside the 0x2102-byte image");
}

class PeLoadFile : public test::FolderTest {
 protected:
  // FolderTest provides the working folder `dir` under the name pe-load-test; write stores the
  // bytes as a file there and returns its path.
  PeLoadFile() : FolderTest("pe-load-test") {}
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return FolderTest::write(name, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(PeLoadFile, ParsesAFileOnDisk) {
  std::string path = write("good.dll", Fixture().bytes());
  auto file = gb::pe::loadPeFile(path);
  ASSERT_TRUE(file.ok()) << file.error().message;
  EXPECT_EQ(file->exports.dllName, "fixture.dll");
}

TEST_F(PeLoadFile, PrefixesEveryErrorWithThePath) {
  std::string missing = (dir / "missing.dll").string();
  auto absent = gb::pe::loadPeFile(missing);
  ASSERT_FALSE(absent.ok());
  // The message gives the path, then the cause; here the cause is the system's text for a missing
  // file.
  EXPECT_EQ(absent.error().message, missing + ": cannot open: No such file or directory");

  auto directory = gb::pe::loadPeFile(dir.string());
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.error().message, dir.string() + ": is a folder, not a gauge module");

  std::string text = write("notes.txt", {'h', 'e', 'l', 'l', 'o'});
  auto notPe = gb::pe::loadPeFile(text);
  ASSERT_FALSE(notPe.ok());
  // 'h' and 'e' read as a little-endian word give the magic 0x6568, and the parser's message
  // follows the path prefix.
  EXPECT_EQ(notPe.error().message, text + ": DOS header: not an MZ file (magic 0x6568 at offset 0x0)");
}

// Only a regular file of a module's size is read: a pipe or a device would
// block or never end, and a huge (even sparse) file would cost its size
// before the first header check. Each is refused at once, unread.
TEST_F(PeLoadFile, RefusesWhatIsNotARegularFileOfAModulesSize) {
  const std::string fifo = (dir / "module.fifo").string();
  // A named pipe: opening it for reading would wait for a writer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string sparse = (dir / "huge.gau").string();
  {
    std::ofstream(sparse, std::ios::binary).put('M');
    // Grown to 2 GiB without writing data, so on file systems with sparse files it costs little
    // disk space.
    std::filesystem::resize_file(sparse, uint64_t(2) << 30);
  }
  const std::string atBound = (dir / "bound.gau").string();
  {
    std::ofstream(atBound, std::ios::binary).put('M');
    // One byte over kMaxModuleFileBytes. The message calls the limit 64 MiB, so 67108864 bytes are
    // allowed and 67108865 are not.
    std::filesystem::resize_file(atBound, gb::pe::kMaxModuleFileBytes + 1);
  }
  const std::string good = write("good.dll", Fixture().bytes());
  const std::string link = (dir / "link.dll").string();
  // A symlink to a good module is followed and loads, so the regular-file check applies to the
  // link's target.
  std::filesystem::create_symlink(good, link);

  struct Case {
    std::string path;
    const char* error;  // empty: loads
  } cases[] = {
      {fifo, "is not a regular file (a device, pipe or socket), not a gauge module"},
      {"/dev/zero", "is not a regular file (a device, pipe or socket), not a gauge module"},
      {"/dev/null", "is not a regular file (a device, pipe or socket), not a gauge module"},
      {sparse, "the file is 2147483648 bytes; a gauge module is at most 64 MiB"},
      {atBound, "the file is 67108865 bytes; a gauge module is at most 64 MiB"},
      {link, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto file = gb::pe::loadPeFile(c.path);
    // *c.error == 0 tests for the empty message, which marks a path that must load.
    if (*c.error == 0) {
      EXPECT_TRUE(file.ok()) << file.error().message;
      continue;
    }
    ASSERT_FALSE(file.ok());
    // Every refusal is prefixed with the path and ": ".
    EXPECT_EQ(file.error().message, c.path + ": " + c.error);
  }
}

}  // namespace
