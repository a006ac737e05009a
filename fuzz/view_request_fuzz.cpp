// The viewer's request handling on whole raw requests (view_fuzz_server.h):
// the HTTP library parses the bytes as it would off a socket, then the guard
// and every route's body or query reader run as in the viewer, with a
// stand-in for the session. Every answer must be a status with a JSON body, and nothing may
// read past a buffer, leak or grow without bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "view_fuzz_server.h"

namespace {

// Prints the answer that broke a rule before stopping, for the CI log.
void check(bool condition, const char* rule, const std::string& answer) {
  if (condition) return;
  std::fprintf(stderr, "view_request_fuzz: %s; the answer was:\n%.600s\n", rule, answer.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static gb::view::FuzzServer server;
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
