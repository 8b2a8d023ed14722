// The task builder: turns the next checked row into one component task with
// the shared builder of the profiles, and starts it in the batch's slot of
// the component's queue (opened by Convert).
#include <filesystem>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTreeWidget>

#include "app/BatchStatus.h"
#include "app/Unit1.h"
#include "profiles/OutputName.h"
#include "profiles/TaskBuilder.h"

namespace app {

void TForm1::AddFileToFFMPEG() {
  // The slot is free: the row before has ended and its task is gone.
  ProgressBar1->setValue(0);
  LastRowReached = false;
  BatchFinished = false;

  // The next checked row, or the last row whether checked or not; the same
  // row again when its copy failed.
  const bool retry = RetryPlain.exchange(false);
  const int last = RowCount() - 1;
  int row = retry ? CurrentRow.load() : CurrentRow + 1;
  while (!retry && row < last && !RowChecked(row)) ++row;
  CurrentRow = row;
  LastRowReached = row >= last;

  if (row > last || !RowChecked(row)) {
    // Nothing to convert (only the last row can be unchecked here).
    Converting = false;
    BatchFinished = true;
    FinishBatch();
    return;
  }
  if (!retry) ++FFileNumber;
  FFileClock.start();
  ProgressBar1->setFormat(ProgressBarFormat(FFileNumber, BatchFileCount(), QString()));
  const std::string caption = Cell(row, colFileName).toStdString();
  // The folder as Convert accepted it: without surrounding blanks.
  const std::string folder = EditOutputFolder->text().trimmed().toStdString();

  // No output may replace a file of the list, converted or still to come,
  // nor the output of an earlier row: the builder gives such an output a
  // name of its own.
  profiles::TTaskSettings settings{folder, Overwrite(), VolumeLevel};
  for (int other = 0; other <= last; ++other)
    settings.BatchInputs.push_back(profiles::Trim(Cell(other, colFileName).toStdString()));
  if (retry && !FBatchOutputs.empty()) {
    // The failed copy's file goes; the conversion takes its name.
    std::error_code ignored;
    std::filesystem::remove(FBatchOutputs.back(), ignored);
    FBatchOutputs.pop_back();
  }
  settings.BatchOutputs = FBatchOutputs;
  settings.CopyFitting = CopyFitting1->isChecked() && !retry;
  settings.LetterBox = ComboLetterBox->currentIndex() == 1;

  Converter->VerifyOutputs = VerifyOutputs1->isChecked();
  const profiles::TBuiltTask built = profiles::BuildConversionTask(
      *Converter, Profile, {caption, Cell(row, colVideoSize).toStdString(), std::string(), RowSource(row)}, settings,
      OutputOptions);
  CurrentCopied = built.Copied;
  const QString reason = QString::fromStdString(built.Message);
  if (!built.OutputFile.empty()) FBatchOutputs.push_back(built.OutputFile);
  if (built.Result == profiles::TBuildResult::Added) JournalRowStarted(row, built.OutputFile);
  if (!built.OutputFile.empty())
    Log((built.Copied ? "Copying " : "Converting ") + Cell(row, colFileName) + " to " +
        QString::fromStdString(built.OutputFile));
  switch (built.Result) {
    case profiles::TBuildResult::Added:
      break;
    case profiles::TBuildResult::InputRefused:
    case profiles::TBuildResult::OutputRefused:
      if (built.TaskIndex >= 0) Converter->DeleteTask(built.TaskIndex);
      SetCell(row, colProgress, "Fail");
      SetRowReason(row, reason);
      JournalRowEnded(row);
      Log(Cell(row, colFileName) + ": Fail - " + reason);
      EndFailedRow();
      return;
    case profiles::TBuildResult::BuildError:
      Log(Cell(row, colFileName) + ": " + reason);
      Inform("Fail to add file to list!");
      if (built.TaskIndex < 0) {
        // No task to start, so none would ever end: a failed row.
        SetCell(row, colProgress, "Fail");
        SetRowReason(row, reason);
        JournalRowEnded(row);
        EndFailedRow();
        return;
      }
      break;  // the task starts without an output and ends with an error
  }

  // Set before the start: the task's end is handled on this thread, later.
  if (LastRowReached) BatchFinished = true;
  if (Converter->RunAddedTask(built.TaskIndex)) return;
  // Not started, so it would never end.
  Converter->DeleteTask(built.TaskIndex);
  if (!FBatchRunning) {
    // Stopped while the row was being built (its message box was up).
    SetCell(row, colProgress, "Abort");
    JournalRowEnded(row);
    ShowBatchCounts();
    return;
  }
  const QString notStarted = "The conversion could not be started";
  SetCell(row, colProgress, "Fail");
  SetRowReason(row, notStarted);
  JournalRowEnded(row);
  Log(Cell(row, colFileName) + ": Fail - " + notStarted);
  EndFailedRow();
}

void TForm1::EndFailedRow() {
  Converting = false;
  if (!FBatchRunning) return;  // stopped meanwhile: Stop has ended the batch
  // A row that ran no task gets no notice: the batch moves on from here.
  if (LastRowReached) {
    BatchFinished = true;
    Converter->StopAllTasks();
    FinishBatch();
  } else {
    ConvertNextRowLater();
  }
}

}  // namespace app
