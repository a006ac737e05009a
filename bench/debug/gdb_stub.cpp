/*
 * Acts as a gdb remote stub for one module run by serving as the engine's execution probe. attach
 * connects gdb and holds the run before anything executes. Afterwards, beforeInstruction stops on
 * steps, breakpoints and write-watch hits, beforeStore records hits, and faulted reports faults
 * with a matching signal. Each stop goes through holdStop, which sends the stop reply and answers
 * gdb's packets until a resume, detach, kill or disconnect. finish reports the exit status if gdb
 * is waiting on a resume. After detaching, the run continues unobserved.
 */
#include "debug/gdb_stub.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "support/debugger_pause.h"

namespace gb::debug {
namespace {

// Signal numbers as gdb's remote protocol gives them.
constexpr int kSigIll = 4, kSigTrap = 5, kSigAbrt = 6, kSigFpe = 8, kSigSegv = 11;
// The one thread the module has.
constexpr std::string_view kThread = "thread:01;";

// Memory and stack faults map to SIGSEGV, bad instructions to SIGILL, division errors to SIGFPE,
// traps to SIGTRAP, and every other kind to SIGABRT.
int signalOf(const machine::Fault& fault) {
  using F = machine::Fault;
  switch (fault.kind) {
    case F::UnmappedRead: case F::UnmappedWrite: case F::UnmappedFetch:
    case F::ProtectedRead: case F::ProtectedWrite: case F::ProtectedFetch:
    case F::StackFault: return kSigSegv;
    case F::InvalidInstruction: case F::PrivilegedInstruction: return kSigIll;
    case F::DivisionError: return kSigFpe;
    case F::Trap: return kSigTrap;
    default: return kSigAbrt;
  }
}

// For example, signal 5 with reason "swbreak:;" gives "T05swbreak:;thread:01;"; the signal is
// written as two hex digits.
std::string stopReply(int signal, std::string_view reason = {}) {
  static const char digits[] = "0123456789abcdef";
  std::string reply = "T";
  reply += digits[signal >> 4];
  reply += digits[signal & 15];
  return reply + std::string(reason) + std::string(kThread);
}

}  // namespace

Result<std::unique_ptr<GdbStub>> GdbStub::listen(const GdbEndpoint& endpoint) {
  std::unique_ptr<GdbStub> stub(new GdbStub());
  if (Status s = stub->connection_.listen(endpoint); !s) return s.error();
  return stub;
}

// The order matters here: the probe is attached first, gdb is accepted next, and then the run is
// held with no reply until gdb resumes it. A kill at that point fails the attach. The entry
// address stands in for EIP until the first instruction runs.
Status GdbStub::attach(machine::Engine& engine, uint32_t linkBase, uint32_t entry) {
  engine_ = &engine;
  linkBase_ = linkBase;
  notStarted_ = entry;
  if (Status s = engine.attachProbe(*this); !s) return s;
  if (Status s = connection_.accept(); !s) return s;
  // gdb asks where the module stopped ('?') before anything runs.
  if (holdStop("") == Verdict::Halt) return Error{"gdb killed the run before it started"};
  return Ok{};
}

// Moves the same connection and breakpoints to another engine. engine_ changes only after that
// engine accepts the probe.
Status GdbStub::follow(machine::Engine& engine) {
  if (Status s = engine.attachProbe(*this); !s) return s;
  engine_ = &engine;
  return Ok{};
}

void GdbStub::finish(int exitStatus) {
  // W is sent only while gdb waits on a resume, with the status's low byte in hex; for example,
  // 257 is sent as "W01".
  if (connection_.connected() && !detached_ && running_) {
    static const char digits[] = "0123456789abcdef";
    const int code = exitStatus & 0xff;
    (void)connection_.send(std::string("W") + digits[code >> 4] + digits[code & 15]);
  }
  connection_.close();
  detached_ = true;
}

machine::ExecutionProbe::Verdict GdbStub::beforeInstruction(uint32_t address) {
  if (killed_) return Verdict::Halt;  // gdb ended the run: no call goes on
  notStarted_.reset();
  if (detached_) return Verdict::Run;
  // An instruction at the address gdb just resumed from is not stopped by its own breakpoint;
  // otherwise continuing from a breakpoint would stop again at once.
  const bool justResumed = resumedFrom_ == address;
  resumedFrom_.reset();
  // A write hit from the last instruction is reported before the next one runs, with the first
  // watched address the write touched.
  if (watchHit_) {
    const uint32_t hit = *watchHit_;
    watchHit_.reset();
    char text[32];
    std::snprintf(text, sizeof text, "watch:%x;", hit);
    return holdStop(stopReply(kSigTrap, text));
  }
  if (stepping_) return holdStop(stopReply(kSigTrap));
  if (!justResumed && breakpoints_.count(address)) return holdStop(stopReply(kSigTrap, "swbreak:;"));
  return Verdict::Run;
}

void GdbStub::beforeStore(uint32_t address, uint32_t size) {
  if (detached_ || watchHit_) return;
  // The test is done in 64 bits, so address + size cannot wrap. Only the first hit is kept until
  // it has been reported.
  for (const auto& [start, end] : watches_)
    if (uint64_t(address) + size > start && address < end) {
      watchHit_ = address < start ? start : address;
      return;
    }
}

void GdbStub::faulted(const machine::Fault& fault, uint32_t at) {
  if (detached_ || !connection_.connected()) return;
  if (fault.kind == machine::Fault::Halted) return;  // gdb's own kill
  // faultAt_ holds the faulting address only while gdb inspects this stop.
  faultAt_ = at;
  (void)holdStop(stopReply(signalOf(fault)));
  faultAt_.reset();
}

machine::ExecutionProbe::Verdict GdbStub::holdStop(const std::string& reply) {
  const auto heldSince = std::chrono::steady_clock::now();
  if (!reply.empty()) {
    // Kept so that a later '?' gets this stop again. A failed send detaches the stub.
    lastStop_ = reply;
    if (Status s = connection_.send(reply); !s) detached_ = true;
  }
  running_ = false;
  resume_ = Resume::None;
  // Packets are answered one after another until a resume, a detach, a kill, or until gdb goes
  // away.
  while (!detached_ && resume_ == Resume::None) {
    std::optional<std::string> packet = connection_.receive();
    if (!packet) {
      detached_ = true;  // gdb went away: the run goes on alone
      break;
    }
    if (*packet == "\x03") continue;  // already stopped
    std::string reply = answer(*packet);
    // A resume is answered by the next stop; 'k' by nothing.
    if (resume_ == Resume::Continue || resume_ == Resume::Step) break;
    if (resume_ == Resume::Kill && reply.empty()) break;
    if (Status s = connection_.send(reply); !s) detached_ = true;
    // Turned off after "OK" has been sent, so that this reply is still acknowledged.
    if (packet == "QStartNoAckMode") connection_.stopAcknowledging();
    if (resume_ == Resume::Detach) {
      detached_ = true;
      connection_.close();
    }
  }
  // The time spent waiting on gdb is recorded with DebuggerPause.
  DebuggerPause::add(std::chrono::steady_clock::now() - heldSince);
  if (resume_ == Resume::Kill) {
    detached_ = killed_ = true;
    connection_.close();
    return Verdict::Halt;
  }
  stepping_ = resume_ == Resume::Step;
  // running_ records that gdb is waiting for the next stop or exit reply, which finish checks.
  running_ = !detached_;
  return Verdict::Run;
}

std::string GdbStub::answer(const std::string& packet) {
  const char kind = packet.empty() ? '\0' : packet[0];
  std::string_view args = std::string_view(packet).substr(packet.empty() ? 0 : 1);
  switch (kind) {
    case '?': return lastStop_;
    case 'g': return readRegisters();
    // Writing all registers with 'G' is refused with E01; 'P' writes registers one at a time.
    case 'G': return "E01";  // gdb writes one register at a time with 'P'
    case 'p': {
      std::optional<uint64_t> number = parseHex(args);
      return number ? readRegister(unsigned(*number)) : "E01";
    }
    case 'P': {
      size_t equals = args.find('=');
      if (equals == std::string_view::npos) return "E01";
      std::optional<uint64_t> number = parseHex(args.substr(0, equals));
      std::optional<std::string> bytes = bytesFromHex(args.substr(equals + 1));
      return number && bytes ? writeRegister(unsigned(*number), *bytes) : "E01";
    }
    case 'm': return readMemory(args);
    case 'M': return writeMemory(args);
    case 'Z': case 'z': return changePoint(packet);
    case 'c': return resume("c");
    case 's': return resume("s");
    case 'D': resume_ = Resume::Detach; return "OK";
    case 'k': resume_ = Resume::Kill; return "";
    case 'H': case 'T': return "OK";
  }
  if (packet.starts_with("qSupported"))
    return "PacketSize=4000;qXfer:features:read+;QStartNoAckMode+;swbreak+;hwbreak+;vContSupported+";
  if (packet == "QStartNoAckMode") return "OK";  // acks stop after this reply
  if (packet.starts_with("qXfer:features:read:target.xml:")) return features(args.substr(31));
  if (packet == "qAttached") return "1";
  if (packet == "qC") return "QC01";
  if (packet == "qfThreadInfo") return "m01";
  if (packet == "qsThreadInfo") return "l";
  if (packet == "qOffsets") {
    char text[64];
    // The offset is the load base minus the link base; for example, linked at 0x10000000 and
    // loaded at 0x69000000, every section moves by 59000000.
    const uint32_t moved = engine_->moduleBase() - linkBase_;
    std::snprintf(text, sizeof text, "Text=%x;Data=%x;Bss=%x", moved, moved, moved);
    return text;
  }
  if (packet == "vCont?") return "vCont;c;C;s;S";
  // args has already dropped the 'v', so skipping five characters of "Cont;" leaves the actions.
  if (packet.starts_with("vCont;")) return resume(args.substr(5));
  if (packet.starts_with("vKill")) {
    resume_ = Resume::Kill;
    return "OK";
  }
  return "";  // not supported: gdb falls back or does without
}

std::string GdbStub::resume(std::string_view how) {
  // The first action is the one for the only thread: c, C, s or S.
  const char action = how.empty() ? 'c' : how[0];
  resume_ = action == 's' || action == 'S' ? Resume::Step : Resume::Continue;
  uint32_t eip = 0;
  uint8_t bytes[4];
  // If EIP cannot be read, 0 is used. Before the first instruction the entry address is used
  // instead.
  if (engine_->readDebugRegister(machine::kDebugEip, bytes)) std::memcpy(&eip, bytes, 4);
  resumedFrom_ = notStarted_ ? *notStarted_ : eip;
  // Empty because holdStop breaks off without sending anything; the next stop reply answers the
  // resume.
  return "";
}




std::string GdbStub::changePoint(std::string_view packet) {
  // "Ztype,addr,kind": 0 and 1 break, 2 watches writes. Read and access
  // watchpoints are not offered: gdb says so.
  const bool insert = packet[0] == 'Z';
  // The type must be the single character that comes right after 'Z' or 'z', followed by a comma.
  if (packet.size() < 3 || packet[2] != ',') return "E01";
  const char type = packet[1];
  auto point = parseAddressAndLength(packet.substr(3));
  if (!point) return "E01";
  const uint32_t address = uint32_t(point->first);
  if (type == '0' || type == '1') {
    // Breakpoints form a set: inserting one twice keeps a single entry, and removing one that was
    // never set does nothing.
    if (insert) breakpoints_.insert(address);
    else breakpoints_.erase(address);
    return "OK";
  }
  // An empty reply tells gdb the type is unsupported.
  if (type != '2') return "";
  // The range is [address, address + length), with a length of 0 taken as 1 and the end capped at
  // UINT32_MAX; for example, "Z2,1000,4" watches 0x1000 to 0x1004.
  const uint64_t end = std::min<uint64_t>(uint64_t(address) + std::max<uint64_t>(point->second, 1), UINT32_MAX);
  std::pair<uint32_t, uint32_t> range{address, uint32_t(end)};
  if (insert) watches_.push_back(range);
  else std::erase(watches_, range);
  return "OK";
}

}  // namespace gb::debug
