/*
 * Turns paths into device and inode pairs with stat, and keeps sets of these pairs. A set also
 * keeps folder-and-name entries, so a name with no file yet can match by its folder's identity.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace platform {

std::optional<TFileIdentity> FileIdentity(const std::string& path) {
  struct stat info {};
  // An empty path gives no identity without calling stat, and so does any stat failure, such as a
  // missing file.
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return TFileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool SameFile(const std::string& a, const std::string& b) {
  const std::optional<TFileIdentity> first = FileIdentity(a);
  // Two missing files never count as one, because the first must exist.
  return first && first == FileIdentity(b);
}

TFileSet::TFileSet(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) Add(path);
}

std::optional<TFileSet::TEntry> TFileSet::EntryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name that is no entry of its own (a folder's "." or "..", a trailing "/").
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // A bare name lies in ".", "/x" lies in "/", and "a/b" gives folder "a" with name "b".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::optional<TFileIdentity> identity = FileIdentity(folder);
  if (!identity) return std::nullopt;
  return TEntry{*identity, name};
}

void TFileSet::Add(const std::string& path) {
  // Both records are kept when they can be made. The identity matches other spellings of an
  // existing file, and the entry matches the name even before a file exists there.
  if (const auto file = FileIdentity(path)) files_.insert(*file);
  if (auto entry = EntryOf(path)) entries_.insert(std::move(*entry));
}

bool TFileSet::Contains(const std::string& path) const {
  if (const auto file = FileIdentity(path); file && files_.count(*file)) return true;
  const auto entry = EntryOf(path);
  return entry && entries_.count(*entry);
}

}  // namespace platform
