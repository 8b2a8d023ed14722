/*
 * Builds the list of input files. An extension set, read once from the open dialog's filter,
 * decides which names are media files. Collect walks folders depth first: it appends each folder's
 * sorted media files, then descends into its sorted subfolders, and records any folder it cannot
 * open in a shared list.
 */
#include "cli/InputList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "profiles/OpenDialogFilter.h"
#include "profiles/OutputName.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// The extensions of the filter's first pattern, "All Supported Files".
const std::set<std::string>& MediaExtensions() {
  static const std::set<std::string> extensions = [] {
    std::set<std::string> result;
    const std::string filter = profiles::OpenDialogFilter();
    // The text between the first and second '|' is the pattern list. Each ';'-separated pattern
    // that begins with "*." is kept with its dot and lowered, so "*.MP4; *.mkv" gives ".mp4" and
    // ".mkv"; other patterns are dropped.
    const size_t start = filter.find('|') + 1;
    const std::string patterns = filter.substr(start, filter.find('|', start) - start);
    size_t from = 0;
    while (from < patterns.size()) {
      size_t end = patterns.find(';', from);
      if (end == std::string::npos) end = patterns.size();
      const std::string pattern = profiles::Trim(patterns.substr(from, end - from));
      if (pattern.rfind("*.", 0) == 0) result.insert(Lower(pattern.substr(1)));
      from = end + 1;
    }
    return result;
  }();
  return extensions;
}

void Collect(const fs::path& folder, bool recursive, std::vector<std::string>& files,
             std::vector<std::string>& unreadable) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  // A folder that cannot be opened ends only its own branch; the walk of its sibling folders goes
  // on.
  if (error) {
    unreadable.push_back(folder.string());
    return;
  }
  std::vector<std::string> own, subfolders;
  for (const auto& entry : entries) {
    std::error_code statError;
    if (entry.is_directory(statError)) {
      // Linked folders are not followed: a link to a parent would never end.
      if (recursive && !entry.is_symlink(statError)) subfolders.push_back(entry.path().string());
    } else if (entry.is_regular_file(statError) && IsMediaFileName(entry.path().filename().string())) {
      own.push_back(entry.path().string());
    }
  }
  std::sort(own.begin(), own.end());
  std::sort(subfolders.begin(), subfolders.end());
  files.insert(files.end(), own.begin(), own.end());
  for (const auto& subfolder : subfolders) Collect(subfolder, recursive, files, unreadable);
}

}  // namespace

bool IsMediaFileName(const std::string& name) {
  const size_t dot = name.rfind('.');
  // rfind takes the last dot, so "a.tar.MP4" is tested as ".mp4"; dot > 0 rejects a name such as
  // ".mp4" that is all extension.
  return dot != std::string::npos && dot > 0 && MediaExtensions().count(Lower(name.substr(dot))) > 0;
}

std::vector<std::string> MediaFilesIn(const std::string& folder, bool recursive,
                                      std::vector<std::string>& unreadable) {
  std::vector<std::string> files;
  Collect(folder, recursive, files, unreadable);
  return files;
}

std::vector<std::string> ReadFileList(std::istream& in) {
  std::vector<std::string> files;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The line is kept as read, blanks included; Trim only decides whether it is blank.
    if (!profiles::Trim(line).empty()) files.push_back(line);
  }
  return files;
}

}  // namespace cli
