/*
 * Keeps a JSON journal of a batch so an interrupted run can be resumed. WriteBatchJournal
 * serialises each row with its settings through a temporary file, fsync, rename and folder fsync.
 * ReadBatchJournal parses the file back, filling defaults for missing fields. PlanRestore then
 * decides, row by row, whether to convert again or which partial output belongs to the row.
 * TJournalLock holds an exclusive non-blocking flock on a sibling .lock file, so a second holder's
 * Take fails until Release closes the descriptor.
 */
#include "app/BatchJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace app {

namespace {

// ReadBatchJournal rejects any other version, so a change to the layout needs a new number here.
constexpr int kFormatVersion = 1;

QJsonObject SettingsObject(const TJournalSettings& s) {
  return {{"outputFolder", s.OutputFolder},
          {"outputFormat", s.OutputFormat},
          {"combos", QJsonArray::fromStringList(s.ComboTexts)},
          {"aspectRatio", s.AspectRatio},
          {"letterBox", s.LetterBox},
          {"volumePosition", s.VolumePosition},
          {"overwrite", s.Overwrite},
          {"copyFitting", s.CopyFitting},
          {"verify", s.Verify}};
}

// Missing keys read as empty, zero or false, except volumePosition, which defaults to 5, and
// verify, which defaults to true.
TJournalSettings SettingsOf(const QJsonObject& o) {
  TJournalSettings s;
  s.OutputFolder = o["outputFolder"].toString();
  s.OutputFormat = o["outputFormat"].toString();
  for (const QJsonValue& text : o["combos"].toArray()) s.ComboTexts << text.toString();
  s.AspectRatio = o["aspectRatio"].toInt();
  s.LetterBox = o["letterBox"].toInt();
  s.VolumePosition = o["volumePosition"].toInt(5);
  s.Overwrite = o["overwrite"].toBool();
  s.CopyFitting = o["copyFitting"].toBool();
  s.Verify = o["verify"].toBool(true);
  return s;
}

// Writes all of Data to the descriptor; false on an error.
bool WriteAll(int fd, const QByteArray& data) {
  // write may store fewer bytes than asked: 10 bytes can go as 6, then 4. Interrupted calls are
  // retried, and zero or an error fails.
  const char* at = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, at, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    left -= written;
  }
  return true;
}

// Syncing the directory makes the rename itself durable, not just the file's contents.
bool SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// A size of -1 means unknown and counts as not written; a recorded 1000 against a file of 980 also
// fails, so the row is converted again.
bool OutputAsWritten(const TJournalRow& row) {
  if (row.Output.isEmpty() || row.OutputSize < 0) return false;
  const QFileInfo output(row.Output);
  return output.isFile() && output.size() == row.OutputSize;
}

}  // namespace

// A relative or empty XDG_STATE_HOME is ignored, following the XDG base directory rule, and the
// default under the home folder is used instead.
QString BatchJournalPath() {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + "/.local/state";
  return state + "/Quorvane/batch-journal.json";
}

bool TJournalLock::Take(const QString& journalPath) {
  // Taking it twice is harmless; the held descriptor is kept.
  if (fd_ >= 0) return true;
  if (!QDir().mkpath(QFileInfo(journalPath).absolutePath())) return false;
  const int fd = ::open(QFile::encodeName(journalPath + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; the new descriptor is
  // closed again.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void TJournalLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // releases the lock
  fd_ = -1;
}

bool WriteBatchJournal(const QString& path, const TBatchJournal& journal) {
  QJsonArray rows;
  for (const TJournalRow& row : journal.Rows)
    rows.append(QJsonObject{{"input", row.Input},
                            {"checked", row.Checked},
                            {"state", row.State},
                            {"output", row.Output},
                            {"outputSize", static_cast<double>(row.OutputSize)},
                            {"startedMs", static_cast<double>(row.StartedMs)},
                            {"verified", row.Verified},
                            {"reason", row.Reason},
                            {"warned", row.Warned},
                            {"settings", SettingsObject(row.Settings)}});
  // JSON numbers are doubles, so sizes and times stay exact only up to 2^53.
  const QByteArray data =
      QJsonDocument(QJsonObject{{"version", kFormatVersion},
                                {"batch", journal.Running ? QString("running") : QString("ended")},
                                {"rows", rows}})
          .toJson(QJsonDocument::Indented);

  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return false;
  // Written beside under another name, on the disk, then renamed over the
  // journal: a crash at any moment leaves the old journal or the new one.
  const QString temporary = path + ".new";
  const QByteArray name = QFile::encodeName(temporary);
  // O_TRUNC drops leftovers of an earlier failed write; mode 0600 keeps the file to its owner.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, data) && ::fsync(fd) == 0;
  ::close(fd);
  // On any failure the temporary file is removed and the old journal stays.
  if (!written || ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
    ::unlink(name.constData());
    return false;
  }
  // A false result here can still leave the new journal in place; only the folder sync failed.
  return SyncFolder(folder);
}

std::optional<TBatchJournal> ReadBatchJournal(const QString& path) {
  QFile file(path);
  // A journal is a few hundred bytes a row; anything far larger is not one.
  if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject root = document.object();
  if (root["version"].toInt() != kFormatVersion) return std::nullopt;
  TBatchJournal journal;
  journal.Running = root["batch"].toString() == "running";
  for (const QJsonValue& value : root["rows"].toArray()) {
    const QJsonObject o = value.toObject();
    TJournalRow row;
    row.Input = o["input"].toString();
    // Rows without an input are skipped, so the result may hold fewer rows than were written.
    if (row.Input.isEmpty()) continue;
    row.Checked = o["checked"].toBool(true);
    row.State = o["state"].toString(kJournalWaiting);
    row.Output = o["output"].toString();
    row.OutputSize = static_cast<int64_t>(o["outputSize"].toDouble(-1));
    row.StartedMs = static_cast<int64_t>(o["startedMs"].toDouble());
    row.Verified = o["verified"].toString();
    row.Reason = o["reason"].toString();
    row.Warned = o["warned"].toBool();
    row.Settings = SettingsOf(o["settings"].toObject());
    journal.Rows.append(row);
  }
  return journal;
}

// Returns one entry per journal row, in order. Rows whose state starts with "Done" convert again
// only when OutputAsWritten fails. "Fail" rows are set not to convert.
QList<TRestoredRow> PlanRestore(const TBatchJournal& journal) {
  QList<TRestoredRow> plan;
  for (const TJournalRow& row : journal.Rows) {
    TRestoredRow restored;
    if (row.State.startsWith("Done")) {
      restored.Convert = !OutputAsWritten(row);
    } else if (row.State == "Fail") {
      restored.Convert = false;
    } else if (row.State == kJournalRunning && !row.Output.isEmpty()) {
      // Only a file written since the row started is its own: an older one
      // of that name was there before and is left alone.
      const QFileInfo output(row.Output);
      // One second of slack: for a row started at 10000 ms, an output modified at 9500 counts as
      // its own, but one modified at 8900 does not.
      if (output.isFile() && output.lastModified().toMSecsSinceEpoch() + 1000 >= row.StartedMs)
        restored.PartialOutput = row.Output;
    }
    plan.append(restored);
  }
  return plan;
}

QString RestoreQuestionTitle(bool german) { return german ? "Bestätigung" : "Confirmation"; }

// %1 is the number of files still to convert, %2 the number of rows.
QString RestoreQuestionText(bool german, int toConvert, int rows) {
  if (german)
    return QString("Quorvane wurde beendet, bevor die Konvertierung der Liste fertig war "
                   "(%1 von %2 Dateien noch nicht konvertiert).\n"
                   "Liste wiederherstellen und die übrigen Dateien jetzt konvertieren?")
        .arg(toConvert)
        .arg(rows);
  return QString("Quorvane ended before the batch was finished (%1 of %2 files not yet converted).\n"
                 "Restore the list and convert the remaining files now?")
      .arg(toConvert)
      .arg(rows);
}

// The fsync result is ignored. The size comes from fstat, or is -1 when open or fstat fails, which
// OutputAsWritten treats as not written.
int64_t SyncFinishedOutput(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ::fsync(fd);
  struct stat info {};
  const int64_t size = ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
  ::close(fd);
  return size;
}

}  // namespace app
