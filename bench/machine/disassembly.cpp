// The instruction at an address, for fault reports.
#include <cstdio>

#include "machine/engine.h"
#include "machine/instruction_decoder.h"

namespace gb::machine {

std::string Engine::disassembleAt(uint32_t address) const {
  Result<std::vector<uint8_t>> bytes = readBytes(address, 15);
  if (!bytes) {
    // Near the end of a mapping: take what there is.
    for (uint32_t n = 14; n > 0 && !bytes; --n) bytes = readBytes(address, n);
    if (!bytes) return "";
  }
  if (std::optional<DecodedInstruction> insn = decodeInstruction(*bytes, address))
    return " (" + insn->mnemonic + (insn->operands.empty() ? "" : " ") + insn->operands + ")";
  if (decoderMissing()) return "";
  char byte[8];
  std::snprintf(byte, sizeof byte, "%02x", (*bytes)[0]);
  return std::string(" (undecodable byte ") + byte + ")";
}

}  // namespace gb::machine
