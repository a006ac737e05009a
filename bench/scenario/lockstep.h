// Two sessions of the same module on two engines, compared call by call:
// each engine hands a record of every module call (machine/call_record.h:
// arguments, result, services called, the preserved registers, stack, DF,
// x87 depth and control word and MXCSR at the return), and at each check, which the caller makes
// after every frame or click, the records since the last check are compared
// pairwise and dropped, then the writable parts of the two live images, the
// last evaluated frames, the key events sent and the host variables.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "machine/call_record.h"
#include "host/panel_session.h"

namespace gb::scenario {

class Lockstep {
 public:
  // Both sessions must outlive the Lockstep; their engines record calls
  // while it exists. Messages name each side by its engine's name
  // ("unicorn", "native"), the mirror's as "unicorn mirror" when both sides
  // run the same engine.
  Lockstep(host::PanelSession& first, host::PanelSession& mirror);
  ~Lockstep();
  Lockstep(const Lockstep&) = delete;
  Lockstep& operator=(const Lockstep&) = delete;

  // The first divergence since the last check, as "divergence at call 12
  // (GaugeInstall, start): eax 0x306a9 on unicorn, 0x906ea on native";
  // `when` says what the caller just did. Nullopt while both agree.
  std::optional<std::string> check(const std::string& when);
  // Module calls compared and found equal so far.
  size_t compared() const { return compared_; }

 private:
  host::PanelSession& first_;
  host::PanelSession& mirror_;
  std::string firstName_, mirrorName_;  // as messages name the two sides
  std::deque<machine::CallRecord> firstRecords_, mirrorRecords_;
  size_t compared_ = 0;
};

}  // namespace gb::scenario
