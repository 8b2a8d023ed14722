// The batch driver: Convert, the component's progress and termination
// events, the next row started once the row's task has ended, and Stop.
//
// The batch runs on the component's queue with one slot (RunTasks(1) on an
// empty queue at Convert): each row's task is built when the slot is free
// and started with RunAddedTask; the final notice that follows its end moves
// the batch on. No timer looks for the end.
//
// The events run on the task's worker thread while the component holds its
// lock. They change the batch flags (atomics) at once and hand every control
// update, and the batch's next step, to the GUI thread as a queued call,
// never waiting for it: the GUI thread takes the same lock to pause, resume
// and stop, and tasks are built and started on the GUI thread only.
#include <filesystem>
#include <utility>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

#include "app/BatchStatus.h"
#include "app/LogForm.h"
#include "app/Unit1.h"

namespace app {

TProgressTexts ProgressTexts(int frameNumber, int currentDurationMs, int64_t currentSize, int totalDurationMs) {
  TProgressTexts texts;
  if (totalDurationMs > 0) {
    // 64-bit, so that long outputs cannot overflow the product.
    const int64_t percent = static_cast<int64_t>(currentDurationMs) * 100 / totalDurationMs;
    texts.Progress = QString::number(std::min<int64_t>(percent, 100)) + "%";
    texts.Bar = static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
  }
  texts.FileSize = "File Size : " + QString::number(currentSize) + " Bytes";
  texts.Frames = frameNumber == -1 ? QString(" ") : QString::number(frameNumber);
  return texts;
}

void TForm1::ButtonConvertClick() {
  if (AddingFiles) return;
  ClearProgressCells();
  if (RowCount() == 0) {
    Inform("Please Add Files To Convert!");
    return;
  }
  const QString folder = EditOutputFolder->text();
  if (folder.isEmpty()) {
    Inform("Please select an output folder!");
    ButtonBrowseForFolder->click();
    return;
  }
  std::error_code error;
  if (!std::filesystem::is_directory(folder.trimmed().toStdString(), error)) {
    Inform("The output folder \"" + folder + "\"\n\rdoes not exist or has been deleted!\n\r" +
           "Please choose a new output folder.");
    ButtonBrowseForFolderClick();
    return;
  }
  // The tasks of an earlier batch are gone (their threads ended) before the
  // flags of this one are set, so none of their notices can clear them.
  Converter->ClearTaskList();
  ++FBatch;
  Converting = true;
  FBatchRunning = true;
  UserStopped = false;
  RetryPlain = false;
  DisableButtons();
  CurrentRow = -1;
  FFileNumber = 0;
  // A restored batch's outputs are taken already.
  FBatchOutputs = std::exchange(FRestoredOutputs, {});
  Log("Batch started: " + QString::number(RowCount()) + " rows, output folder " + folder.trimmed());
  JournalBatchStarted();
  // The queue's one slot: one file at a time, each task added when it frees.
  Converter->RunTasks(1);
  AddFileToFFMPEG();
}

bool TForm1::BatchRunning() const { return FBatchRunning; }

int TForm1::BatchFileCount() const {
  int count = FFileNumber;
  for (int row = CurrentRow + 1; row < RowCount(); ++row) count += RowChecked(row);
  return count;
}

void TForm1::ResetProgressBar() {
  ProgressBar1->setValue(0);
  ProgressBar1->setFormat("%p%");
}

void TForm1::ShowBatchCounts() {
  int done = 0, warned = 0, failed = 0, aborted = 0;
  for (int row = 0; row < RowCount(); ++row) {
    const QString progress = Cell(row, colProgress);
    done += progress == "Done" || progress == "Done (copied)";
    warned += progress.startsWith("Done") && RowWarned(row);
    failed += progress == "Fail";
    aborted += progress == "Abort";
  }
  StatusPanels[1]->setText(BatchCountsText(done, failed, aborted, warned));
}

void TForm1::Log(const QString& line) {
  if (FormLog) FormLog->AppendLine(line);
}

void TForm1::ConverterProgress(int /*AIndex*/, int AFrameNumber, int /*AFPS*/, int ACurrentDuration,
                               float /*AQuality*/, float /*ABitRate*/, int64_t ACurrentSize,
                               int ATotalOutputDuration) {
  const int row = CurrentRow;
  const unsigned batch = FBatch;
  const TProgressTexts texts = ProgressTexts(AFrameNumber, ACurrentDuration, ACurrentSize, ATotalOutputDuration);
  QMetaObject::invokeMethod(
      this,
      [this, row, batch, texts, ACurrentDuration, ATotalOutputDuration] {
        if (batch != FBatch) return;
        if (QTreeWidgetItem* item = ListView1->topLevelItem(row)) ListView1->scrollToItem(item);
        if (!texts.Progress.isEmpty()) SetCell(row, colProgress, texts.Progress);
        StatusPanels[1]->setText(texts.FileSize);
        SetCell(row, colFrames, texts.Frames);
        if (texts.Bar >= 0) ProgressBar1->setValue(texts.Bar);
        if (BatchRunning())
          ProgressBar1->setFormat(ProgressBarFormat(
              FFileNumber, BatchFileCount(), TimeLeftText(FFileClock.elapsed(), ACurrentDuration, ATotalOutputDuration)));
      },
      Qt::QueuedConnection);
}

void TForm1::ConverterTerminate(int AIndex, bool /*AFinished*/, bool AException, const std::string& AMessage,
                                const component::TWarnings& AWarnings) {
  Converting = false;
  const unsigned batch = FBatch;
  if (AIndex >= 0 && AException && CurrentCopied && !UserStopped) {
    // The copy failed: the same row is converted after all, its output
    // written again (the failed copy is no file of the user's yet).
    RetryPlain = true;
    const int row = CurrentRow;
    const QString reason = QString::fromStdString(AMessage);
    QMetaObject::invokeMethod(
        this, [this, row, reason] { Log(Cell(row, colFileName) + ": the copy failed (" + reason + "); converting"); },
        Qt::QueuedConnection);
  } else if (AIndex >= 0) {
    const int row = CurrentRow;
    const QString text = AException ? "Fail" : UserStopped ? "Abort" : CurrentCopied ? "Done (copied)" : "Done";
    // The tool tip: why it failed, then each warning (an input that ended short).
    QStringList lines;
    if (AException) lines << QString::fromStdString(AMessage);
    for (const std::string& warning : AWarnings) lines << QString::fromStdString(warning);
    const QString reason = lines.join('\n');
    const bool warned = !AWarnings.empty();
    // A file that was read back and passed says so ("verified for iPod").
    const QString verified = AException || UserStopped ? QString()
                             : QString::fromStdString(component::VerifiedText(Converter->Task(AIndex).Verification));
    QMetaObject::invokeMethod(
        this,
        [this, row, text, reason, warned, verified] {
          SetCell(row, colProgress, text);
          SetRowReason(row, reason);
          SetRowWarned(row, warned);
          SetRowVerified(row, verified);
          JournalRowEnded(row);
          Log(Cell(row, colFileName) + ": " + text + (warned ? " with a warning" : "") +
              (reason.isEmpty() ? QString() : " - " + QString(reason).replace('\n', "; ")) +
              (verified.isEmpty() ? QString() : (reason.isEmpty() ? " - " : "; ") + verified));
          // A stopped batch has ended already; its last row ends now.
          if (!BatchRunning()) ShowBatchCounts();
        },
        Qt::QueuedConnection);
  } else {
    // No task of the queue runs: the batch's next step, on the GUI thread.
    QMetaObject::invokeMethod(
        this,
        [this, batch] {
          if (batch == FBatch) QueueRanDry();
        },
        Qt::QueuedConnection);
  }
}

void TForm1::QueueRanDry() {
  // Freeing a task waits for its thread, which is past its notices.
  while (Converter->TaskCount() > 0) Converter->DeleteTask(0);
  if (!FBatchRunning) {
    // Stopped: Stop has ended the batch; its last task has ended now.
    ResetProgressBar();
    return;
  }
  if (BatchFinished && !RetryPlain) FinishBatch();
  else ConvertNextRowLater();
}

void TForm1::ConvertNextRowLater() {
  const unsigned batch = FBatch;
  QMetaObject::invokeMethod(
      this,
      [this, batch] {
        if (batch != FBatch || !FBatchRunning || Converting) return;
        Converting = true;
        AddFileToFFMPEG();
      },
      Qt::QueuedConnection);
}

void TForm1::FinishBatch() {
  FBatchRunning = false;
  Converting = false;
  Converter->ClearTaskList();
  ShowBatchCounts();
  JournalClosed();
  Inform("All Conversions Completed");
  ResetProgressBar();
  EnableButtons();
}

void TForm1::ConverterLog(int /*AIndex*/, component::TLogLevel /*ALogLevel*/, const std::string& AMsg) {
  QString line = QString::fromStdString(AMsg);
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  if (line.isEmpty()) return;
  // Lines of the GUI thread's own calls (the probe, opening a task) keep
  // their place among the window's lines; a worker's are handed over.
  if (QThread::currentThread() == thread()) Log(line);
  else QMetaObject::invokeMethod(this, [this, line] { Log(line); }, Qt::QueuedConnection);
}

void TForm1::ButtonStopConvertClick() {
  const bool batch = BatchRunning();
  if (Converting) {
    Converter->PauseAllTasks();
    const auto answer = FDesktop.MessageBox(this, "Confirmation", "Stop all conversions?", QMessageBox::Question,
                                            QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
      Converter->ResumeAllTasks();
      return;
    }
    UserStopped = true;
  }
  BatchFinished = true;
  FBatchRunning = false;
  Converter->StopAllTasks();
  ResetProgressBar();
  EnableButtons();
  Converting = false;
  JournalClosed();
  if (batch) ShowBatchCounts();
}

void TForm1::ButtonStopSmallClick() { ButtonStopConvert->click(); }

}  // namespace app
