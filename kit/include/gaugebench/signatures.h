// How the host calls a gauge: every routine, hook, click handler and value
// callback is stdcall (the callee removes its arguments), and a handler takes
// two words that the host passes, whether it reads them or not. A gauge that
// declares one with another convention or arity unbalances the host's stack.
#pragma once

#include <stdint.h>

namespace gaugebench {

struct ModuleVar;

// The gauge header's routines: query, initialize, update, draw and kill take
// nothing; install and generate take one word from the host.
using GaugeRoutine = void(__stdcall*)();
using GaugeRoutineWithArgument = void(__stdcall*)(uint32_t argument);

// Linkage's module hooks, called once at load and once at unload.
using ModuleHook = void(__stdcall*)();

// A mouse area's click handler: two words from the host; its result goes
// back to the host.
using MouseHandler = int32_t(__stdcall*)(uint32_t, uint32_t);

// An axis's value callback: takes the axis's ModuleVar, with `value` current,
// and returns the value the element is placed by.
using ValueCallback = double(__stdcall*)(const ModuleVar* variable);

}  // namespace gaugebench
