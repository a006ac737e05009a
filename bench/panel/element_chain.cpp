/*
 * Reads element chains out of emulated memory. readNextList gathers one element's null-ended list
 * of successor addresses. walkElementChain uses it to visit elements depth first from a head, and
 * fails on an element seen twice or on too many elements.
 */
#include "panel/element_chain.h"

#include <algorithm>

#include "record_layout.h"

namespace gb::panel {

namespace layout = quandel::layout;

Result<std::vector<uint32_t>> readNextList(const machine::Engine& machine, uint32_t element) {
  Result<uint32_t> list = machine.readU32(element + layout::ElementHeader::nextList);
  if (!list) return withContext("element chain: next list of " + machine.describeAddress(element), list.error());
  std::vector<uint32_t> entries;
  if (*list == 0) return entries;
  for (size_t i = 0;; ++i) {
    // A list without a null in its first kMaxNextListEntries words is an error, not a truncated
    // list.
    if (i == kMaxNextListEntries)
      return Error{"element chain: next list at " + machine.describeAddress(*list) +
                   " has no null within " + std::to_string(kMaxNextListEntries) + " entries"};
    Result<uint32_t> entry = machine.readU32(*list + uint32_t(4 * i));
    if (!entry) return withContext("element chain: next list at " + machine.describeAddress(*list), entry.error());
    if (*entry == 0) break;
    entries.push_back(*entry);
  }
  return entries;
}

Result<std::vector<uint32_t>> walkElementChain(const machine::Engine& machine, uint32_t head) {
  std::vector<uint32_t> order;
  if (head == 0) return order;
  std::vector<uint32_t> pending{head};
  while (!pending.empty()) {
    uint32_t element = pending.back();
    pending.pop_back();
    // Any element reached a second time is refused, whether by a cycle or by two next lists naming
    // it; a linear search suffices within kMaxChainElements.
    if (std::find(order.begin(), order.end(), element) != order.end())
      return Error{"element chain: element at " + machine.describeAddress(element) +
                   " is reached twice (the chain loops)"};
    if (order.size() == kMaxChainElements)
      return Error{"element chain: more than " + std::to_string(kMaxChainElements) + " elements"};
    order.push_back(element);
    Result<std::vector<uint32_t>> next = readNextList(machine, element);
    if (!next) return next.error();
    // Pushing the list reversed puts its first entry on top of the stack, so with next list [B,
    // C], B and all it leads to come before C.
    pending.insert(pending.end(), next->rbegin(), next->rend());
  }
  return order;
}

}  // namespace gb::panel
