// The module's version block read back field by field, and blocks cut short
// or with a node that overruns its parent refused with the node named.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "module_resources.h"
#include "resources/version_block.h"
#include "support/number_text.h"

namespace {

using gb::res::decodeVersionBlock;

// Copies resource 1 into a vector the tests can cut or patch; on failure it is empty, which each
// test checks before going on.
std::vector<uint8_t> moduleVersionBytes() {
  auto bytes = module_resources::resourceBytes(gb::pe::kResourceTypeVersion, 1);
  if (!bytes) return {};
  return {bytes->begin(), bytes->end()};
}

// Offset of the node whose UTF-16 key is `key`: the key follows the node's
// 6-byte header.
size_t nodeOffset(const std::vector<uint8_t>& bytes, const std::string& key) {
  // Widens each char to a UTF-16LE unit by adding a zero byte, so this only finds ASCII keys, and
  // it takes the first match in the block.
  std::vector<uint8_t> utf16;
  for (char c : key) utf16.insert(utf16.end(), {uint8_t(c), 0});
  auto at = std::search(bytes.begin(), bytes.end(), utf16.begin(), utf16.end());
  // 0 means not found; callers can treat it that way because offset 0 is the root node, whose key
  // is never searched for.
  return at == bytes.end() ? 0 : size_t(at - bytes.begin()) - 6;
}

TEST(VersionBlock, ModuleCarriesEveryFieldAndStringInOrder) {
  auto bytes = moduleVersionBytes();
  ASSERT_FALSE(bytes.empty());
  auto block = decodeVersionBlock(bytes, "version block 1");
  ASSERT_TRUE(block.ok()) << block.error().message;
  const gb::res::FixedFileInfo& f = block->fixed;
  // formatVersion joins the high and low 16-bit halves of the MS and LS words as four dotted
  // parts.
  EXPECT_EQ(gb::res::formatVersion(f.fileVersionMS, f.fileVersionLS), "1.0.0.0");
  EXPECT_EQ(gb::res::formatVersion(f.productVersionMS, f.productVersionLS), "1.0.0.0");
  EXPECT_EQ(f.fileFlagsMask, 0x3Fu);
  EXPECT_EQ(f.fileFlags, 0u);
  EXPECT_EQ(f.fileOS, 0x00010004u);
  EXPECT_EQ(f.fileType, 1u) << "VFT_APP";
  EXPECT_EQ(f.fileSubtype, 0u);
  EXPECT_EQ(f.fileDateMS, 0u);
  EXPECT_EQ(f.fileDateLS, 0u);

  ASSERT_EQ(block->stringTables.size(), 1u);
  EXPECT_EQ(block->stringTables[0].key, "040904b0");
  std::vector<std::string> keys;
  for (const auto& s : block->stringTables[0].strings) keys.push_back(s.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"CompanyName", "FileDescription", "FileVersion", "LegalCopyright",
                                            "ProductName", "ProductVersion"}));
  // LegalCopyright is left out here and checked below only for being present, non-empty and on one
  // line, so its exact text is not pinned.
  const std::pair<const char*, const char*> values[] = {{"CompanyName", "Your Company"},
                                                        {"FileDescription", "Flight Simulator 98 Gauge"},
                                                        {"FileVersion", "1.0.0"},
                                                        {"ProductName", "Your Product"},
                                                        {"ProductVersion", "1.0.0"}};
  for (const auto& [key, value] : values) {
    const std::string* got = block->findString(key);
    ASSERT_NE(got, nullptr) << key;
    EXPECT_EQ(*got, value) << key;
  }
  const std::string* copyright = block->findString("LegalCopyright");
  ASSERT_NE(copyright, nullptr);
  EXPECT_FALSE(copyright->empty());
  EXPECT_EQ(copyright->find('\n'), std::string::npos);

  ASSERT_EQ(block->translations.size(), 1u);
  EXPECT_EQ(block->translations[0].language, 0x0409);
  EXPECT_EQ(block->translations[0].codePage, 0x04B0);
}

TEST(VersionBlock, RefusesABlockCutShortAtAnyLength) {
  auto bytes = moduleVersionBytes();
  ASSERT_FALSE(bytes.empty());
  // Every proper prefix must be refused, including the empty one, and each message has to start
  // with the name given to decodeVersionBlock.
  for (size_t keep = 0; keep < bytes.size(); ++keep) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(keep));
    auto block = decodeVersionBlock(cut, "version block 1");
    ASSERT_FALSE(block.ok()) << keep << " bytes";
    EXPECT_EQ(block.error().message.rfind("version block 1: ", 0), 0u) << block.error().message;
  }
  // At 100 bytes the root header still reads, but its wLength, the size of the whole resource, is
  // more than what remains; the message gives the offset in hex, the claimed length and the bytes
  // left.
  auto cut = decodeVersionBlock(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100), "version block 1");
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message, "version block 1: VS_VERSION_INFO at offset 0x0 claims " +
                                     std::to_string(bytes.size()) + " bytes, but only 100 remain");
}

TEST(VersionBlock, RefusesANodeThatOverrunsItsParent) {
  auto bytes = moduleVersionBytes();
  ASSERT_FALSE(bytes.empty());
  const size_t table = nodeOffset(bytes, "040904b0");
  ASSERT_NE(table, 0u);
  // wLength is little-endian, so 0xF0 then 0x0F gives 0x0FF0 = 4080, the length the expected
  // message quotes for the string table node.
  bytes[table] = 0xF0;  // wLength far past StringFileInfo's end
  bytes[table + 1] = 0x0F;
  auto block = decodeVersionBlock(bytes, "version block 1");
  ASSERT_FALSE(block.ok());
  EXPECT_NE(block.error().message.find("version block 1: string table at offset " + gb::hex(table) +
                                       " claims 4080 bytes"),
            std::string::npos)
      << block.error().message;
}

TEST(VersionBlock, RefusesAFixedPartWithoutItsSignature) {
  auto bytes = moduleVersionBytes();
  ASSERT_FALSE(bytes.empty());
  // The header takes 6 bytes and "VS_VERSION_INFO" with its NUL takes 16 UTF-16 units, 32 bytes,
  // so it ends at 38 and padding moves it to 40. The signature is stored little-endian, so its
  // first byte is 0xBD.
  const size_t fixed = 40;  // 6-byte header, "VS_VERSION_INFO" and its NUL, padded to 4
  ASSERT_EQ(bytes[fixed], 0xBD);
  bytes[fixed] = 0;
  auto block = decodeVersionBlock(bytes, "version block 1");
  ASSERT_FALSE(block.ok());
  // Zeroing the low byte makes the signature read back as 0xfeef0400; the message shows both the
  // value read and the value expected in lowercase hex.
  EXPECT_EQ(block.error().message, "version block 1: fixed part signature 0xfeef0400, expected 0xfeef04bd");
}

}  // namespace
