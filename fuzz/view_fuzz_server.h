// The viewer's request handling without a gauge, for the request fuzzer and
// the test that it covers every route: the HTTP library parses raw bytes as
// it would off a socket, then the guard and each route's reader from the
// route list run as in the viewer; a route answers {"ok": true} where the
// viewer would hand the request to the session.
#pragma once

#include <string>

#include <httplib.h>

#include "support/view_port.h"
#include "view/api_guards.h"
#include "view/request_guard.h"
#include "view/view_routes.h"
#include "view/view_server.h"

namespace gb::view {

// process_request, which answers one request read from any stream, is
// protected; this server reaches it from a subclass.
class FuzzServer : public httplib::Server {
 public:
  FuzzServer() : guard_(kLoopback, kDefaultViewPort) {
    set_payload_max_length(kMaxBodyBytes);
    installGuards(*this, guard_);
    for (const support::EmbeddedFile& file : kViewPage)
      Get(pageRoutePath(file), [](const httplib::Request&, httplib::Response& response) {
        response.set_content("page", "text/plain");
      });
    forEachApiRoute([this]<class Route>(Route) {
      auto handler = [](const httplib::Request& request, httplib::Response& response) {
        auto value = Route::read(request);
        if (!value) return sendError(response, 400, value.error().message);
        sendJson(response, {{"ok", true}});
      };
      if constexpr (Route::method == Method::Get)
        Get(std::string(Route::path), handler);
      else
        Post(std::string(Route::path), handler);
    });
  }

  // The answer's status line, header and body, as the library writes them.
  std::string handle(const std::string& raw) {
    httplib::detail::BufferStream stream;
    stream.write(raw.data(), raw.size());
    bool closed = false;
    process_request(stream, true, closed, [](httplib::Request&) {});
    return stream.get_buffer().substr(raw.size());
  }

 private:
  RequestGuard guard_;
};

}  // namespace gb::view
