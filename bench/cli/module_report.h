// What `gaugebench inspect` shows of a module: its exports and its records
// as the host finds them, the mouse-area list that GaugeInstall hands over,
// as text or as JSON.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/gauge_host.h"
#include "host/module_records.h"

namespace gb::cli {

struct ModuleReport {
  std::string path;
  std::unique_ptr<host::GaugeHost> host;  // the module, installed once
  std::vector<host::ImportEntryInfo> importTable;  // as the file holds it
  host::LinkageInfo linkage;
  host::GaugeHeaderInfo header;
  std::vector<host::ElementInfo> elements;
  host::ServiceLog installCalls;
  uint32_t mouseList = 0;
  std::vector<host::MouseAreaInfo> mouseAreas;
};

// Loads the module, decodes its records, then runs GaugeInstall once to find
// the mouse-area list.
// `symbols` names an unstripped image of the module (empty: MODULE.sym
// beside it, if there).
Result<ModuleReport> buildModuleReport(const std::string& path, const std::string& symbols = "",
                                      const std::vector<std::string>& hostModels = {});

std::string formatReport(const ModuleReport& report);
nlohmann::ordered_json reportJson(const ModuleReport& report);

}  // namespace gb::cli
