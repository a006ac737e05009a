/*
 * Decides whether a module is quandel.gau by loading it in a host with default options and
 * checking its records. It checks the gauge name in the header, then the element chain's kinds and
 * resource ids in order, then, after install, that exactly three child mouse areas have non-zero
 * handlers. Any mismatch returns false. Only a failure to load, decode or install returns an
 * error.
 */
#include "stats/module_identity.h"

#include <memory>
#include <utility>
#include <vector>

#include "host/gauge_host.h"
#include "host/module_records.h"
#include "gaugebench/layout.h"

namespace gb::stats {

namespace layout = gaugebench::layout;

Result<bool> isQuandelModule(const std::string& modulePath) {
  Result<std::unique_ptr<host::GaugeHost>> loaded = host::GaugeHost::load(modulePath, {});
  if (!loaded) return loaded.error();
  host::GaugeHost& host = **loaded;
  Result<host::GaugeHeaderInfo> header = host::decodeGaugeHeader(host.engine(), host.entryPoints().gaugeHeader);
  if (!header) return header.error();
  if (header->name != "Marvik Talmerend  by Y Pellam") return false;
  Result<std::vector<host::ElementInfo>> chain = host::decodeElementChain(host.engine(), header->head);
  if (!chain) return chain.error();
  // Four elements are expected in exactly this order. A chain of another length, or any element
  // out of place, is not quandel.gau.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{layout::kStaticImage, 0x1000},
                                                               {layout::kMovingImage, 0x4500},
                                                               {layout::kSlider, 0x2000},
                                                               {layout::kSlider, 0x4000}};
  if (chain->size() != expected.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i)
    if ((*chain)[i].kind != expected[i].first || (*chain)[i].resourceId != expected[i].second) return false;
  // The gauge is installed only after the name and chain checks pass, and the mouse list is read
  // only after install.
  if (Status s = host.gaugeInstall(0); !s) return s.error();
  Result<std::vector<host::MouseAreaInfo>> areas = host::decodeMouseAreas(host.engine(), host.mouseList());
  if (!areas) return areas.error();
  size_t handlers = 0;
  for (const host::MouseAreaInfo& area : *areas) handlers += area.kind == layout::kChild && area.handler != 0;
  return handlers == 3;
}

}  // namespace gb::stats
