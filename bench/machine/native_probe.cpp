// Whether this process can run the native engine: asked once, answered by a
// child process that makes one call into 32-bit code. The question builds
// nothing here (no host area, no signal handler, no alternate stack, no
// watchdog), so a "no" leaves no trace, and a kernel that refuses 32-bit
// code kills only the child.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "machine/host_area.h"
#include "machine/native_engine.h"

extern "C" int gb_native_enter(uint32_t entry, uint32_t esp);

namespace gb::machine {
namespace {

constexpr const char* kRemedy = "; use --engine unicorn (the default)";

std::optional<std::string> refusedBy(const std::string& why) {
  return "native engine: this kernel does not run 32-bit code in a 64-bit process (" + why + ")" + kRemedy;
}

}  // namespace

std::optional<std::string> NativeEngine::probeInChild() {
  if (const char* forced = std::getenv("GAUGEBENCH_COMPAT32"); forced && std::string(forced) == "refused")
    return std::string("native engine: 32-bit code is refused by GAUGEBENCH_COMPAT32=refused") + kRemedy;
  const pid_t child = fork();
  if (child < 0) return "native engine: cannot start the probe of 32-bit code: " + std::string(std::strerror(errno));
  if (child == 0) {
    // A fault must end this child by its signal, whatever the parent's
    // handlers (a sanitizer's, say) would do with it.
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGFPE}) ::signal(signal, SIG_DFL);
    NativeEngine engine;
    if (!engine.setupHostArea()) _exit(3);
    const uint32_t esp = HostArea::stackTop - 16;
    std::memcpy(reinterpret_cast<void*>(uintptr_t(esp)), &HostArea::sentinel, 4);
    _exit(gb_native_enter(HostArea::nativeProbe, esp) == 0 ? 0 : 4);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return "native engine: lost the probe of 32-bit code: " + std::string(std::strerror(errno));
  if (WIFSIGNALED(status)) return refusedBy(std::string(strsignal(WTERMSIG(status))) + " on entering it");
  if (!WIFEXITED(status)) return refusedBy("the probe stopped");
  switch (WEXITSTATUS(status)) {
    case 0: return std::nullopt;
    case 3: return "native engine: cannot map the host area below 4 GiB" + std::string(kRemedy);
    default: return refusedBy("the probe's call did not return");
  }
}

std::optional<std::string> NativeEngine::unavailableReason() {
  static std::once_flag once;
  static std::optional<std::string> answer;
  std::call_once(once, [] { answer = probeInChild(); });
  return answer;
}

}  // namespace gb::machine
