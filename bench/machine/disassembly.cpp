// The instruction at an address, for fault reports, through Capstone.
#include <capstone/capstone.h>

#include <cstdio>

#include "machine/engine.h"

namespace gb::machine {

std::string Engine::disassembleAt(uint32_t address) const {
  Result<std::vector<uint8_t>> bytes = readBytes(address, 15);
  if (!bytes) {
    // Near the end of a mapping: take what there is.
    for (uint32_t n = 14; n > 0 && !bytes; --n) bytes = readBytes(address, n);
    if (!bytes) return "";
  }
  csh handle;
  if (cs_open(CS_ARCH_X86, CS_MODE_32, &handle) != CS_ERR_OK) return "";
  cs_insn* insn = nullptr;
  std::string text;
  if (cs_disasm(handle, bytes->data(), bytes->size(), address, 1, &insn) == 1) {
    text = std::string(" (") + insn[0].mnemonic + (insn[0].op_str[0] ? " " : "") + insn[0].op_str + ")";
    cs_free(insn, 1);
  } else {
    char byte[8];
    std::snprintf(byte, sizeof byte, "%02x", (*bytes)[0]);
    text = std::string(" (undecodable byte ") + byte + ")";
  }
  cs_close(&handle);
  return text;
}

}  // namespace gb::machine
