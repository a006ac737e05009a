// Loading a module into an engine, finding its routines, and calling them.
#include "host/gauge_host.h"

#include <algorithm>
#include <filesystem>

#include "host/module_pictures.h"
#include "gaugebench/layout.h"

namespace gb::host {

namespace layout = gaugebench::layout;

// A symbols path named in the options wins; without one, a regular file found beside the module is
// used. A file found beside the module that fails to load is an error with advice, and a named one
// fails with its own error. The symbols go to the engine only after fromFile has built it.
Result<std::unique_ptr<GaugeHost>> GaugeHost::load(const std::string& path, Options options) {
  Result<pe::PeFile> file = pe::loadPeFile(path);
  if (!file) return file.error();
  std::string name = std::filesystem::path(path).filename().string();
  std::string symbolsPath = options.symbols;
  if (symbolsPath.empty() && std::filesystem::is_regular_file(symbolsBeside(path))) symbolsPath = symbolsBeside(path);
  std::optional<pe::SymbolTable> symbols;
  if (!symbolsPath.empty()) {
    Result<pe::SymbolTable> read = pe::loadSymbolsFor(*file, symbolsPath);
    if (!read && options.symbols.empty())
      return Error{read.error().message + " (found beside the module: rebuild or remove it, or name another with --symbols)"};
    if (!read) return read.error();
    symbols = std::move(*read);
  }
  Result<std::unique_ptr<GaugeHost>> host = fromFile(std::move(*file), name, std::move(options));
  if (!host) return withContext(path, host.error());
  if (symbols) (*host)->engine().setSymbols(std::move(*symbols));
  return host;
}

// Runs its steps in a fixed order. The engine gets its budgets and maps the module first.
// defineServices runs before connectServices writes the service table's address, and
// findEntryPoints runs before connectServices, which needs entry_.importTable. Any failing step
// returns its error and no host.
Result<std::unique_ptr<GaugeHost>> GaugeHost::fromFile(pe::PeFile file, std::string name,
                                                       Options options) {
  if (!file.isDll()) return Error{"not a DLL (the image is an executable)"};
  std::unique_ptr<GaugeHost> host(new GaugeHost());
  host->file_ = std::move(file);
  host->name_ = std::move(name);
  host->pictures_ = std::move(options.pictures);
  host->pixels_ = options.pixels;
  if (!host->pictures_) host->pictures_ = modulePictureSource(host->file_, options.pixels);
  host->model_ = options.model;
  // The built-in model is not owned here, so its shared_ptr gets a deleter that does nothing.
  if (!host->model_) host->model_ = std::shared_ptr<const HostModel>(&HostModel::builtIn(), [](const HostModel*) {});

  Result<std::unique_ptr<machine::Engine>> engine = machine::createEngine(options.engine);
  if (!engine) return engine.error();
  host->engine_ = std::move(*engine);
  host->engine_->setInstructionBudget(options.instructionBudget);
  host->engine_->setTimeBudget(options.timeBudget);
  // The module maps at the base given in the options, else at the image base its file names.
  uint32_t base = options.base.value_or(host->file_.imageBase);
  if (Status s = host->engine_->mapModule(host->file_, base, host->name_); !s) return s.error();
  host->defineServices();
  if (Status s = host->findEntryPoints(); !s) return s.error();
  if (Status s = host->connectServices(); !s) return s.error();
  host->learnChainVariables();
  return host;
}

// Both exports must exist, and the error says which are missing. Entry points are absolute, the
// module base plus each RVA. A file with no entry RVA gets dllEntry 0, which callEntry refuses.
// Only the first gauge header that Linkage lists gives the gauge routines.
Status GaugeHost::findEntryPoints() {
  const machine::Engine& m = *engine_;
  const uint32_t base = m.moduleBase();
  const pe::Export* importTable = file_.findExport("ImportTable");
  const pe::Export* linkage = file_.findExport("Linkage");
  if (!importTable && !linkage) return Error{"the DLL exports neither ImportTable nor Linkage"};
  if (!importTable) return Error{"the DLL does not export ImportTable"};
  if (!linkage) return Error{"the DLL does not export Linkage"};
  entry_.importTable = base + importTable->rva;
  entry_.linkage = base + linkage->rva;
  entry_.dllEntry = file_.entryRva ? base + file_.entryRva : 0;

  Result<LinkageInfo> linkageRecord = decodeLinkage(m, entry_.linkage);
  if (!linkageRecord) return linkageRecord.error();
  if (linkageRecord->gaugeHeaders.empty()) return Error{"Linkage lists no gauge header"};
  entry_.initHook = linkageRecord->initHook;
  entry_.deinitHook = linkageRecord->deinitHook;
  entry_.gaugeHeader = linkageRecord->gaugeHeaders.front();
  Result<GaugeHeaderInfo> header = decodeGaugeHeader(m, entry_.gaugeHeader);
  if (!header) return header.error();
  entry_.query = header->query;
  entry_.install = header->install;
  entry_.initialize = header->initialize;
  entry_.update = header->update;
  entry_.generate = header->generate;
  entry_.draw = header->draw;
  entry_.kill = header->kill;
  return Ok{};
}

// Points the first import entry with the panel-services id at the engine's service table, writing
// that entry's tableAddress field at importTable + index x ImportEntry::size. Any later entry with
// the same id stays as it is.
Status GaugeHost::connectServices() {
  Result<std::vector<ImportEntryInfo>> table = decodeImportTable(*engine_, entry_.importTable);
  if (!table) return table.error();
  for (size_t i = 0; i < table->size(); ++i)
    if ((*table)[i].importId == layout::kPanelServicesImportId)
      return engine_->writeU32(entry_.importTable + uint32_t(i) * layout::ImportEntry::size +
                                    layout::ImportEntry::tableAddress,
                                engine_->serviceTableAddress());
  return Error{"ImportTable asks for no panel services (no entry with id 0xf)"};
}

// Swapping leaves the queue empty, so each event is returned once.
std::vector<KeyEvent> GaugeHost::takeKeyEvents() {
  std::vector<KeyEvent> events;
  events.swap(keyEvents_);
  return events;
}

// An unknown token reads as 0.
double GaugeHost::variable(uint32_t token) const {
  auto it = variables_.find(token);
  return it == variables_.end() ? 0.0 : it->second;
}

void GaugeHost::setVariable(uint32_t token, double value) { variables_[token] = value; }

// The model's range for a variable counts only while that variable's system is attached. Otherwise
// the range comes from ranges_, or there is none.
std::optional<ValueRange> GaugeHost::variableRange(uint32_t token) const {
  if (const ModelVariable* v = model_->variable(token); v && v->range && isAttached(v->system)) return v->range;
  auto it = ranges_.find(token);
  if (it == ranges_.end()) return std::nullopt;
  return it->second;
}

bool GaugeHost::isAttached(const std::string& system) const {
  for (const ModelSystem* s : attached_)
    if (s->name == system) return true;
  return false;
}

// Attaches each system once, in the order the model gives. emplace leaves a variable that already
// has a value as it is and starts the others at 0.
void GaugeHost::attachSystems() {
  for (const ModelSystem* system : model_->attachedTo(named_)) {
    if (std::find(attached_.begin(), attached_.end(), system) != attached_.end()) continue;
    attached_.push_back(system);
    for (uint32_t token : system->variables) variables_.emplace(token, 0.0);
  }
}

// The variables the attached systems' events act on, each once and in ascending token order, as
// the std::set yields them.
std::vector<uint32_t> GaugeHost::drivenVariables() const {
  std::set<uint32_t> driven;
  for (const ModelSystem* system : attached_)
    for (uint32_t id : system->events)
      if (const ModelEvent* e = model_->event(id)) driven.insert(e->action.variable);
  return {driven.begin(), driven.end()};
}

Error GaugeHost::unknownVariable(uint32_t token) const { return host::unknownVariable(token, variables_, model_.get()); }

// An address of 0 is an error and makes no call. The call's outcome is dropped, and only a failure
// is passed on.
Status GaugeHost::callRoutine(const std::string& routine, uint32_t address,
                              std::initializer_list<uint32_t> args) {
  if (address == 0) return Error{routine + ": the module gives no address for it"};
  Result<machine::CallOutcome> outcome = engine_->call(routine, address, std::span(args.begin(), args.size()));
  if (!outcome) return outcome.error();
  return Ok{};
}

// Calls the entry point with the module base, the reason and 0, the arguments Windows passes to
// DllMain, and returns EAX.
Result<uint32_t> GaugeHost::callEntry(uint32_t reason) {
  if (entry_.dllEntry == 0) return Error{"DllEntry: the module has no entry point"};
  uint32_t args[] = {engine_->moduleBase(), reason, 0};
  Result<machine::CallOutcome> outcome = engine_->call("DllEntry", entry_.dllEntry, args);
  if (!outcome) return outcome.error();
  return outcome->eax;
}

// The routines' names, made once: three of them are called every frame.
namespace routine {
const std::string kModuleInit = "ModuleInit", kModuleDeinit = "ModuleDeinit", kQuery = "GaugeQuery",
                  kInstall = "GaugeInstall", kInitialize = "GaugeInitialize", kUpdate = "GaugeUpdate",
                  kGenerate = "GaugeGenerate", kDraw = "GaugeDraw", kKill = "GaugeKill";
}  // namespace routine

Status GaugeHost::callInitHook() { return callRoutine(routine::kModuleInit, entry_.initHook, {}); }
Status GaugeHost::callDeinitHook() { return callRoutine(routine::kModuleDeinit, entry_.deinitHook, {}); }
Status GaugeHost::gaugeQuery() { return callRoutine(routine::kQuery, entry_.query, {}); }
Status GaugeHost::gaugeInstall(uint32_t installArgument) {
  return callRoutine(routine::kInstall, entry_.install, {installArgument});
}
Status GaugeHost::gaugeInitialize() { return callRoutine(routine::kInitialize, entry_.initialize, {}); }
Status GaugeHost::gaugeUpdate() { return callRoutine(routine::kUpdate, entry_.update, {}); }
Status GaugeHost::gaugeGenerate(uint32_t generateArgument) {
  return callRoutine(routine::kGenerate, entry_.generate, {generateArgument});
}
Status GaugeHost::gaugeDraw() { return callRoutine(routine::kDraw, entry_.draw, {}); }
Status GaugeHost::gaugeKill() { return callRoutine(routine::kKill, entry_.kill, {}); }

// Calls a handler with two arguments and returns its EAX.
Result<uint32_t> GaugeHost::callHandler(const std::string& name, uint32_t handler, uint32_t arg1,
                                        uint32_t arg2) {
  uint32_t args[] = {arg1, arg2};
  Result<machine::CallOutcome> outcome = engine_->call(name, handler, args);
  if (!outcome) return outcome.error();
  return outcome->eax;
}

// The callback is called as returning a double, so its result is read from ST0 rather than EAX.
Result<double> GaugeHost::callValueCallback(uint32_t callback, uint32_t variableAddress) {
  // Named once per callback rather than every frame; a module that changes
  // its callbacks all the time keeps the table small.
  auto named = callbackRoutines_.find(callback);
  if (named == callbackRoutines_.end()) {
    // When 64 names are held, the whole table is cleared rather than one entry, so it never holds
    // more than 64.
    if (callbackRoutines_.size() >= 64) callbackRoutines_.clear();
    named = callbackRoutines_.emplace(callback, "value callback " + engine_->describeAddress(callback)).first;
  }
  uint32_t args[] = {variableAddress};
  Result<machine::CallOutcome> outcome = engine_->call(named->second, callback, args, machine::Returns::Double);
  if (!outcome) return outcome.error();
  return outcome->st0;
}

}  // namespace gb::host
