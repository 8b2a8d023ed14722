// The texts that tell how a batch goes: time left for the running file,
// "file n of m" in the progress bar, and the counts of its outcomes.
#pragma once

#include <cstdint>

#include <QString>

namespace app {

// Time left for a file from the time it has run and how far its output has
// come, as "hh:mm:ss left"; empty while too little is known to tell.
QString TimeLeftText(int64_t elapsedMs, int doneMs, int totalMs);

// The progress bar's format: the percentage, "file n of m" and the time left
// when known ("%p% - file 2 of 5 - 00:01:10 left").
QString ProgressBarFormat(int fileNumber, int fileCount, const QString& timeLeft);

// The rows' outcomes after a batch, for the status bar; Warned of the Done
// rows ended with a warning ("Done: 3 (1 with a warning)   Fail: 0   Abort: 0").
QString BatchCountsText(int done, int failed, int aborted, int warned = 0);

}  // namespace app
