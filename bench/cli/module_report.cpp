/*
 * Builds and prints the inspect report for a gauge module. buildModuleReport loads the module into
 * a host that draws no pixels, decodes the import table from the file and the linkage, gauge
 * header and element chain from the loaded engine, then runs GaugeInstall(0) once to capture its
 * service calls and mouse-area list. formatReport and reportJson read the same report and its host
 * to render it as aligned text or as ordered JSON; both describe addresses through the engine and
 * show zero as null.
 */
#include "cli/module_report.h"

#include <cstdio>
#include <sstream>

#include "host/host_model_reader.h"
#include "host/mouse_area_json.h"
#include "gaugebench/layout.h"
#include "support/number_text.h"
#include "support/terminal_text.h"

namespace gb::cli {

namespace layout = gaugebench::layout;
using nlohmann::ordered_json;

// Each decoding step stops at its first error, which comes back prefixed with the module's path;
// host-model and load errors come back without that prefix.
Result<ModuleReport> buildModuleReport(const std::string& path, const std::string& symbols,
                                      const std::vector<std::string>& hostModels) {
  ModuleReport report;
  report.path = path;
  // The host model is resolved from hostModels first; its error is returned as is, before the
  // module is touched.
  Result<std::shared_ptr<const host::HostModel>> model = host::hostModelWith(hostModels);
  if (!model) return model.error();
  host::GaugeHost::Options options;
  options.model = *model;
  options.symbols = symbols;
  options.pixels = false;  // the report draws nothing
  Result<std::unique_ptr<host::GaugeHost>> host = host::GaugeHost::load(path, options);
  if (!host) return host.error();
  // The report owns the host from here; h and m refer to it through report.host.
  report.host = std::move(*host);
  const host::GaugeHost& h = *report.host;
  const machine::Engine& m = h.engine();
  auto fail = [&](const Error& e) { return withContext(path, e); };

  // The import table is read from the file's bytes at the export's RVA, not from the loaded
  // engine, so it shows the values as the file holds them.
  const pe::Export* importTable = h.file().findExport("ImportTable");
  Result<std::vector<host::ImportEntryInfo>> imports = host::decodeImportTableInFile(h.file(), importTable->rva);
  if (!imports) return fail(imports.error());
  report.importTable = std::move(*imports);
  // The linkage and gauge header are decoded from the engine at the addresses the host found as
  // entry points.
  Result<host::LinkageInfo> linkage = host::decodeLinkage(m, h.entryPoints().linkage);
  if (!linkage) return fail(linkage.error());
  report.linkage = std::move(*linkage);
  Result<host::GaugeHeaderInfo> header = host::decodeGaugeHeader(m, h.entryPoints().gaugeHeader);
  if (!header) return fail(header.error());
  report.header = std::move(*header);
  // The element chain starts at the header's head field.
  Result<std::vector<host::ElementInfo>> elements = host::decodeElementChain(m, report.header.head);
  if (!elements) return fail(elements.error());
  report.elements = std::move(*elements);

  // Install runs after the records are decoded, so the report shows them as loaded; the service
  // log and mouse list are read right after it.
  if (Status s = report.host->gaugeInstall(0); !s) return fail(s.error());
  report.installCalls = h.log();
  report.mouseList = h.mouseList();
  // A zero mouse list means GaugeInstall handed none over; the areas then stay empty.
  if (report.mouseList) {
    Result<std::vector<host::MouseAreaInfo>> areas = host::decodeMouseAreas(m, report.mouseList);
    if (!areas) return fail(areas.error());
    report.mouseAreas = std::move(*areas);
  }
  return report;
}

std::string formatReport(const ModuleReport& report) {
  const machine::Engine& m = report.host->engine();
  const pe::PeFile& file = report.host->file();
  // at shows 0 as null and any other address as the engine describes it; every address field below
  // goes through it.
  auto at = [&](uint32_t address) { return address ? m.describeAddress(address) : std::string("null"); };
  std::ostringstream out;

  // The module's own text, and its file's name, are shown escaped: each stays on its line.
  out << visibleText(report.path) << ": PE32 " << (file.isDll() ? "DLL" : "executable") << " for i386, image base "
      << hex(file.imageBase) << ", " << file.sections.size() << " sections, " << file.relocations.size()
      << " relocations, timestamp " << file.timeDateStamp << "\n";
  out << "loaded at " << hex(m.moduleBase()) << "\n\n";

  out << "exports of \"" << visibleText(file.exports.dllName) << "\" (ordinal base " << file.exports.ordinalBase << "):\n";
  for (const pe::Export& e : file.exports.entries)
    out << "  " << e.ordinal << "  " << (e.name.empty() ? "(no name)" : visibleText(e.name)) << "  rva " << hex(e.rva) << "\n";

  out << "\nImportTable at " << at(report.host->entryPoints().importTable) << " (as in the file):\n";
  for (size_t i = 0; i < report.importTable.size(); ++i)
    out << "  [" << i << "] importId " << hex(report.importTable[i].importId) << "  tableAddress "
        << hex(report.importTable[i].tableAddress) << "\n";

  const host::LinkageInfo& l = report.linkage;
  out << "\nLinkage at " << at(l.address) << ":\n"
      << "  linkageId     " << l.linkageId << "\n"
      << "  initHook      " << at(l.initHook) << "\n"
      << "  deinitHook    " << at(l.deinitHook) << "\n"
      << "  reserved      " << l.reserved[0] << " " << l.reserved[1] << " " << l.reserved[2] << "\n"
      << "  gaugeHeaders ";
  // Each header address follows on the same line, and a closing null ends the list whether or not
  // any were found.
  for (uint32_t g : l.gaugeHeaders) out << " " << at(g);
  out << " null\n";

  const host::GaugeHeaderInfo& h = report.header;
  out << "\ngauge header at " << at(h.address) << ":\n"
      << "  formatNumber  " << h.formatNumber << "\n"
      << "  name          \"" << visibleText(h.name) << "\" at " << at(h.nameAddress) << "\n"
      << "  elementList   " << at(h.elementList) << " holding " << at(h.head) << "\n"
      << "  query         " << at(h.query) << "\n"
      << "  install       " << at(h.install) << "\n"
      << "  initialize    " << at(h.initialize) << "\n"
      << "  update        " << at(h.update) << "\n"
      << "  generate      " << at(h.generate) << "\n"
      << "  draw          " << at(h.draw) << "\n"
      << "  kill          " << at(h.kill) << "\n"
      << "  host fields  ";
  // Host fields print as plain numbers, without address descriptions.
  for (uint32_t v : h.hostFields) out << " " << v;
  out << "\n";

  out << "\nelement chain (" << report.elements.size() << " elements, drawing order):\n";
  for (size_t i = 0; i < report.elements.size(); ++i) {
    const host::ElementInfo& e = report.elements[i];
    out << "  [" << i << "] " << host::elementKindName(e.kind) << " (kind " << e.kind << ", " << e.size
        << " bytes) at " << at(e.address) << "\n"
        << "      resourceId " << hex(e.resourceId) << "  x " << e.x << "  y " << e.y << "  imageFlags "
        << hex(e.imageFlags) << "\n"
        << "      gaugeHeader " << at(e.gaugeHeader) << "  image " << hex(e.image) << "\n"
        << "      nextList " << at(e.nextList);
    // The next list is followed only when its pointer is nonzero; otherwise only its null pointer
    // is shown. Its entries close with null as above.
    if (e.nextList) {
      out << " ->";
      for (uint32_t n : e.next) out << " " << at(n);
      out << " null";
    }
    out << "\n      failureList " << at(e.failureList);
    if (e.failureList) {
      out << " ->";
      // Failures print as (key, action) pairs with no closing null.
      for (const host::FailureInfo& f : e.failures) out << " (key " << f.key << ", action " << f.action << ")";
    }
    out << "\n";
    // Prints one axis line only when the axis is present; a moving image shows its min and max,
    // any other kind its scale, and every axis its token's label and value.
    auto axis = [&](const char* name, const std::optional<host::AxisInfo>& a) {
      if (!a) return;
      out << "      " << name << " at " << at(a->address) << ": token " << report.host->variableLabel(a->variable.token)
          << "  callback "
          << at(a->callback);
      if (e.kind == layout::kMovingImage)
        out << "  min " << formatNumber(a->min) << "  max " << formatNumber(a->max);
      else
        out << "  scale " << formatNumber(a->scale);
      out << "  value " << formatNumber(a->variable.value) << "\n";
    };
    axis("xAxis", e.xAxis);
    axis("yAxis", e.yAxis);
  }

  out << "\nGaugeInstall(0) called:\n";
  // Each install call prints as service(args), a zero argument as 0 and any other through
  // describeAddress.
  for (const machine::ServiceCall& call : report.installCalls) {
    out << "  " << call.service << "(";
    for (size_t i = 0; i < call.args.size(); ++i)
      out << (i ? ", " : "") << (call.args[i] ? m.describeAddress(call.args[i]) : "0");
    out << ")\n";
  }

  out << "\nmouse areas at " << at(report.mouseList) << ":\n";
  // The header's columns line up with the snprintf widths below: e.g. x and y take four
  // characters, width, height and cursor six.
  out << "  #  kind          x    y  width height cursor helpId  flags       eventId handler                    userData\n";
  for (size_t i = 0; i < report.mouseAreas.size(); ++i) {
    const host::MouseAreaInfo& a = report.mouseAreas[i];
    // 256 bytes holds a row; snprintf cuts a longer one (e.g. one with a long handler description)
    // rather than writing past the buffer.
    char line[256];
    std::snprintf(line, sizeof line, "  %-2zu %-12s %4d %4d %6d %6d %6d %6u  0x%08x %7u %-26s %u\n", i,
                  host::mouseAreaKindName(a.kind).c_str(), a.x, a.y, a.width, a.height, a.cursor, a.helpId,
                  a.flags, a.eventId, at(a.handler).c_str(), a.userData);
    out << line;
  }
  return out.str();
}

// Same content as formatReport as ordered JSON, keys in insertion order; addresses become objects
// holding the raw number and its description, and zero becomes null.
ordered_json reportJson(const ModuleReport& report) {
  const machine::Engine& m = report.host->engine();
  const pe::PeFile& file = report.host->file();
  auto addr = [&](uint32_t address) -> ordered_json {
    if (!address) return nullptr;
    return ordered_json{{"address", address}, {"where", m.describeAddress(address)}};
  };
  ordered_json j;
  j["path"] = report.path;
  j["fileKind"] = file.isDll() ? "DLL" : "executable";
  j["imageBase"] = file.imageBase;
  j["sections"] = file.sections.size();
  j["relocations"] = file.relocations.size();
  j["loadedAt"] = m.moduleBase();
  j["timeDateStamp"] = file.timeDateStamp;
  j["exports"]["dllName"] = file.exports.dllName;
  j["exports"]["ordinalBase"] = file.exports.ordinalBase;
  j["exports"]["entries"] = ordered_json::array();
  // Export names go out as raw strings; bytes that are not UTF-8 are left to the caller's dump and
  // its error handler.
  for (const pe::Export& e : file.exports.entries)
    j["exports"]["entries"].push_back({{"ordinal", e.ordinal}, {"name", e.name}, {"rva", e.rva}});
  j["importTable"] = ordered_json::array();
  for (const host::ImportEntryInfo& e : report.importTable)
    j["importTable"].push_back({{"importId", e.importId}, {"tableAddress", e.tableAddress}});
  const host::LinkageInfo& l = report.linkage;
  j["linkage"] = {{"at", addr(l.address)},
                  {"linkageId", l.linkageId},
                  {"initHook", addr(l.initHook)},
                  {"deinitHook", addr(l.deinitHook)},
                  {"reserved", {l.reserved[0], l.reserved[1], l.reserved[2]}},
                  {"gaugeHeaders", ordered_json::array()}};
  // Header addresses are appended after the object is built; unlike the text there is no closing
  // null.
  for (uint32_t g : l.gaugeHeaders) j["linkage"]["gaugeHeaders"].push_back(addr(g));
  const host::GaugeHeaderInfo& h = report.header;
  j["gaugeHeader"] = {{"at", addr(h.address)},       {"formatNumber", h.formatNumber},
                      {"name", h.name},              {"elementList", addr(h.elementList)},
                      {"head", addr(h.head)},        {"query", addr(h.query)},
                      {"install", addr(h.install)},  {"initialize", addr(h.initialize)},
                      {"update", addr(h.update)},    {"generate", addr(h.generate)},
                      {"draw", addr(h.draw)},        {"kill", addr(h.kill)},
                      {"hostFields", h.hostFields}};
  j["elements"] = ordered_json::array();
  for (const host::ElementInfo& e : report.elements) {
    ordered_json element = {{"at", addr(e.address)},       {"kind", e.kind},
                            {"kindName", host::elementKindName(e.kind)},
                            {"size", e.size},              {"resourceId", e.resourceId},
                            {"x", e.x},                    {"y", e.y},
                            {"imageFlags", e.imageFlags},  {"gaugeHeader", addr(e.gaugeHeader)},
                            {"image", e.image},            {"nextList", addr(e.nextList)},
                            {"next", ordered_json::array()}, {"failureList", addr(e.failureList)},
                            {"failures", ordered_json::array()}};
    for (uint32_t n : e.next) element["next"].push_back(addr(n));
    for (const host::FailureInfo& f : e.failures) element["failures"].push_back({{"key", f.key}, {"action", f.action}});
    // Dereferences a, so it is called only for present axes (checked below). Unlike the text it
    // gives the raw token, adding the model variable's name only when the model knows that token.
    auto axis = [&](const std::optional<host::AxisInfo>& a) -> ordered_json {
      ordered_json out = {{"at", addr(a->address)}, {"token", a->variable.token}};
      if (const host::ModelVariable* v = report.host->model().variable(a->variable.token)) out["name"] = v->name;
      out["callback"] = addr(a->callback);
      if (e.kind == layout::kMovingImage) {
        out["min"] = a->min;
        out["max"] = a->max;
      } else {
        out["scale"] = a->scale;
      }
      out["value"] = a->variable.value;
      return out;
    };
    if (e.xAxis) element["xAxis"] = axis(e.xAxis);
    if (e.yAxis) element["yAxis"] = axis(e.yAxis);
    j["elements"].push_back(element);
  }
  j["installCalls"] = ordered_json::array();
  for (const machine::ServiceCall& call : report.installCalls) {
    ordered_json where = ordered_json::array();
    // where keeps one entry per argument, aligned with args: "0" for zero, otherwise the address's
    // description.
    for (uint32_t arg : call.args) where.push_back(arg ? m.describeAddress(arg) : "0");
    j["installCalls"].push_back({{"service", call.service}, {"args", call.args}, {"where", where}});
  }
  j["mouseAreas"] = {{"at", addr(report.mouseList)}, {"records", ordered_json::array()}};
  for (const host::MouseAreaInfo& a : report.mouseAreas)
    j["mouseAreas"]["records"].push_back(host::mouseAreaJson(a, a.handler ? m.describeAddress(a.handler) : ""));
  return j;
}

}  // namespace gb::cli
