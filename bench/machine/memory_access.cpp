// The host's typed access to the module's memory, over each engine's own
// read and write. The host is little-endian like the module.
#include <bit>
#include <cstring>

#include "machine/engine.h"

namespace gb::machine {

Result<std::vector<uint8_t>> Engine::readBytes(uint32_t address, uint32_t size) const {
  std::vector<uint8_t> bytes(size);
  if (Status s = read(address, bytes); !s) return s.error();
  return bytes;
}

Result<uint32_t> Engine::readU32(uint32_t address) const {
  uint8_t bytes[4];
  if (Status s = read(address, bytes); !s) return s.error();
  uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

Result<double> Engine::readF64(uint32_t address) const {
  uint8_t bytes[8];
  if (Status s = read(address, bytes); !s) return s.error();
  uint64_t bits;
  std::memcpy(&bits, bytes, 8);
  return std::bit_cast<double>(bits);
}

Status Engine::writeU32(uint32_t address, uint32_t value) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  return write(address, bytes);
}

Status Engine::writeF64(uint32_t address, double value) {
  uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  return write(address, bytes);
}

}  // namespace gb::machine
