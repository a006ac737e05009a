// The route list (view/view_routes.h) is the one source of the request
// guard, the API and the request fuzzer. Checked against what stands apart
// from it: the page's own requests must be on the list, the guard must take
// the paths the viewer's users know on their methods and nothing else, and
// the fuzzer and the viewer itself must answer every listed route.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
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

// The requests the page's own files make, as the page writes them: GET for
// href= and src= in HTML and for fetch('/...') in scripts, POST for
// post('/...'). A path named another way is reported, so that none is missed.
struct PageRequest {
  std::string file;
  std::string path;
  std::optional<Method> method;  // none: the test cannot tell how the page uses it
};

std::vector<PageRequest> pageRequests() {
  std::vector<PageRequest> requests;
  for (const gb::support::EmbeddedFile& file : gb::view::kViewPage) {
    const std::string_view text = file.bytes;
    for (size_t at = text.find('/'); at != std::string_view::npos; at = text.find('/', at + 1)) {
      if (at == 0 || (text[at - 1] != '\'' && text[at - 1] != '"' && text[at - 1] != '`')) continue;
      const size_t end = text.find_first_of("'\"`?", at);
      const std::string path(text.substr(at, end - at));
      if (path.starts_with("//") || path.find(' ') != std::string::npos) continue;  // a comment, not a path
      const std::string_view before = text.substr(0, at - 1);
      std::optional<Method> method;
      if (before.ends_with("post("))
        method = Method::Post;
      else if (before.ends_with("fetch(") || before.ends_with("href=") || before.ends_with("src="))
        method = Method::Get;
      requests.push_back({std::string(file.name), path, method});
    }
  }
  return requests;
}

TEST(ViewRoutes, ThePageAsksOnlyForListedRoutesOnTheirMethods) {
  const std::vector<RouteCase> routes = everyRoute();
  const std::vector<PageRequest> requests = pageRequests();
  for (const PageRequest& request : requests) {
    ASSERT_TRUE(request.method) << request.file << " names " << request.path
                                << " other than by href=, src=, fetch('...') or post('...'); teach this test how";
    EXPECT_TRUE(listed(routes, request.path, *request.method))
        << request.file << " asks for " << methodName(*request.method) << " " << request.path
        << ", which the viewer does not serve";
  }
  // The reading finds the page's requests of each kind.
  auto asks = [&](Method method, const std::string& path) {
    return std::any_of(requests.begin(), requests.end(),
                       [&](const PageRequest& r) { return r.method == method && r.path == path; });
  };
  for (const RouteCase& expected : std::vector<RouteCase>{{"/app.js", Method::Get},
                                                          {"/style.css", Method::Get},
                                                          {"/api/state", Method::Get},
                                                          {"/api/click", Method::Post},
                                                          {"/api/recording", Method::Get},
                                                          {"/api/recording", Method::Post}})
    EXPECT_TRUE(asks(expected.method, expected.path))
        << "the page's " << methodName(expected.method) << " " << expected.path << " was not found";
}

// The viewer's routes as its users know them (the page, and the API as the
// README describes it for scripts): each path and the methods it takes.
struct KnownPath {
  const char* path;
  bool get;  // and HEAD
  bool post;
};
const KnownPath kKnownPaths[] = {
    {"/", true, false},
    {"/app.js", true, false},
    {"/style.css", true, false},
    {"/api/constants", true, false},
    {"/api/state", true, false},
    {"/api/frame.png", true, false},
    {"/api/click", false, true},
    {"/api/click-area", false, true},
    {"/api/variable", false, true},
    {"/api/model", false, true},
    {"/api/run", false, true},
    {"/api/step", false, true},
    {"/api/reset", false, true},
    {"/api/recording", true, true},  // the saved recording; start or stop one
    {"/api/recording/check", false, true},
};

TEST(ViewRoutes, TheGuardTakesTheKnownPathsOnTheirMethodsOnly) {
  const gb::view::RequestGuard guard(gb::view::kLoopback, gb::kDefaultViewPort);
  auto check = [&](const std::string& method, const std::string& path) {
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.set_header("Host", "127.0.0.1:" + std::to_string(gb::kDefaultViewPort));
    if (method == "POST") request.set_header("Content-Type", "application/json");
    return guard.check(request);
  };
  for (const KnownPath& known : kKnownPaths) {
    for (const char* method : {"GET", "HEAD", "POST", "PUT", "DELETE"}) {
      const bool takes = std::string(method) == "POST" ? known.post
                         : std::string(method) == "GET" || std::string(method) == "HEAD" ? known.get
                                                                                          : false;
      const std::optional<gb::view::Refusal> refusal = check(method, known.path);
      if (takes)
        EXPECT_FALSE(refusal) << method << " " << known.path << ": " << refusal->status << " " << refusal->message;
      else
        EXPECT_TRUE(refusal && refusal->status == 405 && !refusal->allow.empty())
            << method << " " << known.path << " is not refused as a method the path does not take";
    }
  }
  for (const char* unknown : {"/api", "/api/", "/index.html", "/API/state", "/api/state/", "/api/frame"}) {
    const std::optional<gb::view::Refusal> refusal = check("GET", unknown);
    EXPECT_TRUE(refusal && refusal->status == 404) << unknown << " is not refused as unknown";
  }

  // Every route the viewer lists is a known one, listed once: a new route
  // is added here, and to the README, on purpose.
  const std::vector<RouteCase> routes = everyRoute();
  for (size_t i = 0; i < routes.size(); ++i) {
    const RouteCase& route = routes[i];
    const bool known = std::any_of(std::begin(kKnownPaths), std::end(kKnownPaths), [&](const KnownPath& k) {
      return k.path == route.path && (route.method == Method::Get ? k.get : k.post);
    });
    EXPECT_TRUE(known) << methodName(route.method) << " " << route.path << " is served but not among the known paths";
    for (size_t j = i + 1; j < routes.size(); ++j)
      EXPECT_FALSE(route.path == routes[j].path && route.method == routes[j].method)
          << methodName(route.method) << " " << route.path << " is listed twice";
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
