// The one reader of the module's records in emulated memory: a record is
// copied out whole and decoded by explicit little-endian reads at the
// declared offsets. Shared by the files of the record reader only.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <span>
#include <string>

#include "machine/engine.h"
#include "gaugebench/layout.h"
#include "support/byte_reader.h"
#include "support/result.h"

namespace gb::host {

// A record copied out of emulated memory, decoded by explicit
// little-endian reads at the declared offsets.
class RecordBytes {
 public:
  // Large enough for the largest record read whole: the records are read
  // afresh every frame, so they are copied into the reader's own buffer,
  // without a heap allocation or a second copy.
  static constexpr uint32_t kCapacity = 256;

  // Copies the `size` bytes at `address` out; `what` names the record in the error.
  Status read(const machine::Engine& m, uint32_t address, uint32_t size, const char* what) {
    assert(size <= kCapacity);
    size_ = size;
    if (!m.read(address, std::span<uint8_t>(bytes_.data(), size)))
      return Error{std::string(what) + " at " + m.describeAddress(address) + ": " + std::to_string(size) +
                   " bytes are not mapped"};
    return Ok{};
  }
  uint32_t u32(uint32_t offset) const { return loadU32(bytes_.data() + offset); }
  int32_t i32(uint32_t offset) const { return int32_t(u32(offset)); }
  double f64(uint32_t offset) const { return std::bit_cast<double>(u64(offset)); }
  uint64_t u64(uint32_t offset) const { return uint64_t(u32(offset)) | uint64_t(u32(offset + 4)) << 32; }
  std::span<const uint8_t> bytes() const { return {bytes_.data(), size_}; }

 private:
  std::array<uint8_t, kCapacity> bytes_;
  uint32_t size_ = 0;
};

static_assert(gaugebench::layout::MovingImageElement::size <= RecordBytes::kCapacity &&
              gaugebench::layout::SliderElement::size <= RecordBytes::kCapacity &&
              gaugebench::layout::StaticImageElement::size <= RecordBytes::kCapacity &&
              gaugebench::layout::GaugeHeader::size <= RecordBytes::kCapacity && gaugebench::layout::Linkage::size <= RecordBytes::kCapacity);

// A NUL-terminated string of at most 256 bytes, named `what` in errors.
Result<std::string> readCString(const machine::Engine& m, uint32_t address, const std::string& what);

}  // namespace gb::host
