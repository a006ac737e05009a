/*
 * Implements the host model's lookups by token, id or name, and the rule for which systems attach
 * to a gauge. It also builds the labels and resolves the words used in messages and user input,
 * and merges another model's systems over this one. Entries enter the maps only through add().
 * removeSystem and merge keep systems_, variables_ and events_ in step as groups are replaced. The
 * built-in model is parsed once, on first use, and kept for the program's life.
 */
#include "host/host_model.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "host/built_in_model.h"
#include "host/host_model_reader.h"
#include "support/number_text.h"

namespace gb::host {

namespace {

// Gathers every entry's name, sorts the names and joins them with ", " for error messages; an
// empty map gives "none".
template <class Map>
std::string namesOf(const Map& entries) {
  std::vector<std::string> names;
  for (const auto& [key, entry] : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return list.empty() ? "none" : list;
}

// A linear search in key order that returns the first entry with that name, or nullptr. After a
// merge two entries may share a name, and merge relies on this first-match rule to catch that.
template <class Map>
auto findNamed(const Map& entries, const std::string& name) -> const typename Map::mapped_type* {
  for (const auto& [key, entry] : entries)
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace

// An empty word or one opening with a non-letter is refused; "Lever_2" passes, while "2Lever" and
// "Lever-2" do not. The casts to unsigned char keep isalpha and isalnum defined for bytes above
// 127.
bool isModelName(const std::string& word) {
  if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) return false;
  return std::all_of(word.begin(), word.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

const HostModel& HostModel::builtIn() {
  // Parsed only on the first call. The static keeps it alive until exit, which lets hostModelWith
  // hand out a non-owning pointer to it.
  static const HostModel model = [] {
    Result<HostModel> read = parseHostModel(kBuiltInModelText, kBuiltInModelName);
    // The file is the bench's own and its tests read it: a fault here is ours.
    if (!read) std::abort();
    return std::move(*read);
  }();
  return model;
}

// A token or id already in the maps is overwritten. The system is appended whatever its name, so
// merge removes a same-named system before calling this.
void HostModel::add(ModelSystem system, std::vector<ModelVariable> variables, std::vector<ModelEvent> events) {
  for (ModelVariable& v : variables) variables_[v.token] = std::move(v);
  for (ModelEvent& e : events) events_[e.id] = std::move(e);
  systems_.push_back(std::move(system));
}

// Drops the system together with every variable and event it lists; an unknown name does nothing.
void HostModel::removeSystem(const std::string& name) {
  auto it = std::find_if(systems_.begin(), systems_.end(), [&](const ModelSystem& s) { return s.name == name; });
  if (it == systems_.end()) return;
  for (uint32_t token : it->variables) variables_.erase(token);
  for (uint32_t id : it->events) events_.erase(id);
  systems_.erase(it);
}

Status HostModel::merge(const HostModel& other, const std::string& from) {
  for (const ModelSystem& system : other.systems_) {
    // The old same-named group goes first with all its entries, so a replacing system may drop
    // variables or events the old one had.
    removeSystem(system.name);
    // A variable or event given anew leaves the group that held it.
    for (ModelSystem& held : systems_) {
      // Takes each token and id the incoming system lists out of every remaining group, so each
      // stays in one group. If B now lists 318, group A's list loses 318.
      std::erase_if(held.variables, [&](uint32_t t) { return std::count(system.variables.begin(), system.variables.end(), t) != 0; });
      std::erase_if(held.events, [&](uint32_t id) { return std::count(system.events.begin(), system.events.end(), id) != 0; });
    }
    std::vector<ModelVariable> variables;
    std::vector<ModelEvent> events;
    for (uint32_t token : system.variables) variables.push_back(other.variables_.at(token));
    for (uint32_t id : system.events) events.push_back(other.events_.at(id));
    add(system, std::move(variables), std::move(events));
  }
  // An event whose variable left with its old group has nothing to drive.
  std::erase_if(systems_, [](const ModelSystem& s) { return s.variables.empty(); });
  // Removes events whose variable token no longer exists. For example, if the replacing system no
  // longer declares 319, an event still driving 319 goes.
  for (auto it = events_.begin(); it != events_.end();)
    it = variables_.count(it->second.action.variable) ? std::next(it) : events_.erase(it);
  // Filters each system's event list to match, so no system lists an id that events_ lacks.
  for (ModelSystem& s : systems_)
    std::erase_if(s.events, [&](uint32_t id) { return events_.count(id) == 0; });
  // Names are checked only once every system is merged. variableNamed finds the first token
  // bearing the name, so any other token with that name is reported alongside it.
  for (const auto& [token, v] : variables_)
    if (const ModelVariable* named = variableNamed(v.name); named && named->token != token)
      return Error{from + ": the variable name " + v.name + " stands for both " + std::to_string(named->token) +
                   " and " + std::to_string(token)};
  for (const auto& [id, e] : events_)
    if (const ModelEvent* named = eventNamed(e.name); named && named->id != id)
      return Error{from + ": the event name " + e.name + " stands for both " + hex(named->id) + " and " + hex(id)};
  return Ok{};
}

const ModelVariable* HostModel::variable(uint32_t token) const {
  auto it = variables_.find(token);
  return it == variables_.end() ? nullptr : &it->second;
}

const ModelEvent* HostModel::event(uint32_t id) const {
  auto it = events_.find(id);
  return it == events_.end() ? nullptr : &it->second;
}

const ModelVariable* HostModel::variableNamed(const std::string& name) const { return findNamed(variables_, name); }
const ModelEvent* HostModel::eventNamed(const std::string& name) const { return findNamed(events_, name); }

// The result keeps systems_ order and points into systems_, so it is valid only until systems_
// changes.
std::vector<const ModelSystem*> HostModel::attachedTo(const std::set<uint32_t>& named) const {
  std::vector<const ModelSystem*> out;
  for (const ModelSystem& s : systems_) {
    bool attaches = s.attach == Attach::Always;
    for (uint32_t token : s.variables) attaches = attaches || named.count(token) != 0;
    if (attaches) out.push_back(&s);
  }
  return out;
}

std::string HostModel::variableLabel(uint32_t token) const {
  const ModelVariable* v = variable(token);
  return v ? std::to_string(token) + " " + v->name : std::to_string(token);
}

std::string HostModel::eventLabel(uint32_t id) const {
  const ModelEvent* e = event(id);
  return e ? e->name : hex(id);
}

// A number is tried first, then a name. On failure the message lists the model's variable names,
// sorted.
Result<uint32_t> HostModel::resolveVariable(const std::string& word) const {
  uint32_t token = 0;
  if (parseVariableToken(word, token)) return token;
  if (const ModelVariable* v = variableNamed(word)) return v->token;
  return Error{"'" + word + "' is neither a variable token nor a name the host model knows (its names: " +
               namesOf(variables_) + ")"};
}

// As resolveVariable, but the number is read as a whole number id and the names listed are the
// events'.
Result<uint32_t> HostModel::resolveEvent(const std::string& word) const {
  uint32_t id = 0;
  if (parseWholeNumber(word, id)) return id;
  if (const ModelEvent* e = eventNamed(word)) return e->id;
  return Error{"'" + word + "' is neither a key event id nor a name the host model knows (its events: " +
               namesOf(events_) + ")"};
}

}  // namespace gb::host
