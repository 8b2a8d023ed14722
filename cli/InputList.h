// The input files of a run: the files named on the command line, the media
// files inside named folders (with Recursive, also those of their
// subfolders), and the lines of a list file.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace cli {

// True when the name's extension is one the open dialog offers (any case).
bool IsMediaFileName(const std::string& name);

// The media files in Folder, sorted by name; with Recursive those of every
// subfolder too, each folder's own files before its subfolders'. Folders
// that cannot be read are skipped and named in Unreadable.
std::vector<std::string> MediaFilesIn(const std::string& folder, bool recursive, std::vector<std::string>& unreadable);

// One path a line; blank lines and a trailing CR are ignored.
std::vector<std::string> ReadFileList(std::istream& in);

}  // namespace cli
