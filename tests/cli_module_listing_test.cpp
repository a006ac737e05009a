// gaugebench inspect: what it prints of the real module, and the one-line
// errors for files that are not gauge modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/app.h"
#include "cli_runner.h"
#include "pe_builder.h"

namespace {

using CliRun = test::Outcome;
using test::gaugebench;

// Each instance takes the next counter value into its folder's name, so two TempDirs in one test
// process never share a folder; write stores the bytes under that folder and returns the full
// path, which the cases below use as the file to inspect.
class TempDir {
 public:
  TempDir() : folder_("gaugebench-test-" + std::to_string(counter_++)) {}
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string file = (folder_.path() / name).string();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return file;
  }

 private:
  // Shared by every TempDir and only ever incremented, so the folders go gaugebench-test-0,
  // gaugebench-test-1, and so on.
  static inline int counter_ = 0;
  test::TempFolder folder_;
};

// A PE with a single code section holding just a ret (0xC3) and nothing exported, so it is a
// well-formed DLL that inspect still refuses for lacking ImportTable and Linkage.
std::vector<uint8_t> dllWithCode() {
  pe_test::PeBuilder builder;
  builder.sections.push_back({".text", 0x1000, 1, {0xC3}, pe_test::kCode});
  return builder.build();
}

TEST(CliInspect, ShowsTheRecordsOfTheModule) {
  CliRun run = gaugebench({"inspect", QUANDEL_GAU_PATH});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Each expected piece is looked for anywhere in the output, so this checks what is printed but
  // not the order of the lines.
  for (const char* expected :
       {"exports of \"quandel.gau\" (ordinal base 1):", "  1  ImportTable  rva", "  2  Linkage  rva",
        "  linkageId     19", "  formatNumber  610", "\"Marvik Talmerend  by Y Pellam\"",
        "  host fields   0 100 0 0 0 0 0 0 0 0 0 0", "element chain (4 elements, drawing order):",
        "resourceId 0x4500  x 0  y 0  imageFlags 0x3", "token 318 StripOffset  callback null  min 16384  max -16384",
        "token 326 LeverPosition  callback quandel::HandlePositionCallback", "scale 0.002155", "(key 2, action 0)",
        "  0  Parent          0    0      0      0     -1  42023  0x00000000",
        "  3  Child           0  172     38     85      2      0  0x20000000"})
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected;
  // One heading for the resources, with their count.
  EXPECT_EQ(run.out.find("resources:"), run.out.rfind("resources:")) << run.out;
  // Together with the find/rfind check above, this proves the heading appears once, on a line of
  // its own, with the count 6.
  EXPECT_NE(run.out.find("\nresources: 6\n"), std::string::npos);
}

TEST(CliInspect, JsonCarriesTheSameRecords) {
  CliRun run = gaugebench({"inspect", "--json", QUANDEL_GAU_PATH});
  ASSERT_EQ(run.status, 0) << run.err;
  // parse throws on output that is not JSON, and gtest reports that exception as a failure of this
  // test.
  auto j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["exports"]["dllName"], "quandel.gau");
  EXPECT_EQ(j["linkage"]["linkageId"], 19);
  EXPECT_EQ(j["gaugeHeader"]["name"], "Marvik Talmerend  by Y Pellam");
  ASSERT_EQ(j["elements"].size(), 4u);
  // The same value the text listing shows as "min 16384" for token 318, here as a JSON number.
  EXPECT_EQ(j["elements"][1]["yAxis"]["min"], 16384.0);
  EXPECT_EQ(j["elements"][2]["yAxis"]["scale"], 0.002155);
  ASSERT_EQ(j["mouseAreas"]["records"].size(), 6u);
  EXPECT_EQ(j["mouseAreas"]["records"][2]["y"], 86);
  EXPECT_EQ(j["installCalls"][2]["service"], "MouseListInstall");
}

// A copy of the built module with the first occurrence of `text` overwritten
// from its start by `bytes`.
std::vector<uint8_t> moduleWithPatchedText(const std::string& text, const std::string& bytes) {
  std::ifstream in(QUANDEL_GAU_PATH, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only the first occurrence is patched; any later copies of the same text in the module stay as
  // built.
  auto at = std::search(file.begin(), file.end(), text.begin(), text.end());
  EXPECT_NE(at, file.end()) << text;
  // The file keeps its length and the bytes past the patch stay: patching "quandel.gau" with the 8
  // bytes "qu\x81ndel" leaves "qu\x81ndel.gau". EXPECT_NE does not stop the test, so text that is
  // not found yields an unchanged copy.
  if (at != file.end()) std::copy(bytes.begin(), bytes.end(), at);
  return file;
}

// `inspect --json FILE` succeeds, its output is valid JSON, and the field at
// `pointer` holds `expected`.
void expectJsonField(const std::string& file, const std::string& pointer, const std::string& expected) {
  CliRun run = gaugebench({"inspect", "--json", file});
  ASSERT_EQ(run.status, 0) << run.err;
  // With exceptions turned off, bad JSON comes back as a discarded value, so the failure can show
  // the first 300 characters of the output instead of throwing.
  auto j = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << run.out.substr(0, 300);
  EXPECT_EQ(j[nlohmann::json::json_pointer(pointer)], expected);
}

// Text that is not UTF-8 (from the module, or in the file's name) comes out
// as U+FFFD in JSON, which stays valid, instead of ending the program.
TEST(CliInspect, JsonStaysValidWhateverBytesTheNamesHold) {
  TempDir dir;
  const std::string fffd = "\xEF\xBF\xBD";
  // Patching "Marvik" with itself gives an unchanged module; only the file's name differs, holding
  // the Latin-1 byte 0xE9.
  const std::string latin1 = dir.write("caf\xE9.gau", moduleWithPatchedText("Marvik", "Marvik"));
  struct Case {
    const char* name;
    std::string file;
    const char* field;  // a JSON pointer
    std::string expected;
  } cases[] = {
      {"a byte 0x81 in the gauge name", dir.write("name.gau", moduleWithPatchedText("Marvik", "M\x81rvik")),
       "/gaugeHeader/name", "M" + fffd + "rvik Talmerend  by Y Pellam"},
      {"a byte 0x81 in the library name", dir.write("library.gau", moduleWithPatchedText("quandel.gau", "qu\x81ndel")),
       "/exports/dllName", "qu" + fffd + "ndel.gau"},
      {"a Latin-1 file name", latin1, "/path", latin1.substr(0, latin1.size() - 5) + fffd + ".gau"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(expectJsonField(c.file, c.field, c.expected));
  }
}

// Control bytes in the module's text reach the terminal as visible escapes
// (in the form JSON uses, so --json stays valid and means the same); line
// feeds and tabs among them too, so that the listing keeps its lines. Only
// the listing's own line breaks pass as they are.
TEST(CliInspect, ControlBytesFromTheModuleAreShownEscaped) {
  TempDir dir;
  CliRun plain = gaugebench({"inspect", QUANDEL_GAU_PATH});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Counts line feeds; equal counts with the plain listing show that an escaped line feed from the
  // module added no line.
  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  struct Case {
    const char* name;
    std::string file;
    std::string shown;  // in the text listing
    const char* field;  // a JSON pointer
    std::string value;  // the field's value as JSON reads it
  } cases[] = {
      {"ESC in the gauge name", dir.write("esc.gau", moduleWithPatchedText("Marvik", "\x1b[2Jik")),
       "\\u001b[2Jik Talmerend", "/gaugeHeader/name", "\x1b[2Jik Talmerend  by Y Pellam"},
      {"DEL in the gauge name", dir.write("del.gau", moduleWithPatchedText("Marvik", "Ma\x7fvik")),
       "Ma\\u007fvik Talmerend", "/gaugeHeader/name", "Ma\x7fvik Talmerend  by Y Pellam"},
      {"a C1 control in the library name", dir.write("csi.gau", moduleWithPatchedText("quandel.gau", "qu\xc2\x9b""del")),
       "exports of \"qu\\u009bdel.gau\"", "/exports/dllName", "qu\xc2\x9b""del.gau"},
      {"a line feed in the gauge name", dir.write("lf.gau", moduleWithPatchedText("Marvik", "Ma\nvik")),
       "\"Ma\\u000avik Talmerend", "/gaugeHeader/name", "Ma\nvik Talmerend  by Y Pellam"},
      {"a tab in the gauge name", dir.write("tab.gau", moduleWithPatchedText("Marvik", "Ma\tvik")),
       "\"Ma\\u0009vik Talmerend", "/gaugeHeader/name", "Ma\tvik Talmerend  by Y Pellam"},
      {"a carriage return in the gauge name", dir.write("cr.gau", moduleWithPatchedText("Marvik", "Ma\rvik")),
       "\"Ma\\u000dvik Talmerend", "/gaugeHeader/name", "Ma\rvik Talmerend  by Y Pellam"},
      {"a line feed in the library name", dir.write("lib-lf.gau", moduleWithPatchedText("quandel.gau", "qua\ndel")),
       "exports of \"qua\\u000adel.gau\"", "/exports/dllName", "qua\ndel.gau"},
      {"a line feed in the file's name", dir.write("new\nline.gau", moduleWithPatchedText("Marvik", "Marvik")),
       "new\\u000aline.gau: PE32 DLL", "/gaugeHeader/name", "Marvik Talmerend  by Y Pellam"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliRun text = gaugebench({"inspect", c.file});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(c.shown), std::string::npos) << text.out.substr(0, 400);
    EXPECT_EQ(lines(text.out), lines(plain.out));
    // Every output byte is checked: below 0x20 only the listing's own line feeds may appear, and
    // 0x7F may not appear at all.
    for (size_t i = 0; i < text.out.size(); ++i) {
      const unsigned char byte = static_cast<unsigned char>(text.out[i]);
      ASSERT_TRUE(byte >= 0x20 || byte == '\n') << "raw control byte at " << i;
      ASSERT_NE(byte, 0x7f) << "raw DEL at " << i;
      // 0xC2 followed by a byte up to 0x9F is how UTF-8 encodes U+0080–U+009F, the C1 controls, so
      // such a pair means one went out raw.
      if (byte == 0xc2 && i + 1 < text.out.size())
        ASSERT_FALSE(static_cast<unsigned char>(text.out[i + 1]) <= 0x9f) << "raw C1 control at " << i;
    }
    // Reading the JSON field back gives the original control bytes, so the escapes are JSON's own
    // and the value keeps its meaning.
    ASSERT_NO_FATAL_FAILURE(expectJsonField(c.file, c.field, c.value));
  }
}

TEST(CliInspect, RefusesWhatIsNotAGaugeModule) {
  TempDir dir;
  auto pe32plus = [] {
    pe_test::PeBuilder b;
    // Magic 0x20B marks PE32+, which is refused with the offset of the magic in the message.
    b.optionalMagic = 0x20B;
    b.sections.push_back({".text", 0x1000, 1, {0xC3}, pe_test::kCode});
    return b.build();
  }();
  auto arm = [] {
    pe_test::PeBuilder b;
    // 0x1C0 is a machine other than i386 (0x14C), which the PE header check refuses.
    b.machine = 0x1C0;
    b.sections.push_back({".text", 0x1000, 1, {0xC3}, pe_test::kCode});
    return b.build();
  }();
  struct Case {
    std::string path;
    std::string expected;
  };
  // Writing the placeholder makes the folder exist, and the added suffix then names a file that
  // was never written.
  const std::string missing = dir.write("placeholder", {}) + ".missing";
  const Case cases[] = {
      {missing, "gaugebench: " + missing + ": cannot open: No such file or directory\n"},
      {dir.write("notes.txt", {'h', 'e', 'l', 'l', 'o'}), ""},
      {dir.write("wide.dll", pe32plus), ""},
      {dir.write("arm.dll", arm), ""},
      {dir.write("plain.dll", dllWithCode()), ""},
  };
  // Indexed in step with cases; entry 0 is never read because that case gives a whole message. The
  // others are matched as substrings, because the whole message starts with "gaugebench: " and the
  // full path, and the notes.txt tail stops at "(", leaving what follows unchecked.
  const char* expectedTails[] = {
      nullptr,
      "notes.txt: DOS header: not an MZ file (",
      "wide.dll: optional header: magic 0x20b at offset 0x98 marks a 64-bit (PE32+) image; only PE32 is supported\n",
      "arm.dll: PE header: machine 0x1c0 at offset 0x84 is not i386 (0x14c)\n",
      "plain.dll: the DLL exports neither ImportTable nor Linkage\n",
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].path);
    CliRun run = gaugebench({"inspect", cases[i].path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Exactly one line feed: each refusal is a single line on stderr, with nothing on stdout.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    if (!cases[i].expected.empty())
      EXPECT_EQ(run.err, cases[i].expected);
    else
      EXPECT_NE(run.err.find(expectedTails[i]), std::string::npos) << run.err;
  }
}

// Usage errors exit with 2, which sets them apart from files refused with 1; both kinds of help
// exit with 0 and print to stdout.
TEST(CliInspect, UsageErrorsAndHelp) {
  CliRun none = gaugebench({});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("gaugebench: A subcommand is required"), std::string::npos) << none.err;
  // "inspect" without a FILE argument is a usage error, not a refused file.
  CliRun unknown = gaugebench({"inspect"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("FILE is required"), std::string::npos) << unknown.err;
  CliRun help = gaugebench({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("inspect"), std::string::npos);
  CliRun commandHelp = gaugebench({"inspect", "--help"});
  EXPECT_EQ(commandHelp.status, 0);
  EXPECT_NE(commandHelp.out.find("--json"), std::string::npos) << commandHelp.out;
}

}  // namespace
