// Which file a path stands for, and the one rule that keeps an output from
// replacing an input: two names are one file when they lead to the same
// device and inode, links followed, however they are spelled (a symbolic
// link, "." or "..", a hard link, a second mount of the folder).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct TFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  friend auto operator<=>(const TFileIdentity&, const TFileIdentity&) = default;
};

// The identity of the file Path names (stat, links followed); none when
// there is no such file.
std::optional<TFileIdentity> FileIdentity(const std::string& path);

// True when A and B both name existing files and they are one file.
bool SameFile(const std::string& a, const std::string& b);

// Files held by identity, taken when they are added: a batch's inputs, or
// the outputs it has named. A path is in the set when it is one of the files
// (same identity), or, for a name with no file yet, when it is the same entry
// (same name in the same folder, the folder by identity) as one added.
class TFileSet {
 public:
  TFileSet() = default;
  explicit TFileSet(const std::vector<std::string>& paths);

  void Add(const std::string& path);
  // For a batch's inputs: writing Path would replace one of them (or put a
  // file where a later row will look for its input).
  bool Contains(const std::string& path) const;

 private:
  using TEntry = std::pair<TFileIdentity, std::string>;  // folder, name
  static std::optional<TEntry> EntryOf(const std::string& path);

  std::set<TFileIdentity> files_;
  std::set<TEntry> entries_;
};

}  // namespace platform
