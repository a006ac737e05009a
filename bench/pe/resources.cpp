// The resource directory: a tree of three levels (type, name or id,
// language) whose leaves are data entries giving the RVA, size and code page
// of each resource. Offsets inside the tree are relative to its start;
// entries with the high bit set name a subdirectory (or, in the name field, a
// counted UTF-16 string).
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "pe/pe_internal.h"
#include "support/byte_reader.h"
#include "support/number_text.h"
#include "support/utf16.h"

namespace gb::pe::detail {
namespace {

// A directory header is 16 bytes; its last two 16-bit fields, at 12 and 14, count the named
// entries and then the numbered ones that follow it.
constexpr uint32_t kDirectoryHeaderSize = 16;
// Each entry is two 32-bit fields: the name or id, then the target offset, which is flagged by
// kHighBit when it leads to a subdirectory.
constexpr uint32_t kEntrySize = 8;
// A data entry holds the RVA, the size and the code page at offsets 0, 4 and 8; the walker does
// not read its last 4 bytes.
constexpr uint32_t kDataEntrySize = 16;
constexpr uint32_t kHighBit = 0x80000000;
constexpr unsigned kLevels = 3;
// Bounds the walk by the file: every directory is visited once (a directory
// two entries point at is refused, so sharing cannot multiply the work), the
// entries of all directories together and the leaves are capped. A gauge
// module holds a handful of resources.
constexpr size_t kMaxResourceEntries = 0x10000;
// Leaves past this count are an error rather than being dropped, so the 1025th data entry ends the
// whole walk.
constexpr size_t kMaxResources = 1024;

// `level` must be below kLevels. visitEntry asks for level + 1 only after it has ruled out a
// subdirectory below the language level.
const char* levelName(unsigned level) {
  static const char* const names[kLevels] = {"type", "name", "language"};
  return names[level];
}

// Walks the tree depth first and appends one Resource per leaf to the file's resources. The
// Resource passes by value, so each branch carries its own copy of the type and id its ancestors
// set.
class TreeWalker {
 public:
  TreeWalker(PeFile& file, std::span<const uint8_t> tree)
      : file_(file), tree_(tree, "resource directory") {}

  // Checks a directory in this order: the header fits, all its entries fit, and the shared entry
  // cap still holds. Only then does it visit any entry. For example, 2 named and 3 numbered
  // entries give 40 bytes starting at offset + 16.
  Status walk(uint32_t offset, unsigned level, Resource resource) {
    if (!tree_.contains(offset, kDirectoryHeaderSize))
      return Error{"resource directory: " + std::string(levelName(level)) +
                   " directory at offset " + hex(offset) + " lies outside the " +
                   hex(tree_.size()) + "-byte resource section"};
    const uint8_t* header = tree_.bytes().data() + offset;
    uint32_t count = uint32_t(loadU16(header + 12)) + loadU16(header + 14);
    uint64_t entriesOffset = uint64_t(offset) + kDirectoryHeaderSize;
    // The span is computed in 64 bits, so a directory near the 4 GiB offset limit cannot wrap into
    // a small, seemingly valid range.
    if (!tree_.contains(entriesOffset, uint64_t(count) * kEntrySize))
      return Error{"resource directory: " + hex(count) + " entries of the directory at offset " +
                   hex(offset) + " run past the end of the " + hex(tree_.size()) +
                   "-byte resource section"};
    // The count is added before any entry is visited, so one oversized directory is refused
    // unread.
    entriesSeen_ += count;
    if (entriesSeen_ > kMaxResourceEntries)
      return Error{"resource directory: more than " + hex(kMaxResourceEntries) +
                   " entries; the tree is malformed or hostile"};

    // The offset stays on the stack only while this directory's entries are visited. The cycle
    // test at 99 compares against exactly this chain.
    ancestors_.push_back(offset);
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t entryOffset = entriesOffset + uint64_t(i) * kEntrySize;
      if (auto status = visitEntry(uint32_t(entryOffset), level, resource); !status)
        return status;
    }
    ancestors_.pop_back();
    return Ok{};
  }

 private:
  Status visitEntry(uint32_t entryOffset, unsigned level, Resource resource) {
    const uint8_t* entry = tree_.bytes().data() + entryOffset;
    uint32_t nameField = loadU32(entry);
    uint32_t dataField = loadU32(entry + 4);
    std::string where = "resource directory: " + std::string(levelName(level)) +
                        " entry at offset " + hex(entryOffset);

    std::string name;
    // A named entry stores its id as 0 and keeps the string; a numbered entry leaves the name
    // empty.
    if (nameField & kHighBit) {
      if (level == 2) return Error{where + " is named; a language must be a number"};
      auto text = readName(nameField & ~kHighBit, where);
      if (!text) return text.error();
      name = std::move(*text);
    }
    uint32_t id = (nameField & kHighBit) ? 0 : nameField;
    if (level == 0) {
      resource.type = id;
      resource.typeName = name;
    } else if (level == 1) {
      resource.id = id;
      resource.idName = name;
    } else {
      resource.language = id;
    }

    // Both kinds of target are offsets from the start of the tree, not RVAs.
    uint32_t target = dataField & ~kHighBit;
    if (dataField & kHighBit) {
      if (level + 1 == kLevels)
        return Error{where + " points at a subdirectory " + hex(target) +
                     ", deeper than three levels"};
      // The ancestor test catches a loop back up the current chain. The visited_ test then catches
      // a directory reached a second time from anywhere.
      if (std::find(ancestors_.begin(), ancestors_.end(), target) != ancestors_.end())
        return Error{where + " points back at the directory at offset " + hex(target) +
                     " (a cycle)"};
      if (!visited_.insert(target).second)
        return Error{where + " points at the " + levelName(level + 1) + " directory at offset " + hex(target) +
                     ", which another entry already leads to (shared directories are refused)"};
      return walk(target, level + 1, std::move(resource));
    }
    // At the type and name levels, a leaf would give a Resource without a language, so it is
    // refused.
    if (level + 1 < kLevels)
      return Error{where + " points at a data entry " + hex(target) +
                   "; a subdirectory is expected above the language level"};
    return readDataEntry(target, where, std::move(resource));
  }

  // Reads a counted string: a 16-bit length in UTF-16 units, then length × 2 bytes. A length of 4
  // takes bytes offset + 2 through offset + 9.
  Result<std::string> readName(uint32_t offset, const std::string& where) {
    auto length = tree_.u16(offset, "name");
    if (!length)
      return Error{where + " has its name at offset " + hex(offset) + ", outside the " +
                   hex(tree_.size()) + "-byte resource section"};
    auto text = tree_.span(uint64_t(offset) + 2, uint64_t(*length) * 2, "name");
    if (!text)
      return Error{where + " has a name of " + hex(*length) + " characters at offset " +
                   hex(offset) + " running past the end of the " + hex(tree_.size()) +
                   "-byte resource section"};
    return utf16ToUtf8(*text);
  }

  Status readDataEntry(uint32_t offset, const std::string& where, Resource resource) {
    auto entry = tree_.span(offset, kDataEntrySize, "data entry");
    if (!entry)
      return Error{where + " points at a data entry " + hex(offset) + " outside the " +
                   hex(tree_.size()) + "-byte resource section"};
    resource.dataRva = loadU32(entry->data());
    resource.size = loadU32(entry->data() + 4);
    resource.codePage = loadU32(entry->data() + 8);
    // The resource's bytes are only checked to lie in the file; they are not kept. The cap test
    // follows, so an out-of-file leaf reports its own fault first.
    auto data = fileBytesAtRva(file_, resource.dataRva, resource.size,
                               "resource directory: data entry at offset " + hex(offset) + ":");
    if (!data) return data.error();
    if (file_.resources.size() == kMaxResources)
      return Error{where + " is resource " + std::to_string(kMaxResources + 1) + "; a module may hold at most " +
                   std::to_string(kMaxResources) + " resources"};
    file_.resources.push_back(std::move(resource));
    return Ok{};
  }

  PeFile& file_;
  ByteReader tree_;
  std::vector<uint32_t> ancestors_;
  // The root's offset is seeded here. Since the root is always an ancestor, a pointer back to 0 is
  // reported as a cycle.
  std::unordered_set<uint32_t> visited_{0};
  size_t entriesSeen_ = 0;
};

}  // namespace

// A missing directory slot, or an RVA and size of zero, means the module has no resources.
// Otherwise the walk starts at offset 0, level 0, with an empty Resource.
Status parseResources(PeFile& file) {
  if (file.directories.size() <= kResourceDirectory) return Ok{};
  DataDirectory directory = file.directories[kResourceDirectory];
  if (directory.rva == 0 && directory.size == 0) return Ok{};
  auto tree = fileBytesAtRva(file, directory.rva, directory.size, "resource directory:");
  if (!tree) return tree.error();
  return TreeWalker(file, *tree).walk(0, 0, Resource{});
}

}  // namespace gb::pe::detail
