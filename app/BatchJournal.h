// The window's batch journal: the list of a running batch, each row's
// settings and state, kept in a small JSON file that is replaced atomically
// (written beside, flushed to the disk, renamed) each time a row starts or
// ends. A journal that still says "running" when the program starts means
// the last batch never ended; the window then offers to restore it.
#pragma once

#include <cstdint>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

namespace app {

// The settings a row is converted with: what the window's controls showed
// when the batch started.
struct TJournalSettings {
  QString OutputFolder;
  QString OutputFormat;  // the catalogue's caption
  // The selected items of the video and audio lists, in the order of
  // kJournalComboNames.
  QStringList ComboTexts;
  int AspectRatio = 0;
  int LetterBox = 0;
  int VolumePosition = 5;
  bool Overwrite = false;
  bool CopyFitting = false;
  bool Verify = true;
};

// Row states besides the window's own texts ("Done", "Done (copied)", "Fail", "Abort").
inline const QString kJournalWaiting = "waiting";
inline const QString kJournalRunning = "running";

struct TJournalRow {
  QString Input;
  bool Checked = true;
  QString State = kJournalWaiting;
  QString Output;          // the output it was given; empty before it started
  int64_t OutputSize = -1;  // of a finished output, to know it again
  int64_t StartedMs = 0;    // when its conversion started (ms since the epoch)
  QString Verified;         // what the read-back found ("verified for iPod"); empty when not read back
  QString Reason;           // why it failed or what its warning was, as its tool tip shows it
  bool Warned = false;      // "Done" with a warning (the input ended short)
  TJournalSettings Settings;
};

struct TBatchJournal {
  bool Running = false;  // false once the batch ended normally or the list was cleared
  QList<TJournalRow> Rows;
};

// $XDG_STATE_HOME/Quorvane/batch-journal.json ($HOME/.local/state when unset).
QString BatchJournalPath();

// Held by the window whose batch the journal at Path describes, for as long
// as the batch runs: another window started meanwhile neither offers that
// batch back nor writes over its journal. The system releases it when the
// process ends, however it ends.
class TJournalLock {
 public:
  TJournalLock() = default;
  ~TJournalLock() { Release(); }
  TJournalLock(const TJournalLock&) = delete;
  TJournalLock& operator=(const TJournalLock&) = delete;
  // False when another process holds it (or its file cannot be made).
  bool Take(const QString& journalPath);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Replaces the journal at Path; false when it could not be written.
bool WriteBatchJournal(const QString& path, const TBatchJournal& journal);
// The journal at Path; nothing when there is none or it cannot be read.
std::optional<TBatchJournal> ReadBatchJournal(const QString& path);

// What a restore does with a journal's row.
struct TRestoredRow {
  bool Convert = true;  // converted again; else kept with its state
  // A file the row was writing when the program ended, to be removed
  // before the row is converted again; empty when there is none.
  QString PartialOutput;
};

// Rows that ended "Done" and whose output is still there as it was written
// are kept, with their state; so are rows that failed. The others (not
// started, mid-way, stopped, or done but their output gone or changed) are
// converted again.
QList<TRestoredRow> PlanRestore(const TBatchJournal& journal);

// The question asked at start-up, in German when the user's language is
// German and in English otherwise.
QString RestoreQuestionTitle(bool german);
QString RestoreQuestionText(bool german, int toConvert, int rows);

// Flushes a finished output to the disk, so that a journal that says
// "Done" never outlives its file's data; the file's size, -1 when it is gone.
int64_t SyncFinishedOutput(const QString& path);

}  // namespace app
