// The open dialog's file types, and the files that a drop or the command
// line names: files as given, folders as the media files inside them.
#pragma once

#include <string>

#include <QStringList>

namespace app {

// The open dialog's filter text (label|patterns|...) as Qt name filters.
QStringList NameFiltersOf(const std::string& filterText);

// The open dialog's filters: the catalogue's pairs as they stand, then the
// containers today's libraries read that the catalogue predates, then all files.
QStringList OpenDialogNameFilters();

// Paths as given for files; for folders, the files inside them and their
// subfolders whose extension one of the media filters names (any case),
// in natural order. Hidden files and linked folders are passed over.
QStringList MediaFilesOf(const QStringList& paths);

// The program's arguments as absolute paths: file names relative to the
// working folder, or file:// addresses as a file manager may pass them.
QStringList PathsFromArguments(const QStringList& arguments);

}  // namespace app
