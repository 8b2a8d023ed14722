/*
 * Turns the catalogue's filter text into Qt name filters, and expands dropped or command-line
 * paths into file lists. Files named directly pass through unchecked. A folder is walked through
 * its subfolders, keeping only files whose lower-cased suffix is in the extension set built from
 * the media patterns, and its files are put in natural order. Arguments given as file addresses or
 * relative names become absolute, cleaned paths first.
 */
#include "app/MediaFiles.h"

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include "profiles/OpenDialogFilter.h"

namespace app {

namespace {

// Containers and audio formats the libraries read today that the
// catalogue's filter predates.
constexpr const char* kMoreMediaPatterns =
    "*.mkv;*.mka;*.webm;*.m4v;*.m4b;*.ts;*.mts;*.m2ts;*.m2t;*.flac;*.opus;*.oga;*.ogv;*.f4v;*.mxf;*.caf;"
    "*.aif;*.aifc;*.amr;*.wv;*.tta;*.nut;*.y4m";
constexpr const char* kMoreMediaLabel = "More Media Files (*.mkv, *.webm, *.m4v, *.ts, *.mts, *.m2ts, *.flac, *.opus, ...)";

// Trims each pattern and drops blank ones: "*.a; ;*.b" gives "*.a" and "*.b".
QStringList PatternsOf(const QString& patterns) {
  QStringList list;
  for (const QString& pattern : patterns.split(';', Qt::SkipEmptyParts))
    if (!pattern.trimmed().isEmpty()) list << pattern.trimmed();
  return list;
}

// The lower-case extensions of the media filters ("*.avi" -> "avi").
QSet<QString> MediaExtensions() {
  // Takes the filter text's second field, the patterns of its first pair; value gives an empty
  // string when that field is absent.
  const QStringList parts = QString::fromStdString(profiles::OpenDialogFilter()).split('|');
  QStringList patterns = PatternsOf(parts.value(1)) + PatternsOf(kMoreMediaPatterns);
  QSet<QString> extensions;
  for (const QString& pattern : patterns)
    if (pattern.startsWith("*.")) extensions.insert(pattern.mid(2).toLower());
  return extensions;
}

// Natural order: runs of digits compare by their value ("take2" before
// "take10"), the rest without regard to case.
bool NaturalLess(const QString& a, const QString& b) {
  const auto digitsEnd = [](const QString& text, qsizetype at) {
    while (at < text.size() && text[at].isDigit()) ++at;
    return at;
  };
  const auto withoutLeadingZeros = [](QStringView run) {
    while (run.size() > 1 && run.front() == u'0') run = run.mid(1);
    return run;
  };
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      const qsizetype endA = digitsEnd(a, i), endB = digitsEnd(b, j);
      const QStringView valueA = withoutLeadingZeros(QStringView(a).mid(i, endA - i));
      const QStringView valueB = withoutLeadingZeros(QStringView(b).mid(j, endB - j));
      // Without leading zeros the longer run is the larger number.
      if (valueA.size() != valueB.size()) return valueA.size() < valueB.size();
      // Digit runs of equal length compare character by character in the same order as their
      // values.
      if (const int order = valueA.compare(valueB); order != 0) return order < 0;
      i = endA;
      j = endB;
      continue;
    }
    if (const int order = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive); order != 0)
      return order < 0;
    ++i;
    ++j;
  }
  // When one name runs out, the one with fewer characters left is smaller: "a" before "ab"; equal
  // remainders give false, as a strict ordering needs.
  return a.size() - i < b.size() - j;
}

}  // namespace

QStringList NameFiltersOf(const std::string& filterText) {
  // "Label|patterns|Label|patterns|": each label with its patterns in the
  // parentheses Qt reads them from ("*.a;*.b" -> "*.a *.b").
  const QStringList parts = QString::fromStdString(filterText).split('|');
  QStringList filters;
  // Only whole label-patterns pairs are read; the empty field after a final "|" is left over and
  // ignored.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) continue;
    filters << parts[i] + " (" + PatternsOf(parts[i + 1]).join(' ') + ")";
  }
  return filters;
}

QStringList OpenDialogNameFilters() {
  // The list ends with a filter matching every file.
  return NameFiltersOf(profiles::OpenDialogFilter() + kMoreMediaLabel + "|" + kMoreMediaPatterns +
                       "|All Files (*)|*|");
}

QStringList MediaFilesOf(const QStringList& paths) {
  // Built on the first call only and reused by every later call.
  static const QSet<QString> extensions = MediaExtensions();
  QStringList files;
  for (const QString& path : paths) {
    if (!QFileInfo(path).isDir()) {
      files << path;
      continue;
    }
    QStringList inside;
    QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      if (extensions.contains(QFileInfo(file).suffix().toLower())) inside << file;
    }
    // A stable sort keeps the walk's order among names that compare equal, such as ones differing
    // only in case.
    std::stable_sort(inside.begin(), inside.end(), NaturalLess);
    files << inside;
  }
  return files;
}

QStringList PathsFromArguments(const QStringList& arguments) {
  QStringList paths;
  for (const QString& argument : arguments) {
    const QUrl url(argument);
    // Anything but a local file address is used as given; QFileInfo resolves relative names
    // against the working folder.
    const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
    paths << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  }
  return paths;
}

}  // namespace app
