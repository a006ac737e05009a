// The host model file's reader, on toml++ (header-only, without exceptions:
// Debian's library is built with them, so this file compiles its own copy).
#include "host/host_model_reader.h"

#include <set>
#include <vector>

#include "host/toml_fields.h"
#include "support/bounded_file.h"
#include "support/number_text.h"

namespace gb::host {

namespace {

// Shared by every system of one file, so tokens, ids and names must be unique across the whole
// file. The running counts enforce kMaxModelEntries per file, not per system.
struct Declared {
  std::set<uint32_t> tokens, ids;
  std::set<std::string> variableNames, eventNames;
  size_t variables = 0, events = 0;
};

// Checks the keys, then reads token, name, unit, description and range in that order. The first
// problem is returned with its field path, such as "system[1].variable[2].token".
Result<ModelVariable> readVariable(const Reader& r, const toml::table& t, const std::string& field, Declared& seen) {
  if (Status s = r.onlyKeys(t, field, {"token", "name", "unit", "range", "description"}); !s) return s.error();
  ModelVariable v;
  const toml::node* token = t.get("token");
  if (!token) return r.at(t, field + ".token", "missing");
  Result<uint32_t> read = r.whole(*token, field + ".token");
  if (!read) return read.error();
  v.token = *read;
  if (!seen.tokens.insert(v.token).second)
    return r.at(*token, field + ".token", "token " + std::to_string(v.token) + " is declared twice");
  // The flag is true here and false for unit and description. The later dereferences of
  // t.get("name") rely on a name having been read.
  Result<std::string> name = r.text(t, field, "name", true);
  if (!name) return name.error();
  if (!isModelName(*name))
    return r.at(*t.get("name"), field + ".name", "'" + *name + "' is not a name (a letter, then letters, digits or '_')");
  if (!seen.variableNames.insert(*name).second)
    return r.at(*t.get("name"), field + ".name", "the name " + *name + " is declared twice");
  v.name = *name;
  Result<std::string> unit = r.text(t, field, "unit", false);
  if (!unit) return unit.error();
  v.unit = *unit;
  Result<std::string> description = r.text(t, field, "description", false);
  if (!description) return description.error();
  v.description = *description;
  // A range is optional. Equal bounds such as [5, 5] are accepted; only a first bound above the
  // second, such as [10, 0], is refused.
  if (const toml::node* range = t.get("range")) {
    Result<std::pair<double, double>> bounds = r.pair(*range, field + ".range");
    if (!bounds) return bounds.error();
    if (bounds->first > bounds->second)
      return r.at(*range, field + ".range",
                  "an empty range (" + formatNumber(bounds->first) + " above " + formatNumber(bounds->second) + ")");
    v.range = ValueRange{bounds->first, bounds->second};
  }
  return v;
}

// The action kind is read first because it decides which extra key is allowed: values for toggle,
// step for step, rate for travel.
Result<EventAction> readAction(const Reader& r, const toml::table& t, const std::string& field,
                               const std::vector<ModelVariable>& variables) {
  EventAction action;
  Result<std::string> kind = r.text(t, field, "action", true);
  if (!kind) return kind.error();
  const toml::node& kindNode = *t.get("action");
  if (*kind == "set") action.kind = EventAction::Set;
  else if (*kind == "toggle") action.kind = EventAction::Toggle;
  else if (*kind == "step") action.kind = EventAction::Step;
  else if (*kind == "travel") action.kind = EventAction::Travel;
  else return r.at(kindNode, field + ".action", "'" + *kind + "' is not an action (set, toggle, step or travel)");
  // Only the keys of this kind of action.
  std::vector<std::string_view> keys = {"id", "name", "description", "action", "variable"};
  if (action.kind == EventAction::Toggle) keys.push_back("values");
  if (action.kind == EventAction::Step) keys.push_back("step");
  if (action.kind == EventAction::Travel) keys.push_back("rate");
  if (Status s = r.onlyKeys(t, field, keys); !s) return s.error();

  const toml::node* variable = t.get("variable");
  if (!variable) return r.at(t, field + ".variable", "missing");
  bool found = false;
  // A string must equal a variable's name and an integer a variable's token. A value of any other
  // type leaves found false and falls to the error below.
  if (variable->is_string()) {
    for (const ModelVariable& v : variables)
      if (v.name == variable->as_string()->get()) action.variable = v.token, found = true;
  } else if (variable->is_integer()) {
    Result<uint32_t> token = r.whole(*variable, field + ".variable");
    if (!token) return token.error();
    // Only this system's tokens are checked, so a token declared in another system is refused.
    for (const ModelVariable& v : variables) found = found || v.token == *token;
    action.variable = *token;
  }
  if (!found) {
    std::string names;
    for (const ModelVariable& v : variables) names += (names.empty() ? "" : ", ") + v.name;
    return r.at(*variable, field + ".variable",
                "not a variable of this system (its variables: " + (names.empty() ? "none" : names) + ")");
  }
  // values is optional; without it the defaults of 0 and 1 stay.
  if (action.kind == EventAction::Toggle) {
    if (const toml::node* values = t.get("values")) {
      Result<std::pair<double, double>> two = r.pair(*values, field + ".values");
      if (!two) return two.error();
      action.first = two->first;
      action.second = two->second;
    }
  }
  // step has no default and must be given; it may be negative.
  if (action.kind == EventAction::Step) {
    const toml::node* step = t.get("step");
    if (!step) return r.at(t, field + ".step", "missing");
    Result<double> value = r.number(*step, field + ".step");
    if (!value) return value.error();
    action.step = *value;
  }
  // rate defaults to 0, which means the change happens at once. checkTravelRate decides which
  // rates are allowed.
  if (action.kind == EventAction::Travel) {
    Result<double> rate = r.optionalNumber(t, field, "rate", 0.0);
    if (!rate) return rate.error();
    if (Status s = checkTravelRate(*rate); !s) return r.at(*t.get("rate"), field + ".rate", s.error().message);
    action.rate = *rate;
  }
  return action;
}

// The action is read before the id and name, so an event with both a bad action and a bad id
// reports the action.
Result<ModelEvent> readEvent(const Reader& r, const toml::table& t, const std::string& field,
                             const std::vector<ModelVariable>& variables, Declared& seen) {
  ModelEvent e;
  Result<EventAction> action = readAction(r, t, field, variables);
  if (!action) return action.error();
  e.action = *action;
  const toml::node* id = t.get("id");
  if (!id) return r.at(t, field + ".id", "missing");
  Result<uint32_t> read = r.whole(*id, field + ".id");
  if (!read) return read.error();
  e.id = *read;
  if (!seen.ids.insert(e.id).second) return r.at(*id, field + ".id", "event " + hex(e.id) + " is declared twice");
  Result<std::string> name = r.text(t, field, "name", true);
  if (!name) return name.error();
  if (!isModelName(*name))
    return r.at(*t.get("name"), field + ".name", "'" + *name + "' is not a name (a letter, then letters, digits or '_')");
  if (!seen.eventNames.insert(*name).second)
    return r.at(*t.get("name"), field + ".name", "the name " + *name + " is declared twice");
  e.name = *name;
  Result<std::string> description = r.text(t, field, "description", false);
  if (!description) return description.error();
  e.description = *description;
  return e;
}

// Order: keys, name, attach, description, variables, then events. Events may refer only to the
// variables of this same system. The system reaches the model only once all of it has read.
Status readSystem(const Reader& r, const toml::table& t, const std::string& field, Declared& seen,
                  std::set<std::string>& systemNames, HostModel& model) {
  if (Status s = r.onlyKeys(t, field, {"name", "attach", "description", "variable", "event"}); !s) return s;
  ModelSystem system;
  Result<std::string> name = r.text(t, field, "name", true);
  if (!name) return name.error();
  // An empty system name is refused; system names, unlike variable and event names, need not pass
  // isModelName.
  if (name->empty()) return r.at(*t.get("name"), field + ".name", "empty");
  if (!systemNames.insert(*name).second)
    return r.at(*t.get("name"), field + ".name", "the system " + *name + " is declared twice");
  system.name = *name;
  Result<std::string> attach = r.text(t, field, "attach", false);
  if (!attach) return attach.error();
  // An absent attach or "named" keeps Attach::Named; only "always" changes it.
  if (*attach == "always") system.attach = Attach::Always;
  else if (!attach->empty() && *attach != "named")
    return r.at(*t.get("attach"), field + ".attach", "'" + *attach + "' is not a rule (named or always)");
  // The description is type-checked but not kept, since ModelSystem has no field for it.
  if (Result<std::string> d = r.text(t, field, "description", false); !d) return d.error();

  std::vector<ModelVariable> variables;
  std::vector<ModelEvent> events;
  Result<const toml::array*> variableTables = r.tables(t, field, "variable");
  if (!variableTables) return variableTables.error();
  if (*variableTables)
    for (size_t i = 0; i < (*variableTables)->size(); ++i) {
      // The count is file-wide and is checked before reading, so once the file holds
      // kMaxModelEntries variables, any further one is refused, in whichever system it falls.
      if (++seen.variables > kMaxModelEntries)
        return r.at(*(*variableTables)->get(i), field + ".variable", "more than " + std::to_string(kMaxModelEntries) + " variables in one file");
      // Paths count from 1: the third variable of the first system is system[1].variable[3].
      const std::string where = field + ".variable[" + std::to_string(i + 1) + "]";
      Result<ModelVariable> v = readVariable(r, *(*variableTables)->get(i)->as_table(), where, seen);
      if (!v) return v.error();
      v->system = system.name;
      system.variables.push_back(v->token);
      variables.push_back(std::move(*v));
    }
  // Checked before the events, so a system without variables fails before its events are read.
  if (variables.empty()) return r.at(t, field + ".variable", "a system holds at least one variable");
  Result<const toml::array*> eventTables = r.tables(t, field, "event");
  if (!eventTables) return eventTables.error();
  if (*eventTables)
    for (size_t i = 0; i < (*eventTables)->size(); ++i) {
      if (++seen.events > kMaxModelEntries)
        return r.at(*(*eventTables)->get(i), field + ".event", "more than " + std::to_string(kMaxModelEntries) + " events in one file");
      const std::string where = field + ".event[" + std::to_string(i + 1) + "]";
      Result<ModelEvent> e = readEvent(r, *(*eventTables)->get(i)->as_table(), where, variables, seen);
      if (!e) return e.error();
      e->system = system.name;
      system.events.push_back(e->id);
      events.push_back(std::move(*e));
    }
  // Each variable and event has had its system field set to this system's name.
  model.add(std::move(system), std::move(variables), std::move(events));
  return Ok{};
}

// A host model file is ASCII. toml++ 3.3 reaches an unreachable branch
// (undefined behaviour) when it asks whether some characters past ASCII are
// white space, and where it asks depends on its own reading of quotes, which
// a check of ours cannot mirror exactly (a fuzzed table header opening with
// three quotes got past one): so no such character reaches it at all.
Status asciiOnly(std::string_view text, const std::string& name) {
  // Lines are counted during the scan so the error names the line of the first byte at or above
  // 0x80; a byte on the third line gives name:3.
  size_t line = 1;
  for (const char c : text) {
    if (c == '\n') ++line;
    if (static_cast<unsigned char>(c) >= 0x80)
      return Error{name + ":" + std::to_string(line) +
                   ": a character past ASCII (a host model file is ASCII; write names, units and descriptions "
                   "in ASCII)"};
  }
  return Ok{};
}

}  // namespace

// The checks run before toml++ sees the text: length, then ASCII. After parsing, the top level may
// hold only system, as at least one and at most kMaxModelSystems tables.
Result<HostModel> parseHostModel(std::string_view text, const std::string& name) {
  const Reader r(name);
  if (text.size() > kMaxModelFileBytes)
    return Error{name + ": a host model file of " + std::to_string(text.size()) + " bytes is too long (" +
                 byteSizeText(kMaxModelFileBytes) + " at most)"};
  if (Status s = asciiOnly(text, name); !s) return s.error();
  toml::parse_result parsed = toml::parse(text, name);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    // A parse error is reported at the line where toml++'s fault begins, in the same name:line:
    // form as the other errors.
    return Error{name + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description())};
  }
  const toml::table& top = parsed.table();
  if (Status s = r.onlyKeys(top, "", {"system"}); !s) return s.error();
  Result<const toml::array*> systems = r.tables(top, "", "system");
  if (!systems) return systems.error();
  if (!*systems) return Error{name + ":1: system: the file declares no [[system]]"};
  if ((*systems)->size() > kMaxModelSystems)
    return r.at(top, "system", "more than " + std::to_string(kMaxModelSystems) + " systems");
  HostModel model;
  // One Declared and one set of system names serve all the systems, which makes uniqueness
  // file-wide.
  Declared seen;
  std::set<std::string> systemNames;
  for (size_t i = 0; i < (*systems)->size(); ++i)
    if (Status s = readSystem(r, *(*systems)->get(i)->as_table(), "system[" + std::to_string(i + 1) + "]", seen,
                              systemNames, model);
        !s)
      return s.error();
  return model;
}

// With no files, this is a shared_ptr to the static built-in model whose deleter does nothing, so
// nothing is copied or freed. Otherwise the built-in model is copied and each file merged over it
// in order, a later file replacing an earlier one's systems. The first failing read or merge ends
// the call.
Result<std::shared_ptr<const HostModel>> hostModelWith(const std::vector<std::string>& files) {
  if (files.empty()) return std::shared_ptr<const HostModel>(&HostModel::builtIn(), [](const HostModel*) {});
  auto model = std::make_shared<HostModel>(HostModel::builtIn());
  for (const std::string& file : files) {
    Result<HostModel> read = readHostModel(file);
    if (!read) return read.error();
    if (Status s = model->merge(*read, file); !s) return s.error();
  }
  return std::shared_ptr<const HostModel>(std::move(model));
}

Result<HostModel> readHostModel(const std::string& path) {
  // The byte bound is the same one parseHostModel checks, so an overlong file is refused while it
  // is read. The path then serves as the name in messages.
  Result<std::vector<uint8_t>> bytes = readBoundedFile(path, {kMaxModelFileBytes, "a host model file"});
  if (!bytes) return bytes.error();
  return parseHostModel(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path);
}

}  // namespace gb::host
