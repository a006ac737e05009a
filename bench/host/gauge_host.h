// The stand-in for the simulator's panel system around one loaded gauge
// module: it maps the module into an engine, fills its import table with the
// service table, runs its routines and handlers, and implements the services
// the module calls, recording each call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "machine/engine.h"
#include "machine/service_call.h"
#include "host/host_model.h"
#include "host/model_actions.h"
#include "host/module_records.h"
#include "host/picture.h"
#include "host/variable_ranges.h"
#include "pe/pe_file.h"
#include "support/result.h"

namespace gb::host {

// The module's routines, found through its exports as the host finds them.
struct ModuleEntryPoints {
  uint32_t importTable = 0;
  uint32_t linkage = 0;
  uint32_t initHook = 0;
  uint32_t deinitHook = 0;
  uint32_t gaugeHeader = 0;  // the first of the gauge-header list
  uint32_t query = 0, install = 0, initialize = 0, update = 0, generate = 0, draw = 0, kill = 0;
  uint32_t dllEntry = 0;
};

// The services the module called, in order.
using ServiceLog = std::vector<machine::ServiceCall>;

struct KeyEvent {
  uint32_t id = 0;
  uint32_t value = 0;
  bool operator==(const KeyEvent&) const = default;
};

// An element the host took over in ElementListInstall.
struct InstalledElement {
  uint32_t address = 0;
  uint32_t kind = 0;
  ElementInfo record;  // as decoded at install
  uint32_t pictureRecord = 0;  // host record stored in the element's `image`
  std::shared_ptr<const Picture> picture;
  std::shared_ptr<const Picture> window;  // moving images: the window bitmap (id + 3)
  uint32_t windowRecord = 0;
};

// Host record of a loaded picture, in emulated memory: a tag, then the width
// and height as 32-bit integers from offset 4 (what the module's background
// picture reference points at), then the resource id.
struct PictureRecordLayout {
  static constexpr uint32_t tag = 0;
  static constexpr uint32_t width = 4;
  static constexpr uint32_t height = 8;
  static constexpr uint32_t resourceId = 12;
  static constexpr uint32_t size = 16;
  static constexpr uint32_t tagValue = 0x50494354;  // "PICT"
};

class GaugeHost : public ModelHost {
 public:
  struct Options {
    std::optional<uint32_t> base;  // default: the image's preferred base
    PictureSource pictures;        // default: the module's own bitmaps
    // Whether the module's own bitmaps are decoded to pixels; a host that
    // never draws (inspect) has their sizes alone, which is all the module sees.
    bool pixels = true;
    machine::EngineKind engine = machine::EngineKind::Unicorn;
    uint64_t instructionBudget = 1'000'000;                  // engines that count instructions
    std::chrono::microseconds timeBudget{std::chrono::seconds(1)};  // the others
    // The module's symbols: an unstripped image of the same link. Empty:
    // MODULE.sym beside the module when there is one, else none.
    std::string symbols;
    // The host's systems: the built-in model when none is given.
    std::shared_ptr<const HostModel> model;
  };

  // Where symbols for `modulePath` are looked for when none are named.
  static std::string symbolsBeside(const std::string& modulePath) { return modulePath + ".sym"; }

  static Result<std::unique_ptr<GaugeHost>> load(const std::string& path, Options options);
  static Result<std::unique_ptr<GaugeHost>> fromFile(pe::PeFile file, std::string name,
                                                     Options options);

  machine::Engine& engine() { return *engine_; }
  const machine::Engine& engine() const { return *engine_; }
  const pe::PeFile& file() const { return file_; }
  const ModuleEntryPoints& entryPoints() const { return entry_; }
  const std::string& name() const { return name_; }

  // The host's variables by token: each token the module names, learnt
  // where the host meets it (in an axis of the element chain, at load and
  // again at install, and in a record handed to a variable service), and the
  // variables of the model's groups attached to the gauge (a group attaches
  // when the gauge names one of its variables, or always if it says so). A
  // variable's range is the model's where it gives one, else that of the
  // moving images' axes naming it (joined); with neither it takes any finite value.
  double variable(uint32_t token) const override;
  void setVariable(uint32_t token, double value) override;
  bool knowsVariable(uint32_t token) const { return variables_.count(token) != 0; }
  std::optional<ValueRange> variableRange(uint32_t token) const override;
  const std::map<uint32_t, double>& variables() const { return variables_; }
  std::map<uint32_t, double>& variables() { return variables_; }

  const HostModel& model() const override { return *model_; }
  const std::vector<const ModelSystem*>& attachedSystems() const override { return attached_; }
  bool isAttached(const std::string& system) const;
  uint64_t attachGeneration() const override { return attached_.size(); }
  // The variables the attached groups' events drive, by token: what a
  // recording ends by expecting.
  std::vector<uint32_t> drivenVariables() const;
  // "326 LeverPosition"; "unknown host variable token 5 (this gauge's variables: ...)".
  std::string variableLabel(uint32_t token) const { return model_->variableLabel(token); }
  Error unknownVariable(uint32_t token) const;

  // Module calls. Each returns the engine's fault report on failure.
  Result<uint32_t> callEntry(uint32_t reason);
  Status callInitHook();
  Status callDeinitHook();
  Status gaugeQuery();
  Status gaugeInstall(uint32_t installArgument);
  Status gaugeInitialize();
  Status gaugeUpdate();
  Status gaugeGenerate(uint32_t generateArgument);
  Status gaugeDraw();
  Status gaugeKill();
  Result<uint32_t> callHandler(const std::string& name, uint32_t handler, uint32_t arg1, uint32_t arg2);
  Result<double> callValueCallback(uint32_t callback, uint32_t variableAddress);

  // Stores the service table's address into the module's ImportTable, as
  // the host does before calling any routine. Done by load().
  Status connectServices();
  // The module loaded anew in place, as a panel loads a gauge again: the
  // image as the file gives it, its services connected, and nothing kept of
  // what the host held for the module's last life (elements, mouse list,
  // key events, service log). The host's variables stay: they are the
  // simulator's.
  Status reloadModule();

  const ServiceLog& log() const { return log_; }
  void clearLog();
  std::vector<KeyEvent> takeKeyEvents();

  bool mouseListRegistered() const { return mouseRegistered_; }
  uint32_t mouseList() const { return mouseList_; }
  uint32_t mousePictureReference() const { return mousePictureReference_; }
  const std::vector<InstalledElement>& installedElements() const { return elements_; }

  uint64_t lastInstructionCount() const { return engine_->lastInstructionCount(); }

 private:
  GaugeHost() = default;
  Status findEntryPoints();
  void defineServices();
  Status callRoutine(const std::string& routine, uint32_t address, std::initializer_list<uint32_t> args);
  Result<std::shared_ptr<const Picture>> loadPicture(uint32_t resourceId);

  // Services.
  void logServiceCall(const char* name, std::span<const uint32_t> args);
  Status elementListInstall(uint32_t head);
  Status elementListKill();
  Status refreshAxisVariables();
  Status storeVariable(uint32_t moduleVar);
  Status storeVariable(const ModuleVarInfo& var);
  // Makes `token` known (at 0) unless it is; a module that names too many is refused.
  Status learnVariable(uint32_t token, const std::string& where);
  // The tokens the elements' axes name, and the ranges of moving images' axes.
  Status learnAxisVariables(const std::vector<const ElementInfo*>& elements);
  // The same for the element chain as the records stand at load, so that a
  // user may set those variables before the gauge starts. A chain that does
  // not decode is left for the install to report.
  void learnChainVariables();
  // Attaches the model's groups that the variables named so far call for.
  void attachSystems();

  pe::PeFile file_;
  std::string name_;
  std::unique_ptr<machine::Engine> engine_;
  ModuleEntryPoints entry_;
  PictureSource pictures_;
  bool pixels_ = true;  // pictures come with their pixels
  std::map<uint32_t, double> variables_;
  std::map<uint32_t, ValueRange> ranges_;  // the records' own, from moving images' axes
  std::shared_ptr<const HostModel> model_;
  std::set<uint32_t> named_;  // the tokens the module's records name
  std::vector<const ModelSystem*> attached_;
  ServiceLog log_;
  // Cleared entries kept for the next calls to fill: a frame logs its
  // services afresh without allocating their names and arguments again.
  ServiceLog spareLogEntries_;
  std::vector<KeyEvent> keyEvents_;
  std::vector<InstalledElement> elements_;
  std::map<uint32_t, std::string> callbackRoutines_;  // "value callback NAME" by address
  bool mouseRegistered_ = false;
  uint32_t mouseList_ = 0;
  uint32_t mousePictureReference_ = 0;
};

}  // namespace gb::host
