/*
 * Runs the inspect command: checks the bitmap folder if one is asked for, builds the module
 * report, optionally writes the module's bitmaps as PNGs, then prints the report and its resource
 * list as text or JSON. Every failure is written to err and returns exit status 1.
 */
#include <filesystem>
#include <ostream>

#include "cli/commands.h"
#include "cli/module_report.h"
#include "cli/resource_listing.h"
#include "support/output_file.h"

namespace gb::cli {

int runInspect(const InspectOptions& options, std::ostream& out, std::ostream& err) {
  // The folder is checked before the module is loaded, so a bad --bitmaps path fails before any
  // loading work.
  if (!options.bitmapDir.empty())
    if (Status s = checkOutputFolder(options.bitmapDir); !s) {
      err << "gaugebench: --bitmaps: " << s.error().message << "\n";
      return 1;
    }
  Result<ModuleReport> report = buildModuleReport(options.path, options.symbols, options.hostModels);
  if (!report) {
    err << "gaugebench: " << report.error().message << "\n";
    return 1;
  }
  if (!options.bitmapDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.bitmapDir, ec);
    if (ec) {
      err << "gaugebench: " << options.bitmapDir << ": cannot create the folder: " << ec.message() << "\n";
      return 1;
    }
    // The report's loaded file is reused, so the module is not read a second time.
    if (Status s = writeBitmapPngs(report->host->file(), options.bitmapDir, 1, {options.path}); !s) {
      err << "gaugebench: " << s.error().message << "\n";
      return 1;
    }
  }
  const std::vector<ResourceEntry> resources = listResources(report->host->file());
  if (options.json) {
    // Names come from the module and the command line as bytes; what is not
    // UTF-8 becomes U+FFFD so the output is always valid JSON.
    nlohmann::ordered_json j = reportJson(*report);
    j["resources"] = resourcesJson(resources);
    out << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  } else {
    out << formatReport(*report);
    out << "\n" << describeResources(resources);
  }
  return 0;
}

}  // namespace gb::cli
