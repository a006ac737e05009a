// The element records: each element with its axes, the next lists that
// chain them, the failure lists, and the walk of the chain.
#include "host/module_records.h"

#include <algorithm>

#include "host/record_bytes.h"

namespace gb::host {

namespace layout = gaugebench::layout;

namespace {

// Decodes a ModuleVar from a record already read, at `offset` within it. `address` is the record's
// own address, so the result's address is absolute. oldValue is kept as its raw 64 bits, not as a
// double. Offset 0 decodes a standalone ModuleVar, and an axis decodes the ModuleVar at its own
// start.
ModuleVarInfo moduleVarAt(const RecordBytes& r, uint32_t offset, uint32_t address) {
  ModuleVarInfo v;
  v.address = address + offset;
  v.token = r.u32(offset + layout::ModuleVar::token);
  v.varPointer = r.u32(offset + layout::ModuleVar::varPointer);
  v.type = r.u32(offset + layout::ModuleVar::type);
  v.value = r.f64(offset + layout::ModuleVar::value);
  v.oldValue = r.u64(offset + layout::ModuleVar::oldValue);
  return v;
}

// An axis starts with its ModuleVar, so both decode from the same offset. A moving image's axis
// then holds a callback, a min and a max, and a slider's a callback and a scale. The record must
// already hold offset plus the axis's size, since the axis's raw bytes are copied too.
AxisInfo axisAt(const RecordBytes& r, uint32_t offset, uint32_t address, bool moving) {
  AxisInfo a;
  a.address = address + offset;
  a.variable = moduleVarAt(r, offset, address);
  if (moving) {
    a.callback = r.u32(offset + layout::MovingImageAxis::callback);
    a.min = r.f64(offset + layout::MovingImageAxis::min);
    a.max = r.f64(offset + layout::MovingImageAxis::max);
    a.bytes.assign(r.bytes().begin() + offset, r.bytes().begin() + offset + layout::MovingImageAxis::size);
  } else {
    a.callback = r.u32(offset + layout::SliderAxis::callback);
    a.scale = r.f64(offset + layout::SliderAxis::scale);
    a.bytes.assign(r.bytes().begin() + offset, r.bytes().begin() + offset + layout::SliderAxis::size);
  }
  return a;
}

}  // namespace

Result<ModuleVarInfo> decodeModuleVar(const machine::Engine& m, uint32_t address) {
  RecordBytes r;
  if (Status s = r.read(m, address, layout::ModuleVar::size, "ModuleVar"); !s) return s.error();
  return moduleVarAt(r, 0, address);
}

// The element's next-list field points at an array of element addresses ended by a null word, and
// a null pointer means no next elements. For example, a list at L holding A, B, 0 reads L, L+4 and
// L+8 and gives {A, B}.
Result<std::vector<uint32_t>> readNextList(const machine::Engine& engine, uint32_t element) {
  Result<uint32_t> list = engine.readU32(element + layout::ElementHeader::nextList);
  if (!list) return withContext("element chain: next list of " + engine.describeAddress(element), list.error());
  std::vector<uint32_t> entries;
  if (*list == 0) return entries;
  for (size_t i = 0;; ++i) {
    // Checked before each read, so a list with no null within kMaxNextListEntries entries is an
    // error rather than an endless read.
    if (i == kMaxNextListEntries)
      return Error{"element chain: next list at " + engine.describeAddress(*list) +
                   " has no null within " + std::to_string(kMaxNextListEntries) + " entries"};
    Result<uint32_t> entry = engine.readU32(*list + uint32_t(4 * i));
    if (!entry) return withContext("element chain: next list at " + engine.describeAddress(*list), entry.error());
    if (*entry == 0) break;
    entries.push_back(*entry);
  }
  return entries;
}

// Lists the chain's elements depth first, each before those its next list names. The pending stack
// takes each next list reversed, so the list's first entry comes out first. For example, head H
// with next {A, B}, and A with next {C}, gives H, A, C, B.
Result<std::vector<uint32_t>> walkElementChain(const machine::Engine& engine, uint32_t head) {
  std::vector<uint32_t> order;
  if (head == 0) return order;
  std::vector<uint32_t> pending{head};
  while (!pending.empty()) {
    uint32_t element = pending.back();
    pending.pop_back();
    // Any element reached a second time stops the walk with an error, whether it comes back
    // through a cycle or through two next lists naming it.
    if (std::find(order.begin(), order.end(), element) != order.end())
      return Error{"element chain: element at " + engine.describeAddress(element) +
                   " is reached twice (the chain loops)"};
    if (order.size() == kMaxChainElements)
      return Error{"element chain: more than " + std::to_string(kMaxChainElements) + " elements"};
    order.push_back(element);
    Result<std::vector<uint32_t>> next = readNextList(engine, element);
    if (!next) return next.error();
    pending.insert(pending.end(), next->rbegin(), next->rend());
  }
  return order;
}

namespace {

// The element record at `address`, read whole (its size by its kind).
Status readElementRecord(const machine::Engine& m, uint32_t address, RecordBytes& r, uint32_t& kind) {
  // The kind word is read alone first, since the kind decides how many bytes make up the record.
  // An unknown kind is an error, never a read of some default size.
  Result<uint32_t> kindWord = m.readU32(address + layout::ElementHeader::kind);
  if (!kindWord) return Error{"element at " + m.describeAddress(address) + " is not mapped"};
  kind = *kindWord;
  uint32_t size = 0;
  switch (kind) {
    case layout::kStaticImage: size = layout::StaticImageElement::size; break;
    case layout::kSlider: size = layout::SliderElement::size; break;
    case layout::kMovingImage: size = layout::MovingImageElement::size; break;
    default:
      return Error{"element at " + m.describeAddress(address) + " has unknown kind " + std::to_string(kind)};
  }
  return r.read(m, address, size, "element");
}

// Builds an ElementInfo from a record read whole: the common header fields, the body's image word,
// and two axes only for sliders and moving images. The bytes are kept so refreshElementRecord can
// later tell whether the record changed.
ElementInfo decodeElementBytes(const RecordBytes& r, uint32_t kind, uint32_t address) {
  using E = layout::ElementHeader;
  ElementInfo info;
  info.address = address;
  info.kind = kind;
  info.size = uint32_t(r.bytes().size());
  info.resourceId = r.u32(E::resourceId);
  info.x = r.i32(E::x);
  info.y = r.i32(E::y);
  info.gaugeHeader = r.u32(E::gaugeHeader);
  info.nextList = r.u32(E::nextList);
  info.failureList = r.u32(E::failureList);
  info.imageFlags = r.u32(E::imageFlags);
  info.image = r.u32(layout::ElementBody::image);
  info.bytes.assign(r.bytes().begin(), r.bytes().end());
  if (kind == layout::kSlider) {
    info.xAxis = axisAt(r, layout::SliderElement::xAxis, address, false);
    info.yAxis = axisAt(r, layout::SliderElement::yAxis, address, false);
  } else if (kind == layout::kMovingImage) {
    info.xAxis = axisAt(r, layout::MovingImageElement::xAxis, address, true);
    info.yAxis = axisAt(r, layout::MovingImageElement::yAxis, address, true);
  }
  return info;
}

}  // namespace

Result<ElementInfo> decodeElementRecord(const machine::Engine& m, uint32_t address) {
  RecordBytes r;
  uint32_t kind = 0;
  if (Status s = readElementRecord(m, address, r, kind); !s) return s.error();
  return decodeElementBytes(r, kind, address);
}

// Leaves `record` as it is while the bytes at `address` still match it. Otherwise it decodes the
// record afresh from the element's bytes alone, so next and failures are not filled again. The
// fast path needs a record already decoded for this address, within RecordBytes::kCapacity.
Status refreshElementRecord(const machine::Engine& m, uint32_t address, ElementInfo& record) {
  // The record as last decoded gives its size: one read, compared whole
  // (its kind among its bytes), tells whether it changed.
  if (record.address == address && !record.bytes.empty() && record.bytes.size() <= RecordBytes::kCapacity) {
    RecordBytes same;
    if (same.read(m, address, uint32_t(record.bytes.size()), "element") &&
        std::equal(same.bytes().begin(), same.bytes().end(), record.bytes.begin(), record.bytes.end()))
      return Ok{};
  }
  RecordBytes r;
  uint32_t kind = 0;
  if (Status s = readElementRecord(m, address, r, kind); !s) return s;
  const std::span<const uint8_t> now = r.bytes();
  // A kind changed to one of another size gives bytes of another length, which never compare
  // equal, so the record is decoded again.
  if (record.address != address || !std::equal(now.begin(), now.end(), record.bytes.begin(), record.bytes.end()))
    record = decodeElementBytes(r, kind, address);
  return Ok{};
}

Result<ElementInfo> decodeElement(const machine::Engine& m, uint32_t address) {
  Result<ElementInfo> decoded = decodeElementRecord(m, address);
  if (!decoded) return decoded;
  ElementInfo& info = *decoded;
  Result<std::vector<uint32_t>> next = readNextList(m, address);
  if (!next) return next.error();
  info.next = *next;
  // The failure list is an array of FailureRecord entries ended by one whose key is 0. With no
  // such end within 64 records, the element is an error.
  if (info.failureList) {
    for (uint32_t i = 0;; ++i) {
      if (i == 64) return Error{"failure list at " + m.describeAddress(info.failureList) + " has no end within 64 records"};
      RecordBytes f;
      if (Status s = f.read(m, info.failureList + i * layout::FailureRecord::size, layout::FailureRecord::size,
                            "failure record");
          !s)
        return s.error();
      FailureInfo failure{f.u32(layout::FailureRecord::key), f.u32(layout::FailureRecord::action)};
      if (failure.key == 0) break;
      info.failures.push_back(failure);
    }
  }
  return decoded;
}

// The whole chain is walked and checked before any element is decoded. The first element that
// fails to decode fails the whole chain, and no elements are returned.
Result<std::vector<ElementInfo>> decodeElementChain(const machine::Engine& m, uint32_t head) {
  Result<std::vector<uint32_t>> chain = walkElementChain(m, head);
  if (!chain) return chain.error();
  std::vector<ElementInfo> elements;
  for (uint32_t address : *chain) {
    Result<ElementInfo> element = decodeElement(m, address);
    if (!element) return element.error();
    elements.push_back(std::move(*element));
  }
  return elements;
}

}  // namespace gb::host
