// The viewer's routes, each written once: its path, its method and the
// reader of its query or body (view/api_requests.h). The request guard, the
// API and the request fuzzer are all built from this list, so none of them
// can miss a route: the API's handlers are overloads on the route's type,
// and a route without one does not compile. The page's files are routes too,
// one GET each (pageRoutePath).
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "embedded/view_page.h"
#include "view/api_requests.h"

namespace gb::view {

enum class Method { Get, Post };  // GET routes answer HEAD too

struct ConstantsRoute     { static constexpr std::string_view path = "/api/constants"; static constexpr Method method = Method::Get;  static constexpr auto read = readNoQuery; };
struct StateRoute         { static constexpr std::string_view path = "/api/state";     static constexpr Method method = Method::Get;  static constexpr auto read = readStateQuery; };
struct FrameRoute         { static constexpr std::string_view path = "/api/frame.png"; static constexpr Method method = Method::Get;  static constexpr auto read = readFrameQuery; };
struct ClickRoute         { static constexpr std::string_view path = "/api/click";     static constexpr Method method = Method::Post; static constexpr auto read = readClick; };
struct ClickAreaRoute     { static constexpr std::string_view path = "/api/click-area"; static constexpr Method method = Method::Post; static constexpr auto read = readArea; };
struct VariableRoute      { static constexpr std::string_view path = "/api/variable";  static constexpr Method method = Method::Post; static constexpr auto read = readVariable; };
struct ModelRoute         { static constexpr std::string_view path = "/api/model";     static constexpr Method method = Method::Post; static constexpr auto read = readModel; };
struct RunRoute           { static constexpr std::string_view path = "/api/run";       static constexpr Method method = Method::Post; static constexpr auto read = readRun; };
struct StepRoute          { static constexpr std::string_view path = "/api/step";      static constexpr Method method = Method::Post; static constexpr auto read = readNoFields; };
struct ResetRoute         { static constexpr std::string_view path = "/api/reset";     static constexpr Method method = Method::Post; static constexpr auto read = readNoFields; };
struct RecordingRoute     { static constexpr std::string_view path = "/api/recording"; static constexpr Method method = Method::Post; static constexpr auto read = readRecording; };
struct CheckRoute         { static constexpr std::string_view path = "/api/recording/check"; static constexpr Method method = Method::Post; static constexpr auto read = readCheck; };
struct RecordedScriptRoute{ static constexpr std::string_view path = "/api/recording"; static constexpr Method method = Method::Get;  static constexpr auto read = readNoQuery; };

using ApiRoutes = std::tuple<ConstantsRoute, StateRoute, FrameRoute, ClickRoute, ClickAreaRoute, VariableRoute,
                             ModelRoute, RunRoute, StepRoute, ResetRoute, RecordingRoute, CheckRoute,
                             RecordedScriptRoute>;

// Calls `visit(Route{})` for every API route, in the order above.
template <class Visit>
void forEachApiRoute(Visit&& visit) {
  [&]<class... Route>(std::tuple<Route...>*) { (visit(Route{}), ...); }(static_cast<ApiRoutes*>(nullptr));
}

// Where a page file is served: index.html at "/", the others by their name.
inline std::string pageRoutePath(const support::EmbeddedFile& file) {
  return file.name == "index.html" ? "/" : "/" + std::string(file.name);
}

}  // namespace gb::view
