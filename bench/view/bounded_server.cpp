#include "view/bounded_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace gb::view {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Set by the logger, which the library calls on the connection's own thread
// once an answer is written: the answer said "Connection: close".
thread_local bool answerClosedConnection = false;

milliseconds timeoutOf(time_t seconds, time_t microseconds) {
  return milliseconds(seconds * 1000 + microseconds / 1000);
}

// Waits up to `wait` for `events` on the socket; false on time out or error.
bool waitFor(socket_t sock, short events, milliseconds wait) {
  pollfd entry{sock, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, int(std::max<milliseconds::rep>(wait.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

void numericAddress(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
  char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host;
  port = std::atoi(service);
}

// One request's reading and its answer's writing on a connection. Reads
// stop at the deadline, whatever arrives; writes have their own timeout.
class DeadlineStream final : public httplib::Stream {
 public:
  DeadlineStream(socket_t sock, Clock::time_point readDeadline, milliseconds readTimeout, milliseconds writeTimeout)
      : sock_(sock), readDeadline_(readDeadline), readTimeout_(readTimeout), writeTimeout_(writeTimeout) {}

  bool is_readable() const override {
    const auto left = std::chrono::duration_cast<milliseconds>(readDeadline_ - Clock::now());
    if (left.count() > 0 && waitFor(sock_, POLLIN, std::min(left, readTimeout_))) return true;
    if (Clock::now() >= readDeadline_) readTimedOut_ = true;
    return false;
  }
  bool is_writable() const override { return waitFor(sock_, POLLOUT, writeTimeout_); }

  ssize_t read(char* ptr, size_t size) override {
    // The library reads a request's lines a byte at a time: buffered here.
    if (begin_ == end_) {
      if (!is_readable()) return -1;
      const ssize_t n = receive(buffer_.data(), buffer_.size());
      if (n <= 0) return n;
      begin_ = 0;
      end_ = size_t(n);
    }
    const size_t taken = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, taken);
    begin_ += taken;
    return ssize_t(taken);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      const ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      numericAddress(address, length, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      numericAddress(address, length, ip, port);
  }
  socket_t socket() const override { return sock_; }

  // A read found the request's time over: the connection must end.
  bool readTimedOut() const { return readTimedOut_; }

 private:
  ssize_t receive(char* into, size_t size) {
    for (;;) {
      const ssize_t n = ::recv(sock_, into, size, 0);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  socket_t sock_;
  Clock::time_point readDeadline_;
  milliseconds readTimeout_, writeTimeout_;
  mutable bool readTimedOut_ = false;
  std::array<char, 4096> buffer_{};
  size_t begin_ = 0, end_ = 0;
};

}  // namespace

BoundedServer::BoundedServer(milliseconds requestReadLimit) : requestReadLimit_(requestReadLimit) {
  set_logger([](const httplib::Request&, const httplib::Response& response) {
    if (response.get_header_value("Connection") == "close") answerClosedConnection = true;
  });
}

bool BoundedServer::awaitRequest(socket_t sock) const {
  // In slices, so that a stopping server lets an idle connection go at once.
  const auto until = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
  while (svr_sock_ != INVALID_SOCKET) {
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    if (waitFor(sock, POLLIN, std::min(left, milliseconds(50)))) return true;
  }
  return false;
}

bool BoundedServer::process_and_close_socket(socket_t sock) {
  bool answered = false;
  for (size_t left = keep_alive_max_count_; left > 0 && awaitRequest(sock); --left) {
    DeadlineStream stream(sock, Clock::now() + requestReadLimit_, timeoutOf(read_timeout_sec_, read_timeout_usec_),
                          timeoutOf(write_timeout_sec_, write_timeout_usec_));
    bool closedByRequest = false;
    answerClosedConnection = false;
    answered = process_request(stream, left == 1, closedByRequest, nullptr);
    if (!answered || closedByRequest || answerClosedConnection || stream.readTimedOut()) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return answered;
}

}  // namespace gb::view
