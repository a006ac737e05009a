// What one call into the module did, as the host saw it from outside: the
// routine and its arguments, the result (EAX, ST(0) bit for bit, or the
// fault), the services the module called with their arguments, and the
// module's writable bytes afterwards. Two engines running the same module
// from the same state must produce equal records, call after call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/fault.h"

namespace gb::machine {

struct RecordedService {
  std::string name;
  std::vector<uint32_t> args;
  bool operator==(const RecordedService&) const = default;
};

struct CallRecord {
  std::string routine;
  uint32_t address = 0;
  std::vector<uint32_t> args;
  bool returnsDouble = false;
  uint32_t eax = 0;
  uint64_t st0Bits = 0;  // only when returnsDouble
  std::optional<Fault::Kind> fault;
  std::string error;  // the report, when the call did not return
  std::vector<RecordedService> services;
  struct Bytes {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
  };
  std::vector<Bytes> writable;
};

// The first difference between two records of the same call, as
// "eax 0x1 on unicorn, 0x2 on native", or nullopt when they agree.
// `first` and `second` name the two sides.
std::optional<std::string> firstDifference(const CallRecord& a, const CallRecord& b, const std::string& first,
                                           const std::string& second);

}  // namespace gb::machine
