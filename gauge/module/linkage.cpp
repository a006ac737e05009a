// Linkage, ImportTable, the gauge header and its name.
#include "module/linkage.h"

#include "picture/element_records.h"

namespace quandel {

constinit char GaugeName[] = "Marvik Talmerend  by Y Pellam";

constinit GaugeHeaderRecord GaugeHeader = gaugebench::gaugeHeader(GaugeName, &ElementListHead,
                                                                  {.query = GaugeQuery,
                                                                   .install = GaugeInstall,
                                                                   .initialize = GaugeInitialize,
                                                                   .update = GaugeUpdate,
                                                                   .generate = GaugeGenerate,
                                                                   .draw = GaugeDraw,
                                                                   .kill = GaugeKill});

}  // namespace quandel

constinit gaugebench::LinkageRecord Linkage =
    gaugebench::linkage(&quandel::GaugeHeader, quandel::ModuleInit, quandel::ModuleDeinit);

// The host stores the address of its service table into the first entry.
constinit gaugebench::ImportTableRecord ImportTable = gaugebench::importTable();
