// The host services the module calls, each recorded in the service log.
// Services never call back into the module: value callbacks and clicks are
// run by the host between gauge routines.
#include <bit>
#include <cmath>

#include "host/gauge_host.h"
#include "gaugebench/layout.h"
#include "support/byte_reader.h"

namespace gb::host {

namespace layout = gaugebench::layout;

// Registers each panel service slot with the engine under its name and argument count. The inner
// lambda captures name, a string literal, and its own copy of effect. A null effect gives a
// service that is only logged, as for ElementListQuery, ElementListInitialize, ElementListGenerate
// and ElementListDraw.
void GaugeHost::defineServices() {
  machine::Engine& m = *engine_;
  // Every service logs its call first, then has its effect.
  auto define = [&](uint32_t slot, const char* name, unsigned argCount,
                    std::function<Status(std::span<const uint32_t>)> effect) {
    m.defineService(slot, name, argCount,
                    [this, name, effect](machine::Engine&, std::span<const uint32_t> args) {
                      logServiceCall(name, args);
                      return effect ? effect(args) : Status(Ok{});
                    });
  };
  using P = layout::PanelServices;
  define(P::elementListQuery, "ElementListQuery", 1, nullptr);
  define(P::elementListInstall, "ElementListInstall", 2,
         [this](std::span<const uint32_t> args) { return elementListInstall(args[0]); });
  define(P::elementListInitialize, "ElementListInitialize", 1, nullptr);
  define(P::elementListUpdate, "ElementListUpdate", 1,
         [this](std::span<const uint32_t>) { return refreshAxisVariables(); });
  define(P::elementListGenerate, "ElementListGenerate", 2, nullptr);
  define(P::elementListDraw, "ElementListDraw", 1, nullptr);
  define(P::elementListKill, "ElementListKill", 1,
         [this](std::span<const uint32_t>) { return elementListKill(); });
  define(P::mouseListInstall, "MouseListInstall", 3, [this](std::span<const uint32_t> args) {
    // Install records the list and the picture reference from the third argument but does not
    // register the list. click sees no list until MouseListRegister runs.
    mouseList_ = args[0];
    mousePictureReference_ = args[2];
    return Status(Ok{});
  });
  define(P::mouseListRegister, "MouseListRegister", 2, [this](std::span<const uint32_t> args) {
    // Register may name a different list than Install did; the last address given wins.
    mouseList_ = args[0];
    mouseRegistered_ = true;
    return Status(Ok{});
  });
  define(P::mouseListUnregister, "MouseListUnregister", 2, [this](std::span<const uint32_t>) {
    // Unregistering keeps the list address and the picture reference; only the flag drops.
    mouseRegistered_ = false;
    return Status(Ok{});
  });
  define(P::triggerKeyEvent, "TriggerKeyEvent", 2, [this](std::span<const uint32_t> args) {
    // Events are only queued here; PanelSession takes them after the handler returns and feeds
    // them to the model.
    keyEvents_.push_back({args[0], args[1]});
    return Status(Ok{});
  });
  // Both services write the host's value for the record's token into the module's record, and they
  // learn the token first if it is new.
  define(P::initializeVar, "InitializeVar", 1,
         [this](std::span<const uint32_t> args) { return storeVariable(args[0]); });
  define(P::lookupVar, "LookupVar", 1,
         [this](std::span<const uint32_t> args) { return storeVariable(args[0]); });
}

// Spare entries keep the capacity of their string and vector, so assign can usually fill them
// without a new allocation on every call of a long run.
void GaugeHost::logServiceCall(const char* name, std::span<const uint32_t> args) {
  if (spareLogEntries_.empty()) {
    log_.push_back({name, {args.begin(), args.end()}});
    return;
  }
  machine::ServiceCall entry = std::move(spareLogEntries_.back());
  spareLogEntries_.pop_back();
  entry.service.assign(name);
  entry.args.assign(args.begin(), args.end());
  log_.push_back(std::move(entry));
}

void GaugeHost::clearLog() {
  // As many spares as a frame of a gauge uses, not a long log's worth.
  constexpr size_t kMaxSpares = 32;
  for (machine::ServiceCall& entry : log_) {
    if (spareLogEntries_.size() == kMaxSpares) break;
    spareLogEntries_.push_back(std::move(entry));
  }
  log_.clear();
}

Status GaugeHost::storeVariable(uint32_t moduleVar) {
  Result<ModuleVarInfo> var = decodeModuleVar(*engine_, moduleVar);
  if (!var) return var.error();
  return storeVariable(*var);
}

// Far more variables than any gauge binds; the bound keeps a module that
// names a new token every frame from growing the host's table without end.
constexpr size_t kMaxVariables = 1024;

// A known token returns first, so the bound refuses only new tokens: the 1025th distinct token
// fails, while a known one always passes. A new token starts at 0.0, and attachSystems runs for
// each one.
Status GaugeHost::learnVariable(uint32_t token, const std::string& where) {
  if (knowsVariable(token)) return Ok{};
  if (variables_.size() >= kMaxVariables)
    return Error{where + " names host variable token " + std::to_string(token) + ", past the host's " +
                 std::to_string(kMaxVariables) + " variables"};
  variables_.emplace(token, 0.0);
  named_.insert(token);
  attachSystems();
  return Ok{};
}

Status GaugeHost::storeVariable(const ModuleVarInfo& var) {
  auto known = variables_.find(var.token);
  // The lookup is repeated after learnVariable because the first iterator is end().
  if (known == variables_.end()) {
    if (Status s = learnVariable(var.token, "record at " + engine_->describeAddress(var.address)); !s) return s;
    known = variables_.find(var.token);
  }
  // A record that holds the value already, bit for bit, is left as it is:
  // the module's memory is the same either way, and the axes' records are
  // stored every frame.
  const double value = known->second;
  // Comparing bits tells -0.0 from 0.0 and lets a NaN equal the same NaN.
  if (std::bit_cast<uint64_t>(var.value) == std::bit_cast<uint64_t>(value)) return Ok{};
  return engine_->writeF64(var.address + layout::ModuleVar::value, value);
}

// The pixel count is checked only when pixels_ is set; the picture comes back as a new shared
// const object.
Result<std::shared_ptr<const Picture>> GaugeHost::loadPicture(uint32_t resourceId) {
  Result<Picture> picture = pictures_(resourceId);
  if (!picture) return picture.error();
  if (pixels_)
    if (Status s = checkPixelCount(*picture); !s) return s.error();
  return std::make_shared<const Picture>(std::move(*picture));
}

Status GaugeHost::elementListInstall(uint32_t head) {
  // An existing list is killed first, which releases its picture records and clears their image
  // fields.
  if (!elements_.empty())
    if (Status s = elementListKill(); !s) return s;
  Result<std::vector<uint32_t>> chain = walkElementChain(*engine_, head);
  if (!chain) return chain.error();
  std::vector<InstalledElement> installed;
  for (uint32_t address : *chain) {
    Result<ElementInfo> record = decodeElementRecord(*engine_, address);
    if (!record) return record.error();
    InstalledElement element;
    element.address = address;
    element.kind = record->kind;
    element.record = std::move(*record);
    const uint32_t resourceId = element.record.resourceId;
    Result<std::shared_ptr<const Picture>> picture = loadPicture(resourceId);
    if (!picture)
      return withContext("element at " + engine_->describeAddress(address), picture.error());
    element.picture = *picture;
    if (element.kind == layout::kMovingImage) {
      // A moving image also takes a window picture: the resource three ids after its own.
      Result<std::shared_ptr<const Picture>> window = loadPicture(resourceId + 3);
      if (!window)
        return withContext("element at " + engine_->describeAddress(address) + " (window)",
                           window.error());
      element.window = *window;
    }
    installed.push_back(std::move(element));
  }
  // Build the host's picture records and hand them to the elements.
  for (InstalledElement& element : installed) {
    // Each element gets its own picture record in emulated memory, filled with tag, width, height
    // and resource id. The record's address goes into the element's image field for the module to
    // read.
    Result<uint32_t> record = engine_->allocate(PictureRecordLayout::size);
    if (!record) return record.error();
    element.pictureRecord = *record;
    const Picture& p = *element.picture;
    uint8_t bytes[PictureRecordLayout::size];
    storeU32(bytes + PictureRecordLayout::tag, PictureRecordLayout::tagValue);
    storeU32(bytes + PictureRecordLayout::width, uint32_t(p.width));
    storeU32(bytes + PictureRecordLayout::height, uint32_t(p.height));
    storeU32(bytes + PictureRecordLayout::resourceId, p.resourceId);
    if (Status s = engine_->writeBytes(*record, bytes); !s) return s;
    if (Status s = engine_->writeU32(element.address + layout::ElementBody::image, *record); !s)
      return s;
  }
  // Pointers into installed stay valid here, because nothing is added to it before it moves into
  // elements_.
  std::vector<const ElementInfo*> records;
  for (const InstalledElement& element : installed) records.push_back(&element.record);
  if (Status s = learnAxisVariables(records); !s) return s;
  elements_ = std::move(installed);
  // The new list's axis records then receive the host's current values.
  return refreshAxisVariables();
}

Status GaugeHost::reloadModule() {
  // The element list is killed before the image reloads, while its picture records are still the
  // engine's allocations. Mouse state, pending key events and the log are reset, and variables_ is
  // not cleared here.
  if (Status s = elementListKill(); !s) return s;
  mouseRegistered_ = false;
  mouseList_ = 0;
  mousePictureReference_ = 0;
  keyEvents_.clear();
  log_.clear();
  if (Status s = engine_->reloadImage(file_); !s) return s;
  return connectServices();
}

// ranges_ is rebuilt from the given elements alone. Tokens are learned for every element kind, but
// ranges come only from moving images with finite bounds, and a token shared by several axes gets
// its ranges merged by joinRanges.
Status GaugeHost::learnAxisVariables(const std::vector<const ElementInfo*>& elements) {
  // A moving image's axis gives its token a range, joined with any other
  // axis's (a range the model gives stands over them: variableRange).
  ranges_.clear();
  for (const ElementInfo* element : elements)
    for (const std::optional<AxisInfo>* axis : {&element->xAxis, &element->yAxis}) {
      if (!*axis || (*axis)->variable.token == 0) continue;  // an unused axis
      const uint32_t token = (*axis)->variable.token;
      if (Status s = learnVariable(token, "axis at " + engine_->describeAddress((*axis)->address)); !s) return s;
      if (element->kind != layout::kMovingImage) continue;
      const ValueRange range = axisRange((*axis)->min, (*axis)->max);
      if (!std::isfinite(range.min) || !std::isfinite(range.max)) continue;
      auto [it, fresh] = ranges_.emplace(token, range);
      if (!fresh) it->second = joinRanges(it->second, range);
    }
  return Ok{};
}

// A header or chain that does not decode, or an empty head, returns without learning anything. An
// error from learnAxisVariables is discarded, and whatever was learned before it stays.
void GaugeHost::learnChainVariables() {
  Result<GaugeHeaderInfo> header = decodeGaugeHeader(*engine_, entry_.gaugeHeader);
  if (!header || header->head == 0) return;
  Result<std::vector<ElementInfo>> chain = decodeElementChain(*engine_, header->head);
  if (!chain) return;
  std::vector<const ElementInfo*> records;
  for (const ElementInfo& element : *chain) records.push_back(&element);
  (void)learnAxisVariables(records);
}

Status GaugeHost::elementListKill() {
  for (const InstalledElement& element : elements_) {
    // The module's image field is zeroed before the record is released, so it never points at
    // freed memory. An error stops the loop and leaves elements_ as it was.
    if (Status s = engine_->writeU32(element.address + layout::ElementBody::image, 0); !s) return s;
    if (Status s = engine_->release(element.pictureRecord); !s) return s;
  }
  elements_.clear();
  return Ok{};
}

// Runs from ElementListUpdate and after install. Each axis with a nonzero token gets the host
// value written back through storeVariable, which skips records that already hold it.
Status GaugeHost::refreshAxisVariables() {
  for (const InstalledElement& element : elements_) {
    for (const std::optional<AxisInfo>* axis : {&element.record.xAxis, &element.record.yAxis}) {
      if (!*axis) continue;
      // The token is read afresh: the record is the module's to change.
      Result<ModuleVarInfo> var = decodeModuleVar(*engine_, (*axis)->variable.address);
      if (!var) return var.error();
      if (var->token == 0) continue;  // an unused axis
      if (Status s = storeVariable(*var); !s) return s;
    }
  }
  return Ok{};
}

}  // namespace gb::host
