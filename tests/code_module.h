// A small module for the engine suites, built in memory: `code` at +0x1000
// (read and execute), a writable data page at +0x2000, and base relocations
// for the code offsets given, preferring the base kBase.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/engine.h"
#include "pe/pe_file.h"
#include "pe_builder.h"

namespace test {

inline constexpr uint32_t kBase = 0x10000000;
inline constexpr uint32_t kCodeRva = 0x1000;
inline constexpr uint32_t kDataRva = 0x2000;
inline constexpr uint32_t kCode = kBase + kCodeRva;  // the code at the preferred base
inline constexpr uint32_t kData = kBase + kDataRva;  // the data page at the preferred base

inline gb::pe::PeFile codeModule(std::vector<uint8_t> code, std::vector<uint16_t> fixups = {}) {
  pe_test::PeBuilder builder;
  builder.imageBase = kBase;
  builder.sections.push_back({".text", kCodeRva, uint32_t(code.size()), code, pe_test::kCode});
  builder.sections.push_back({".data", kDataRva, 0x10, std::vector<uint8_t>(0x10, 0), 0xC0000040});
  if (!fixups.empty()) {
    std::vector<uint16_t> entries;
    for (uint16_t offset : fixups) entries.push_back(uint16_t(0x3000 | offset));
    std::vector<uint8_t> block = pe_test::relocationBlock(kCodeRva, entries);
    builder.sections.push_back({".reloc", 0x3000, uint32_t(block.size()), block, pe_test::kReadOnlyData});
    builder.directories[5] = {0x3000, uint32_t(block.size())};
  }
  auto file = gb::pe::parsePe(builder.build());
  if (!file) ADD_FAILURE() << file.error().message;
  return file ? std::move(*file) : gb::pe::PeFile{};
}

// An engine with codeModule(code, fixups) mapped at `base`; null (the test
// failed) when either cannot be made.
inline std::unique_ptr<gb::machine::Engine> engineWith(
    std::vector<uint8_t> code, uint32_t base = kBase, std::vector<uint16_t> fixups = {},
    gb::machine::EngineKind kind = gb::machine::EngineKind::Unicorn) {
  auto engine = gb::machine::createEngine(kind);
  if (!engine) {
    ADD_FAILURE() << engine.error().message;
    return nullptr;
  }
  gb::Status mapped = (*engine)->mapModule(codeModule(std::move(code), std::move(fixups)), base, "fixture.dll");
  if (!mapped) ADD_FAILURE() << mapped.error().message;
  return std::move(*engine);
}

}  // namespace test
