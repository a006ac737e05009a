// The bench reads a module's records at the offsets of the kit's
// gaugebench/layout.h, the same numbers the kit's record headers hold a
// gauge's records to with static_asserts on every size and field offset (and
// tests/kit/ compiles those headers on their own for the gauge target): one
// source of truth. What the reader sizes by itself is checked against it here,
// at compile time.
#include <type_traits>

#include "gaugebench/layout.h"
#include "host/module_records.h"
#include "host/record_bytes.h"

namespace kit_layout_test {

namespace kit = gaugebench::layout;
using gb::host::GaugeHeaderInfo;
using gb::host::LinkageInfo;
using gb::host::ModuleVarInfo;
using gb::host::RecordBytes;

// Read from the members' types alone: the records hold strings, which no
// constant expression may construct.
static_assert(std::extent_v<decltype(LinkageInfo::reserved)> == kit::Linkage::reservedWords);
static_assert(std::extent_v<decltype(GaugeHeaderInfo::hostFields)> == kit::GaugeHeader::hostFieldWords);
static_assert(sizeof(ModuleVarInfo::oldValue) == kit::ModuleVar::oldValueBytes);

// A record is copied out whole before it is decoded (record_bytes.h checks
// the element kinds, the gauge header and Linkage).
static_assert(kit::MouseArea::size <= RecordBytes::kCapacity);
static_assert(kit::ModuleVar::size <= RecordBytes::kCapacity);

}  // namespace kit_layout_test
