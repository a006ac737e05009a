// The host model file's reader: what it makes of a good file, and every way a
// file is refused, each error naming the file, the line and the field.
#include <gtest/gtest.h>

#include <string>

#include "host/host_model.h"
#include "host/host_model_reader.h"

namespace {

using gb::host::EventAction;
using gb::host::HostModel;
using gb::host::parseHostModel;

// One system around the lines given, so that a case shows only what it is about.
std::string system(const std::string& body) { return "[[system]]\nname = \"s\"\n" + body; }
const std::string kVariable = "[[system.variable]]\ntoken = 800\nname = \"Handle\"\n";

TEST(HostModelReader, ReadsSystemsVariablesAndEveryKindOfAction) {
  // 0x321 is 801, so `variable = 801` in the Set event names Angle by its token, while the other
  // events name their variables by name.
  const std::string text = system(
      "attach = \"always\"\n" + kVariable +
      "unit = \"detent\"\nrange = [0, 2]\ndescription = \"the handle\"\n"
      "[[system.variable]]\ntoken = 0x321\nname = \"Angle\"\n"
      "[[system.event]]\nid = 0x10301\nname = \"Down\"\naction = \"step\"\nvariable = \"Handle\"\nstep = -1\n"
      "[[system.event]]\nid = 2\nname = \"Set\"\naction = \"set\"\nvariable = 801\n"
      "[[system.event]]\nid = 3\nname = \"Flip\"\naction = \"toggle\"\nvariable = \"Angle\"\nvalues = [5, -5.5]\n"
      "[[system.event]]\nid = 4\nname = \"Go\"\naction = \"travel\"\nvariable = \"Handle\"\nrate = 2.5\n");
  gb::Result<HostModel> model = parseHostModel(text, "m.toml");
  ASSERT_TRUE(model) << model.error().message;
  ASSERT_EQ(model->systems().size(), 1u);
  EXPECT_EQ(model->systems()[0].attach, gb::host::Attach::Always);
  const gb::host::ModelVariable* handle = model->variableNamed("Handle");
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->token, 800u);
  EXPECT_EQ(handle->unit, "detent");
  ASSERT_TRUE(handle->range);
  EXPECT_EQ(handle->range->max, 2.0);
  // Angle declares no range, so looking it up by token 801 finds no range.
  EXPECT_FALSE(model->variable(801)->range) << "no range: any finite value";
  EXPECT_EQ(model->event(0x10301)->action.kind, EventAction::Step);
  EXPECT_EQ(model->event(0x10301)->action.step, -1.0);
  EXPECT_EQ(model->event(2)->action.variable, 801u);
  // A toggle's `values = [5, -5.5]` puts its second value, -5.5, in `second`.
  EXPECT_EQ(model->event(3)->action.second, -5.5);
  EXPECT_EQ(model->event(4)->action.rate, 2.5);
  // A known token is labelled with its number and name, an unknown one with its number alone. A
  // known event shows its name, an unknown one its id in hex.
  EXPECT_EQ(model->variableLabel(800), "800 Handle");
  EXPECT_EQ(model->variableLabel(5), "5");
  EXPECT_EQ(model->eventLabel(4), "Go");
  EXPECT_EQ(model->eventLabel(5), "0x5");
}

TEST(HostModelReader, RefusesWhatIsWrongNamingFileLineAndField) {
  const struct {
    const char* name;
    std::string text;
    // Where toml++ writes the message itself, only the "m.toml:N: " prefix is given. The token
    // bounds 1 to 4294967295 stop just below 2^32 = 4294967296. The size case is one byte past the
    // bound, 262145, so the bound is 262144 bytes, 256 KiB.
    std::string error;
  } cases[] = {
      {"an unknown key at the top", "systems = 1\n", "m.toml:1: systems: unknown key (known: system)"},
      {"an unknown key in a variable", system(kVariable + "colour = \"red\"\n"),
       "m.toml:6: system[1].variable[1].colour: unknown key (known: token, name, unit, range, description)"},
      {"a key of another action", system(kVariable + "[[system.event]]\nid = 1\nname = \"E\"\naction = \"set\"\n"
                                                     "variable = \"Handle\"\nstep = 1\n"),
       "m.toml:11: system[1].event[1].step: unknown key (known: id, name, description, action, variable)"},
      {"a duplicate token", system(kVariable + "[[system.variable]]\ntoken = 800\nname = \"Other\"\n"),
       "m.toml:7: system[1].variable[2].token: token 800 is declared twice"},
      {"a duplicate variable name", system(kVariable + "[[system.variable]]\ntoken = 801\nname = \"Handle\"\n"),
       "m.toml:8: system[1].variable[2].name: the name Handle is declared twice"},
      {"a duplicate event id", system(kVariable + "[[system.event]]\nid = 1\nname = \"A\"\naction = \"set\"\n"
                                                  "variable = 800\n[[system.event]]\nid = 1\nname = \"B\"\n"
                                                  "action = \"set\"\nvariable = 800\n"),
       "m.toml:12: system[1].event[2].id: event 0x1 is declared twice"},
      {"a duplicate system", system(kVariable) + "[[system]]\nname = \"s\"\n[[system.variable]]\ntoken = 1\nname = \"X\"\n",
       "m.toml:7: system[2].name: the system s is declared twice"},
      {"an empty range", system(kVariable + "range = [2, 0]\n"),
       "m.toml:6: system[1].variable[1].range: an empty range (2 above 0)"},
      {"a range of one number", system(kVariable + "range = [2]\n"),
       "m.toml:6: system[1].variable[1].range: expected two numbers, as [0, 16382]"},
      {"nan", system(kVariable + "range = [nan, 1]\n"),
       "m.toml:6: system[1].variable[1].range: expected a finite number, not nan"},
      {"inf", system(kVariable + "[[system.event]]\nid = 1\nname = \"E\"\naction = \"step\"\nvariable = 800\nstep = -inf\n"),
       "m.toml:11: system[1].event[1].step: expected a finite number, not -inf"},
      {"a token past 32 bits", system("[[system.variable]]\ntoken = 4294967296\nname = \"X\"\n"),
       "m.toml:4: system[1].variable[1].token: 4294967296 is out of range (1 to 4294967295)"},
      {"token 0", system("[[system.variable]]\ntoken = 0\nname = \"X\"\n"),
       "m.toml:4: system[1].variable[1].token: 0 is out of range (1 to 4294967295)"},
      {"an integer past 64 bits", system("[[system.variable]]\ntoken = 99999999999999999999\nname = \"X\"\n"),
       "m.toml:4: "},  // toml++'s own words follow
      {"a token as text", system("[[system.variable]]\ntoken = \"800\"\nname = \"X\"\n"),
       "m.toml:4: system[1].variable[1].token: expected a whole number"},
      {"a missing name", system("[[system.variable]]\ntoken = 800\n"),
       "m.toml:3: system[1].variable[1].name: missing"},
      {"a name that is no name", system("[[system.variable]]\ntoken = 800\nname = \"2 words\"\n"),
       "m.toml:5: system[1].variable[1].name: '2 words' is not a name (a letter, then letters, digits or '_')"},
      {"an unknown action", system(kVariable + "[[system.event]]\nid = 1\nname = \"E\"\naction = \"jump\"\nvariable = 800\n"),
       "m.toml:9: system[1].event[1].action: 'jump' is not an action (set, toggle, step or travel)"},
      {"a variable of no system's", system(kVariable + "[[system.event]]\nid = 1\nname = \"E\"\naction = \"set\"\nvariable = 5\n"),
       "m.toml:10: system[1].event[1].variable: not a variable of this system (its variables: Handle)"},
      {"a rate past its bound", system(kVariable + "[[system.event]]\nid = 1\nname = \"E\"\naction = \"travel\"\n"
                                                   "variable = 800\nrate = 1e8\n"),
       "m.toml:11: system[1].event[1].rate: the travel rate lies from 0 to 1e+07 units per second (0: at once), not 1e+08"},
      {"a system without variables", system(""), "m.toml:1: system[1].variable: a system holds at least one variable"},
      {"an unknown attach rule", system("attach = \"sometimes\"\n" + kVariable),
       "m.toml:3: system[1].attach: 'sometimes' is not a rule (named or always)"},
      {"no system at all", "# nothing\n", "m.toml:1: system: the file declares no [[system]]"},
      {"not TOML", "[[system]\n", "m.toml:1: "},
      // No character past ASCII, wherever it stands: toml++ misreads some.
      {"a letter past ASCII outside a string", "x = 1\n \xCE\xA0,\n",
       "m.toml:2: a character past ASCII (a host model file is ASCII; write names, units and descriptions in "
       "ASCII)"},
      {"a letter past ASCII in a comment", "# \xC3\xA9\n",
       "m.toml:1: a character past ASCII (a host model file is ASCII; write names, units and descriptions in "
       "ASCII)"},
      {"a letter past ASCII in a string", "x = 'degrees \xC2\xB0'\n",
       "m.toml:1: a character past ASCII (a host model file is ASCII; write names, units and descriptions in "
       "ASCII)"},
      // What the fuzzer found: a table header opening with three quotes.
      {"past ASCII after a header of three quotes", "[\"\"\"a]]\n\xEF\xBB\x9F\n",
       "m.toml:2: a character past ASCII (a host model file is ASCII; write names, units and descriptions in "
       "ASCII)"},
      {"a file past its bound", std::string(gb::host::kMaxModelFileBytes + 1, '#'),
       "m.toml: a host model file of 262145 bytes is too long (256 KiB at most)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gb::Result<HostModel> model = parseHostModel(c.text, "m.toml");
    ASSERT_FALSE(model);
    // Only the message's opening is compared, so a case may leave out whatever the message adds
    // after it.
    EXPECT_EQ(model.error().message.substr(0, c.error.size()), c.error);
    // A case ending in ": " still needs the parser's own reason after it, so the message must be
    // longer than that prefix.
    if (c.error.ends_with(": ")) EXPECT_GT(model.error().message.size(), c.error.size()) << "the parser says why";
  }
}

TEST(HostModelReader, AFileOverTheBuiltInModelReplacesSystemsAndRefusesAmbiguousNames) {
  // The built-in model already holds a system with variable 324 and event SpeedBrakeSetEvent, and
  // one with 318 StripOffset.
  HostModel model = HostModel::builtIn();
  gb::Result<HostModel> lever = parseHostModel(
      "[[system]]\nname = \"speed brake\"\n[[system.variable]]\ntoken = 326\nname = \"Lever\"\n", "lever.toml");
  ASSERT_TRUE(lever) << lever.error().message;
  // The file's system shares its name with the built-in system it replaces, and the test expects
  // that whole built-in system gone.
  ASSERT_TRUE(model.merge(*lever, "lever.toml"));
  EXPECT_EQ(model.variableLabel(326), "326 Lever");
  EXPECT_FALSE(model.variable(324)) << "the old system went whole";
  EXPECT_FALSE(model.eventNamed("SpeedBrakeSetEvent")) << "and its events with it";
  EXPECT_EQ(model.variableLabel(318), "318 StripOffset") << "other systems stay";

  gb::Result<HostModel> clash = parseHostModel(
      "[[system]]\nname = \"other\"\n[[system.variable]]\ntoken = 9\nname = \"StripOffset\"\n", "clash.toml");
  ASSERT_TRUE(clash);
  gb::Status merged = model.merge(*clash, "clash.toml");
  // Declaring the same name for a new token is refused even though it sits in another system.
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error().message, "clash.toml: the variable name StripOffset stands for both 9 and 318");
}

}  // namespace
