// GaugeHeaderRecord: what the host knows a gauge by. Linkage names it; it
// names the gauge, the head of the element list and the seven routines the
// host calls. The host keeps its own state in `hostFields`, which a gauge
// starts as 0, 100 and zeros (gaugeHeader() in gaugebench/builders.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "gaugebench/layout.h"
#include "gaugebench/signatures.h"

namespace gaugebench {

struct ElementHeader;

#pragma pack(push, 4)
struct GaugeHeaderRecord {
  uint32_t formatNumber;  // layout::kGaugeHeaderFormat
  const char* name;
  ElementHeader** elementList;  // where the address of the first element is kept
  GaugeRoutine query;
  GaugeRoutineWithArgument install;
  GaugeRoutine initialize;
  GaugeRoutine update;
  GaugeRoutineWithArgument generate;
  GaugeRoutine draw;
  GaugeRoutine kill;
  uint32_t hostFields[layout::GaugeHeader::hostFieldWords];
};
#pragma pack(pop)

static_assert(sizeof(void*) == 4, "gauge records are 32-bit: build with the gauge toolchain");
static_assert(sizeof(GaugeHeaderRecord) == layout::GaugeHeader::size);
static_assert(offsetof(GaugeHeaderRecord, formatNumber) == layout::GaugeHeader::formatNumber);
static_assert(offsetof(GaugeHeaderRecord, name) == layout::GaugeHeader::name);
static_assert(offsetof(GaugeHeaderRecord, elementList) == layout::GaugeHeader::elementList);
static_assert(offsetof(GaugeHeaderRecord, query) == layout::GaugeHeader::query);
static_assert(offsetof(GaugeHeaderRecord, install) == layout::GaugeHeader::install);
static_assert(offsetof(GaugeHeaderRecord, initialize) == layout::GaugeHeader::initialize);
static_assert(offsetof(GaugeHeaderRecord, update) == layout::GaugeHeader::update);
static_assert(offsetof(GaugeHeaderRecord, generate) == layout::GaugeHeader::generate);
static_assert(offsetof(GaugeHeaderRecord, draw) == layout::GaugeHeader::draw);
static_assert(offsetof(GaugeHeaderRecord, kill) == layout::GaugeHeader::kill);
static_assert(offsetof(GaugeHeaderRecord, hostFields) == layout::GaugeHeader::hostFields);

}  // namespace gaugebench
