// What each route of the viewer's API asks for, read from the request into
// typed values (the session is handed values, never text), or a one-line
// reason for a 400 answer. Ranges are checked here, once for every caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <httplib.h>

#include "support/result.h"

namespace gb::view {

struct StateQuery {
  uint64_t since = 0;  // the first log line wanted
  bool overflow = false;
  std::string have;  // the frame key the page already shows
};

struct FrameQuery {
  bool overflow = false;
  int scale = 1;
  bool areas = false;
};

struct ClickRequest {
  int x = 0;
  int y = 0;
};

struct AreaRequest {
  size_t index = 0;
};

struct VariableRequest {
  uint32_t token = 0;
  double value = 0;
};

struct ModelRequest {
  uint32_t token = 0;  // the travelling variable; 0: the gauge's first
  std::optional<double> rate;
  std::optional<double> target;
};

struct RunRequest {
  bool running = true;
};

struct RecordingRequest {
  bool on = false;  // start (true) or stop (false) recording
};

// A checkpoint in the running recording: {"check": "frame" or "variables"}.
struct CheckRequest {
  bool frame = false;  // the frame; otherwise the variables
};

Result<StateQuery> readStateQuery(const httplib::Request& request);
Result<FrameQuery> readFrameQuery(const httplib::Request& request);
Result<ClickRequest> readClick(const httplib::Request& request);
Result<AreaRequest> readArea(const httplib::Request& request);
Result<VariableRequest> readVariable(const httplib::Request& request);
Result<ModelRequest> readModel(const httplib::Request& request);
Result<RunRequest> readRun(const httplib::Request& request);
Result<RecordingRequest> readRecording(const httplib::Request& request);
Result<CheckRequest> readCheck(const httplib::Request& request);
// Step and reset: an empty object (or no body).
Status readNoFields(const httplib::Request& request);
// GETs that take no query parameters.
Status readNoQuery(const httplib::Request& request);

}  // namespace gb::view
