// One call the module made to a host service: the service's name and its
// arguments as 32-bit words. The host's service log and the call records
// that lockstep compares hold the same record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gb::machine {

struct ServiceCall {
  std::string service;
  std::vector<uint32_t> args;

  bool operator==(const ServiceCall&) const = default;
};

// "ElementListInstall(0x66382350, 0x0)"
std::string formatServiceCall(const ServiceCall& call);

}  // namespace gb::machine
