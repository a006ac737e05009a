// One i386 instruction decoded, for fault reports. The decoder (Capstone) is
// loaded into the process the first time an instruction is asked for: only a
// fault report needs it, and linking it cost every process its tens of
// thousands of start-up relocations.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gb::machine {

struct DecodedInstruction {
  uint32_t size = 0;
  std::string mnemonic;  // e.g. "mov"
  std::string operands;  // e.g. "eax, dword ptr [ecx]"; empty for none
};

// The first instruction of bytes, read at address. Nothing when the bytes
// decode to no instruction, or when the decoder cannot be loaded (then
// decoderMissing() says so).
std::optional<DecodedInstruction> decodeInstruction(std::span<const uint8_t> bytes, uint32_t address);
bool decoderMissing();

}  // namespace gb::machine
