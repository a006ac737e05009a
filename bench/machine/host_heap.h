// The host's heap for records it builds in the module's memory (picture
// records and the like): blocks of 16-byte multiples handed out from the
// host area's heap, a released block reused for the next request of its
// size. Bookkeeping only: the engine zeroes what it hands out again.
#pragma once

#include <cstdint>
#include <map>

#include "support/result.h"

namespace gb::machine {

class HostHeap {
 public:
  struct Block {
    uint32_t address = 0;
    uint32_t size = 0;    // rounded up to 16 bytes
    bool reused = false;  // it held an earlier record
  };

  HostHeap(uint32_t start, uint32_t size) : start_(start), end_(uint64_t(start) + size), next_(start) {}

  Result<Block> allocate(uint32_t size);
  Status release(uint32_t address);

 private:
  uint32_t start_;
  uint64_t end_;
  uint32_t next_;
  std::map<uint32_t, uint32_t> allocations_;  // address -> size
  std::map<uint32_t, uint32_t> freeBlocks_;   // address -> size
};

}  // namespace gb::machine
