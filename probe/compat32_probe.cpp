// compat32-probe: does this kernel let a 64-bit process run 32-bit code?
//
// The witness for the bench's native engine, written apart from it on
// purpose: in a child process it makes one round trip 64 -> 32 -> 64 (a far
// return into the 32-bit user code segment, which itself far-returns into
// the 64-bit one) and reports what happened. Prints one line and exits 0 when
// 32-bit code runs, 1 when it is refused, 2 on bad usage.
//
//   compat32-probe [--selector N]
//
// --selector names the code segment to enter (default 0x23, the kernel's
// 32-bit user code segment). A selector that is not a code segment, such as
// 0x2b, shows the refused path on a machine that runs 32-bit code.
#include <signal.h>
#include <sys/mman.h>
#include <sys/ucontext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" void probe_round_trip(uint64_t lowStackTop, uint64_t code32, uint64_t selector);

// Saves the callee-saved registers and the stack pointer, switches to a stack
// below 4 GiB and far-returns into `code32` under `selector`. The 32-bit code
// far-returns to a 64-bit landing pad, which jumps to probe_back.
asm(R"(
    .text
    .globl probe_round_trip
    .type probe_round_trip, @function
probe_round_trip:
    push %rbx
    push %rbp
    push %r12
    push %r13
    push %r14
    push %r15
    mov %rsp, probe_saved_rsp(%rip)
    mov %rdi, %rsp
    push %rdx
    push %rsi
    lretq
    .globl probe_back
    .type probe_back, @function
probe_back:
    mov probe_saved_rsp(%rip), %rsp
    pop %r15
    pop %r14
    pop %r13
    pop %r12
    pop %rbp
    pop %rbx
    ret
    .bss
    .align 8
probe_saved_rsp:
    .quad 0
    .text
)");

extern "C" void probe_back();

namespace {

constexpr uint16_t kUser64CodeSelector = 0x33;
constexpr size_t kPage = 4096;

const char* trapName(long trap) {
  switch (trap) {
    case 13: return "general-protection fault";
    case 11: return "segment-not-present fault";
    case 12: return "stack fault";
    case 14: return "page fault";
    case 6: return "invalid-opcode fault";
    default: return "fault";
  }
}

// In the child: a fault on the way is reported on `reportFd` before dying.
int gReportFd = -1;

void onFault(int signal, siginfo_t*, void* context) {
  const greg_t* g = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  char line[160];
  const int n = std::snprintf(line, sizeof line, "%s, %s %ld, error code 0x%lx", strsignal(signal),
                              trapName(g[REG_TRAPNO]), long(g[REG_TRAPNO]), long(g[REG_ERR]));
  if (n > 0 && write(gReportFd, line, size_t(n)) < 0) _exit(4);
  _exit(3);
}

// The child's work: map one page below 4 GiB holding the 32-bit code, the
// 64-bit landing pad and a stack, and make the round trip.
[[noreturn]] void roundTrip(uint16_t selector) {
  // The handler runs on its own stack: the fault may come while the small
  // stack below 4 GiB is in use.
  static char handlerStack[64 * 1024];
  stack_t altStack{};
  altStack.ss_sp = handlerStack;
  altStack.ss_size = sizeof handlerStack;
  sigaltstack(&altStack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGTRAP}) sigaction(signal, &action, nullptr);

  void* page = mmap(nullptr, kPage, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT,
                    -1, 0);
  if (page == MAP_FAILED) {
    dprintf(gReportFd, "cannot map a page below 4 GiB: %s", std::strerror(errno));
    _exit(3);
  }
  auto* bytes = static_cast<uint8_t*>(page);
  const uint32_t base = uint32_t(reinterpret_cast<uintptr_t>(page));
  const uint32_t landing = base + 16;
  // 32-bit: push 0x33; push landing; retf
  const uint8_t code32[] = {0x6A, uint8_t(kUser64CodeSelector), 0x68, uint8_t(landing), uint8_t(landing >> 8),
                            uint8_t(landing >> 16), uint8_t(landing >> 24), 0xCB};
  std::memcpy(bytes, code32, sizeof code32);
  // 64-bit: movabs rax, probe_back; jmp rax
  const uint64_t back = reinterpret_cast<uint64_t>(&probe_back);
  bytes[16] = 0x48;
  bytes[17] = 0xB8;
  std::memcpy(bytes + 18, &back, 8);
  bytes[26] = 0xFF;
  bytes[27] = 0xE0;
  probe_round_trip(uint64_t(base) + kPage - 16, base, selector);
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  uint16_t selector = 0x23;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("Usage: %s [--selector N]\n"
                  "Tells whether this kernel runs 32-bit code in a 64-bit process: one line,\n"
                  "exit status 0 when it runs, 1 when it is refused, 2 on bad usage.\n"
                  "  --selector N  the code segment to enter (default 0x23)\n",
                  argv[0]);
      return 0;
    }
    if (arg == "--selector" && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[++i], &end, 0);
      if (*argv[i] == '\0' || *end != '\0' || value > 0xFFFF) {
        std::fprintf(stderr, "%s: '%s' is not a segment selector from 0 to 0xffff\n", argv[0], argv[i]);
        return 2;
      }
      selector = uint16_t(value);
      continue;
    }
    std::fprintf(stderr, "%s: unknown argument '%s'; try --help\n", argv[0], arg.c_str());
    return 2;
  }

  int report[2];
  if (pipe(report) != 0) {
    std::perror("compat32-probe: pipe");
    return 2;
  }
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("compat32-probe: fork");
    return 2;
  }
  if (child == 0) {
    close(report[0]);
    gReportFd = report[1];
    roundTrip(selector);
  }
  close(report[1]);
  char reason[256] = {};
  size_t got = 0;
  for (ssize_t n; got + 1 < sizeof reason && (n = read(report[0], reason + got, sizeof reason - 1 - got)) > 0;)
    got += size_t(n);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) {
      std::perror("compat32-probe: waitpid");
      return 2;
    }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::printf("32-bit code: runs\n");
    return 0;
  }
  std::string why = got ? std::string(reason, got)
                        : WIFSIGNALED(status) ? std::string(strsignal(WTERMSIG(status)))
                                              : "exit status " + std::to_string(WEXITSTATUS(status));
  char selectorText[16];
  std::snprintf(selectorText, sizeof selectorText, "0x%x", selector);
  std::printf("32-bit code: refused (%s on the far return into selector %s)\n", why.c_str(), selectorText);
  return 1;
}
