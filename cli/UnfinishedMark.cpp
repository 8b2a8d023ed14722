/*
 * Writes, checks and removes a hidden mark file beside an output that records the output's size
 * and nanosecond modification time, so a later run can tell whether the file now on disk is still
 * the one that was marked. MarkUnfinished takes that identity from the file before it is renamed,
 * and IsMarkedUnfinished compares it with the output as it is now.
 */
#include "cli/UnfinishedMark.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHeading = "quorvane unfinished output";

// The output's size and modification time (nanoseconds) as the mark holds them.
bool Identity(const std::string& file, std::string& identity) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return false;
  std::ostringstream text;
  // For example "size 1048576 mtime 1700000000.5": the nanoseconds are not zero-padded, but writer
  // and reader use the same format, so the strings still compare equal.
  text << "size " << info.st_size << " mtime " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
  identity = text.str();
  return true;
}

}  // namespace

std::string UnfinishedMarkName(const std::string& output) {
  const fs::path path(output);
  // "/out/a.mp4" gives "/out/.a.mp4.unfinished"; a bare "a.mp4" has an empty parent and gives
  // ".a.mp4.unfinished" in the current folder.
  return (path.parent_path() / ("." + path.filename().string() + ".unfinished")).string();
}

bool MarkUnfinished(const std::string& file, const std::string& output) {
  std::string identity;
  if (!Identity(file, identity)) return false;
  const std::string mark = UnfinishedMarkName(output);
  {
    std::ofstream out(mark, std::ios::trunc);
    out << kHeading << "\n" << identity << "\n";
    out.flush();
    if (out) return true;
  }
  // Reached when the write failed, after the block above has closed the stream, so a partly
  // written mark does not stay behind.
  std::remove(mark.c_str());
  return false;
}

bool IsMarkedUnfinished(const std::string& output) {
  const std::string mark = UnfinishedMarkName(output);
  std::error_code error;
  // No mark means done. A mark that is a dangling link is not reported as not_found, so it still
  // goes on to be read.
  if (fs::symlink_status(mark, error).type() == fs::file_type::not_found) return false;
  std::ifstream in(mark);
  std::string heading, identity, current;
  // Content that cannot be read or has the wrong heading counts as unfinished.
  if (!std::getline(in, heading) || !std::getline(in, identity) || heading != kHeading) return true;
  // An output that cannot be stat'ed stays unfinished; a different identity means the output was
  // replaced since marking, so the mark no longer applies.
  return !Identity(output, current) || current == identity;
}

void RemoveUnfinishedMark(const std::string& output) { std::remove(UnfinishedMarkName(output).c_str()); }

}  // namespace cli
