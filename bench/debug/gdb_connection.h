// The GDB remote serial protocol's transport: a listening socket that
// accepts one gdb, and packets on the connection ("$data#checksum", with
// '+' acknowledgements until gdb turns them off).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/result.h"

namespace gb::debug {

// Where the stub listens: loopback unless a host is given.
struct GdbEndpoint {
  std::string host = "127.0.0.1";
  uint16_t port = 0;  // 0: a free port, chosen when listening
};
// "[HOST:]PORT", as --gdb takes it.
Result<GdbEndpoint> parseGdbEndpoint(std::string_view text);

// A packet past this many bytes is refused: gdb's own are at most the
// PacketSize the stub announces.
inline constexpr size_t kMaxPacketBytes = 0x4000;

class GdbConnection {
 public:
  GdbConnection() = default;
  ~GdbConnection();
  GdbConnection(const GdbConnection&) = delete;
  GdbConnection& operator=(const GdbConnection&) = delete;

  // Listens on `endpoint`; the port it took is port().
  Status listen(const GdbEndpoint& endpoint);
  uint16_t port() const { return port_; }
  // Waits for gdb to connect, then stops listening.
  Status accept();
  bool connected() const { return socket_ >= 0; }

  // The next packet's data; nullopt when gdb went away. An interrupt byte
  // (Ctrl-C) outside a packet is given as "\x03".
  std::optional<std::string> receive();
  // Sends a packet, waiting for its acknowledgement while acks are on.
  Status send(std::string_view data);
  void stopAcknowledging() { acknowledging_ = false; }
  void close();

 private:
  std::optional<char> readByte();
  bool writeAll(std::string_view bytes);

  int listener_ = -1;
  int socket_ = -1;
  uint16_t port_ = 0;
  bool acknowledging_ = true;
  std::string buffer_;
  size_t bufferAt_ = 0;
};

// Two hex digits a byte, lower case.
std::string hexBytes(const uint8_t* bytes, size_t size);
// The bytes of an even run of hex digits; nullopt on anything else.
std::optional<std::string> bytesFromHex(std::string_view hex);
std::optional<uint64_t> parseHex(std::string_view text);
// "ADDR,LEN" of memory and point packets; the address within 32 bits.
std::optional<std::pair<uint64_t, uint64_t>> parseAddressAndLength(std::string_view text);

}  // namespace gb::debug
