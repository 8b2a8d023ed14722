// The window's side of the batch journal: each batch is written to it as it
// runs, and a batch that never ended (the program was killed, the session
// ended, the power went) is offered back at the next start.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>

#include "app/BatchJournal.h"
#include "app/Unit1.h"
#include "app/Unit4.h"

namespace app {

namespace {

// The video and audio lists, in the journal's order.
std::array<QComboBox*, 8> JournalCombos(const TForm1& form) {
  return {form.ComboVideoCodec, form.ComboVideoSize,  form.ComboVideoBitrate, form.ComboVideoFramerate,
          form.ComboAudioCodec, form.ComboAudioBitrate, form.ComboAudioChannels, form.ComboSamplingRate};
}

void SelectText(QComboBox* combo, const QString& text) {
  if (const int index = combo->findText(text); index >= 0) combo->setCurrentIndex(index);
}

}  // namespace

TJournalSettings TForm1::JournalSettings() const {
  TJournalSettings settings;
  settings.OutputFolder = EditOutputFolder->text().trimmed();
  settings.OutputFormat = ComboOutputFormat->currentText();
  for (QComboBox* combo : JournalCombos(*this)) settings.ComboTexts << combo->currentText();
  settings.AspectRatio = ComboAspectRatio->currentIndex();
  settings.LetterBox = ComboLetterBox->currentIndex();
  settings.VolumePosition = TrackBar1->value();
  settings.Overwrite = Overwrite();
  settings.CopyFitting = CopyFitting1->isChecked();
  settings.Verify = VerifyOutputs1->isChecked();
  return settings;
}

void TForm1::ApplyJournalSettings(const TJournalSettings& settings) {
  if (const int index = ComboOutputFormat->findText(settings.OutputFormat); index >= 0) {
    Profile.ComboOutputFormat->SetItemIndex(index);
    ComboOutputFormatChange();
  }
  const auto combos = JournalCombos(*this);
  for (size_t i = 0; i < combos.size() && i < static_cast<size_t>(settings.ComboTexts.size()); ++i)
    SelectText(combos[i], settings.ComboTexts[static_cast<qsizetype>(i)]);
  if (settings.AspectRatio >= 0 && settings.AspectRatio < ComboAspectRatio->count())
    ComboAspectRatio->setCurrentIndex(settings.AspectRatio);
  if (settings.LetterBox >= 0 && settings.LetterBox < ComboLetterBox->count())
    ComboLetterBox->setCurrentIndex(settings.LetterBox);
  TrackBar1->setValue(settings.VolumePosition);
  TrackBar1Change();
  if (Form4) Form4->CheckBoxOverWrite->setChecked(settings.Overwrite);
  CopyFitting1->setChecked(settings.CopyFitting);
  VerifyOutputs1->setChecked(settings.Verify);
  EditOutputFolder->setText(settings.OutputFolder);
}

void TForm1::WriteJournal() {
  if (!FJournalLock.Held()) return;
  // Rows may be checked or unchecked while the batch runs.
  for (int row = 0; row < FJournal.Rows.size() && row < RowCount(); ++row)
    FJournal.Rows[row].Checked = RowChecked(row);
  if (!WriteBatchJournal(FJournalPath, FJournal)) Log("The batch journal could not be written: " + FJournalPath);
}

void TForm1::JournalBatchStarted() {
  FJournalPath = BatchJournalPath();
  FJournal = TBatchJournal{true, {}};
  if (!FJournalLock.Take(FJournalPath)) {
    // Another window's batch runs and keeps the journal: this one goes without.
    Log("Another Quorvane window is converting; this batch is not journaled and cannot be restored after a crash");
    FRestoredRows.clear();
    return;
  }
  const TJournalSettings settings = JournalSettings();
  for (int row = 0; row < RowCount(); ++row) {
    TJournalRow entry;
    entry.Input = Cell(row, colFileName);
    entry.Settings = settings;
    // A row a restore kept (converted before the program ended) stays so.
    if (const auto kept = FRestoredRows.find(row); kept != FRestoredRows.end()) entry = kept->second;
    FJournal.Rows.append(entry);
  }
  FRestoredRows.clear();
  WriteJournal();
}

void TForm1::JournalRowStarted(int row, const std::string& output) {
  if (!FJournal.Running || row < 0 || row >= FJournal.Rows.size()) return;
  TJournalRow& entry = FJournal.Rows[row];
  entry.State = kJournalRunning;
  entry.Output = QString::fromStdString(output);
  entry.OutputSize = -1;
  entry.Verified.clear();
  entry.Reason.clear();
  entry.Warned = false;
  entry.StartedMs = QDateTime::currentMSecsSinceEpoch();
  WriteJournal();
}

void TForm1::JournalRowEnded(int row) {
  if (!FJournal.Running || row < 0 || row >= FJournal.Rows.size()) return;
  TJournalRow& entry = FJournal.Rows[row];
  entry.State = Cell(row, colProgress);
  entry.Verified = RowVerified(row);
  entry.Reason = RowReason(row);
  entry.Warned = RowWarned(row);
  // A row is "Done" in the journal only once its file is on the disk.
  entry.OutputSize = entry.State.startsWith("Done") ? SyncFinishedOutput(entry.Output) : -1;
  WriteJournal();
}

void TForm1::JournalClosed() {
  if (!FJournal.Running) return;
  FJournal.Running = false;
  WriteJournal();
  FJournalLock.Release();
}

void TForm1::OfferBatchRestore() {
  if (BatchRunning() || AddingFiles) return;
  const QString path = BatchJournalPath();
  // Held by another window: its batch is running, not lost.
  if (!FJournalLock.Take(path)) return;
  const std::optional<TBatchJournal> journal = ReadBatchJournal(path);
  if (!journal || !journal->Running || journal->Rows.isEmpty()) {
    FJournalLock.Release();
    return;
  }
  const QList<TRestoredRow> plan = PlanRestore(*journal);
  int toConvert = 0;
  for (int i = 0; i < plan.size(); ++i) toConvert += plan[i].Convert && journal->Rows[i].Checked;

  const bool german = QLocale().language() == QLocale::German;
  const auto answer = FDesktop.MessageBox(this, RestoreQuestionTitle(german),
                                          RestoreQuestionText(german, toConvert, static_cast<int>(plan.size())),
                                          QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
  FJournalPath = path;
  FJournal = *journal;
  if (answer != QMessageBox::Yes) {
    JournalClosed();
    return;
  }

  ApplyJournalSettings(journal->Rows.first().Settings);
  QStringList inputs;
  for (const TJournalRow& row : journal->Rows) inputs << row.Input;
  const int first = RowCount();
  AddingFiles = true;
  AddFileRows(inputs);
  AddingFiles = false;
  if (RowCount() != first + inputs.size()) return;  // adding was cut short; the journal stays for the next start

  FRestoredOutputs.clear();
  std::map<int, TJournalRow> kept;
  for (int i = 0; i < plan.size(); ++i) {
    const TJournalRow& entry = journal->Rows[i];
    // The file a row was writing when the program ended never counts.
    if (!plan[i].PartialOutput.isEmpty()) {
      QFile::remove(plan[i].PartialOutput);
      Log(entry.Input + ": the unfinished " + plan[i].PartialOutput + " removed; converting again");
    }
    SetRowChecked(first + i, plan[i].Convert && entry.Checked);
    if (plan[i].Convert) continue;
    kept[first + i] = entry;
    if (!entry.Output.isEmpty()) FRestoredOutputs.push_back(entry.Output.toStdString());
  }
  Log("Batch restored: " + QString::number(toConvert) + " of " + QString::number(plan.size()) + " rows to convert");
  FRestoredRows = kept;
  if (toConvert > 0) ButtonConvertClick();
  else JournalClosed();
  FRestoredRows.clear();
  // The kept rows show how they ended, with their reasons and warning
  // marks (Convert cleared every row's cells).
  for (const auto& [row, entry] : kept) {
    SetCell(row, colProgress, entry.State);
    SetRowReason(row, entry.Reason);
    SetRowWarned(row, entry.Warned);
    SetRowVerified(row, entry.Verified);
  }
}

}  // namespace app
