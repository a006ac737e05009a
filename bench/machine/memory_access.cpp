// The host's typed access to the module's memory, over each engine's own
// read and write, decoded little-endian as the module stores it.
#include <bit>

#include "machine/engine.h"
#include "support/byte_reader.h"

namespace gb::machine {

Result<std::vector<uint8_t>> Engine::readBytes(uint32_t address, uint32_t size) const {
  std::vector<uint8_t> bytes(size);
  if (Status s = read(address, bytes); !s) return s.error();
  return bytes;
}

Result<uint32_t> Engine::readU32(uint32_t address) const {
  uint8_t bytes[4];
  if (Status s = read(address, bytes); !s) return s.error();
  return loadU32(bytes);
}

Result<double> Engine::readF64(uint32_t address) const {
  uint8_t bytes[8];
  if (Status s = read(address, bytes); !s) return s.error();
  return std::bit_cast<double>(uint64_t(loadU32(bytes)) | uint64_t(loadU32(bytes + 4)) << 32);
}

Status Engine::writeU32(uint32_t address, uint32_t value) {
  uint8_t bytes[4];
  storeU32(bytes, value);
  return write(address, bytes);
}

Status Engine::writeF64(uint32_t address, double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  uint8_t bytes[8];
  storeU32(bytes, uint32_t(bits));
  storeU32(bytes + 4, uint32_t(bits >> 32));
  return write(address, bytes);
}

}  // namespace gb::machine
