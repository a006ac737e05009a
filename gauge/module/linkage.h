// The module's boundary: its one gauge header and name, the two module
// hooks and the seven gauge routines. The records' types, the host's service
// table and the two exports (Linkage, ImportTable) are the kit's.
#pragma once

#include <stdint.h>

#include "gaugebench/gauge.h"
#include "record_layout.h"

namespace quandel {

using gaugebench::GaugeHeaderRecord;
using gaugebench::panelServices;

extern GaugeHeaderRecord GaugeHeader;
extern char GaugeName[];

void __stdcall ModuleInit();
void __stdcall ModuleDeinit();

void __stdcall GaugeQuery();
void __stdcall GaugeInstall(uint32_t installArgument);
void __stdcall GaugeInitialize();
void __stdcall GaugeUpdate();
void __stdcall GaugeGenerate(uint32_t generateArgument);
void __stdcall GaugeDraw();
void __stdcall GaugeKill();

}  // namespace quandel
