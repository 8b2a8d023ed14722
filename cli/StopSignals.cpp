#include "cli/StopSignals.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace cli {

namespace {

volatile std::sig_atomic_t gSignalCount = 0;
volatile std::sig_atomic_t gFirstSignal = 0;
const char* volatile gFirstMessage =
    "quorvane-cli: stopping; the files being converted end here and stay playable "
    "(again to remove them and quit at once)\n";
volatile std::sig_atomic_t gStopWake = -1;

// Written by the main thread only while the entry is marked unused.
char gWritingPaths[kMaxWritingFiles][4096];
volatile std::sig_atomic_t gWritingUsed[kMaxWritingFiles];

void Say(const char* text) {
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Only async-signal-safe calls here.
void OnStopSignal(int signal) {
  const bool first = gSignalCount == 0;
  gSignalCount = 1;
  if (first) {
    gFirstSignal = signal;
    if (const int fd = gStopWake; fd >= 0) {
      const char byte = 's';
      const ssize_t ignored = ::write(fd, &byte, 1);
      (void)ignored;
    }
    Say(gFirstMessage);
    return;
  }
  for (int i = 0; i < kMaxWritingFiles; ++i)
    if (gWritingUsed[i]) ::unlink(gWritingPaths[i]);
  Say("quorvane-cli: stopped; unfinished files removed\n");
  ::_exit(128 + gFirstSignal);
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGPIPE);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed terminal or a dropped ssh session: its default would kill the
  // program and leave the files being written under their temporary names.
  sigaction(SIGHUP, &action, nullptr);
  // The listing piped into a program that quit (head, less): by default the
  // next line written would kill the program the same way.
  sigaction(SIGPIPE, &action, nullptr);
}

void SetFirstStopMessage(const char* text) { gFirstMessage = text; }

int StopSignal() { return gFirstSignal; }

void SetStopWake(int fd) { gStopWake = fd; }

void SetWritingFile(int slot, const char* path) {
  if (slot < 0 || slot >= kMaxWritingFiles) return;
  gWritingUsed[slot] = 0;
  if (!path || std::strlen(path) >= sizeof gWritingPaths[slot]) return;
  std::strcpy(gWritingPaths[slot], path);
  gWritingUsed[slot] = 1;
}

}  // namespace cli
