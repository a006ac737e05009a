// The module's records decoded as the host finds them in memory: Linkage,
// the ImportTable, the gauge header and its name, the element chain with
// every field, the next and failure lists, and a mouse-area list. The one
// reader of these records: the host's load path, its services, the frames,
// `inspect` and the viewer all use the decoded form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/engine.h"
#include "pe/pe_file.h"
#include "support/result.h"

namespace gb::host {

struct LinkageInfo {
  uint32_t address = 0;
  uint32_t linkageId = 0;
  uint32_t initHook = 0;
  uint32_t deinitHook = 0;
  uint32_t reserved[3] = {};
  std::vector<uint32_t> gaugeHeaders;  // up to the null
};

struct ImportEntryInfo {
  uint32_t importId = 0;
  uint32_t tableAddress = 0;
};

struct GaugeHeaderInfo {
  uint32_t address = 0;
  uint32_t formatNumber = 0;
  uint32_t nameAddress = 0;
  std::string name;
  uint32_t elementList = 0;
  uint32_t head = 0;  // the value at elementList
  uint32_t query = 0, install = 0, initialize = 0, update = 0, generate = 0, draw = 0, kill = 0;
  uint32_t hostFields[12] = {};
};

struct ModuleVarInfo {
  uint32_t address = 0;
  uint32_t token = 0;
  uint32_t varPointer = 0;
  uint32_t type = 0;
  double value = 0.0;
  uint64_t oldValue = 0;
};

struct AxisInfo {
  uint32_t address = 0;
  ModuleVarInfo variable;
  uint32_t callback = 0;
  double scale = 0.0;  // sliders
  double min = 0.0;    // moving images
  double max = 0.0;
  std::vector<uint8_t> bytes;  // the whole block
};

struct FailureInfo {
  uint32_t key = 0;
  uint32_t action = 0;
};

struct ElementInfo {
  uint32_t address = 0;
  uint32_t kind = 0;
  uint32_t size = 0;  // of the record, by kind
  uint32_t resourceId = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t gaugeHeader = 0;
  uint32_t nextList = 0;
  std::vector<uint32_t> next;  // the next list's entries, up to its null
  uint32_t failureList = 0;
  std::vector<FailureInfo> failures;  // up to the first zero key
  uint32_t imageFlags = 0;
  uint32_t image = 0;
  std::optional<AxisInfo> xAxis, yAxis;
  std::vector<uint8_t> bytes;  // the whole record
};

struct MouseAreaInfo {
  uint32_t address = 0;
  uint32_t kind = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t cursor = 0;
  uint32_t helpId = 0;
  uint32_t flags = 0;
  uint32_t eventId = 0;
  uint32_t handler = 0;
  uint32_t userData = 0;
};

inline constexpr size_t kMaxMouseAreas = 256;
inline constexpr size_t kMaxChainElements = 64;
inline constexpr size_t kMaxNextListEntries = 16;

Result<LinkageInfo> decodeLinkage(const machine::Engine& m, uint32_t address);
Result<std::vector<ImportEntryInfo>> decodeImportTable(const machine::Engine& m, uint32_t address);
// The ImportTable as the file holds it, before the host fills it in.
Result<std::vector<ImportEntryInfo>> decodeImportTableInFile(const pe::PeFile& file, uint32_t rva);
Result<GaugeHeaderInfo> decodeGaugeHeader(const machine::Engine& m, uint32_t address);
Result<ModuleVarInfo> decodeModuleVar(const machine::Engine& m, uint32_t address);
// The element with its next list and failure list.
Result<ElementInfo> decodeElement(const machine::Engine& m, uint32_t address);
// The element's record alone (header, axes, body): what drawing a frame needs.
Result<ElementInfo> decodeElementRecord(const machine::Engine& m, uint32_t address);
// The same into `record`, read afresh and decoded again only when its bytes
// differ from those `record` was decoded from (or it is another element's):
// what a frame reads of every element.
Status refreshElementRecord(const machine::Engine& m, uint32_t address, ElementInfo& record);
// The addresses of an element's next list, up to its null.
Result<std::vector<uint32_t>> readNextList(const machine::Engine& m, uint32_t element);
// The elements of the chain from `head` as the host walks it: each element,
// then the elements of its next list, depth first. Bounded, and a chain that
// comes back to an element it already visited is refused.
Result<std::vector<uint32_t>> walkElementChain(const machine::Engine& m, uint32_t head);
// Every element of the chain from `head`, in drawing order.
Result<std::vector<ElementInfo>> decodeElementChain(const machine::Engine& m, uint32_t head);
// The list up to and including its EndOfList record.
Result<std::vector<MouseAreaInfo>> decodeMouseAreas(const machine::Engine& m, uint32_t address);

std::string mouseAreaKindName(uint32_t kind);
std::string elementKindName(uint32_t kind);

}  // namespace gb::host
