/*
 * Keeps the viewer's numbered, bounded log. add numbers each line from next_ and drops the oldest
 * lines beyond kCapacity. take turns the session's entries into lines, but folds live variable
 * changes into travels_. settle writes each folded travel as one line and empties travels_. since
 * lets a page fetch the lines from a number on.
 */
#include "view/view_log.h"

#include <cstdio>
#include <variant>

namespace gb::view {

const char* logKindName(const host::LogEntry& entry) {
  struct Name {
    const char* operator()(const host::ClickEntry&) const { return "click"; }
    const char* operator()(const host::HandlerReturnEntry&) const { return "handler"; }
    const char* operator()(const host::KeyEventEntry&) const { return "key-event"; }
    const char* operator()(const host::VariableChangeEntry&) const { return "variable"; }
    const char* operator()(const host::NoteEntry&) const { return "note"; }
  };
  // std::visit needs an overload for each LogEntry alternative, so a new entry kind fails to
  // compile until it is named here.
  return std::visit(Name{}, entry);
}

void ViewLog::add(std::string kind, std::string text, double time) {
  // seq keeps growing as old lines drop, so a number is never reused. A page asking for an evicted
  // number gets the oldest line kept.
  lines_.push_back({next_++, time, std::move(kind), std::move(text)});
  while (lines_.size() > kCapacity) lines_.pop_front();
}

void ViewLog::take(const std::vector<host::LogEntry>& entries, double time, bool live) {
  for (const host::LogEntry& entry : entries) {
    const auto* change = std::get_if<host::VariableChangeEntry>(&entry);
    if (live && change) {
      const host::VariableChange& c = change->change;
      // The first step of a movement ends one frame after the movement began.
      auto [it, fresh] = travels_.try_emplace(c.token, Travel{change->label, c.before, c.after, time - 1.0 / host::kFrameRate});
      it->second.to = c.after;
      continue;
    }
    add(logKindName(entry), host::formatLogEntry(entry), time);
  }
}

void ViewLog::settle(double time) {
  for (const auto& [token, travel] : travels_) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", time - travel.start);
    add("variable", host::formatVariableChange(travel.label, travel.from, travel.to) + " (travelled in " + seconds + " s)",
        time);
  }
  travels_.clear();
}

void ViewLog::system(const std::string& text, double time) { add("system", text, time); }

std::vector<LogLine> ViewLog::since(uint64_t since, size_t limit) const {
  std::vector<LogLine> out;
  // A limit of 0 returns nothing without scanning the lines.
  if (limit == 0) return out;
  for (const LogLine& line : lines_)
    if (line.seq >= since) {
      out.push_back(line);
      if (out.size() >= limit) break;
    }
  return out;
}

}  // namespace gb::view
