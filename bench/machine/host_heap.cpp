/*
 * Hands out addresses by bumping a pointer from the heap's start towards its end. It keeps live
 * and released blocks in two maps keyed by address. allocate first reuses a released block of
 * exactly the rounded size and only then bumps. release moves a block back without merging
 * neighbours.
 */
#include "machine/host_heap.h"

#include <string>

#include "support/number_text.h"

namespace gb::machine {

Result<HostHeap::Block> HostHeap::allocate(uint32_t size) {
  // The rounding is done in 64 bits, so size 20 gives 32 and a size near 4 GiB cannot wrap; size 0
  // gives 0, which is raised to 16 below.
  uint64_t rounded = (uint64_t(size) + 15) & ~uint64_t(15);
  if (rounded == 0) rounded = 16;
  for (auto it = freeBlocks_.begin(); it != freeBlocks_.end(); ++it) {
    if (it->second != rounded) continue;
    const uint32_t address = it->first;
    freeBlocks_.erase(it);
    allocations_[address] = uint32_t(rounded);
    return Block{address, uint32_t(rounded), true};
  }
  if (next_ + rounded > end_)
    return Error{"host heap: exhausted allocating " + std::to_string(size) + " bytes"};
  const uint32_t address = next_;
  next_ += uint32_t(rounded);
  allocations_[address] = uint32_t(rounded);
  return Block{address, uint32_t(rounded), false};
}

Status HostHeap::release(uint32_t address) {
  auto it = allocations_.find(address);
  if (it == allocations_.end())
    return Error{"host heap: release of " + hex(address) + ", which it did not allocate"};
  freeBlocks_[address] = it->second;
  allocations_.erase(it);
  return Ok{};
}

}  // namespace gb::machine
