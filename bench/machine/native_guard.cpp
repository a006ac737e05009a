#include "machine/native_guard.h"

#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/ucontext.h>

#include <cstddef>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "machine/native_switch.h"

namespace gb::machine::native {
namespace {

constexpr uint16_t kUser32CodeSelector = GB_USER32_CS;
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
constexpr unsigned long kHwcap2FsGsBase = 2;  // HWCAP2_FSGSBASE: rdfsbase and friends are allowed

// native_switch.S's signal entry finds the interrupted code selector here.
static_assert(offsetof(ucontext_t, uc_mcontext.gregs) + REG_CSGSFS * sizeof(greg_t) == GB_CONTEXT_CS_OFFSET);
constexpr size_t kAltStackSize = 64 * 1024;
// Set by the processor in a fault's saved flags; the module never sees it.
constexpr uint32_t kResumeFlag = 0x10000;

int watchdogSignal() { return SIGRTMIN + 5; }

struct sigaction gPrevious[NSIG];
bool gInstalled = false;

// The call in progress: written by the calling thread, read by the watchdog
// and the handlers.
std::atomic<uint64_t> gSequence{0};
std::atomic<bool> gInCall{false};
std::atomic<int64_t> gBudgetMicros{0};
std::atomic<pthread_t> gCallThread;
thread_local bool tInCall = false;
// The thread's alternate signal stack, held here so that leak checkers see it
// in use: the kernel may use it until the thread ends.
thread_local void* tAltStack = nullptr;
sigjmp_buf gJump;
SignalReport gReport;

std::atomic<bool> gWatchdogRunning{false};
std::thread gWatchdog;

void passOn(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = gPrevious[signal];
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler == SIG_IGN) return;
  if (previous.sa_handler == SIG_DFL) {
    // Let the default action happen: a fault recurs when the instruction
    // is retried; other signals are raised again.
    ::signal(signal, SIG_DFL);
    if (signal != SIGSEGV && signal != SIGBUS && signal != SIGILL && signal != SIGFPE) raise(signal);
    return;
  }
  previous.sa_handler(signal);
}

}  // namespace
}  // namespace gb::machine::native

extern "C" {
// The handler as installed (native_switch.S): it gives interrupted 32-bit
// code's thread the bench's flags and FS/GS bases back, then runs this.
void gb_native_signal_entry(int signal, siginfo_t* info, void* context);
void gb_native_on_signal(int signal, siginfo_t* info, void* context);
extern uint8_t gb_native_fsgsbase;
}

namespace gb::machine::native {
namespace {

void onSignal(int signal, siginfo_t* info, void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  const greg_t* g = uc->uc_mcontext.gregs;
  const uint16_t cs = uint16_t(g[REG_CSGSFS] & 0xFFFF);
  const bool inModule = tInCall && cs == kUser32CodeSelector;
  if (signal == watchdogSignal()) {
    // Only an interruption of this very call's 32-bit code stops it; late
    // ones, and those that land in the host's own code, are dropped (the
    // watchdog sends again).
    if (!inModule || uint64_t(info->si_value.sival_ptr) != gSequence.load(std::memory_order_relaxed)) {
      if (info->si_code != SI_QUEUE) passOn(signal, info, context);
      return;
    }
  } else if (!inModule) {
    passOn(signal, info, context);
    return;
  }
  SignalReport& r = gReport;
  r.signal = signal;
  r.code = info->si_code;
  r.address = uint64_t(info->si_addr);
  r.trapNumber = uint64_t(g[REG_TRAPNO]);
  r.errorCode = uint64_t(g[REG_ERR]);
  r.budget = signal == watchdogSignal();
  r.registers = Registers{uint32_t(g[REG_RAX]), uint32_t(g[REG_RBX]), uint32_t(g[REG_RCX]),
                          uint32_t(g[REG_RDX]), uint32_t(g[REG_RSI]), uint32_t(g[REG_RDI]),
                          uint32_t(g[REG_RBP]), uint32_t(g[REG_RSP]), uint32_t(g[REG_RIP]),
                          uint32_t(g[REG_EFL]) & ~kResumeFlag};
  tInCall = false;
  siglongjmp(gJump, 1);
}

void watchdogLoop() {
  uint64_t seen = 0;
  auto since = std::chrono::steady_clock::now();
  while (gWatchdogRunning.load()) {
    const auto budget = std::chrono::microseconds(gBudgetMicros.load());
    std::this_thread::sleep_for(std::min<std::chrono::microseconds>(std::chrono::milliseconds(10),
                                                                   std::max(budget / 4, std::chrono::microseconds(500))));
    const bool inCall = gInCall.load(std::memory_order_acquire);
    const uint64_t sequence = gSequence.load(std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    if (!inCall || sequence != seen) {
      seen = sequence;
      since = now;
      continue;
    }
    if (now - since >= budget) {
      sigval value;
      value.sival_ptr = reinterpret_cast<void*>(sequence);
      pthread_sigqueue(gCallThread.load(std::memory_order_relaxed), watchdogSignal(), value);
    }
  }
}

}  // namespace

Status startGuards() {
  if (!gInstalled) {
    struct sigaction action {};
    gb_native_fsgsbase = (getauxval(AT_HWCAP2) & kHwcap2FsGsBase) ? 1 : 0;
    action.sa_sigaction = gb_native_signal_entry;
    // SA_NODEFER: a handler that jumps out leaves the signal mask as it was,
    // so calls need not save and restore it.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : kFaultSignals)
      if (sigaction(signal, &action, &gPrevious[signal]) != 0)
        return Error{"native engine: cannot install the fault handlers"};
    if (sigaction(watchdogSignal(), &action, &gPrevious[watchdogSignal()]) != 0)
      return Error{"native engine: cannot install the watchdog's handler"};
    gInstalled = true;
  }
  if (!gWatchdogRunning.exchange(true)) gWatchdog = std::thread(watchdogLoop);
  return Ok{};
}

void stopGuards() {
  if (gWatchdogRunning.exchange(false) && gWatchdog.joinable()) gWatchdog.join();
}

void prepareThread() {
  thread_local bool prepared = false;
  if (prepared) return;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackSize) {
    prepared = true;  // someone (a sanitizer runtime, say) already gave it one
    return;
  }
  stack_t stack{};
  stack.ss_sp = tAltStack = std::malloc(kAltStackSize);
  stack.ss_size = kAltStackSize;
  if (stack.ss_sp && sigaltstack(&stack, nullptr) == 0) prepared = true;
}

void beginCall(std::chrono::microseconds budget) {
  // Only the calling thread writes these; the watchdog reads them once it
  // sees gInCall, whose release store publishes them.
  gBudgetMicros.store(budget.count(), std::memory_order_relaxed);
  gCallThread.store(pthread_self(), std::memory_order_relaxed);
  gSequence.store(gSequence.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  tInCall = true;
  gInCall.store(true, std::memory_order_release);
}

void endCall() {
  gInCall.store(false, std::memory_order_release);
  tInCall = false;
}

sigjmp_buf& jumpBuffer() { return gJump; }
const SignalReport& lastSignal() { return gReport; }

}  // namespace gb::machine::native

extern "C" void gb_native_on_signal(int signal, siginfo_t* info, void* context) {
  gb::machine::native::onSignal(signal, info, context);
}
