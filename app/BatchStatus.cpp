/*
 * Builds the batch's status texts from plain numbers: a time-left estimate scaled from the running
 * file's pace, the progress bar's format, and the outcome counts; none of them keeps state.
 */
#include "app/BatchStatus.h"

#include "profiles/RowTexts.h"

namespace app {

namespace {
// Below this the rate of the first packets says little about the rest.
constexpr int64_t kEstimateAfterMs = 1000;
}  // namespace

QString TimeLeftText(int64_t elapsedMs, int doneMs, int totalMs) {
  if (totalMs <= 0 || doneMs <= 0 || elapsedMs < kEstimateAfterMs) return {};
  // Remaining time grows in proportion to the work left: 2000 ms elapsed with 500 of 2000 ms done
  // gives 2000 * 1500 / 500 = 6000 ms; at or past the total it is 0.
  const int64_t leftMs = doneMs >= totalMs ? 0 : elapsedMs * (totalMs - doneMs) / doneMs;
  // The integer division rounds before the conversion, so 6001 ms shows as 7 seconds.
  const double seconds = static_cast<double>((leftMs + 999) / 1000);  // whole seconds, rounded up
  return QString::fromStdString(profiles::FormatDuration(':', seconds)) + " left";
}

QString ProgressBarFormat(int fileNumber, int fileCount, const QString& timeLeft) {
  QString format = QString("%p% - file %1 of %2").arg(fileNumber).arg(fileCount);
  if (!timeLeft.isEmpty()) format += " - " + timeLeft;
  return format;
}

QString BatchCountsText(int done, int failed, int aborted, int warned) {
  QString doneText = QString::number(done);
  if (warned > 0) doneText += QString(" (%1 with %2)").arg(warned).arg(warned == 1 ? "a warning" : "warnings");
  return QString("Done: %1   Fail: %2   Abort: %3").arg(doneText).arg(failed).arg(aborted);
}

}  // namespace app
