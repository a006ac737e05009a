// The line table through Debian's libdwarf. libdwarf is handed the DWARF
// sections as this layer found and bounded them (its object-access
// interface), never the file: it reads nothing outside the given bytes
// that our reader has not checked, and it is not built with the fuzzer's
// instrumentation, so it gets copies of exactly the sections' sizes.
#include <libdwarf/dwarf.h>
#include <libdwarf/libdwarf.h>

#include <map>
#include <mutex>
#include <optional>

#include "pe/source_lines.h"
#include "support/number_text.h"
#include "support/terminal_text.h"

namespace gb::pe {
namespace {

// The object libdwarf reads through kMethods: parallel vectors of section names and copies of
// their bytes, indexed by libdwarf's section index.
struct DwarfObject {
  // Index 0 is the empty section libdwarf expects first, as in an ELF file.
  std::vector<std::string> names{""};
  std::vector<std::vector<uint8_t>> bytes{{}};
};

// The name pointer points into names, so the DwarfObject must outlive the libdwarf session that
// reads it.
int sectionInfo(void* object, Dwarf_Half index, Dwarf_Obj_Access_Section* out, int*) {
  auto* o = static_cast<DwarfObject*>(object);
  if (index >= o->names.size()) return DW_DLV_NO_ENTRY;
  *out = {};
  out->type = index ? 1 : 0;  // program bits; the first one null
  out->size = o->bytes[index].size();
  out->name = o->names[index].c_str();
  return DW_DLV_OK;
}
// Little-endian, with 4-byte offsets and addresses: the DWARF is read as 32-bit.
Dwarf_Endianness byteOrder(void*) { return DW_OBJECT_LSB; }
Dwarf_Small lengthSize(void*) { return 4; }
Dwarf_Small pointerSize(void*) { return 4; }
// The count includes the empty section 0.
Dwarf_Unsigned sectionCount(void* object) { return static_cast<DwarfObject*>(object)->names.size(); }
// Hands libdwarf the copy's own storage; for the empty section 0 this is an empty vector's data.
int loadSection(void* object, Dwarf_Half index, Dwarf_Small** out, int*) {
  auto* o = static_cast<DwarfObject*>(object);
  if (index >= o->names.size()) return DW_DLV_NO_ENTRY;
  *out = o->bytes[index].data();
  return DW_DLV_OK;
}
const Dwarf_Obj_Access_Methods kMethods = {sectionInfo, byteOrder, lengthSize, pointerSize,
                                           sectionCount, loadSection, nullptr};

// Owns a libdwarf session and the errors it hands out.
class Session {
 public:
  ~Session() {
    // Only a session that dwarf_object_init_b opened is finished.
    if (dbg_) dwarf_object_finish(dbg_, nullptr);
  }
  Dwarf_Debug* dbg() { return &dbg_; }
  Dwarf_Error* err() { return &err_; }
  // The message of the last error, released.
  std::string failure() {
    // The error is released after its message is read. Callers also use failure() just to drop an
    // error that only means "absent".
    std::string text = err_ ? dwarf_errmsg(err_) : "no detail";
    if (err_) dwarf_dealloc(dbg_, err_, DW_DLA_ERROR);
    err_ = nullptr;
    return text;
  }

 private:
  Dwarf_Debug dbg_ = nullptr;
  Dwarf_Error err_ = nullptr;
};

// A source path relative to the folder it was compiled in.
std::string relativeTo(std::string path, const std::string& folder) {
  // Strips the folder and the following slash only on a full path component match. With folder
  // /src, /src/a.c becomes a.c, while /srcx/a.c and /src/ are left whole.
  if (!folder.empty() && path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/')
    path.erase(0, folder.size() + 1);
  return path;
}

// libdwarf aborts on an error it cannot hand back, so every call gets an
// error to fill; where an error only means "not there", it is dropped.
std::optional<Dwarf_Unsigned> unsignedAttribute(Session& s, Dwarf_Die die, Dwarf_Half name) {
  Dwarf_Attribute attribute = nullptr;
  // Both "no entry" and an error are treated as an absent attribute; failure() releases any error
  // that was set.
  if (dwarf_attr(die, name, &attribute, s.err()) != DW_DLV_OK) {
    s.failure();
    return std::nullopt;
  }
  Dwarf_Unsigned value = 0;
  const bool read = dwarf_formudata(attribute, &value, s.err()) == DW_DLV_OK;
  if (!read) s.failure();
  // The attribute is freed whether or not its value could be read.
  dwarf_dealloc(*s.dbg(), attribute, DW_DLA_ATTR);
  return read ? std::optional(value) : std::nullopt;
}

std::string compileFolder(Session& s, Dwarf_Die unit) {
  Dwarf_Attribute attribute = nullptr;
  std::string folder;
  if (dwarf_attr(unit, DW_AT_comp_dir, &attribute, s.err()) != DW_DLV_OK) {
    s.failure();
    return folder;
  }
  char* text = nullptr;
  // A missing or unreadable directory leaves the folder empty, and relativeTo then keeps paths
  // whole.
  if (dwarf_formstring(attribute, &text, s.err()) == DW_DLV_OK && text) folder = visibleText(text);
  else s.failure();
  dwarf_dealloc(*s.dbg(), attribute, DW_DLA_ATTR);
  return folder;
}

bool executableAt(const std::vector<Section>& sections, uint32_t rva) {
  for (const Section& s : sections)
    if (s.executable() && rva >= s.virtualAddress && rva - s.virtualAddress <= s.mappedSize()) return true;
  return false;
}

// Debugging entries visited for routines, at most, and how deep.
constexpr uint32_t kMaxEntries = 1u << 20;
constexpr int kMaxEntryDepth = 16;

// Collects the rows of each compilation unit's line table, and where its
// routines are defined.
struct Collector {
  // Subtracted from each address to give an rva that fits 32 bits.
  uint32_t imageBase;
  const std::vector<Section>& moduleSections;
  std::vector<LineRow> rows;
  // Each distinct path appears once. fileIndex maps a path to its position here, and rows and
  // routines both refer to files by that index.
  std::vector<std::string> files;
  std::map<std::string, uint32_t> fileIndex;
  // The total length of the distinct paths, checked against kMaxSourceNameBytes.
  uint64_t nameBytes = 0;
  std::vector<RoutinePlace> routines;
  // Counts entries across every unit, not per unit.
  uint32_t entries = 0;

  Result<uint32_t> indexOf(const std::string& path, const std::string& where) {
    // A path that is already known returns its earlier index without adding to nameBytes. A new
    // path gets files.size(), the index it takes when pushed.
    auto [place, added] = fileIndex.try_emplace(path, uint32_t(files.size()));
    if (added) {
      nameBytes += path.size();
      if (nameBytes > kMaxSourceNameBytes)
        return Error{"line table of " + where + ": file names past the " + std::to_string(kMaxSourceNameBytes >> 10) +
                     " KiB a module's lines may name"};
      files.push_back(path);
    }
    return place->second;
  }

  // The routines among `die` and its siblings (and inside namespaces and
  // classes), by their first instruction and declaration.
  Status addRoutines(Session& s, Dwarf_Die die, const std::vector<std::string>& sourceFiles,
                     const std::string& where, int depth) {
    Dwarf_Debug dbg = *s.dbg();
    while (die) {
      // On either limit the current die is freed before returning, as it is on every exit from
      // this loop.
      if (++entries > kMaxEntries || depth > kMaxEntryDepth) {
        dwarf_dealloc(dbg, die, DW_DLA_DIE);
        return Error{"debugging information of " + where + ": more than " + std::to_string(kMaxEntries) +
                     " entries or nested past " + std::to_string(kMaxEntryDepth) + " levels"};
      }
      Dwarf_Half tag = 0;
      // A tag that cannot be read stays 0, so the entry is neither a routine nor descended into,
      // but its siblings are still visited.
      if (dwarf_tag(die, &tag, s.err()) != DW_DLV_OK) s.failure();
      Dwarf_Addr low = 0;
      const bool hasLow = tag == DW_TAG_subprogram && dwarf_lowpc(die, &low, s.err()) == DW_DLV_OK;
      // This also runs for entries that are not routines, where no error was set.
      if (!hasLow) s.failure();
      std::optional<Dwarf_Unsigned> file, line;
      if (hasLow) file = unsignedAttribute(s, die, DW_AT_decl_file), line = unsignedAttribute(s, die, DW_AT_decl_line);
      // DW_AT_decl_file is 1-based into the unit's file list: file 1 names sourceFiles[0], and 0
      // or a number past the list is skipped. For example, imageBase 0x400000 and low 0x401230
      // give rva 0x1230.
      if (file && line && *file >= 1 && *file <= sourceFiles.size() && low >= imageBase &&
          low - imageBase <= UINT32_MAX && *line <= UINT32_MAX) {
        Result<uint32_t> index = indexOf(sourceFiles[*file - 1], where);
        if (!index) {
          dwarf_dealloc(dbg, die, DW_DLA_DIE);
          return index.error();
        }
        routines.push_back({uint32_t(low - imageBase), *index, uint32_t(*line)});
      }
      // Only namespaces, classes and structs are descended into, so routines nested inside other
      // routines are not collected.
      if (tag == DW_TAG_namespace || tag == DW_TAG_class_type || tag == DW_TAG_structure_type) {
        Dwarf_Die child = nullptr;
        if (dwarf_child(die, &child, s.err()) != DW_DLV_OK) s.failure();
        else if (Status st = addRoutines(s, child, sourceFiles, where, depth + 1); !st) {
            dwarf_dealloc(dbg, die, DW_DLA_DIE);
            return st;
          }
      }
      Dwarf_Die next = nullptr;
      // The current die is freed once its sibling is asked for. NO_ENTRY or an error ends the walk
      // at this level.
      const int res = dwarf_siblingof_b(dbg, die, true, &next, s.err());
      if (res == DW_DLV_ERROR) s.failure();
      dwarf_dealloc(dbg, die, DW_DLA_DIE);
      die = res == DW_DLV_OK ? next : nullptr;
    }
    return Ok{};
  }

  Status addUnitRoutines(Session& s, Dwarf_Die unit, const std::string& where) {
    char** names = nullptr;
    Dwarf_Signed count = 0;
    // Without a file list the unit's routines are skipped without error; its line rows have
    // already been read.
    if (dwarf_srcfiles(unit, &names, &count, s.err()) != DW_DLV_OK) {
      s.failure();
      return Ok{};
    }
    const std::string folder = compileFolder(s, unit);
    std::vector<std::string> sourceFiles;
    for (Dwarf_Signed i = 0; i < count; ++i) {
      sourceFiles.push_back(relativeTo(visibleText(names[i] ? names[i] : ""), folder));
      // Each name is released, then the list, as libdwarf's allocation rules require.
      dwarf_dealloc(*s.dbg(), names[i], DW_DLA_STRING);
    }
    dwarf_dealloc(*s.dbg(), names, DW_DLA_LIST);
    Dwarf_Die child = nullptr;
    if (dwarf_child(unit, &child, s.err()) != DW_DLV_OK) {
      s.failure();
      return Ok{};
    }
    return addRoutines(s, child, sourceFiles, where, 0);
  }

  // Reads the unit's line rows first, then its routines. A unit without a line table adds neither.
  Status addUnit(Session& s, Dwarf_Die unit, uint64_t unitNumber) {
    const std::string where = "compilation unit " + std::to_string(unitNumber);
    Dwarf_Unsigned version = 0;
    Dwarf_Small tableCount = 0;
    Dwarf_Line_Context context = nullptr;
    int res = dwarf_srclines_b(unit, &version, &tableCount, &context, s.err());
    if (res == DW_DLV_NO_ENTRY) return Ok{};
    if (res != DW_DLV_OK) return Error{"line table of " + where + ": " + s.failure()};
    Status status = readRows(s, unit, context, where);
    // The line context is released before any error from readRows is returned.
    dwarf_srclines_dealloc_b(context);
    if (!status) return status;
    return addUnitRoutines(s, unit, where);
  }

  Status readRows(Session& s, Dwarf_Die unit, Dwarf_Line_Context context, const std::string& where) {
    Dwarf_Line* lines = nullptr;
    Dwarf_Signed count = 0;
    if (dwarf_srclines_from_linecontext(context, &lines, &count, s.err()) != DW_DLV_OK)
      return Error{"line table of " + where + ": " + s.failure()};
    // The cap is checked by subtracting rows.size() rather than adding to count, so a huge count
    // cannot wrap. With 100 rows already held, at most kMaxLineRows - 100 more are accepted.
    if (count < 0 || uint64_t(count) > kMaxLineRows - rows.size())
      return Error{"line table of " + where + ": more than the " + std::to_string(kMaxLineRows) +
                   " rows a module's lines may have"};
    const std::string folder = compileFolder(s, unit);
    for (Dwarf_Signed i = 0; i < count; ++i) {
      Dwarf_Addr address = 0;
      Dwarf_Unsigned line = 0;
      Dwarf_Bool end = false;
      char* source = nullptr;
      // A row that cannot be read fails the whole table, and the error names the row's index.
      if (dwarf_lineaddr(lines[i], &address, s.err()) != DW_DLV_OK ||
          dwarf_lineno(lines[i], &line, s.err()) != DW_DLV_OK ||
          dwarf_lineendsequence(lines[i], &end, s.err()) != DW_DLV_OK ||
          dwarf_linesrc(lines[i], &source, s.err()) != DW_DLV_OK)
        return Error{"line table of " + where + ", row " + std::to_string(i) + ": " + s.failure()};
      std::string path = relativeTo(visibleText(source ? source : ""), folder);
      dwarf_dealloc(*s.dbg(), source, DW_DLA_STRING);
      // Rows more than 4 GiB above imageBase, or below it, are dropped without error, and their
      // paths are never added to files.
      if (address < imageBase || address - imageBase > UINT32_MAX) continue;
      const uint32_t rva = uint32_t(address - imageBase);
      if (!executableAt(moduleSections, rva)) continue;  // not the module's code
      Result<uint32_t> index = indexOf(path, where);
      if (!index) return index.error();
      // A line number too large for 32 bits is stored as 0 rather than truncated.
      rows.push_back({rva, *index, line > UINT32_MAX ? 0 : uint32_t(line), bool(end)});
    }
    return Ok{};
  }
};

}  // namespace

// Copies each section, hands them to libdwarf through kMethods and walks every compilation unit. A
// module without .debug_info, or one in which libdwarf finds no DWARF, yields an empty table
// rather than an error.
Result<LineTable> readLineTable(const std::vector<DebugSection>& sections, uint32_t imageBase,
                                const std::vector<Section>& moduleSections) {
  // Debian's libdwarf is not safe to enter from two threads at once (test -j
  // reads each scenario's module in a thread of its own): one reader at a time.
  static std::mutex libdwarfInUse;
  std::lock_guard<std::mutex> oneReader(libdwarfInUse);
  // object is declared before s, so the session is finished before the section copies it reads are
  // destroyed.
  DwarfObject object;
  bool hasInfo = false;
  for (const DebugSection& section : sections) {
    object.names.push_back(section.name);
    object.bytes.emplace_back(section.bytes.begin(), section.bytes.end());
    hasInfo |= section.name == ".debug_info";
  }
  if (!hasInfo) return LineTable{};
  Dwarf_Obj_Access_Interface access{&object, &kMethods};
  Session s;
  int res = dwarf_object_init_b(&access, nullptr, nullptr, DW_GROUPNUMBER_ANY, s.dbg(), s.err());
  if (res == DW_DLV_NO_ENTRY) return LineTable{};
  if (res != DW_DLV_OK) return Error{"debugging information: " + s.failure()};

  // Starts with empty rows, files, index and routines, and with both counters at 0.
  Collector collector{imageBase, moduleSections, {}, {}, {}, 0, {}, 0};
  // kMaxLineRows also bounds the number of units visited.
  for (uint64_t unit = 0; unit < kMaxLineRows; ++unit) {
    Dwarf_Unsigned next = 0;
    Dwarf_Half unitType = 0;
    res = dwarf_next_cu_header_d(*s.dbg(), true, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, &next, &unitType, s.err());
    if (res == DW_DLV_NO_ENTRY) break;
    if (res != DW_DLV_OK) return Error{"debugging information: compilation unit " + std::to_string(unit) + ": " + s.failure()};
    Dwarf_Die die = nullptr;
    // Given a null die, dwarf_siblingof_b returns the current unit's own entry, which addUnit
    // reads as the compilation unit.
    res = dwarf_siblingof_b(*s.dbg(), nullptr, true, &die, s.err());
    if (res == DW_DLV_ERROR)
      return Error{"debugging information: compilation unit " + std::to_string(unit) + ": " + s.failure()};
    if (res == DW_DLV_NO_ENTRY) continue;
    Status status = collector.addUnit(s, die, unit);
    // The unit's die is freed before any error from addUnit is returned.
    dwarf_dealloc(*s.dbg(), die, DW_DLA_DIE);
    if (!status) return status.error();
  }
  return LineTable(std::move(collector.rows), std::move(collector.files), std::move(collector.routines));
}

}  // namespace gb::pe
