// What gdb reads and writes at a stop: registers, memory and the target
// description.
#include <algorithm>
#include <cstring>

#include "debug/gdb_stub.h"
#include "debug/gdb_target_description.h"

namespace gb::debug {
namespace {

// The most a memory packet moves: well inside the packet size announced.
constexpr uint64_t kMaxMemoryBytes = 0x1000;

}  // namespace

std::string GdbStub::readRegister(unsigned number) const {
  if (number >= machine::kDebugRegisterCount) return "E01";
  uint8_t value[10] = {};
  std::span<uint8_t> out(value, machine::debugRegisterSize(number));
  if (!engine_->readDebugRegister(number, out)) return "E01";
  // At a fault's stop, EIP is the faulting instruction, whatever the
  // emulator left in it.
  if (number == machine::kDebugEip && faultAt_) std::memcpy(value, &*faultAt_, 4);
  if (number == machine::kDebugEip && notStarted_) std::memcpy(value, &*notStarted_, 4);
  return hexBytes(value, out.size());
}

std::string GdbStub::readRegisters() const {
  std::string all;
  for (unsigned number = 0; number < machine::kDebugRegisterCount; ++number) {
    std::string one = readRegister(number);
    if (one == "E01") return one;
    all += one;
  }
  return all;
}

std::string GdbStub::writeRegister(unsigned number, const std::string& bytes) {
  if (number >= machine::kDebugRegisterCount || bytes.size() != machine::debugRegisterSize(number)) return "E01";
  if (notStarted_ && number == machine::kDebugEip) return "E01";  // nothing runs yet to move
  // A value the register already holds is no change (gdb writes some back).
  if (readRegister(number) == hexBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return "OK";
  if (!engine_->writeDebugRegister(number, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}))
    return "E01";
  changed_ = true;
  return "OK";
}

std::string GdbStub::readMemory(std::string_view args) const {
  auto range = parseAddressAndLength(args);
  if (!range || range->second > kMaxMemoryBytes) return "E01";
  Result<std::vector<uint8_t>> bytes = engine_->readBytes(uint32_t(range->first), uint32_t(range->second));
  if (!bytes) return "E01";
  return hexBytes(bytes->data(), bytes->size());
}

std::string GdbStub::writeMemory(std::string_view args) {
  size_t colon = args.find(':');
  if (colon == std::string_view::npos) return "E01";
  auto range = parseAddressAndLength(args.substr(0, colon));
  std::optional<std::string> bytes = bytesFromHex(args.substr(colon + 1));
  if (!range || !bytes || bytes->size() != range->second || range->second > kMaxMemoryBytes) return "E01";
  std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  Result<std::vector<uint8_t>> before = engine_->readBytes(uint32_t(range->first), uint32_t(range->second));
  if (before && std::equal(before->begin(), before->end(), data.begin())) return "OK";
  if (!engine_->writeBytes(uint32_t(range->first), data)) return "E01";
  changed_ = true;
  return "OK";
}

std::string GdbStub::features(std::string_view args) const {
  auto range = parseAddressAndLength(args);
  if (!range) return "E01";
  std::string_view xml = i386TargetDescription();
  if (range->first >= xml.size()) return "l";
  std::string_view part = xml.substr(range->first, range->second);
  return (range->first + part.size() >= xml.size() ? "l" : "m") + std::string(part);
}

}  // namespace gb::debug
