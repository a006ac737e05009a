/*
 * Counts the instructions the module executes inside its own image on each routine call, one
 * RoutineCount row per routine and case. A Counter holds the module path, the symbol file and the
 * growing rows. Each count routine asks the Counter for a freshly loaded GaugeHost, drives the
 * module into the state it needs, then hands the call to Counter::measure, which reads the host's
 * last instruction count once the call succeeds. countInstructions runs the quandel.gau cases
 * against hand-counted minimums. countInstructionsWithoutMinimums runs the same gauge routines,
 * then every child mouse handler and value callback found in the module's records, each with
 * kNoMinimum. The first failing step ends the run and returns its error.
 */
#include "stats/instruction_counts.h"

#include <functional>
#include <limits>
#include <memory>

#include "host/gauge_host.h"
#include "host/module_records.h"
#include "gaugebench/layout.h"
#include "stats/host_model_choice.h"
#include "stats/quandel_minimums.h"

namespace gb::stats {
namespace {

namespace layout = gaugebench::layout;
using host::GaugeHost;

// Shared by every count routine of one run. Rows grow in the order the calls are made. When
// withMinimums is false, every recorded minimum becomes kNoMinimum, so the same callers serve both
// entry points.
struct Counter {
  std::string path;
  std::vector<RoutineCount> rows;
  bool withMinimums = true;
  std::string symbols;  // empty: MODULE.sym beside the module, if there

  // Loads a new host for the module on each call, passing the symbol file and the host model
  // chosen for the run. Callers that need a known starting state use it instead of reusing a host
  // whose module has already run.
  Result<std::unique_ptr<GaugeHost>> freshHost() const {
    GaugeHost::Options options;
    options.symbols = symbols;
    options.model = chosenHostModel();
    return GaugeHost::load(path, options);
  }

  // Copies the minimum's count and reasoning into the row, or zero and an empty reasoning when
  // withMinimums is false.
  void add(std::string routine, std::string situation, uint64_t counted, Minimum minimum) {
    if (!withMinimums) minimum = kNoMinimum;
    rows.push_back({std::move(routine), std::move(situation), counted, minimum.count, minimum.reasoning});
  }

  // Runs `call` and records the module's instructions in it.
  Status measure(GaugeHost& host, std::string routine, std::string situation, Minimum minimum,
                 const std::function<Status()>& call) {
    // A failed call is returned with the routine and case as context, e.g. "DllEntry (thread
    // attach)", and adds no row. The instruction count is read only after a successful call.
    if (Status s = call(); !s) return withContext(routine + " (" + situation + ")", s.error());
    add(std::move(routine), std::move(situation), host.lastInstructionCount(), minimum);
    return Ok{};
  }
};

// The handlers of the child mouse areas, in the order findHandlers finds them in the mouse list:
// the first child goes to armToggle, the second to stepUp, the third to stepDown.
struct Handlers {
  uint32_t armToggle = 0, stepUp = 0, stepDown = 0;
};

// Decodes the mouse list and keeps the handler of each child area. It fails unless exactly three
// are found. Its caller installs the gauge first.
Result<Handlers> findHandlers(const GaugeHost& host) {
  Result<std::vector<host::MouseAreaInfo>> areas = host::decodeMouseAreas(host.engine(), host.mouseList());
  if (!areas) return areas.error();
  std::vector<uint32_t> handlers;
  for (const host::MouseAreaInfo& area : *areas)
    if (area.kind == layout::kChild) handlers.push_back(area.handler);
  if (handlers.size() != 3) return Error{"the mouse list has " + std::to_string(handlers.size()) + " children, expected 3"};
  return Handlers{handlers[0], handlers[1], handlers[2]};
}

struct CallbackSite {
  uint32_t callback = 0;
  uint32_t variable = 0;
};

// Walks the element chain from the gauge header. It returns the y-axis value callback of the first
// element that has one, with the address of the variable that callback is given. X axes are not
// searched.
Result<CallbackSite> findCallback(const GaugeHost& host) {
  Result<host::GaugeHeaderInfo> header = host::decodeGaugeHeader(host.engine(), host.entryPoints().gaugeHeader);
  if (!header) return header.error();
  Result<std::vector<host::ElementInfo>> chain = host::decodeElementChain(host.engine(), header->head);
  if (!chain) return chain.error();
  for (const host::ElementInfo& element : *chain)
    if (element.yAxis && element.yAxis->callback) return CallbackSite{element.yAxis->callback, element.yAxis->address};
  return Error{"no element of the chain names a value callback"};
}

Status countGaugeRoutines(Counter& c) {
  Result<std::unique_ptr<GaugeHost>> loaded = c.freshHost();
  if (!loaded) return loaded.error();
  GaugeHost& h = **loaded;
  // The index is the reason code passed to the entry: 0 process detach, 1 process attach, 2 thread
  // attach, 3 thread detach. Each is counted against kEntry.
  const char* reasons[] = {"process detach", "process attach", "thread attach", "thread detach"};
  for (uint32_t reason = 0; reason < 4; ++reason)
    if (Status s = c.measure(h, "DllEntry", reasons[reason], kEntry,
                             [&]() -> Status {
                               Result<uint32_t> r = h.callEntry(reason);
                               if (!r) return r.error();
                               return Ok{};
                             });
        !s)
      return s;
  // The remaining routines run in this order on the same host, so each count follows the state the
  // earlier calls left. For example, GaugeQuery runs after GaugeInstall, and GaugeKill runs last.
  if (Status s = c.measure(h, "ModuleInit", "", kHook, [&] { return h.callInitHook(); }); !s) return s;
  if (Status s = c.measure(h, "ModuleDeinit", "", kHook, [&] { return h.callDeinitHook(); }); !s) return s;
  if (Status s = c.measure(h, "GaugeInstall", "", kInstall, [&] { return h.gaugeInstall(0); }); !s) return s;
  if (Status s = c.measure(h, "GaugeQuery", "", kQuery, [&] { return h.gaugeQuery(); }); !s) return s;
  if (Status s = c.measure(h, "GaugeInitialize", "", kOneHeadCall, [&] { return h.gaugeInitialize(); }); !s) return s;
  if (Status s = c.measure(h, "GaugeUpdate", "", kUpdate, [&] { return h.gaugeUpdate(); }); !s) return s;
  if (Status s = c.measure(h, "GaugeGenerate", "", kGenerate, [&] { return h.gaugeGenerate(0); }); !s) return s;
  if (Status s = c.measure(h, "GaugeDraw", "", kOneHeadCall, [&] { return h.gaugeDraw(); }); !s) return s;
  if (Status s = c.measure(h, "GaugeKill", "", kKill, [&] { return h.gaugeKill(); }); !s) return s;
  return Ok{};
}

// Each handler at each detent, on a fresh module stepped up to the detent.
Status countHandlers(Counter& c) {
  // Pairs a handler's name with a pointer to its field in Handlers, so one loop measures all
  // three.
  struct Which {
    const char* name;
    uint32_t Handlers::*address;
  };
  const Which which[] = {{"ArmToggle", &Handlers::armToggle},
                         {"LeverStepUp", &Handlers::stepUp},
                         {"LeverStepDown", &Handlers::stepDown}};
  for (const Which& w : which)
    for (uint32_t detent = 0; detent < 5; ++detent) {
      // Fifteen runs in all: three handlers at detents 0 to 4. Each run gets a fresh host, so the
      // detent one run leaves does not carry into the next.
      Result<std::unique_ptr<GaugeHost>> loaded = c.freshHost();
      if (!loaded) return loaded.error();
      GaugeHost& h = **loaded;
      if (Status s = h.gaugeInstall(0); !s) return s;
      Result<Handlers> handlers = findHandlers(h);
      if (!handlers) return handlers.error();
      // Reaches the detent by calling the step-up handler `detent` times before measuring; detent
      // 3, for example, takes three step-ups. These calls add no rows.
      for (uint32_t d = 0; d < detent; ++d)
        if (Result<uint32_t> r = h.callHandler("LeverStepUp", handlers->stepUp, 0, 0); !r) return r.error();
      Minimum minimum = kArmToggle;
      // Step up counts against kStep below detent 4 and against kNoStep at 4. Step down counts
      // against kStepDown above detent 0 and against kNoStepDown at 0. The arm toggle counts
      // against kArmToggle at every detent.
      if (w.address == &Handlers::stepUp) minimum = detent < 4 ? kStep : kNoStep;
      if (w.address == &Handlers::stepDown) minimum = detent > 0 ? kStepDown : kNoStepDown;
      Status s = c.measure(h, w.name, "detent " + std::to_string(detent), minimum, [&]() -> Status {
        // Calls through the member pointer, so w.address selects which handler runs.
        Result<uint32_t> r = h.callHandler(w.name, (*handlers).*(w.address), 0, 0);
        if (!r) return r.error();
        return Ok{};
      });
      if (!s) return s;
    }
  return Ok{};
}

Status countCallback(Counter& c) {
  struct Case {
    const char* situation;
    double position, flag;
    Minimum minimum;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each case sets the arm flag and the position on a fresh host. A non-zero or NaN position
  // counts against kMoving. Position 0 with flag 0, 0.5 or 2 counts against kStowedNotArmed, and
  // with flag 1+2^-52 against kStowedFlagLowWord. Flag 1.0 with position 0 or -0 counts against
  // kArmed.
  const Case cases[] = {
      {"position 4096, flag 1", 4096.0, 1.0, kMoving},
      {"position 0.001, flag 1", 0.001, 1.0, kMoving},
      {"position 2500, flag 0", 2500.0, 0.0, kMoving},
      {"position NaN, flag 1", nan, 1.0, kMoving},
      {"position 0, flag 0", 0.0, 0.0, kStowedNotArmed},
      {"position 0, flag 0.5", 0.0, 0.5, kStowedNotArmed},
      {"position 0, flag 2", 0.0, 2.0, kStowedNotArmed},
      {"position 0, flag 1+2^-52", 0.0, 1.0000000000000002, kStowedFlagLowWord},
      {"position 0, flag 1 (armed)", 0.0, 1.0, kArmed},
      {"position -0, flag 1 (armed)", -0.0, 1.0, kArmed},
  };
  for (const Case& k : cases) {
    Result<std::unique_ptr<GaugeHost>> loaded = c.freshHost();
    if (!loaded) return loaded.error();
    GaugeHost& h = **loaded;
    // The chosen host model must name ArmFlag. Its value is set before install, since install is
    // where the module stores the flag.
    const host::ModelVariable* armFlag = h.model().variableNamed("ArmFlag");
    if (!armFlag) return Error{"the host model names no ArmFlag, the variable these measures set"};
    h.setVariable(armFlag->token, k.flag);
    if (Status s = h.gaugeInstall(0); !s) return s;  // InitializeVar stores the flag
    Result<CallbackSite> site = findCallback(h);
    if (!site) return site.error();
    // The position is written into the variable's value field after install and before the
    // measured call, so install cannot change it.
    if (Status s = h.engine().writeF64(site->variable + layout::ModuleVar::value, k.position); !s) return s;
    Status s = c.measure(h, "HandlePositionCallback", k.situation, k.minimum, [&]() -> Status {
      Result<double> r = h.callValueCallback(site->callback, site->variable);
      if (!r) return r.error();
      return Ok{};
    });
    if (!s) return s;
  }
  return Ok{};
}

// Any module: each mouse handler, once, on a freshly installed module.
Status countAnyHandlers(Counter& c) {
  // A probe host is installed only to list the mouse areas. Each child area with a non-zero
  // handler then gets its own fresh, installed host, so no handler runs after another.
  Result<std::unique_ptr<GaugeHost>> probe = c.freshHost();
  if (!probe) return probe.error();
  if (Status s = (*probe)->gaugeInstall(0); !s) return s;
  Result<std::vector<host::MouseAreaInfo>> areas = host::decodeMouseAreas((*probe)->engine(), (*probe)->mouseList());
  if (!areas) return areas.error();
  for (size_t i = 0; i < areas->size(); ++i) {
    const host::MouseAreaInfo& area = (*areas)[i];
    if (area.kind != layout::kChild || !area.handler) continue;
    Result<std::unique_ptr<GaugeHost>> loaded = c.freshHost();
    if (!loaded) return loaded.error();
    GaugeHost& h = **loaded;
    if (Status s = h.gaugeInstall(0); !s) return s;
    // The routine is named through describeAddress, and the case by the area's index in the whole
    // list, skipped areas included.
    const std::string name = h.engine().describeAddress(area.handler);
    Status s = c.measure(h, name, "mouse area " + std::to_string(i), kNoMinimum, [&]() -> Status {
      Result<uint32_t> r = h.callHandler(name, area.handler, 0, 0);
      if (!r) return r.error();
      return Ok{};
    });
    if (!s) return s;
  }
  return Ok{};
}

// Any module: each value callback of the element chain, once, with the
// value its variable holds after install.
Status countAnyCallbacks(Counter& c) {
  // Unlike the handlers, all callbacks share one installed host. Each element is checked on its x
  // axis, then its y axis.
  Result<std::unique_ptr<GaugeHost>> loaded = c.freshHost();
  if (!loaded) return loaded.error();
  GaugeHost& h = **loaded;
  if (Status s = h.gaugeInstall(0); !s) return s;
  Result<host::GaugeHeaderInfo> header = host::decodeGaugeHeader(h.engine(), h.entryPoints().gaugeHeader);
  if (!header) return header.error();
  Result<std::vector<host::ElementInfo>> chain = host::decodeElementChain(h.engine(), header->head);
  if (!chain) return chain.error();
  for (size_t i = 0; i < chain->size(); ++i)
    for (const std::optional<host::AxisInfo>* axis : {&(*chain)[i].xAxis, &(*chain)[i].yAxis}) {
      if (!*axis || !(*axis)->callback) continue;
      const std::string name = h.engine().describeAddress((*axis)->callback);
      // Each callback is given its axis variable's address, so it sees whatever value install left
      // there.
      Status s = c.measure(h, name, "element " + std::to_string(i) + " value callback", kNoMinimum, [&]() -> Status {
        Result<double> r = h.callValueCallback((*axis)->callback, (*axis)->address);
        if (!r) return r.error();
        return Ok{};
      });
      if (!s) return s;
    }
  return Ok{};
}

}  // namespace

// Rows come in order: gauge routines, then handlers, then callbacks. An error in any stage
// discards the rows gathered so far.
Result<std::vector<RoutineCount>> countInstructionsWithoutMinimums(const std::string& modulePath,
                                                                   const std::string& symbols) {
  Counter counter{modulePath, {}, false, symbols};
  if (Status s = countGaugeRoutines(counter); !s) return s.error();
  if (Status s = countAnyHandlers(counter); !s) return s.error();
  if (Status s = countAnyCallbacks(counter); !s) return s.error();
  return std::move(counter.rows);
}

// Uses the default symbol lookup, since the quandel.gau routines and cases are named in this file.
Result<std::vector<RoutineCount>> countInstructions(const std::string& modulePath) {
  Counter counter{modulePath, {}, true, {}};
  if (Status s = countGaugeRoutines(counter); !s) return s.error();
  if (Status s = countHandlers(counter); !s) return s.error();
  if (Status s = countCallback(counter); !s) return s.error();
  return std::move(counter.rows);
}

}  // namespace gb::stats
