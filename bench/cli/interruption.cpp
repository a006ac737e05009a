/*
 * Installs a handler for SIGINT and SIGTERM that only records the signal number in a file-level
 * flag; the destructor puts back the handlers it replaced, and signal() reads the flag.
 */
#include "cli/interruption.h"

#include <csignal>

namespace gb::cli {

namespace {

volatile std::sig_atomic_t caught = 0;
struct sigaction previousInt, previousTerm;

void note(int signal) { caught = signal; }

}  // namespace

InterruptionWatch::InterruptionWatch() {
  // The flag is shared by every watch, so it is cleared or an earlier signal would still show.
  caught = 0;
  struct sigaction action {};
  action.sa_handler = note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);
}

InterruptionWatch::~InterruptionWatch() {
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
}

int InterruptionWatch::signal() const { return caught; }

const char* signalName(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace gb::cli
