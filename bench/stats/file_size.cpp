/*
 * Accounts for every byte of a PE file as labelled parts in file order, with the gaps and
 * alignment padding marked so that padding() can sum them. measureFile reads SizeOfOptionalHeader
 * to split the headers, then walks the sections that have raw data in order of their file offsets.
 * .rsrc is split further by splitResources using the resource entries' RVAs, and any bytes after
 * the last section form a final part.
 */
#include "stats/file_size.h"

#include <algorithm>

#include "support/byte_reader.h"
#include "support/number_text.h"

namespace gb::stats {
namespace {

// Sizes and offsets fixed by the PE format: 40 bytes per section header, a 20-byte COFF header,
// and SizeOfOptionalHeader 16 bytes into it.
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kCoffHeaderSize = 20;
constexpr uint32_t kSizeOfOptionalHeaderField = 16;  // within the COFF header

// What a section of this module holds, by its name.
std::string contentName(const std::string& section) {
  if (section == ".text") return "code and the read-only double";
  if (section == ".data") return "records";
  if (section == ".edata") return "export directory";
  if (section == ".reloc") return "base relocations";
  if (section == ".idata") return "import directory";
  if (section == ".rdata") return "read-only data";
  if (section == ".bss") return "zero data";
  return "contents";
}

// The resource section split into the directory tree in front, the bitmaps,
// the version block and the gaps that align each resource's data.
Status splitResources(const pe::PeFile& file, const pe::Section& section, uint64_t content,
                      std::vector<SizePart>& parts) {
  // Sorting by RVA lets one cursor, `at`, walk the section: the bytes before the first resource's
  // data count as directory, and those between or after the data count as gaps.
  std::vector<const pe::Resource*> data;
  for (const pe::Resource& r : file.resources) data.push_back(&r);
  std::sort(data.begin(), data.end(), [](auto* a, auto* b) { return a->dataRva < b->dataRva; });
  // Positions here are RVAs, relative to the section's virtualAddress; `content` is the section's
  // bytes without file padding.
  const uint64_t start = section.virtualAddress, end = start + content;
  uint64_t directory = 0, bitmaps = 0, version = 0, other = 0, gaps = 0;
  uint64_t at = start;
  for (const pe::Resource* r : data) {
    // A resource starting before the cursor overlaps the one before it, which fails instead of
    // counting its bytes twice.
    if (r->dataRva < at || r->dataRva + uint64_t(r->size) > end)
      return Error{".rsrc: resource " + hex(r->id) + " at RVA " + hex(r->dataRva) +
                   " overlaps another or lies outside the section"};
    (at == start ? directory : gaps) += r->dataRva - at;
    if (r->type == pe::kResourceTypeBitmap) bitmaps += r->size;
    else if (r->type == pe::kResourceTypeVersion) version += r->size;
    else other += r->size;
    at = r->dataRva + uint64_t(r->size);
  }
  gaps += end - at;
  parts.push_back({".rsrc: resource directory", directory, false});
  parts.push_back({".rsrc: bitmaps", bitmaps, false});
  parts.push_back({".rsrc: version block", version, false});
  // The other-resources part appears only when it is non-zero; the other .rsrc parts always
  // appear, even when zero.
  if (other) parts.push_back({".rsrc: other resources", other, false});
  parts.push_back({".rsrc: alignment between resources", gaps, true});
  return Ok{};
}

}  // namespace

uint64_t FileSize::padding() const {
  uint64_t sum = 0;
  for (const SizePart& p : parts) sum += p.padding ? p.bytes : 0;
  return sum;
}

// The part is found by its label, so this gives 0 for a file with no .rsrc section.
uint64_t FileSize::bitmaps() const {
  for (const SizePart& p : parts)
    if (p.what == ".rsrc: bitmaps") return p.bytes;
  return 0;
}

Result<FileSize> measureFile(const pe::PeFile& file) {
  FileSize size;
  size.total = file.bytes.size();
  size.fileAlignment = file.fileAlignment;
  ByteReader reader(file.bytes, "PE headers");
  // The COFF header sits just before the optional header, with the 4-byte "PE\0\0" signature
  // before it. Example: optional header at 0x98 gives COFF at 0x84 and 0x80 bytes of DOS part;
  // with SizeOfOptionalHeader 0xE0 and 5 sections, the table spans 0x178 to 0x240, leaving 0x1C0
  // bytes of padding up to a SizeOfHeaders of 0x400.
  const uint64_t coff = uint64_t(file.optionalHeaderOffset) - kCoffHeaderSize;
  Result<uint16_t> optionalSize = reader.u16(coff + kSizeOfOptionalHeaderField, "SizeOfOptionalHeader");
  if (!optionalSize) return optionalSize.error();
  const uint64_t dosPart = coff - 4;  // DOS header and stub, up to the "PE\0\0" signature
  const uint64_t sectionTable = uint64_t(file.optionalHeaderOffset) + *optionalSize;
  const uint64_t headersUsed = sectionTable + kSectionHeaderSize * file.sections.size();
  if (headersUsed > file.sizeOfHeaders)
    return Error{"PE headers: the section table ends at " + hex(uint32_t(headersUsed)) +
                 ", past SizeOfHeaders " + hex(file.sizeOfHeaders)};
  size.parts.push_back({"headers: DOS header and stub", dosPart, false});
  size.parts.push_back({"headers: PE signature, file and optional header", sectionTable - dosPart, false});
  size.parts.push_back({"headers: section table (" + std::to_string(file.sections.size()) + " sections)",
                        headersUsed - sectionTable, false});
  size.parts.push_back({"headers: padding to the file alignment", file.sizeOfHeaders - headersUsed, true});

  // `accounted` is the file offset up to which bytes have a part, so each section is checked
  // against where the one before it ended.
  uint64_t accounted = file.sizeOfHeaders;
  std::vector<const pe::Section*> inFile;
  for (const pe::Section& s : file.sections) {
    size.sectionNames.push_back(s.name);
    // Sections with no raw data, such as zero data, take no file bytes and get no part, but their
    // names are still listed.
    if (s.rawSize) inFile.push_back(&s);
  }
  std::sort(inFile.begin(), inFile.end(), [](auto* a, auto* b) { return a->rawOffset < b->rawOffset; });
  for (const pe::Section* s : inFile) {
    if (s->rawOffset < accounted)
      return Error{"section " + s->name + ": raw data at " + hex(s->rawOffset) + " overlaps what comes before it"};
    if (s->rawOffset > accounted) size.parts.push_back({"gap before " + s->name, s->rawOffset - accounted, true});
    // Content is the virtual size clipped to the raw size, or the raw size when no virtual size is
    // given: for example, 0x1234 of 0x1400 leaves 0x1CC bytes of padding.
    const uint64_t content = std::min(s->virtualSize ? s->virtualSize : s->rawSize, s->rawSize);
    if (s->name == ".rsrc") {
      if (Status st = splitResources(file, *s, content, size.parts); !st) return st.error();
    } else {
      size.parts.push_back({s->name + ": " + contentName(s->name), content, false});
    }
    size.parts.push_back({s->name + ": padding to the file alignment", s->rawSize - content, true});
    accounted = uint64_t(s->rawOffset) + s->rawSize;
  }
  if (accounted < size.total) size.parts.push_back({"after the last section", size.total - accounted, true});
  return size;
}

}  // namespace gb::stats
