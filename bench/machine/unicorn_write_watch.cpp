// Write watching: a memory-write hook limited to the module's image, added
// and removed on request. Translated code only sees hooks that existed when
// it was translated, so switching drops the image's translations.
#include <unicorn/unicorn.h>

#include "machine/unicorn_engine.h"

namespace gb::machine {

Status UnicornEngine::switchWriteWatching(bool on) {
  // Translations are dropped first, so that a failure leaves the watch as
  // it was; nothing is translated again before the next call.
  uc_err err = uc_ctl_remove_cache(uc_, uint64_t(moduleBase()), uint64_t(moduleBase()) + moduleSize());
  if (err != UC_ERR_OK)
    return Error{std::string("write watching: cannot drop the image's translations: ") + uc_strerror(err)};
  if (on) {
    uc_hook hook = 0;
    err = uc_hook_add(
        uc_, &hook, UC_HOOK_MEM_WRITE,
        reinterpret_cast<void*>(+[](uc_engine*, uc_mem_type, uint64_t address, int size,
                                    int64_t value, void* self) {
          static_cast<UnicornEngine*>(self)->onImageWrite(address, size, value);
        }),
        this, uint64_t(moduleBase()), uint64_t(moduleBase()) + moduleSize() - 1);
    if (err != UC_ERR_OK)
      return Error{std::string("write watching: cannot start: ") + uc_strerror(err)};
    writeHook_ = hook;
  } else {
    err = uc_hook_del(uc_, writeHook_);
    if (err != UC_ERR_OK)
      return Error{std::string("write watching: cannot stop: ") + uc_strerror(err)};
    writeHook_ = 0;
  }
  return Ok{};
}

void UnicornEngine::onImageWrite(uint64_t address, int size, int64_t value) {
  // Only module code runs during a call and can store into the image: the
  // code hook over the image has just named the storing instruction.
  uint64_t bytes = size >= 8 ? uint64_t(value) : uint64_t(value) & ((uint64_t(1) << (8 * size)) - 1);
  noteImageWrite(ImageWrite{uint32_t(address), uint32_t(size), bytes, lastModuleInstruction_});
}

}  // namespace gb::machine
