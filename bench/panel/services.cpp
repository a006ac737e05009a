// The host services the module calls, each recorded in the service log.
// Services never call back into the module: value callbacks and clicks are
// run by the host between gauge routines.
#include "panel/element_chain.h"
#include "panel/gauge_host.h"
#include "record_layout.h"
#include "support/byte_reader.h"

namespace gb::panel {

namespace layout = quandel::layout;

// Registers each panel service with the machine under its slot in layout::PanelServices, with its
// name and argument count. Services given a null effect are only logged.
void GaugeHost::defineServices() {
  machine::Engine& m = *machine_;
  // Every service logs its call first, then has its effect.
  auto define = [&](uint32_t slot, const char* name, unsigned argCount,
                    std::function<Status(std::span<const uint32_t>)> effect) {
    // The wrapper captures name and effect by value because define's parameters are gone once it
    // returns. It logs the arguments before running the effect, so even a failing call stays in
    // log_.
    m.defineService(slot, name, argCount,
                    [this, name, effect](machine::Engine&, std::span<const uint32_t> args) {
                      log_.push_back({name, {args.begin(), args.end()}});
                      return effect ? effect(args) : Status(Ok{});
                    });
  };
  using P = layout::PanelServices;
  // Query, Initialize, Generate and Draw have no effect here beyond the log entry.
  define(P::elementListQuery, "ElementListQuery", 1, nullptr);
  // Only the first argument, the head of the element chain, is used.
  define(P::elementListInstall, "ElementListInstall", 2,
         [this](std::span<const uint32_t> args) { return elementListInstall(args[0]); });
  define(P::elementListInitialize, "ElementListInitialize", 1, nullptr);
  // An update writes each installed element's axis variables afresh from the host's values.
  define(P::elementListUpdate, "ElementListUpdate", 1,
         [this](std::span<const uint32_t>) { return refreshAxisVariables(); });
  define(P::elementListGenerate, "ElementListGenerate", 2, nullptr);
  define(P::elementListDraw, "ElementListDraw", 1, nullptr);
  define(P::elementListKill, "ElementListKill", 1,
         [this](std::span<const uint32_t>) { return elementListKill(); });
  // Install records the list, gauge and picture reference without setting mouseRegistered_.
  // Register sets the flag, and Unregister clears only the flag, leaving mouseList_ and
  // mouseGauge_ as they were.
  define(P::mouseListInstall, "MouseListInstall", 3, [this](std::span<const uint32_t> args) {
    mouseList_ = args[0];
    mouseGauge_ = args[1];
    mousePictureReference_ = args[2];
    return Status(Ok{});
  });
  define(P::mouseListRegister, "MouseListRegister", 2, [this](std::span<const uint32_t> args) {
    mouseList_ = args[0];
    mouseGauge_ = args[1];
    mouseRegistered_ = true;
    return Status(Ok{});
  });
  define(P::mouseListUnregister, "MouseListUnregister", 2, [this](std::span<const uint32_t>) {
    mouseRegistered_ = false;
    return Status(Ok{});
  });
  // Each key event is appended to keyEvents_ in call order as an id and value pair.
  define(P::triggerKeyEvent, "TriggerKeyEvent", 2, [this](std::span<const uint32_t> args) {
    keyEvents_.push_back({args[0], args[1]});
    return Status(Ok{});
  });
  // InitializeVar and LookupVar both write the host's current value into the module's variable
  // record.
  define(P::initializeVar, "InitializeVar", 1,
         [this](std::span<const uint32_t> args) { return storeVariable(args[0]); });
  define(P::lookupVar, "LookupVar", 1,
         [this](std::span<const uint32_t> args) { return storeVariable(args[0]); });
}

// Reads the token from a module variable record and writes the host's value as a double into its
// value field. An unknown token fails with the record's address and writes nothing.
Status GaugeHost::storeVariable(uint32_t moduleVar) {
  Result<uint32_t> token = machine_->readU32(moduleVar + layout::ModuleVar::token);
  if (!token) return token.error();
  if (!knowsVariable(*token))
    return Error{std::string("record at ") + machine_->describeAddress(moduleVar) +
                 " names unknown host variable token " + std::to_string(*token)};
  return machine_->writeF64(moduleVar + layout::ModuleVar::value, variable(*token));
}

// Wraps the picture from the pictures_ loader in a shared const pointer. Any loader error passes
// through.
Result<std::shared_ptr<const Picture>> GaugeHost::loadPicture(uint32_t resourceId) {
  Result<Picture> picture = pictures_(resourceId);
  if (!picture) return picture.error();
  return std::make_shared<const Picture>(std::move(*picture));
}

// Replaces the installed elements with the chain starting at head. Every element is read, checked
// and given its pictures before any machine memory is allocated. On failure elements_ stays empty,
// because the old list is killed first and installed is moved in only at the end.
Status GaugeHost::elementListInstall(uint32_t head) {
  if (!elements_.empty())
    if (Status s = elementListKill(); !s) return s;
  Result<std::vector<uint32_t>> chain = walkElementChain(*machine_, head);
  if (!chain) return chain.error();
  std::vector<InstalledElement> installed;
  for (uint32_t address : *chain) {
    Result<uint32_t> kind = machine_->readU32(address + layout::ElementHeader::kind);
    Result<uint32_t> resourceId = machine_->readU32(address + layout::ElementHeader::resourceId);
    if (!kind || !resourceId) return Error{"element at " + machine_->describeAddress(address) + " is not readable"};
    // Any kind other than these three fails the whole install.
    if (*kind != layout::kStaticImage && *kind != layout::kSlider && *kind != layout::kMovingImage)
      return Error{"element at " + machine_->describeAddress(address) + " has unknown kind " +
                   std::to_string(*kind)};
    InstalledElement element;
    element.address = address;
    element.kind = *kind;
    Result<std::shared_ptr<const Picture>> picture = loadPicture(*resourceId);
    if (!picture)
      return withContext("element at " + machine_->describeAddress(address), picture.error());
    element.picture = *picture;
    if (*kind == layout::kMovingImage) {
      // A moving image also loads a second picture, its window, from resource id plus 3.
      Result<std::shared_ptr<const Picture>> window = loadPicture(*resourceId + 3);
      if (!window)
        return withContext("element at " + machine_->describeAddress(address) + " (window)",
                           window.error());
      element.window = *window;
    }
    installed.push_back(std::move(element));
  }
  // Build the host's picture records and hand them to the elements.
  for (InstalledElement& element : installed) {
    // Each element gets its own record of PictureRecordLayout::size bytes. The record is built in
    // a local buffer, written in one go, and then linked from the element's image field.
    Result<uint32_t> record = machine_->allocate(PictureRecordLayout::size);
    if (!record) return record.error();
    element.pictureRecord = *record;
    const Picture& p = *element.picture;
    uint8_t bytes[PictureRecordLayout::size];
    storeU32(bytes + PictureRecordLayout::tag, PictureRecordLayout::tagValue);
    storeU32(bytes + PictureRecordLayout::width, uint32_t(p.width));
    storeU32(bytes + PictureRecordLayout::height, uint32_t(p.height));
    storeU32(bytes + PictureRecordLayout::resourceId, p.resourceId);
    if (Status s = machine_->writeBytes(*record, bytes); !s) return s;
    if (Status s = machine_->writeU32(element.address + layout::ElementBody::image, *record); !s)
      return s;
  }
  elements_ = std::move(installed);
  // A new list gets its axis values at once, as ElementListUpdate would give them.
  return refreshAxisVariables();
}

// Unlinks each picture record from its element before releasing it. A failed write or release
// returns part way, with elements_ not yet cleared.
Status GaugeHost::elementListKill() {
  for (const InstalledElement& element : elements_) {
    if (Status s = machine_->writeU32(element.address + layout::ElementBody::image, 0); !s) return s;
    if (Status s = machine_->release(element.pictureRecord); !s) return s;
  }
  elements_.clear();
  return Ok{};
}

Status GaugeHost::refreshAxisVariables() {
  for (const InstalledElement& element : elements_) {
    // Static images have no axes; both entries stay 0 and are skipped below.
    uint32_t axes[2] = {0, 0};
    if (element.kind == layout::kSlider) {
      axes[0] = element.address + layout::SliderElement::xAxis;
      axes[1] = element.address + layout::SliderElement::yAxis;
    } else if (element.kind == layout::kMovingImage) {
      axes[0] = element.address + layout::MovingImageElement::xAxis;
      axes[1] = element.address + layout::MovingImageElement::yAxis;
    }
    for (uint32_t axis : axes) {
      if (!axis) continue;
      Result<uint32_t> token = machine_->readU32(axis + layout::ModuleVar::token);
      if (!token) return token.error();
      if (*token == 0) continue;  // an unused axis
      // A non-zero token the host does not know fails the whole refresh through storeVariable's
      // check.
      if (Status s = storeVariable(axis); !s) return s;
    }
  }
  return Ok{};
}

}  // namespace gb::panel
