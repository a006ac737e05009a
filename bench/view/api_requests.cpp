/*
 * Reads what each API route asks for from the request into typed values, or an Error whose one
 * line becomes a 400 answer. Each reader first hands checkQuery or parseObject the names its route
 * accepts, then reads every field with a bounded integer, number or boolean read, and returns the
 * first failure it meets. Ranges that belong to the host (click coordinates, travel rates) are
 * checked through host functions here. Whether a token names a variable, and whether a value lies
 * in its range, is left to the session.
 */
#include "view/api_requests.h"

#include <limits>

#include "host/module_records.h"
#include "host/variable_ranges.h"
#include "view/request_body.h"

namespace gb::view {

using nlohmann::json;
namespace {

// Used as ±bound for numbers whose limits are checked elsewhere: no finite double falls outside
// it.
constexpr double kAnyNumber = std::numeric_limits<double>::max();

// A body that is an object of one boolean field.
Result<bool> readFlag(const httplib::Request& request, const char* name) {
  // Only this one field is allowed in the object; booleanField then decides whether its value is
  // acceptable.
  Result<json> body = parseObject(request.body, {name});
  if (!body) return body.error();
  return booleanField(*body, name);
}

}  // namespace

Result<StateQuery> readStateQuery(const httplib::Request& request) {
  if (Status query = checkQuery(request, {"since", "have", "overflow"}); !query) return query.error();
  // The upper bound 2^53 (9007199254740992) is where every integer is still exactly a double; 0 is
  // both the lowest value and the default, meaning from the first log line.
  Result<int64_t> since = integerParameter(request, "since", 0, int64_t(1) << 53, 0);
  if (!since) return since.error();
  // A 0-or-1 parameter, default 0; any other integer is refused rather than read as true.
  Result<int64_t> overflow = integerParameter(request, "overflow", 0, 1, 0);
  if (!overflow) return overflow.error();
  StateQuery query{uint64_t(*since), *overflow != 0, request.get_param_value("have")};
  // The parameter read does not bound its length, so it is checked afterwards: a 65-character key
  // is refused.
  if (query.have.size() > 64) return Error{"query parameter 'have' is longer than 64 characters"};
  return query;
}

Result<FrameQuery> readFrameQuery(const httplib::Request& request) {
  if (Status query = checkQuery(request, {"overflow", "scale", "areas"}); !query) return query.error();
  Result<int64_t> overflow = integerParameter(request, "overflow", 0, 1, 0);
  if (!overflow) return overflow.error();
  // Enlargement factor from 1 to 8, default 1, so 0 or 9 gives a 400.
  Result<int64_t> scale = integerParameter(request, "scale", 1, 8, 1);
  if (!scale) return scale.error();
  Result<int64_t> areas = integerParameter(request, "areas", 0, 1, 0);
  if (!areas) return areas.error();
  return FrameQuery{*overflow != 0, int(*scale), *areas != 0};
}

Result<ClickRequest> readClick(const httplib::Request& request) {
  Result<json> body = parseObject(request.body, {"x", "y"});
  if (!body) return body.error();
  // Bounded to the int32 range so the int casts at the return cannot overflow; checkClick then
  // applies the host's own range.
  Result<int64_t> x = integerField(*body, "x", INT32_MIN, INT32_MAX);
  if (!x) return x.error();
  Result<int64_t> y = integerField(*body, "y", INT32_MIN, INT32_MAX);
  if (!y) return y.error();
  if (Status range = host::checkClick(*x, *y); !range) return range.error();
  return ClickRequest{int(*x), int(*y)};
}

Result<AreaRequest> readArea(const httplib::Request& request) {
  Result<json> body = parseObject(request.body, {"index"});
  if (!body) return body.error();
  // Bounded by host::kMaxMouseAreas only; whether an area with that index exists is decided later
  // against the mouse layout.
  Result<int64_t> index = integerField(*body, "index", 0, int64_t(host::kMaxMouseAreas));
  if (!index) return index.error();
  return AreaRequest{size_t(*index)};
}

Result<VariableRequest> readVariable(const httplib::Request& request) {
  Result<json> body = parseObject(request.body, {"token", "value"});
  if (!body) return body.error();
  // Bounded so the uint32_t cast keeps every accepted value.
  Result<int64_t> token = integerField(*body, "token", 0, UINT32_MAX);
  if (!token) return token.error();
  Result<double> value = numberField(*body, "value", -kAnyNumber, kAnyNumber);
  if (!value) return value.error();
  // Whether the gauge has the variable, and the value its range, the session says.
  return VariableRequest{uint32_t(*token), *value};
}

Result<ModelRequest> readModel(const httplib::Request& request) {
  Result<json> body = parseObject(request.body, {"token", "rate", "target"});
  if (!body) return body.error();
  uint32_t token = 0;
  // An absent token keeps 0, the gauge's first travelling variable; a given token must be at least
  // 1, so an explicit 0 is refused.
  if (body->contains("token")) {
    Result<int64_t> read = integerField(*body, "token", 1, UINT32_MAX);
    if (!read) return read.error();
    token = uint32_t(*read);
  }
  Result<std::optional<double>> rate = optionalNumberField(*body, "rate", -kAnyNumber, kAnyNumber);
  if (!rate) return rate.error();
  // The rate is range-checked only when it was given.
  if (*rate)
    if (Status range = host::checkTravelRate(**rate); !range) return range.error();
  Result<std::optional<double>> target = optionalNumberField(*body, "target", -kAnyNumber, kAnyNumber);
  if (!target) return target.error();
  // Whether the variable travels, and the target its range, the session says.
  if (!*rate && !*target) return Error{"give 'rate' (units per second, 0 for instant), 'target', or both"};
  return ModelRequest{token, *rate, *target};
}

Result<RunRequest> readRun(const httplib::Request& request) {
  Result<bool> running = readFlag(request, "running");
  if (!running) return running.error();
  return RunRequest{*running};
}

Result<RecordingRequest> readRecording(const httplib::Request& request) {
  Result<bool> on = readFlag(request, "on");
  if (!on) return on.error();
  return RecordingRequest{*on};
}

Result<CheckRequest> readCheck(const httplib::Request& request) {
  Result<json> body = parseObject(request.body, {"check"});
  if (!body) return body.error();
  // A missing field and any value other than the two strings (a number, an object) fall through to
  // the same error.
  const json* check = body->contains("check") ? &(*body)["check"] : nullptr;
  if (check && *check == "frame") return CheckRequest{true};
  if (check && *check == "variables") return CheckRequest{false};
  return Error{"field 'check' must be \"frame\" or \"variables\""};
}

// No names are allowed, so the check is made against an empty list.
Status readNoQuery(const httplib::Request& request) { return checkQuery(request, {}); }

// Only the check matters; the parsed object is discarded.
Status readNoFields(const httplib::Request& request) {
  Result<json> body = parseObject(request.body, {});
  if (!body) return body.error();
  return Ok{};
}

}  // namespace gb::view
