// The viewer's request handling on whole raw requests: the HTTP library
// parses the bytes as it would off a socket, then the guard and the routes'
// body and query readers run as in the viewer, with a stand-in for the
// session. Every answer must be a status with a JSON body, and nothing may
// read past a buffer, leak or grow without bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "view/api_guards.h"
#include "view/api_requests.h"
#include "view/request_guard.h"
#include "view/view_server.h"

namespace {

constexpr int kPort = 8357;

// process_request, which answers one request read from any stream, is
// protected; the fuzzer's server reaches it from a subclass.
class FuzzServer : public httplib::Server {
 public:
  FuzzServer() : guard_(gb::view::kLoopback, kPort) {
    set_payload_max_length(gb::view::kMaxBodyBytes);
    gb::view::installGuards(*this, guard_);
    answer<gb::view::StateQuery>("/api/state", gb::view::readStateQuery, false);
    answer<gb::view::FrameQuery>("/api/frame.png", gb::view::readFrameQuery, false);
    answer<gb::view::ClickRequest>("/api/click", gb::view::readClick, true);
    answer<gb::view::AreaRequest>("/api/click-area", gb::view::readArea, true);
    answer<gb::view::VariableRequest>("/api/variable", gb::view::readVariable, true);
    answer<gb::view::ModelRequest>("/api/model", gb::view::readModel, true);
    answer<gb::view::RunRequest>("/api/run", gb::view::readRun, true);
    answer<gb::Ok>("/api/step", gb::view::readNoFields, true);
    answer<gb::Ok>("/api/reset", gb::view::readNoFields, true);
    for (const char* page : {"/", "/app.js", "/style.css", "/api/constants"})
      Get(page, [](const httplib::Request&, httplib::Response& response) { response.set_content("page", "text/plain"); });
  }

  // The answer's status line and body, as the library writes them.
  std::string handle(const std::string& raw) {
    httplib::detail::BufferStream stream;
    stream.write(raw.data(), raw.size());
    bool closed = false;
    process_request(stream, true, closed, [](httplib::Request&) {});
    return stream.get_buffer().substr(raw.size());
  }

 private:
  template <class T, class Reader>
  void answer(const char* path, Reader read, bool post) {
    auto handler = [read](const httplib::Request& request, httplib::Response& response) {
      gb::Result<T> value = read(request);
      if (!value) return gb::view::sendError(response, 400, value.error().message);
      gb::view::sendJson(response, {{"ok", true}});
    };
    if (post)
      Post(path, handler);
    else
      Get(path, handler);
  }

  gb::view::RequestGuard guard_;
};

// Prints the answer that broke a rule before stopping, for the CI log.
void check(bool condition, const char* rule, const std::string& answer) {
  if (condition) return;
  std::fprintf(stderr, "view_request_fuzz: %s; the answer was:\n%.600s\n", rule, answer.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzServer server;
  const std::string answer = server.handle(std::string(reinterpret_cast<const char*>(data), size));
  if (answer.empty()) return 0;  // the library found no request line to answer
  check(answer.rfind("HTTP/1.1 ", 0) == 0, "not an HTTP/1.1 answer", answer);
  const int status = std::atoi(answer.c_str() + 9);
  check(status >= 200 && status < 600, "a status outside 200..599", answer);
  const size_t split = answer.find("\r\n\r\n");
  check(split != std::string::npos, "no end of the header", answer);
  const std::string head = answer.substr(0, split), body = answer.substr(split + 4);
  // Nothing comes back partial, whatever Range asked.
  check(status != 206 && head.find("Content-Range") == std::string::npos, "a partial answer", answer);
  if (status != 200 || head.find("application/json") != std::string::npos)
    check(body.empty() || !nlohmann::json::parse(body, nullptr, false).is_discarded(), "a body that is not JSON",
          answer);
  return 0;
}
