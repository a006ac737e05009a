// The viewer's HTTP server: cpp-httplib's, with each connection served here
// so that
// - reading one request, from its first byte to the end of its body, takes at
//   most a fixed time as a whole: a client that trickles a byte now and then
//   is let go after it, whatever it sends, and cannot hold a thread longer;
// - a connection ends after an answer that says "Connection: close" (a
//   refused request, whose body was never read, so that what is left of it
//   is never taken for the next request).
// The library's own keep-alive limits and read and write timeouts hold as
// set on it. This server keeps the logger slot for itself.
#pragma once

#include <httplib.h>

#include <chrono>

namespace gb::view {

class BoundedServer : public httplib::Server {
 public:
  explicit BoundedServer(std::chrono::milliseconds requestReadLimit);

 private:
  // The library calls this on one of its threads for each accepted connection.
  bool process_and_close_socket(socket_t sock) override;
  // Until the next request's first byte arrives (true), or the keep-alive
  // time passes or the server stops (false).
  bool awaitRequest(socket_t sock) const;

  std::chrono::milliseconds requestReadLimit_;
};

}  // namespace gb::view
