// The viewer's server: one live gauge session behind an HTTP server bound to
// the loopback address only.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "machine/engine.h"
#include "support/result.h"

namespace gb::view {

inline constexpr const char* kLoopback = "127.0.0.1";
// The longest one request may take to arrive, from its first byte to the end
// of its body: a page's requests take milliseconds on the loopback address.
inline constexpr std::chrono::milliseconds kRequestReadLimit{5000};

struct ViewServerOptions {
  std::string path;      // the gauge module
  machine::EngineKind engine = machine::EngineKind::Unicorn;
  int port = 0;             // 0: any free port (gaugebench view has its own default)
  bool running = true;   // start with time running
  std::string symbols;   // empty: MODULE.sym beside the module, if there
  std::vector<std::string> hostModels;  // over the built-in host model, in order
  std::string gdb;       // --gdb [HOST:]PORT: each load waits for (the first) or follows gdb
  std::chrono::milliseconds requestReadLimit = kRequestReadLimit;
  std::chrono::milliseconds watchInterval{300};  // how often the module's file is looked at
};

class ViewServer {
 public:
  explicit ViewServer(ViewServerOptions options);
  ~ViewServer();

  // Binds 127.0.0.1 at the port and returns the port bound.
  Result<int> bind();
  // Answers requests until stop(); returns false if serving failed.
  bool serve();
  // Safe from any thread.
  void stop();
  // "http://127.0.0.1:PORT/"
  std::string url() const;
  // Why the module could not be loaded (or faulted) so far, once the first
  // load has been tried; empty when it is running.
  std::string loadError();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace gb::view
