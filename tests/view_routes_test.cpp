// The route list (view/view_routes.h) is the one source of the request
// guard, the API and the request fuzzer: each of them must take every route
// on its method and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "../fuzz/view_fuzz_server.h"
#include "support/view_port.h"
#include "view/request_guard.h"
#include "view/view_routes.h"
#include "view/view_server.h"

namespace {

using gb::view::Method;

struct RouteCase {
  std::string path;
  Method method;
};

std::vector<RouteCase> everyRoute() {
  std::vector<RouteCase> routes;
  for (const gb::support::EmbeddedFile& file : gb::view::kViewPage)
    routes.push_back({gb::view::pageRoutePath(file), Method::Get});
  gb::view::forEachApiRoute([&]<class Route>(Route) { routes.push_back({std::string(Route::path), Route::method}); });
  return routes;
}

const char* methodName(Method method) { return method == Method::Get ? "GET" : "POST"; }

// Whether the list has `path` on `method`: /api/recording takes both.
bool listed(const std::vector<RouteCase>& routes, const std::string& path, Method method) {
  for (const RouteCase& route : routes)
    if (route.path == path && route.method == method) return true;
  return false;
}

std::string rawRequest(const RouteCase& route, int port) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  if (route.method == Method::Get) return "GET " + route.path + " HTTP/1.1\r\n" + host + "\r\n";
  return "POST " + route.path + " HTTP/1.1\r\n" + host +
         "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
}

int statusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

TEST(ViewRoutes, TheListHasThePageAndEveryRouteOnce) {
  const std::vector<RouteCase> routes = everyRoute();
  for (const char* path : {"/", "/app.js", "/style.css", "/api/state", "/api/recording"})
    EXPECT_TRUE(listed(routes, path, Method::Get) || listed(routes, path, Method::Post)) << path;
  for (size_t i = 0; i < routes.size(); ++i)
    for (size_t j = i + 1; j < routes.size(); ++j)
      EXPECT_FALSE(routes[i].path == routes[j].path && routes[i].method == routes[j].method)
          << methodName(routes[i].method) << " " << routes[i].path << " is listed twice";
}

TEST(ViewRoutes, TheGuardTakesEveryRouteOnItsMethodOnly) {
  const gb::view::RequestGuard guard(gb::view::kLoopback, gb::kDefaultViewPort);
  const std::vector<RouteCase> routes = everyRoute();
  for (const RouteCase& route : routes) {
    for (Method method : {Method::Get, Method::Post}) {
      httplib::Request request;
      request.method = methodName(method);
      request.path = route.path;
      request.set_header("Host", "127.0.0.1:" + std::to_string(gb::kDefaultViewPort));
      if (method == Method::Post) request.set_header("Content-Type", "application/json");
      const std::optional<gb::view::Refusal> refusal = guard.check(request);
      if (listed(routes, route.path, method))
        EXPECT_FALSE(refusal) << request.method << " " << route.path << ": " << refusal->message;
      else
        EXPECT_TRUE(refusal && refusal->status == 405) << request.method << " " << route.path << " is not refused";
    }
  }
}

TEST(ViewRoutes, TheFuzzerReachesEveryRoute) {
  gb::view::FuzzServer server;
  for (const RouteCase& route : everyRoute()) {
    const std::string answer = server.handle(rawRequest(route, gb::kDefaultViewPort));
    const int status = statusOf(answer);
    EXPECT_TRUE(status == 200 || status == 400) << methodName(route.method) << " " << route.path << ":\n" << answer;
  }
}

TEST(ViewRoutes, TheViewerAnswersEveryRoute) {
  gb::view::ViewServer viewer(gb::view::ViewServerOptions{.path = QUANDEL_GAU_PATH, .port = 0});
  gb::Result<int> port = viewer.bind();
  ASSERT_TRUE(port) << port.error().message;
  std::thread serving([&] { viewer.serve(); });
  httplib::Client client(gb::view::kLoopback, *port);
  for (const RouteCase& route : everyRoute()) {
    httplib::Result answer = route.method == Method::Get ? client.Get(route.path)
                                                         : client.Post(route.path, "{}", "application/json");
    ASSERT_TRUE(answer) << methodName(route.method) << " " << route.path << ": no answer";
    // The routes' own refusals (400 for a missing field, 409 for a state
    // that does not allow it) show the request reached its handler.
    EXPECT_TRUE(answer->status != 404 && answer->status != 405)
        << methodName(route.method) << " " << route.path << ": " << answer->status << " " << answer->body;
  }
  viewer.stop();
  serving.join();
}

}  // namespace
