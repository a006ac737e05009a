// Where the stand-in host keeps its own memory inside the module's address
// space, the same for every engine: the service table and its trap stubs, the return sentinel, a small
// heap for host records, and the stack. Module images may go anywhere else.
//
// The host's pages are protected from the module as a real host's are: the
// service table and the heap's records are read-only to module code, the
// stubs and the sentinel read and execute, only the stack is writable (and
// not executable). The host itself writes everywhere.
#pragma once

#include <cstdint>

#include "machine/native_switch.h"

namespace gb::machine {

struct HostArea {
  static constexpr uint32_t base = GB_HOST_AREA_BASE;
  static constexpr uint32_t serviceTable = base;               // 256 slots of 4 bytes
  static constexpr uint32_t serviceSlots = 256;
  static constexpr uint32_t stubs = base + 0x1000;             // one 8-byte stub per slot
  static constexpr uint32_t stubSize = 8;
  // The native engine's 32-bit code: the service path, then the sentinel.
  // These addresses are shared with its assembly (machine/native_switch.h).
  static constexpr uint32_t nativeCode = GB_NATIVE_CODE;
  static constexpr uint32_t nativeProbe = GB_NATIVE_PROBE;    // `ret`
  static constexpr uint32_t sentinel = GB_SENTINEL;           // calls return here
  // The native engine's 64-bit landing pads for far calls from 32-bit code.
  static constexpr uint32_t landingService = GB_LANDING_SERVICE;
  static constexpr uint32_t landingReturn = GB_LANDING_RETURN;
  static constexpr uint32_t codeEnd = base + 0x3000;           // end of the stubs' and sentinel's pages
  static constexpr uint32_t heap = base + 0x10000;
  static constexpr uint32_t heapSize = 0x100000;
  static constexpr uint32_t stackLimit = heap + heapSize;
  static constexpr uint32_t stackSize = 0x100000;
  static constexpr uint32_t stackTop = stackLimit + stackSize;
  static constexpr uint32_t end = stackTop;

  static constexpr bool contains(uint64_t address, uint64_t size) {
    return address < end && address + size > base;
  }
};

static_assert(HostArea::serviceSlots * 4 <= HostArea::stubs - HostArea::serviceTable);
static_assert(HostArea::stubs + HostArea::serviceSlots * HostArea::stubSize <= HostArea::nativeCode);
static_assert(HostArea::nativeCode < HostArea::nativeProbe && HostArea::nativeProbe < HostArea::sentinel);
static_assert(HostArea::sentinel < HostArea::landingService && HostArea::landingService % 16 == 0 &&
              HostArea::landingReturn == HostArea::landingService + 16);
static_assert(HostArea::landingReturn + 16 <= HostArea::codeEnd);
static_assert(HostArea::sentinel < HostArea::codeEnd && HostArea::codeEnd <= HostArea::heap);
static_assert(HostArea::serviceTable % 0x1000 == 0 && HostArea::stubs % 0x1000 == 0 &&
              HostArea::codeEnd % 0x1000 == 0 && HostArea::heap % 0x1000 == 0 &&
              HostArea::stackLimit % 0x1000 == 0 && HostArea::stackTop % 0x1000 == 0);

}  // namespace gb::machine
