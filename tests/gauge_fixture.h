// Loading the built quandel.gau into a stand-in host for a test, at its
// preferred base or at another one, and finding its records the way the
// host does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "host/gauge_host.h"
#include "host/module_records.h"
#include "host/panel_session.h"

// A test parameter that is an engine shows in the test list as "native
// engine" (GoogleTest finds PrintTo beside the type).
namespace gb::machine {
inline void PrintTo(EngineKind kind, std::ostream* out) { *out << engineName(kind) << " engine"; }
}  // namespace gb::machine

namespace test {

// A base other than the preferred one, so relocations are exercised.
inline constexpr uint32_t kOtherBase = 0x10000000;

// Picture sizes of the gauge's bitmaps, without pixels, for tests that need
// the host's install but not the module's resources.
gb::host::PictureSource fixturePictures();

// Loads quandel.gau at `base` (nullopt: preferred), failing the test on error.
std::unique_ptr<gb::host::GaugeHost> loadGauge(std::optional<uint32_t> base,
                                                gb::host::PictureSource pictures = fixturePictures());

// A started panel session on quandel.gau; rate 0 moves the lever at once.
std::unique_ptr<gb::host::PanelSession> openSession(double rate = 0.0);

// The records of a loaded gauge, decoded from its memory.
struct GaugeRecords {
  gb::host::LinkageInfo linkage;
  gb::host::GaugeHeaderInfo header;
  std::vector<gb::host::ElementInfo> elements;  // chain order
};
GaugeRecords decodeRecords(const gb::host::GaugeHost& host);

// Unwraps a result, failing the test with its error.
template <class T>
T expectOk(gb::Result<T> result) {
  if (!result) {
    ADD_FAILURE() << result.error().message;
    return T{};
  }
  return std::move(*result);
}

// Test parameter: the base to load at, printed as "Preferred" or "Other",
// and the engine that runs the module.
struct BaseCase {
  std::optional<uint32_t> base;
  const char* name;
  gb::machine::EngineKind engine = gb::machine::EngineKind::Unicorn;
};
// The emulator at two bases (for what only the emulator offers).
inline const BaseCase kBases[] = {{std::nullopt, "PreferredBase"}, {kOtherBase, "OtherBase"}};
// Both engines at two bases each: the module's behaviour must not depend on either.
inline const BaseCase kEngineBases[] = {
    {std::nullopt, "UnicornPreferredBase", gb::machine::EngineKind::Unicorn},
    {kOtherBase, "UnicornOtherBase", gb::machine::EngineKind::Unicorn},
    {std::nullopt, "NativePreferredBase", gb::machine::EngineKind::Native},
    {kOtherBase, "NativeOtherBase", gb::machine::EngineKind::Native}};
inline std::string baseName(const testing::TestParamInfo<BaseCase>& info) { return info.param.name; }
// As the test list shows it: "native engine, base 0x10000000".
inline void PrintTo(const BaseCase& where, std::ostream* out) {
  *out << gb::machine::engineName(where.engine) << " engine, ";
  if (where.base)
    *out << "base 0x" << std::hex << *where.base << std::dec;
  else
    *out << "the module's preferred base";
}

// Why `engine` cannot run here, or nullopt. Where the native engine is
// required (GAUGEBENCH_REQUIRE_NATIVE=1, as CI sets it), its absence also
// fails the test.
std::optional<std::string> engineUnavailable(gb::machine::EngineKind engine);

// Skips the test, with the reason, where its engine cannot run.
#define SKIP_WITHOUT_ENGINE(engine)                                   \
  do {                                                                \
    if (auto reason = test::engineUnavailable(engine)) GTEST_SKIP() << *reason; \
  } while (0)

// Loads quandel.gau as `where` says, failing the test on error.
std::unique_ptr<gb::host::GaugeHost> loadGauge(const BaseCase& where,
                                                gb::host::PictureSource pictures = fixturePictures());

// A test on quandel.gau loaded as its parameter says (skipped where that
// engine cannot run), with the module's records decoded from its memory.
class LoadedGauge : public testing::TestWithParam<BaseCase> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_ENGINE(GetParam().engine);
    reload();
  }
  // A fresh load in the last one's place (the engine holds one module at a
  // time, so the old host goes first).
  void reload() {
    host.reset();
    host = loadGauge(GetParam());
    ASSERT_TRUE(host);
    records = decodeRecords(*host);
  }
  // Whether this SetUp skipped the test or failed: a derived SetUp stops then.
  static bool setUpStopped() { return IsSkipped() || HasFatalFailure(); }

  std::unique_ptr<gb::host::GaugeHost> host;
  GaugeRecords records;
};

}  // namespace test
