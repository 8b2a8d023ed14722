// Ctrl-C, SIGTERM and SIGHUP: the first asks the batch to stop (the running
// conversions finish their files short and playable); a second removes the
// files still being written and ends the program at once.
#pragma once

namespace cli {

// The most files written at once (the most --jobs).
constexpr int kMaxWritingFiles = 64;

void InstallStopSignals();
// The line said on the first signal; Text must live as long as the program
// (a string literal). By default: the files being converted stay playable.
void SetFirstStopMessage(const char* text);
// The first stop signal received, 0 while none.
int StopSignal();
// A descriptor the first stop signal writes one byte to, so that a batch
// waiting for its tasks' events wakes for the stop too; -1 forgets it.
void SetStopWake(int fd);
// The file that a slot is writing, removed by a second signal; Path null
// forgets it.
void SetWritingFile(int slot, const char* path);

}  // namespace cli
