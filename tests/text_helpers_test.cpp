// The bench's shared text helpers: UTF-16 decoding (well-formed UTF-8 out
// whatever comes in), hex and number formatting, and the one grammar of
// variable tokens and values used by --set and by scenario scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "module_resources.h"
#include "resources/version_block.h"
#include "support/number_text.h"
#include "support/utf16.h"

namespace {

// Packs each 16-bit unit low byte first, so 0x20AC becomes the bytes 0xAC, 0x20; every case below
// is built this way, matching the byte order utf16ToUtf8 reads.
std::vector<uint8_t> unitsLE(std::initializer_list<uint16_t> units) {
  std::vector<uint8_t> bytes;
  for (uint16_t u : units) bytes.insert(bytes.end(), {uint8_t(u), uint8_t(u >> 8)});
  return bytes;
}

TEST(Utf16, DecodesToWellFormedUtf8) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string utf8;
  };
  // Each unpaired surrogate becomes U+FFFD (EF BF BD) and decoding carries on with the next unit.
  // In "two high surrogates" the first 0xD800 is lone because the unit after it is another high
  // surrogate, and then 0xD800 0xDC00 pair to U+10000 (F0 90 80 80). A trailing odd byte is
  // dropped without a replacement.
  const Case cases[] = {
      {"ASCII", unitsLE({'A', 'b'}), "Ab"},
      {"two and three bytes", unitsLE({0xE9, 0x20AC}), "\xC3\xA9\xE2\x82\xAC"},
      {"a surrogate pair", unitsLE({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
      {"a lone high surrogate", unitsLE({0xD800, 'x'}), "\xEF\xBF\xBDx"},
      {"a high surrogate at the end", unitsLE({'x', 0xDBFF}), "x\xEF\xBF\xBD"},
      {"a lone low surrogate", unitsLE({0xDC00, 'x'}), "\xEF\xBF\xBDx"},
      {"two high surrogates", unitsLE({0xD800, 0xD800, 0xDC00}), "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {"an odd last byte", {'A', 0, 'B'}, "A"},
      {"nothing", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gb::utf16ToUtf8(c.bytes), c.utf8);
  }
}

TEST(Utf16, AVersionStringWithALoneSurrogateReadsAsReplacement) {
  // Decodes the module's real version resource after one unit in a string value has been patched,
  // so the replacement has to pass through decodeVersionBlock's string reading as well.
  auto resource = module_resources::resourceBytes(gb::pe::kResourceTypeVersion, 1);
  ASSERT_TRUE(resource.ok()) << resource.error().message;
  std::vector<uint8_t> bytes(resource->begin(), resource->end());
  // The 'Y' of "Your Company" becomes an unpaired high surrogate.
  const std::vector<uint8_t> value = unitsLE({'Y', 'o', 'u', 'r', ' ', 'C'});
  auto at = std::search(bytes.begin(), bytes.end(), value.begin(), value.end());
  ASSERT_NE(at, bytes.end());
  // Written little-endian, 0x00 then 0xD8 makes the unit 0xD800, a high surrogate; the unit after
  // it is 'o', not a low surrogate, so only that unit turns into U+FFFD.
  at[0] = 0x00;
  at[1] = 0xD8;
  auto block = gb::res::decodeVersionBlock(bytes, "version block 1");
  ASSERT_TRUE(block.ok()) << block.error().message;
  const std::string* company = block->findString("CompanyName");
  ASSERT_NE(company, nullptr);
  EXPECT_EQ(*company, "\xEF\xBF\xBDour Company");
}

// hex writes lowercase digits with no leading zeros, and the optional width is a minimum digit
// count padded with zeros, never a cut. formatNumber keeps the sign of -0.0.
TEST(NumberText, FormatsHexAndNumbers) {
  EXPECT_EQ(gb::hex(0), "0x0");
  EXPECT_EQ(gb::hex(0x1013d), "0x1013d");
  EXPECT_EQ(gb::hex(0xffffffffffffffffull), "0xffffffffffffffff");
  EXPECT_EQ(gb::hex(0x1000, 4), "0x1000");
  EXPECT_EQ(gb::hex(0x3, 4), "0x0003");
  EXPECT_EQ(gb::hex(0x12345, 4), "0x12345") << "more digits than asked stay";
  EXPECT_EQ(gb::formatNumber(4096), "4096");
  EXPECT_EQ(gb::formatNumber(-0.0), "-0");
  EXPECT_EQ(gb::formatNumber(606.8), "606.8");
  EXPECT_EQ(gb::formatNumber(0.1 + 0.2), "0.30000000000000004") << "reads back as the same double";
}

TEST(NumberText, VariableTokensAreDecimalOrHex) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t token;
  };
  // A token is the whole string as unsigned decimal or 0x/0X hex that fits in 32 bits; 4294967296
  // is one past the largest, and signs, inner spaces, trailing letters and exponents are all
  // refused.
  const Case cases[] = {
      {"318", true, 318},     {"0x13e", true, 318}, {"0X13E", true, 318}, {"4294967295", true, 0xffffffff},
      {"4294967296", false, 0}, {"-1", false, 0},   {"+1", false, 0},     {"0x", false, 0},
      {"0x-1", false, 0},     {"", false, 0},       {"31 8", false, 0},   {"318x", false, 0},
      {"1e2", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t token = 0;
    EXPECT_EQ(gb::parseVariableToken(c.text, token), c.ok);
    if (c.ok) EXPECT_EQ(token, c.token);
  }
}

TEST(NumberText, ValuesAreFiniteDecimalNumbers) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // A value is the whole string as one decimal number with at most one leading sign and an
  // optional exponent, and it has to be finite, so nan, inf and 1e999 (which overflows to
  // infinity) fail, as do a leading space, a decimal comma and a bare sign.
  const Case cases[] = {
      {"4096", true, 4096}, {"-0.5", true, -0.5}, {"+1e3", true, 1000}, {"-0", true, -0.0},
      {"nan", false, 0},    {"inf", false, 0},    {"1e999", false, 0},  {"", false, 0},
      {"1,5", false, 0},    {" 1", false, 0},     {"++1", false, 0},
      {"+-5", false, 0},    {"--5", false, 0},    {"-+5", false, 0},    {"1e+08", true, 1e8},
      {"+", false, 0},      {"-", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = 0;
    EXPECT_EQ(gb::parseFiniteNumber(c.text, value), c.ok);
    if (c.ok) EXPECT_EQ(value, c.value);
  }
}

}  // namespace
