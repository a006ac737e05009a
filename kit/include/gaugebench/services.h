// The host's side of the boundary: its table of services, one function
// address at each fixed byte offset, and the module's two exports. The host
// reads `Linkage` to find the gauge, and stores the address of its service
// table into the first entry of `ImportTable` before it calls the gauge;
// panelServices() reads it from there. Only the slots whose use is known are
// named; the others are placeholders that keep the offsets.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "gaugebench/layout.h"
#include "gaugebench/signatures.h"

namespace gaugebench {

struct ElementHeader;
struct GaugeHeaderRecord;
struct ModuleVar;
struct MouseArea;

struct PanelServices {
  void* unusedBefore60[24];
  void(__stdcall* elementListQuery)(ElementHeader* head);
  void(__stdcall* elementListInstall)(ElementHeader* head, uint32_t installArgument);
  void(__stdcall* elementListInitialize)(ElementHeader* head);
  void(__stdcall* elementListUpdate)(ElementHeader* head);
  void(__stdcall* elementListGenerate)(ElementHeader* head, uint32_t generateArgument);
  void(__stdcall* elementListDraw)(ElementHeader* head);
  void* unused78;
  void(__stdcall* elementListKill)(ElementHeader* head);
  // `pictureReference` is the installed background picture record + 4, where
  // the host keeps the picture's width and height: a zero-sized parent area
  // takes that extent.
  void(__stdcall* mouseListInstall)(MouseArea* list, GaugeHeaderRecord* gauge, void* pictureReference);
  void(__stdcall* mouseListRegister)(MouseArea* list, GaugeHeaderRecord* gauge);
  void(__stdcall* mouseListUnregister)(MouseArea* list, GaugeHeaderRecord* gauge);
  void* unused8C;
  void(__stdcall* triggerKeyEvent)(uint32_t eventId, uint32_t value);
  void* unused94;
  void(__stdcall* initializeVar)(ModuleVar* variable);
  void* unused9C;
  void(__stdcall* lookupVar)(ModuleVar* variable);
};

#pragma pack(push, 4)
struct LinkageRecord {
  uint32_t linkageId;  // layout::kLinkageId
  ModuleHook initHook;
  ModuleHook deinitHook;
  uint32_t reserved[layout::Linkage::reservedWords];
  GaugeHeaderRecord* gaugeHeaders[layout::Linkage::gaugeHeaderSlots];  // the gauge, then null
};

struct ImportEntry {
  uint32_t importId;  // layout::kPanelServicesImportId, then 0 for the end
  PanelServices* tableAddress;
};

struct ImportTableRecord {
  ImportEntry entries[layout::ImportTable::entryCount];
};
#pragma pack(pop)

static_assert(sizeof(void*) == 4, "gauge records are 32-bit: build with the gauge toolchain");
static_assert(offsetof(PanelServices, elementListQuery) == layout::PanelServices::elementListQuery);
static_assert(offsetof(PanelServices, elementListInstall) == layout::PanelServices::elementListInstall);
static_assert(offsetof(PanelServices, elementListInitialize) == layout::PanelServices::elementListInitialize);
static_assert(offsetof(PanelServices, elementListUpdate) == layout::PanelServices::elementListUpdate);
static_assert(offsetof(PanelServices, elementListGenerate) == layout::PanelServices::elementListGenerate);
static_assert(offsetof(PanelServices, elementListDraw) == layout::PanelServices::elementListDraw);
static_assert(offsetof(PanelServices, elementListKill) == layout::PanelServices::elementListKill);
static_assert(offsetof(PanelServices, mouseListInstall) == layout::PanelServices::mouseListInstall);
static_assert(offsetof(PanelServices, mouseListRegister) == layout::PanelServices::mouseListRegister);
static_assert(offsetof(PanelServices, mouseListUnregister) == layout::PanelServices::mouseListUnregister);
static_assert(offsetof(PanelServices, triggerKeyEvent) == layout::PanelServices::triggerKeyEvent);
static_assert(offsetof(PanelServices, initializeVar) == layout::PanelServices::initializeVar);
static_assert(offsetof(PanelServices, lookupVar) == layout::PanelServices::lookupVar);

static_assert(sizeof(LinkageRecord) == layout::Linkage::size);
static_assert(offsetof(LinkageRecord, linkageId) == layout::Linkage::linkageId);
static_assert(offsetof(LinkageRecord, initHook) == layout::Linkage::initHook);
static_assert(offsetof(LinkageRecord, deinitHook) == layout::Linkage::deinitHook);
static_assert(offsetof(LinkageRecord, reserved) == layout::Linkage::reserved);
static_assert(offsetof(LinkageRecord, gaugeHeaders) == layout::Linkage::gaugeHeaders);

static_assert(sizeof(ImportEntry) == layout::ImportEntry::size);
static_assert(offsetof(ImportEntry, importId) == layout::ImportEntry::importId);
static_assert(offsetof(ImportEntry, tableAddress) == layout::ImportEntry::tableAddress);
static_assert(sizeof(ImportTableRecord) == layout::ImportTable::size);

}  // namespace gaugebench

// The two exports, under their export names: every gauge defines both
// (linkage() and importTable() in gaugebench/builders.h give their values)
// and exports them from its .def file as `ImportTable @1 DATA` and
// `Linkage @2 DATA`.
extern "C" gaugebench::LinkageRecord Linkage;
extern "C" gaugebench::ImportTableRecord ImportTable;

namespace gaugebench {

// The table the host last stored into ImportTable; read afresh at every call.
inline PanelServices* panelServices() { return ImportTable.entries[0].tableAddress; }

// What mouseListInstall takes as its picture reference: an installed
// element's `image` (the host's picture record) + 4, where the host keeps the
// picture's width and height. Integer arithmetic: the host may have left
// `image` null.
inline void* pictureReference(void* image) {
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(image) + 4);
}

}  // namespace gaugebench
