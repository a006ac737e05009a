// Everything a gauge module's source needs from the kit: the records, the
// host's services and the two exports, the calling conventions, and the
// builders. For the 32-bit gauge build (the gaugebench CMake package's
// add_gauge_module); gaugebench/layout.h alone is for any compiler.
#pragma once

#include "gaugebench/builders.h"
#include "gaugebench/elements.h"
#include "gaugebench/gauge_header.h"
#include "gaugebench/layout.h"
#include "gaugebench/module_var.h"
#include "gaugebench/mouse_area.h"
#include "gaugebench/services.h"
#include "gaugebench/signatures.h"
