/*
 * Carries GDB remote serial protocol packets over one TCP connection. listen binds a socket and
 * learns the port it got, and accept takes a single client and closes the listener. receive and
 * send then frame packets with "$...#xx" checksums. While acknowledgements are on, receive answers
 * each packet with '+' or '-' and send resends until gdb answers '+'. readByte and writeAll share
 * the connection, and either one closes it when the peer goes away. Free functions handle the hex
 * encoding used in packet bodies.
 */
#include "debug/gdb_connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace gb::debug {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Result<GdbEndpoint> parseGdbEndpoint(std::string_view text) {
  GdbEndpoint endpoint;
  std::string_view port = text;
  // The last ':' divides host from port, so "::1:1234" gives host "::1" and port 1234. Without a
  // colon the default loopback host is kept.
  if (size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    endpoint.host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
    if (endpoint.host.empty()) return usageError("--gdb: no host before ':' in '" + std::string(text) + "'");
  }
  unsigned value = 0;
  auto [end, err] = std::from_chars(port.data(), port.data() + port.size(), value);
  // An empty port, trailing characters and values over 65535 are all refused. Port 0 is accepted
  // and means a free port.
  if (port.empty() || err != std::errc() || end != port.data() + port.size() || value > 65535)
    return usageError("--gdb: '" + std::string(text) + "' is not [HOST:]PORT with a port from 0 to 65535");
  endpoint.port = uint16_t(value);
  return endpoint;
}

GdbConnection::~GdbConnection() {
  close();
  if (listener_ >= 0) ::close(listener_);
}

Status GdbConnection::listen(const GdbEndpoint& endpoint) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICSERV stops the decimal port string from being looked up as a service name.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(endpoint.port);
  if (int err = getaddrinfo(endpoint.host.c_str(), port.c_str(), &hints, &found); err != 0)
    return Error{"--gdb: cannot resolve " + endpoint.host + ": " + gai_strerror(err)};
  std::string failure = "no address";
  // The first address that both binds and listens is used. The backlog is 1 because only one gdb
  // is ever accepted.
  for (addrinfo* a = found; a; a = a->ai_next) {
    int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) continue;
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(s, a->ai_addr, a->ai_addrlen) == 0 && ::listen(s, 1) == 0) {
      sockaddr_storage bound{};
      socklen_t size = sizeof bound;
      // Read back because port 0 makes the system choose the port, and port() must report the
      // chosen one.
      getsockname(s, reinterpret_cast<sockaddr*>(&bound), &size);
      port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
      listener_ = s;
      freeaddrinfo(found);
      return Ok{};
    }
    // Only the last failure's message survives. If every socket call fails, the message stays "no
    // address".
    failure = std::strerror(errno);
    ::close(s);
  }
  freeaddrinfo(found);
  return Error{"--gdb: cannot listen on " + endpoint.host + ":" + port + ": " + failure};
}

Status GdbConnection::accept() {
  int s = -1;
  // Retried while a signal interrupts the wait, so only a real accept failure is reported.
  do s = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  while (s < 0 && errno == EINTR);
  if (s < 0) return Error{std::string("--gdb: cannot accept gdb's connection: ") + std::strerror(errno)};
  // Nagle's delay is turned off because the protocol sends small packets and waits for replies.
  // The listener is then closed so no second gdb can connect.
  int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ::close(listener_);
  listener_ = -1;
  socket_ = s;
  return Ok{};
}

void GdbConnection::close() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

std::optional<char> GdbConnection::readByte() {
  // Reads up to 4096 bytes at a time and serves them one by one.
  if (bufferAt_ == buffer_.size()) {
    if (socket_ < 0) return std::nullopt;
    char chunk[4096];
    ssize_t n = 0;
    do n = ::recv(socket_, chunk, sizeof chunk, 0);
    while (n < 0 && errno == EINTR);
    // End of stream and errors both close the socket, so every later read returns nullopt once the
    // buffer is used up.
    if (n <= 0) {
      close();
      return std::nullopt;
    }
    buffer_.assign(chunk, size_t(n));
    bufferAt_ = 0;
  }
  return buffer_[bufferAt_++];
}

bool GdbConnection::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    if (socket_ < 0) return false;
    // MSG_NOSIGNAL makes a closed peer fail the call instead of raising SIGPIPE. The loop
    // continues after short writes until every byte is sent.
    ssize_t n = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close();
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

std::optional<std::string> GdbConnection::receive() {
  for (;;) {
    std::optional<char> c = readByte();
    if (!c) return std::nullopt;
    if (*c == '\x03') return std::string("\x03");
    // Bytes before a '$' are skipped, apart from an interrupt byte.
    if (*c != '$') continue;  // acknowledgements and noise between packets
    std::string data;
    // The checksum is the sum of the data bytes modulo 256, counted over every byte even past the
    // size limit.
    uint8_t sum = 0;
    bool tooLong = false;
    for (;;) {
      c = readByte();
      if (!c) return std::nullopt;
      if (*c == '#') break;
      sum = uint8_t(sum + uint8_t(*c));
      // Past kMaxPacketBytes the packet is still read up to '#' so that framing stays aligned, but
      // it is refused.
      if (data.size() < kMaxPacketBytes) data += *c;
      else tooLong = true;
    }
    std::optional<char> high = readByte(), low = readByte();
    if (!high || !low) return std::nullopt;
    const bool intact = hexDigit(*high) >= 0 && hexDigit(*low) >= 0 && uint8_t(hexDigit(*high) * 16 + hexDigit(*low)) == sum;
    // While acks are on, a packet that is bad or too long gets '-' and the loop waits for gdb to
    // send it again. With acks off it is dropped without a word.
    if (acknowledging_ && !writeAll(intact && !tooLong ? "+" : "-")) return std::nullopt;
    if (intact && !tooLong) return data;
  }
}

Status GdbConnection::send(std::string_view data) {
  std::string packet = "$";
  uint8_t sum = 0;
  for (char c : data) {
    // '$', '#', '}' and '*' are escaped: '}' then the byte xor 0x20.
    if (c == '$' || c == '#' || c == '}' || c == '*') {
      packet += '}';
      c = char(c ^ 0x20);
      // The escape byte is counted in the checksum, as is the xor'd byte. For example, '#' (0x23)
      // is sent as '}' followed by 0x03.
      sum = uint8_t(sum + uint8_t('}'));
    }
    packet += c;
    sum = uint8_t(sum + uint8_t(c));
  }
  static const char digits[] = "0123456789abcdef";
  packet += '#';
  packet += digits[sum >> 4];
  packet += digits[sum & 15];
  // Each '-' triggers a resend, up to eight tries. Bytes other than '+' and '-' are ignored while
  // waiting.
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (!writeAll(packet)) return Error{"gdb went away"};
    if (!acknowledging_) return Ok{};
    for (;;) {
      std::optional<char> c = readByte();
      if (!c) return Error{"gdb went away"};
      if (*c == '+') return Ok{};
      if (*c == '-') break;
    }
  }
  return Error{"gdb refused a packet eight times"};
}

std::string hexBytes(const uint8_t* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

std::optional<std::string> bytesFromHex(std::string_view hex) {
  // An odd length is refused, while an empty string decodes to no bytes.
  if (hex.size() % 2) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += char(high * 16 + low);
  }
  return bytes;
}

std::optional<std::pair<uint64_t, uint64_t>> parseAddressAndLength(std::string_view text) {
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::optional<uint64_t> address = parseHex(text.substr(0, comma)), length = parseHex(text.substr(comma + 1));
  // Only the address is limited to 32 bits; the length may use the full 64.
  if (!address || !length || *address > UINT32_MAX) return std::nullopt;
  return std::pair{*address, *length};
}

std::optional<uint64_t> parseHex(std::string_view text) {
  // At most 16 hex digits fit in 64 bits, so the loop cannot overflow. An empty string is refused.
  if (text.empty() || text.size() > 16) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + uint64_t(d);
  }
  return value;
}

}  // namespace gb::debug
