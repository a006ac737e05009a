/*
 * Resolves Capstone's four entry points with dlopen and dlsym once, on first use. Each request
 * decodes one 32-bit x86 instruction through a handle that is opened and closed around that single
 * decode.
 */
#include "machine/instruction_decoder.h"

#include <capstone/capstone.h>
#include <dlfcn.h>

namespace gb::machine {
namespace {

// Capstone's entry points, from the shared library named at build time.
struct Capstone {
  decltype(&cs_open) open = nullptr;
  decltype(&cs_disasm) disasm = nullptr;
  decltype(&cs_free) free = nullptr;
  decltype(&cs_close) close = nullptr;

  Capstone() {
    // RTLD_NOW resolves every symbol at load time. If loading fails, every pointer stays null and
    // loaded() is false. The library is never closed, so the pointers stay valid for the process's
    // life.
    void* library = dlopen(QUANDEL_CAPSTONE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    open = reinterpret_cast<decltype(open)>(dlsym(library, "cs_open"));
    disasm = reinterpret_cast<decltype(disasm)>(dlsym(library, "cs_disasm"));
    free = reinterpret_cast<decltype(free)>(dlsym(library, "cs_free"));
    close = reinterpret_cast<decltype(close)>(dlsym(library, "cs_close"));
  }
  bool loaded() const { return open && disasm && free && close; }
};

const Capstone& capstone() {
  static const Capstone loaded;  // loaded once, by the first thread that asks
  return loaded;
}

}  // namespace

bool decoderMissing() { return !capstone().loaded(); }

std::optional<DecodedInstruction> decodeInstruction(std::span<const uint8_t> bytes, uint32_t address) {
  const Capstone& cs = capstone();
  if (!cs.loaded() || bytes.empty()) return std::nullopt;
  csh handle;
  if (cs.open(CS_ARCH_X86, CS_MODE_32, &handle) != CS_ERR_OK) return std::nullopt;
  cs_insn* insn = nullptr;
  std::optional<DecodedInstruction> decoded;
  // A count of 1 asks for just the first instruction. When 0 comes back nothing is decoded, but
  // the handle is still closed below.
  if (cs.disasm(handle, bytes.data(), bytes.size(), address, 1, &insn) == 1) {
    decoded = DecodedInstruction{insn[0].size, insn[0].mnemonic, insn[0].op_str};
    cs.free(insn, 1);
  }
  cs.close(&handle);
  return decoded;
}

}  // namespace gb::machine
