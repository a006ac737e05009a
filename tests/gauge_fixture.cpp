/*
 * Test helpers for loading quandel.gau. `fixturePictures` hands the host picture sizes without
 * real pixels. `engineUnavailable` says whether an engine can run here. `loadGauge` and
 * `openSession` wrap the host's loaders. Each reports a load error as a non-fatal test failure and
 * returns nullptr, so callers must check the pointer. `decodeRecords` reads the linkage and gauge
 * header from the loaded engine's memory, then follows the header's head into the element chain.
 */
#include "gauge_fixture.h"
#include "support/number_text.h"

#include <cstdlib>

#include "machine/native_engine.h"

namespace test {

gb::host::PictureSource fixturePictures() {
  return [](uint32_t id) -> gb::Result<gb::host::Picture> {
    struct Size { uint32_t id; int width, height; };
    // Known resource ids and their sizes; any other id gets an error naming the id in hex.
    static const Size sizes[] = {{0x1000, 74, 178}, {0x2000, 71, 153}, {0x4000, 10, 9},
                                 {0x4500, 51, 4164}, {0x4503, 51, 203}};
    for (const Size& size : sizes)
      if (size.id == id) {
        gb::host::Picture picture;
        picture.resourceId = id;
        picture.width = size.width;
        picture.height = size.height;
        // Every pixel is the same colour, and the pixel count is computed in size_t (for example,
        // 51 * 4164 = 212364 entries).
        picture.rgb.assign(size_t(size.width) * size.height, 0x010101);
        return picture;
      }
    return gb::Error{"no fixture picture " + gb::hex(id)};
  };
}

std::optional<std::string> engineUnavailable(gb::machine::EngineKind engine) {
  // Only the native engine can be unavailable; every other kind yields nullopt without a check.
  if (engine != gb::machine::EngineKind::Native) return std::nullopt;
  std::optional<std::string> reason = gb::machine::NativeEngine::unavailableReason();
  if (reason) {
    const char* required = std::getenv("GAUGEBENCH_REQUIRE_NATIVE");
    // Only the exact value "1" makes a missing native engine a failure; any other value just lets
    // the caller skip.
    if (required && std::string(required) == "1")
      ADD_FAILURE() << "the native engine is required here (GAUGEBENCH_REQUIRE_NATIVE=1): " << *reason;
  }
  return reason;
}

std::unique_ptr<gb::host::GaugeHost> loadGauge(std::optional<uint32_t> base,
                                                gb::host::PictureSource pictures) {
  // This overload always runs under the emulator, with an empty case name.
  return loadGauge(BaseCase{base, "", gb::machine::EngineKind::Unicorn}, std::move(pictures));
}

std::unique_ptr<gb::host::GaugeHost> loadGauge(const BaseCase& where, gb::host::PictureSource pictures) {
  gb::host::GaugeHost::Options options;
  options.base = where.base;
  options.engine = where.engine;
  options.pictures = std::move(pictures);
  auto host = gb::host::GaugeHost::load(QUANDEL_GAU_PATH, std::move(options));
  if (!host) {
    ADD_FAILURE() << host.error().message;
    return nullptr;
  }
  return std::move(*host);
}

std::unique_ptr<gb::host::PanelSession> openSession(double rate) {
  gb::host::PanelSession::Options options;
  options.rate = rate;
  auto session = gb::host::PanelSession::open(QUANDEL_GAU_PATH, options);
  if (!session) {
    ADD_FAILURE() << session.error().message;
    return nullptr;
  }
  gb::Status started = (*session)->start();
  // A failed start is reported, but the session is still returned, so the test can go on and fail
  // on its own checks.
  if (!started) ADD_FAILURE() << started.error().message;
  return std::move(*session);
}

GaugeRecords decodeRecords(const gb::host::GaugeHost& host) {
  const auto& m = host.engine();
  GaugeRecords records;
  records.linkage = expectOk(gb::host::decodeLinkage(m, host.entryPoints().linkage));
  records.header = expectOk(gb::host::decodeGaugeHeader(m, host.entryPoints().gaugeHeader));
  // The chain is decoded only after the header, because its first element comes from the header's
  // head field.
  records.elements = expectOk(gb::host::decodeElementChain(m, records.header.head));
  return records;
}

}  // namespace test
