/*
 * Parses a version resource's binary tree into a VersionBlock: the fixed file info from the root's
 * value, the string tables under StringFileInfo, and the language/code-page pairs under
 * VarFileInfo. Each node shares one layout: a six-byte header, a NUL-terminated UTF-16 key, a
 * value at the next 4-byte boundary, and children at the boundary after that. readNode decodes a
 * node and keeps it within its parent's end. forEachChild walks siblings and hands each one to a
 * visitor lambda; it is nested two deep for string tables. Any out-of-range offset, missing
 * terminator or bad length stops the whole decode with an error naming the offset.
 */
#include "resources/version_block.h"

#include "support/byte_reader.h"
#include "support/number_text.h"
#include "support/utf16.h"

namespace gb::res {
namespace {

constexpr uint32_t kNodeHeaderSize = 6;  // wLength, wValueLength, wType
constexpr uint32_t kFixedFileInfoSize = 52;
constexpr uint16_t kTextValue = 1;

// Rounds up to a multiple of 4: 6 → 8, 8 → 8, 0xFFFD → 0x10000.
uint32_t alignTo4(uint32_t offset) { return (offset + 3u) & ~3u; }

// One node of the tree: its key, where its value lies and where its children
// start; `end` is one past its last byte.
struct Node {
  uint32_t offset = 0;
  uint32_t end = 0;
  uint16_t valueLength = 0;  // as stored: bytes, or characters for text values
  uint16_t type = 0;
  std::string key;
  uint32_t valueOffset = 0;
  uint32_t childrenOffset = 0;
};

// A NUL-terminated UTF-16 string starting at `offset` and ending before
// `limit`; `next` receives the offset after its NUL.
Result<std::string> readUtf16(const ByteReader& reader, uint32_t offset, uint32_t limit,
                              const std::string& what, uint32_t& next) {
  uint32_t at = offset;
  while (true) {
    // Each UTF-16 unit needs two bytes before the limit; reaching the limit without a NUL is an
    // error rather than a read into the next node.
    if (at + 2 > limit)
      return Error{reader.table() + ": " + what + " at offset " + hex(offset) +
                   " has no terminating NUL before offset " + hex(limit)};
    Result<uint16_t> unit = reader.u16(at, what.c_str());
    if (!unit) return unit.error();
    if (*unit == 0) break;
    at += 2;
  }
  // The span excludes the NUL and is checked against the data again.
  Result<std::span<const uint8_t>> units = reader.span(offset, at - offset, what.c_str());
  if (!units) return units.error();
  // Example: the key "VS_VERSION_INFO" (15 units) starts at 6 and has its NUL at 36, so `next` is
  // 38 and readNode puts the value at 40.
  next = at + 2;
  return utf16ToUtf8(*units);
}

// Reads the node at `offset`, which must end by `limit` (its parent's end).
Result<Node> readNode(const ByteReader& reader, uint32_t offset, uint32_t limit, const std::string& what) {
  // The six header bytes must fit before the parent's end before any of them are read.
  if (offset + kNodeHeaderSize > limit)
    return Error{reader.table() + ": " + what + " header at offset " + hex(offset) + " (6 bytes) runs past " +
                 hex(limit)};
  Node node;
  node.offset = offset;
  Result<uint16_t> length = reader.u16(offset, "wLength");
  if (!length) return length.error();
  Result<uint16_t> valueLength = reader.u16(offset + 2, "wValueLength");
  if (!valueLength) return valueLength.error();
  Result<uint16_t> type = reader.u16(offset + 4, "wType");
  if (!type) return type.error();
  // A wLength below the header size, or reaching past the parent, is rejected. Each node therefore
  // covers at least its header and ends after its start.
  if (*length < kNodeHeaderSize || offset + *length > limit)
    return Error{reader.table() + ": " + what + " at offset " + hex(offset) + " claims " +
                 std::to_string(*length) + " bytes, but only " + std::to_string(limit - offset) + " remain"};
  node.end = offset + *length;
  node.valueLength = *valueLength;
  node.type = *type;

  uint32_t afterKey = 0;
  Result<std::string> key = readUtf16(reader, offset + kNodeHeaderSize, node.end, what + " key", afterKey);
  if (!key) return key.error();
  node.key = std::move(*key);
  node.valueOffset = alignTo4(afterKey);
  // A text value's length counts UTF-16 units: valueLength 6 for "1.0.0" with its NUL means 12
  // bytes.
  const uint32_t valueBytes = node.type == kTextValue ? uint32_t(node.valueLength) * 2 : node.valueLength;
  if (node.valueOffset + valueBytes > node.end)
    return Error{reader.table() + ": " + what + " \"" + node.key + "\" value of " + std::to_string(valueBytes) +
                 " bytes at offset " + hex(node.valueOffset) + " runs past the node's end " + hex(node.end)};
  // With no value, the children start at the aligned end of the key.
  node.childrenOffset = alignTo4(node.valueOffset + valueBytes);
  return node;
}

// Calls `visit` for each child node of `parent` in order.
template <class Visit>
Status forEachChild(const ByteReader& reader, const Node& parent, const std::string& what, Visit visit) {
  uint32_t offset = parent.childrenOffset;
  // Each child is bounded by the parent's end, so a child claiming more than its parent holds
  // fails.
  while (offset < parent.end) {
    Result<Node> child = readNode(reader, offset, parent.end, what);
    if (!child) return child.error();
    if (Status status = visit(*child); !status) return status;
    // Siblings start on 4-byte boundaries. Padding after the last child can put `next` at or past
    // the parent's end, which ends the loop.
    const uint32_t next = alignTo4(child->end);
    if (next <= offset) break;  // a zero-length node cannot advance
    offset = next;
  }
  return Ok{};
}

Result<FixedFileInfo> readFixed(const ByteReader& reader, const Node& root) {
  // The root's value must be exactly the 13 four-byte fields read below.
  if (root.valueLength != kFixedFileInfoSize)
    return Error{reader.table() + ": fixed part is " + std::to_string(root.valueLength) +
                 " bytes, expected 52"};
  Result<std::span<const uint8_t>> bytes = reader.span(root.valueOffset, kFixedFileInfoSize, "fixed part");
  if (!bytes) return bytes.error();
  const uint8_t* p = bytes->data();
  FixedFileInfo f;
  // The pointers list the fields in stored order, each four bytes: 13 × 4 = 52.
  uint32_t* fields[] = {&f.signature,      &f.structVersion,  &f.fileVersionMS,   &f.fileVersionLS, &f.productVersionMS,
                        &f.productVersionLS, &f.fileFlagsMask, &f.fileFlags,     &f.fileOS,        &f.fileType,
                        &f.fileSubtype,    &f.fileDateMS,     &f.fileDateLS};
  for (uint32_t* field : fields) {
    *field = loadU32(p);
    p += 4;
  }
  if (f.signature != kFixedFileInfoSignature)
    return Error{reader.table() + ": fixed part signature " + hex(f.signature) + ", expected 0xfeef04bd"};
  return f;
}

Status readStringFileInfo(const ByteReader& reader, const Node& info, VersionBlock& block) {
  // Each child of StringFileInfo is a table that keeps its node's key, and each of that table's
  // children is one string.
  return forEachChild(reader, info, "string table", [&](const Node& tableNode) -> Status {
    StringTable table;
    table.key = tableNode.key;
    Status status = forEachChild(reader, tableNode, "string", [&](const Node& stringNode) -> Status {
      uint32_t unused = 0;
      std::string value;
      // An empty value is kept as an empty string without reading. Otherwise the text is read up
      // to its NUL within the string's node, not by valueLength.
      if (stringNode.valueLength != 0) {
        Result<std::string> text = readUtf16(reader, stringNode.valueOffset, stringNode.end,
                                             "value of \"" + stringNode.key + "\"", unused);
        if (!text) return text.error();
        value = std::move(*text);
      }
      table.strings.push_back(VersionString{stringNode.key, std::move(value)});
      return Ok{};
    });
    if (!status) return status;
    // A table is appended only once all its strings were read; any failure ends the whole decode.
    block.stringTables.push_back(std::move(table));
    return Ok{};
  });
}

Status readVarFileInfo(const ByteReader& reader, const Node& info, VersionBlock& block) {
  return forEachChild(reader, info, "var", [&](const Node& var) -> Status {
    // Vars under other keys are skipped without reading their values.
    if (var.key != "Translation") return Ok{};
    // The value is read as 4-byte language/code-page pairs, with valueLength taken as bytes: 8
    // gives two translations, and fewer than 4 trailing bytes are ignored.
    for (uint32_t at = 0; at + 4 <= var.valueLength; at += 4) {
      Result<uint16_t> language = reader.u16(var.valueOffset + at, "translation language");
      if (!language) return language.error();
      Result<uint16_t> codePage = reader.u16(var.valueOffset + at + 2, "translation code page");
      if (!codePage) return codePage.error();
      block.translations.push_back(Translation{*language, *codePage});
    }
    return Ok{};
  });
}

}  // namespace

const std::string* VersionBlock::findString(const std::string& key) const {
  // Returns the first match, searching tables and then strings in stored order. The pointer refers
  // into this block and stays valid only while the block is alive and unchanged.
  for (const StringTable& table : stringTables)
    for (const VersionString& s : table.strings)
      if (s.key == key) return &s.value;
  return nullptr;
}

std::string formatVersion(uint32_t mostSignificant, uint32_t leastSignificant) {
  return std::to_string(mostSignificant >> 16) + "." + std::to_string(mostSignificant & 0xFFFF) + "." +
         std::to_string(leastSignificant >> 16) + "." + std::to_string(leastSignificant & 0xFFFF);
}

Result<VersionBlock> decodeVersionBlock(std::span<const uint8_t> bytes, const std::string& name) {
  ByteReader reader(bytes, name);
  // The root's 16-bit wLength cannot describe more than 0xFFFF bytes; this bound also keeps every
  // offset sum far from uint32 overflow.
  if (bytes.size() > 0xFFFF)
    return Error{name + ": " + std::to_string(bytes.size()) + " bytes, more than a version block can describe"};
  Result<Node> root = readNode(reader, 0, uint32_t(bytes.size()), "VS_VERSION_INFO");
  if (!root) return root.error();
  if (root->key != "VS_VERSION_INFO")
    return Error{name + ": root key \"" + root->key + "\", expected \"VS_VERSION_INFO\""};

  VersionBlock block;
  Result<FixedFileInfo> fixed = readFixed(reader, *root);
  if (!fixed) return fixed.error();
  block.fixed = *fixed;

  // Children with other keys are ignored; a second StringFileInfo would append its tables to the
  // same block.
  Status status = forEachChild(reader, *root, "file info", [&](const Node& child) -> Status {
    if (child.key == "StringFileInfo") return readStringFileInfo(reader, child, block);
    if (child.key == "VarFileInfo") return readVarFileInfo(reader, child, block);
    return Ok{};
  });
  if (!status) return status.error();
  return block;
}

}  // namespace gb::res
