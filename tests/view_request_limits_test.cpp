// How long and how far one connection to the viewer may go: reading one
// request is bounded in time as a whole, so that a client trickling a byte
// now and then is let go whatever it sends; and a refused request ends its
// connection, so that the body it left unread is never taken for a request.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "view/view_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ViewRequestLimits : public ::testing::Test {
 protected:
  void start(std::chrono::milliseconds requestReadLimit = gb::view::kRequestReadLimit) {
    server_ = std::make_unique<gb::view::ViewServer>(
        gb::view::ViewServerOptions{.path = QUANDEL_GAU_PATH, .port = 0, .requestReadLimit = requestReadLimit});
    gb::Result<int> port = server_->bind();
    ASSERT_TRUE(port) << port.error().message;
    port_ = *port;
    thread_ = std::thread([this] { server_->serve(); });
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // A connection to the server; reads wait at most five seconds.
  bool connect() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  bool send(const std::string& bytes) const {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }
  // All the server sends until it closes the connection; `closed` is false
  // when the wait ran out first.
  std::string readToEnd(bool& closed) const {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) text.append(buffer, size_t(n));
    closed = n == 0 || errno == ECONNRESET;
    return text;
  }

  std::unique_ptr<gb::view::ViewServer> server_;
  std::thread thread_;
  int port_ = 0;
  int fd_ = -1;
};

size_t answers(const std::string& text) {
  size_t count = 0;
  for (size_t at = text.find("HTTP/1.1 "); at != std::string::npos; at = text.find("HTTP/1.1 ", at + 1)) ++count;
  return count;
}

// The requests ask to keep the connection; what follows each one's body is a
// request of its own, which would reset the gauge if it were ever read.
TEST_F(ViewRequestLimits, ARefusedRequestEndsItsConnectionUnread) {
  start();
  const std::string reset = "POST /api/reset HTTP/1.1\r\nHost: " + host() +
                            "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  const struct Case {
    const char* name;
    std::string request;
    const char* status;
  } cases[] = {
      {"a body framed two ways",
       "POST /api/step HTTP/1.1\r\nHost: " + host() +
           "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nContent-Length: " +
           std::to_string(2 + reset.size()) + "\r\n\r\n{}" + reset,
       "HTTP/1.1 400 "},
      {"a body of the wrong type",
       "POST /api/step HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(reset.size()) + "\r\n\r\n" + reset,
       "HTTP/1.1 415 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(connect());
    ASSERT_TRUE(send(c.request));
    bool closed = false;
    const std::string text = readToEnd(closed);
    EXPECT_TRUE(closed) << "the connection stayed open";
    EXPECT_EQ(text.rfind(c.status, 0), 0u) << text;
    EXPECT_EQ(answers(text), 1u) << text;
    ::close(fd_);
    fd_ = -1;
  }
}

// One connection sends a header a byte at a time, each byte well within the
// wait for the next read: it is let go once the request's time is over, and
// the server goes on answering others.
TEST_F(ViewRequestLimits, ATricklingRequestIsLetGoAfterTheLimitWhateverItSends) {
  const auto limit = 300ms;
  start(limit);
  ASSERT_TRUE(connect());
  const auto began = Clock::now();
  ASSERT_TRUE(send("GET /api/state HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: "));
  bool closed = false;
  std::string answer;
  // 200 bytes 50 ms apart: ten seconds of trickling, far past the limit.
  for (int sent = 0; sent < 200 && !closed; ++sent) {
    closed = !send("a");
    pollfd entry{fd_, POLLIN, 0};
    if (closed || ::poll(&entry, 1, 50) == 0) continue;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) answer.append(buffer, size_t(n));
    closed = n <= 0;
  }
  EXPECT_TRUE(closed) << "still reading the request after 10 s; answered: " << answer;
  EXPECT_GE(Clock::now() - began, limit) << "let go before the limit";
  // Whatever it answered (the library says 400 to headers cut short), the
  // connection is over and the viewer still serves.
  ::close(fd_);
  ASSERT_TRUE(connect());
  ASSERT_TRUE(send("GET /api/state HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n"));
  bool ended = false;
  EXPECT_EQ(readToEnd(ended).rfind("HTTP/1.1 200 ", 0), 0u);
}

}  // namespace
