// The module's records that describe it as a whole: Linkage, the
// ImportTable, the gauge header and its name, and the mouse-area list.
#include "host/module_records.h"

#include "host/record_bytes.h"

namespace gb::host {

namespace layout = gaugebench::layout;

// Reading one byte at a time makes an unmapped byte fail exactly where it lies. The text excludes
// the NUL, and each byte is kept as a char without interpretation.
Result<std::string> readCString(const machine::Engine& m, uint32_t address, const std::string& what) {
  std::string text;
  for (uint32_t i = 0; i < 256; ++i) {
    Result<std::vector<uint8_t>> byte = m.readBytes(address + i, 1);
    if (!byte) return Error{what + " at " + m.describeAddress(address) + " runs into unmapped memory"};
    if ((*byte)[0] == 0) return text;
    text.push_back(char((*byte)[0]));
  }
  return Error{what + " at " + m.describeAddress(address) + " has no NUL within 256 bytes"};
}

// An unknown kind reads as "kind N", so messages can still name it.
std::string elementKindName(uint32_t kind) {
  switch (kind) {
    case layout::kStaticImage: return "static image";
    case layout::kSlider: return "slider";
    case layout::kMovingImage: return "moving image";
    default: return "kind " + std::to_string(kind);
  }
}

std::string mouseAreaKindName(uint32_t kind) {
  switch (kind) {
    case layout::kEndOfList: return "EndOfList";
    case layout::kParent: return "Parent";
    case layout::kChild: return "Child";
    case layout::kEndOfParent: return "EndOfParent";
    default: return "kind " + std::to_string(kind);
  }
}

Result<LinkageInfo> decodeLinkage(const machine::Engine& m, uint32_t address) {
  RecordBytes r;
  if (Status s = r.read(m, address, layout::Linkage::size, "Linkage"); !s) return s.error();
  LinkageInfo info;
  info.address = address;
  info.linkageId = r.u32(layout::Linkage::linkageId);
  info.initHook = r.u32(layout::Linkage::initHook);
  info.deinitHook = r.u32(layout::Linkage::deinitHook);
  // The three reserved words are kept as read.
  for (uint32_t i = 0; i < 3; ++i) info.reserved[i] = r.u32(layout::Linkage::reserved + 4 * i);
  // The header list runs on past the record's first two slots until its null.
  for (uint32_t i = 0; i < 64; ++i) {
    // Each slot is read straight from engine memory, because the list runs past the record's fixed
    // size.
    Result<uint32_t> header = m.readU32(address + layout::Linkage::gaugeHeaders + 4 * i);
    if (!header) return Error{"Linkage: gauge-header list runs into unmapped memory"};
    // The null ends the list and is not stored. A null in the first slot gives an empty list.
    if (*header == 0) return info;
    info.gaugeHeaders.push_back(*header);
  }
  return Error{"Linkage: gauge-header list has no null within 64 entries"};
}

// Entry i lies at address + i × entry size. Unlike the Linkage list, the ending entry (importId 0)
// is included in the result.
Result<std::vector<ImportEntryInfo>> decodeImportTable(const machine::Engine& m, uint32_t address) {
  std::vector<ImportEntryInfo> entries;
  for (uint32_t i = 0; i < 64; ++i) {
    RecordBytes r;
    if (Status s = r.read(m, address + i * layout::ImportEntry::size, layout::ImportEntry::size, "ImportTable entry");
        !s)
      return s.error();
    ImportEntryInfo entry{r.u32(layout::ImportEntry::importId), r.u32(layout::ImportEntry::tableAddress)};
    entries.push_back(entry);
    if (entry.importId == 0) return entries;
  }
  return Error{"ImportTable: no ending entry within 64 entries"};
}

// This is the same walk over the file's bytes by RVA, and an error from bytesAtRva is passed on as
// it is.
Result<std::vector<ImportEntryInfo>> decodeImportTableInFile(const pe::PeFile& file, uint32_t rva) {
  std::vector<ImportEntryInfo> entries;
  for (uint32_t i = 0; i < 64; ++i) {
    Result<std::span<const uint8_t>> bytes =
        file.bytesAtRva(rva + i * layout::ImportEntry::size, layout::ImportEntry::size, "ImportTable");
    if (!bytes) return bytes.error();
    ImportEntryInfo entry{loadU32(bytes->data() + layout::ImportEntry::importId),
                          loadU32(bytes->data() + layout::ImportEntry::tableAddress)};
    entries.push_back(entry);
    if (entry.importId == 0) return entries;
  }
  return Error{"ImportTable: no ending entry within 64 entries"};
}

Result<GaugeHeaderInfo> decodeGaugeHeader(const machine::Engine& m, uint32_t address) {
  RecordBytes r;
  if (Status s = r.read(m, address, layout::GaugeHeader::size, "gauge header"); !s) return s.error();
  using H = layout::GaugeHeader;
  GaugeHeaderInfo info;
  info.address = address;
  info.formatNumber = r.u32(H::formatNumber);
  info.nameAddress = r.u32(H::name);
  info.elementList = r.u32(H::elementList);
  info.query = r.u32(H::query);
  info.install = r.u32(H::install);
  info.initialize = r.u32(H::initialize);
  info.update = r.u32(H::update);
  info.generate = r.u32(H::generate);
  info.draw = r.u32(H::draw);
  info.kill = r.u32(H::kill);
  for (uint32_t i = 0; i < 12; ++i) info.hostFields[i] = r.u32(H::hostFields + 4 * i);
  // After the fixed record, two pointers are followed, the name and the element list. Either
  // failing fails the whole header.
  Result<std::string> name = readCString(m, info.nameAddress, "gauge name");
  if (!name) return name.error();
  info.name = *name;
  // head is the word stored at elementList, the address of the chain's first element.
  Result<uint32_t> head = m.readU32(info.elementList);
  if (!head) return Error{"gauge header: element list at " + m.describeAddress(info.elementList) + " is not mapped"};
  info.head = *head;
  return info;
}

Result<std::vector<MouseAreaInfo>> decodeMouseAreas(const machine::Engine& m, uint32_t address) {
  using A = layout::MouseArea;
  std::vector<MouseAreaInfo> areas;
  // At most kMaxMouseAreas records are read, and the EndOfList record itself is kept as the last
  // entry.
  for (uint32_t i = 0; i < kMaxMouseAreas; ++i) {
    uint32_t at = address + i * A::size;
    RecordBytes r;
    if (Status s = r.read(m, at, A::size, "mouse area"); !s) return s.error();
    MouseAreaInfo area;
    area.address = at;
    area.kind = r.u32(A::kind);
    area.x = r.i32(A::x);
    area.y = r.i32(A::y);
    area.width = r.i32(A::width);
    area.height = r.i32(A::height);
    area.cursor = r.i32(A::cursor);
    area.helpId = r.u32(A::helpId);
    area.flags = r.u32(A::flags);
    area.eventId = r.u32(A::eventId);
    area.handler = r.u32(A::handler);
    area.userData = r.u32(A::userData);
    areas.push_back(area);
    if (area.kind == layout::kEndOfList) return areas;
  }
  return Error{"mouse-area list at " + m.describeAddress(address) + " has no EndOfList within " +
               std::to_string(kMaxMouseAreas) + " records"};
}

}  // namespace gb::host
