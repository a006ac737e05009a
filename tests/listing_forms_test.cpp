// `inspect` and `inspect --json` describe the same module: every field of the
// JSON listing is found, with the same value, on its line of the text listing,
// and every line of the text listing is matched by some JSON field. A field
// added to one listing and not the other fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "support/number_text.h"

namespace {

using nlohmann::json;

// Holds the text listing's nonblank lines and the parsed JSON. Each JSON lookup through field()
// records its pointer, and each expectLine hit marks a text line as matched, so
// expectAllCompared() can report any JSON leaf that was never read and any text line that was
// never matched.
class Listings {
 public:
  Listings(const std::string& text, json j) : j_(std::move(j)) {
    std::istringstream in(text);
    // Blank lines are dropped, so matched_ counts only lines that need a JSON counterpart.
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines_.push_back(line);
    matched_.assign(lines_.size(), false);
  }

  // The JSON value at `pointer`, counted as compared.
  const json& field(const std::string& pointer) {
    // The pointer is recorded before the lookup; at() on a json_pointer throws when the path is
    // absent, so a field missing from the JSON ends the test with an exception rather than a quiet
    // default.
    compared_.insert(pointer);
    return j_.at(json::json_pointer(pointer));
  }
  // dump() gives a number as decimal text, but a string would come out with its quotes, so string
  // fields go through str() instead.
  std::string dec(const std::string& pointer) { return field(pointer).dump(); }
  std::string hexOf(const std::string& pointer, int digits = 1) {
    // get<uint64_t>() requires the field to be a number; the digits argument is passed on to
    // gb::hex unchanged.
    return gb::hex(field(pointer).get<uint64_t>(), digits);
  }
  std::string str(const std::string& pointer) { return field(pointer).get<std::string>(); }
  // The double is formatted by gb::formatNumber, so this comparison holds only if the text listing
  // formats numbers the same way.
  std::string number(const std::string& pointer) { return gb::formatNumber(field(pointer).get<double>()); }
  // An address object as the text shows it: "null", or where it lies.
  std::string where(const std::string& pointer) {
    const json& a = field(pointer);
    if (a.is_null()) return "null";
    compared_.insert(pointer + "/address");
    compared_.insert(pointer + "/where");
    const std::string w = a.at("where");
    const uint64_t address = a.at("address");
    const uint64_t base = j_.at("loadedAt");
    // Only the file name is used, so the directory the module was loaded from does not affect the
    // prefix.
    const std::string module = std::filesystem::path(j_.at("path").get<std::string>()).filename().string() + "+";
    // rfind with position 0 is a prefix test; where texts without the module prefix are returned
    // without any offset check.
    if (w.rfind(module, 0) == 0) EXPECT_EQ(w.substr(module.size()), gb::hex(address - base)) << pointer;
    return w;
  }

  // The first line at or after `from` holding every fragment; marks it matched.
  size_t expectLine(size_t from, const std::vector<std::string>& fragments) {
    // Fragments are substrings that may appear anywhere in the line, in any order. A line can be
    // matched more than once, and a miss returns `from`, so later searches keep the same anchor.
    for (size_t i = from; i < lines_.size(); ++i) {
      bool all = true;
      for (const std::string& f : fragments) all = all && lines_[i].find(f) != std::string::npos;
      if (all) {
        matched_[i] = true;
        return i;
      }
    }
    std::string wanted;
    for (const std::string& f : fragments) wanted += "[" + f + "] ";
    ADD_FAILURE() << "no text line from line " << from << " holds " << wanted;
    return from;
  }
  // Marks a line with no JSON counterpart, such as a column heading, as matched.
  void skipLine(size_t from, const std::string& fragment) { expectLine(from, {fragment}); }

  // Every leaf of the JSON was compared, and every text line was matched.
  void expectAllCompared() const {
    std::vector<std::string> missing;
    collectLeaves(j_, "", missing);
    for (const std::string& m : missing) ADD_FAILURE() << "JSON field " << m << " is not compared with the text";
    for (size_t i = 0; i < lines_.size(); ++i)
      EXPECT_TRUE(matched_[i]) << "text line " << i << " has no JSON counterpart: " << lines_[i];
  }

 private:
  void collectLeaves(const json& v, const std::string& at, std::vector<std::string>& missing) const {
    // A compared pointer covers its whole subtree, so an object read through field() counts all of
    // its children as compared.
    if (compared_.count(at)) return;
    if (v.is_object() || v.is_array()) {
      // Empty objects and arrays are not leaves, so an empty list passes even when the text shows
      // nothing for it.
      if (v.empty()) return;
      size_t i = 0;
      for (auto it = v.begin(); it != v.end(); ++it, ++i)
        collectLeaves(*it, at + "/" + (v.is_object() ? it.key() : std::to_string(i)), missing);
      return;
    }
    // Any scalar, null included, that was reached without being compared is reported as missing.
    missing.push_back(at);
  }

  json j_;
  std::vector<std::string> lines_;
  std::vector<bool> matched_;
  std::set<std::string> compared_;
};

void compareModuleListings(const std::string& module) {
  // Both forms run on the same module, and each must exit 0 before the listings are compared.
  test::Outcome text = test::gaugebench({"inspect", module});
  test::Outcome js = test::gaugebench({"inspect", "--json", module});
  ASSERT_EQ(text.status, 0) << text.err;
  ASSERT_EQ(js.status, 0) << js.err;
  const json j = json::parse(js.out);
  Listings l(text.out, j);

  // The first line carries path, file kind, image base, section and relocation counts and
  // timestamp; its index becomes the anchor from which the next lines are searched.
  size_t at = l.expectLine(0, {l.str("/path") + ": PE32 " + l.str("/fileKind") + " for i386",
                               "image base " + l.hexOf("/imageBase"), l.dec("/sections") + " sections",
                               l.dec("/relocations") + " relocations", "timestamp " + l.dec("/timeDateStamp")});
  // The anchor is not moved here, so the exports heading is searched from the first line too.
  l.expectLine(at, {"loaded at " + l.hexOf("/loadedAt")});
  // Each heading found becomes the new anchor, while entry lines leave it unchanged, so entries
  // may appear in any order after their heading.
  at = l.expectLine(at, {"exports of \"" + l.str("/exports/dllName") + "\" (ordinal base " +
                         l.dec("/exports/ordinalBase") + ")"});
  for (size_t i = 0; i < j["exports"]["entries"].size(); ++i) {
    const std::string e = "/exports/entries/" + std::to_string(i);
    l.expectLine(at, {"  " + l.dec(e + "/ordinal") + "  " + l.str(e + "/name") + "  rva " + l.hexOf(e + "/rva")});
  }
  at = l.expectLine(at, {"ImportTable at ", "(as in the file)"});
  for (size_t i = 0; i < j["importTable"].size(); ++i) {
    const std::string e = "/importTable/" + std::to_string(i);
    l.expectLine(at, {"[" + std::to_string(i) + "] importId " + l.hexOf(e + "/importId") + "  tableAddress " +
                      l.hexOf(e + "/tableAddress")});
  }

  at = l.expectLine(at, {"Linkage at " + l.where("/linkage/at") + ":"});
  l.expectLine(at, {"linkageId     " + l.dec("/linkage/linkageId")});
  l.expectLine(at, {"initHook      " + l.where("/linkage/initHook")});
  l.expectLine(at, {"deinitHook    " + l.where("/linkage/deinitHook")});
  l.expectLine(at, {"reserved      " + l.dec("/linkage/reserved/0") + " " + l.dec("/linkage/reserved/1") + " " +
                    l.dec("/linkage/reserved/2")});
  // The label ends with a space and each address adds one more in front of it, so two headers A
  // and B give "gaugeHeaders  A B null".
  std::string headers = "gaugeHeaders ";
  for (size_t i = 0; i < j["linkage"]["gaugeHeaders"].size(); ++i)
    headers += " " + l.where("/linkage/gaugeHeaders/" + std::to_string(i));
  l.expectLine(at, {headers + " null"});

  at = l.expectLine(at, {"gauge header at " + l.where("/gaugeHeader/at") + ":"});
  l.expectLine(at, {"formatNumber  " + l.dec("/gaugeHeader/formatNumber")});
  l.expectLine(at, {"name          \"" + l.str("/gaugeHeader/name") + "\""});
  l.expectLine(at, {"elementList   " + l.where("/gaugeHeader/elementList") + " holding " + l.where("/gaugeHeader/head")});
  for (const char* routine : {"query", "install", "initialize", "update", "generate", "draw", "kill"}) {
    // Pads each routine name to 14 characters: "query" is followed by 9 spaces, and the longest
    // name here, "initialize", by 4.
    std::string label = std::string(routine) + "              ";
    l.expectLine(at, {"  " + label.substr(0, 14) + l.where(std::string("/gaugeHeader/") + routine)});
  }
  std::string hostFields = "host fields  ";
  for (size_t i = 0; i < j["gaugeHeader"]["hostFields"].size(); ++i)
    hostFields += " " + l.dec("/gaugeHeader/hostFields/" + std::to_string(i));
  l.expectLine(at, {hostFields});

  // Each element's heading becomes the anchor for that element's detail lines, so element headings
  // must appear in JSON order.
  at = l.expectLine(at, {"element chain (" + std::to_string(j["elements"].size()) + " elements"});
  for (size_t i = 0; i < j["elements"].size(); ++i) {
    const std::string e = "/elements/" + std::to_string(i);
    at = l.expectLine(at, {"[" + std::to_string(i) + "] " + l.str(e + "/kindName") + " (kind " + l.dec(e + "/kind") +
                           ", " + l.dec(e + "/size") + " bytes) at " + l.where(e + "/at")});
    l.expectLine(at, {"resourceId " + l.hexOf(e + "/resourceId") + "  x " + l.dec(e + "/x") + "  y " +
                      l.dec(e + "/y") + "  imageFlags " + l.hexOf(e + "/imageFlags")});
    l.expectLine(at, {"gaugeHeader " + l.where(e + "/gaugeHeader") + "  image " + l.hexOf(e + "/image")});
    // When the element has a next list, the addresses follow " ->" and the line ends with " null";
    // the failures line below has no such ending.
    std::string next = "nextList " + l.where(e + "/nextList");
    if (!j["elements"][i]["next"].empty()) {
      next += " ->";
      for (size_t n = 0; n < j["elements"][i]["next"].size(); ++n) next += " " + l.where(e + "/next/" + std::to_string(n));
      next += " null";
    }
    l.expectLine(at, {next});
    std::string failures = "failureList " + l.where(e + "/failureList");
    if (!j["elements"][i]["failures"].empty()) {
      failures += " ->";
      for (size_t f = 0; f < j["elements"][i]["failures"].size(); ++f) {
        const std::string p = e + "/failures/" + std::to_string(f);
        failures += " (key " + l.dec(p + "/key") + ", action " + l.dec(p + "/action") + ")";
      }
    }
    l.expectLine(at, {failures});
    for (const char* axis : {"xAxis", "yAxis"}) {
      // Axes are optional per element; an element without one has no axis line to match.
      if (!j["elements"][i].contains(axis)) continue;
      const std::string a = e + "/" + axis;
      // The token, with its name where the host model gives one.
      const std::string name = j["elements"][i][axis].contains("name") ? " " + l.str(a + "/name") : "";
      std::vector<std::string> parts = {std::string(axis) + " at " + l.where(a + "/at") + ": token " +
                                            l.dec(a + "/token") + name + "  callback " + l.where(a + "/callback"),
                                        "  value " + l.number(a + "/value")};
      // An axis with min has a range line; one without it has a scale line.
      if (j["elements"][i][axis].contains("min"))
        parts.push_back("  min " + l.number(a + "/min") + "  max " + l.number(a + "/max"));
      else
        parts.push_back("  scale " + l.number(a + "/scale"));
      l.expectLine(at, parts);
    }
  }

  at = l.expectLine(at, {"GaugeInstall(0) called:"});
  for (size_t i = 0; i < j["installCalls"].size(); ++i) {
    const std::string c = "/installCalls/" + std::to_string(i);
    std::string call = "  " + l.str(c + "/service") + "(";
    for (size_t a = 0; a < j["installCalls"][i]["args"].size(); ++a) {
      const std::string arg = c + "/args/" + std::to_string(a);
      // A where text that looks numeric, either "0" or starting with "0x", must equal the
      // argument's value in hex, with 0 shown as "0"; any other text is taken as given.
      const std::string whereText = l.str(c + "/where/" + std::to_string(a));
      if (whereText == "0" || whereText.rfind("0x", 0) == 0) EXPECT_EQ(whereText, l.field(arg) == 0 ? "0" : gb::hex(l.field(arg)));
      // Marks the argument as compared even when its where text is not numeric and the check above
      // was skipped.
      l.field(arg);
      call += (a ? ", " : "") + whereText;
    }
    at = l.expectLine(at, {call + ")"});
  }

  at = l.expectLine(at, {"mouse areas at " + l.where("/mouseAreas/at") + ":"});
  // The table's heading line has no JSON counterpart, so it is only marked as matched.
  l.skipLine(at, "#  kind          x    y  width height");  // the table's column heads
  for (size_t i = 0; i < j["mouseAreas"]["records"].size(); ++i) {
    const std::string r = "/mouseAreas/records/" + std::to_string(i);
    char flags[16];
    // Gives 0x and eight lower-case hex digits, e.g. 0x20000000; the 16-byte buffer holds those 10
    // characters and the terminating zero.
    std::snprintf(flags, sizeof flags, "0x%08x", l.field(r + "/flags").get<uint32_t>());
    std::ostringstream row;
    row << "  " << i << " ";
    const std::string start = row.str();
    l.field(r + "/kind");  // shown by its name
    // Each value has a space on both sides, so a number must fill a whole column rather than match
    // part of a longer number; the order of the columns is not checked.
    l.expectLine(at, {start, " " + l.str(r + "/kindName") + " ", " " + l.dec(r + "/x") + " ",
                      " " + l.dec(r + "/y") + " ", " " + l.dec(r + "/width") + " ", " " + l.dec(r + "/height") + " ",
                      " " + l.dec(r + "/cursor") + " ", " " + l.dec(r + "/helpId") + " ", flags,
                      " " + l.dec(r + "/eventId") + " ", " " + l.where(r + "/handler") + " ",
                      " " + l.dec(r + "/userData")});
  }

  at = l.expectLine(at, {"resources: " + std::to_string(j["resources"].size())});
  for (size_t i = 0; i < j["resources"].size(); ++i) {
    const std::string r = "/resources/" + std::to_string(i);
    const json& res = j["resources"][i];
    // The labels are the type and id as the text shows them, by name where the resource has one.
    if (l.str(r + "/typeName").empty())
      EXPECT_TRUE(res["typeLabel"] == "RT_BITMAP" || res["typeLabel"] == "RT_VERSION" ||
                  res["typeLabel"] == "type " + l.dec(r + "/type"));
    else
      EXPECT_EQ(res["typeLabel"], "\"" + res["typeName"].get<std::string>() + "\"");
    l.field(r + "/type");
    // The id label is gb::hex of the id when there is no id name, and the quoted name otherwise.
    EXPECT_EQ(res["idLabel"], l.str(r + "/idName").empty() ? gb::hex(l.field(r + "/id")) : "\"" + res["idName"].get<std::string>() + "\"");
    l.field(r + "/id");
    at = l.expectLine(at, {"  " + l.str(r + "/typeLabel") + " " + l.str(r + "/idLabel") + " language " +
                           l.dec(r + "/language") + " size " + l.dec(r + "/size")});
    if (res.contains("error")) l.expectLine(at, {"    error: " + l.str(r + "/error")});
    if (res.contains("bitmap")) {
      const std::string b = r + "/bitmap";
      l.expectLine(at, {"    " + l.dec(b + "/width") + " x " + l.dec(b + "/height") + ", " + l.dec(b + "/bitCount") +
                        " bits, planes " + l.dec(b + "/planes") + ", compression " + l.dec(b + "/compression") +
                        ", stride " + l.dec(b + "/stride") + ", biSizeImage " + l.dec(b + "/sizeImage")});
      l.expectLine(at, {"    pels per metre " + l.dec(b + "/xPelsPerMeter") + " x " + l.dec(b + "/yPelsPerMeter") +
                        ", colours used " + l.dec(b + "/clrUsed") + ", important " + l.dec(b + "/clrImportant") +
                        ", table " + l.dec(b + "/palette/entries") + " entries, rows at " + l.dec(b + "/pixelOffset")});
      l.expectLine(at, {"    palette: " + l.dec(b + "/palette/entriesUsed") + " of " + l.dec(b + "/palette/entries") +
                        " entries used by pixels, " + l.dec(b + "/palette/pureBlackEntries") + " pure black; " +
                        l.dec(b + "/palette/transparentPixels") + " of " + l.dec(b + "/palette/pixels") +
                        " pixels transparent"});
    }
    if (res.contains("version")) {
      const std::string v = r + "/version";
      l.expectLine(at, {"    file version " + l.str(v + "/fixed/fileVersion") + ", product version " +
                        l.str(v + "/fixed/productVersion")});
      l.expectLine(at, {"    flags " + l.hexOf(v + "/fixed/fileFlags") + " (mask " + l.hexOf(v + "/fixed/fileFlagsMask") +
                        "), OS " + l.hexOf(v + "/fixed/fileOS") + ", type " + l.dec(v + "/fixed/fileType") +
                        ", subtype " + l.dec(v + "/fixed/fileSubtype") + ", date " + l.hexOf(v + "/fixed/fileDate")});
      for (size_t t = 0; t < res["version"]["stringTables"].size(); ++t) {
        const std::string st = v + "/stringTables/" + std::to_string(t);
        // The string table's own line anchors its strings, while `at` stays on the resource line
        // for the translations.
        size_t table = l.expectLine(at, {"    string table " + l.str(st + "/key")});
        for (size_t s = 0; s < res["version"]["stringTables"][t]["strings"].size(); ++s) {
          const std::string p = st + "/strings/" + std::to_string(s);
          l.expectLine(table, {"      " + l.str(p + "/key") + ": \"" + l.str(p + "/value") + "\""});
        }
      }
      for (size_t t = 0; t < res["version"]["translations"].size(); ++t) {
        const std::string p = v + "/translations/" + std::to_string(t);
        l.expectLine(at, {"    translation language " + l.hexOf(p + "/language", 4) + ", code page " +
                          l.hexOf(p + "/codePage", 4)});
      }
    }
  }
  // Runs after every section, so any field or line that the walk above skipped is reported here.
  l.expectAllCompared();
}

TEST(InspectListings, TextAndJsonCarryTheSameFields) { compareModuleListings(QUANDEL_GAU_PATH); }

}  // namespace
