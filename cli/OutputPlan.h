// Where each output of a batch goes: distinct names among the batch's own
// outputs, never an input of the batch, the "-N" rule against existing files
// unless overwriting, and the temporary name a conversion writes under until
// it ends.
#pragma once

#include <string>
#include <vector>

#include "platform/FileIdentity.h"

namespace cli {

class TOutputPlan {
 public:
  TOutputPlan(bool overwrite, const std::vector<std::string>& inputs);

  // The path an output of Input would have before the "-N" rule: Target
  // itself when one output file was named, otherwise Folder "/" the input's
  // name with Ext.
  static std::string PlainName(const std::string& folder, const std::string& input, const std::string& ext);
  // The first of Plain, Plain-1, Plain-2, ... (before the extension) that is
  // no output of this batch so far, would replace no input of the batch
  // (rows done and rows to come, however the folder is reached), and,
  // without overwrite, no existing file. The name is reserved.
  std::string Claim(const std::string& plain);
  // The name an earlier run would have given an input, existing files aside:
  // the first of Plain, Plain-1, ... that is no output of this batch so far
  // and no input of it. Nothing is reserved.
  std::string EarlierName(const std::string& plain) const;
  // Reserves a name that an earlier run made (a skipped file's output).
  void Reserve(const std::string& path);

  // The hidden name in the same folder that a conversion to Output writes
  // under, with the same extension, so the format is guessed alike.
  static std::string TemporaryName(const std::string& output);

 private:
  bool Taken(const std::string& path, bool existingToo) const;
  std::string FirstFree(const std::string& plain, bool existingToo) const;

  bool overwrite_;
  platform::TFileSet inputs_;    // taken when the batch starts
  platform::TFileSet reserved_;  // by folder and name: most are not written yet
};

// True when Output is a whole conversion of Input: it carries no unfinished
// mark, and its pictures end where Input's pictures end and its sound where
// Input's sound ends, within the longer last frame of the two, both read from
// packets (not headers); not much longer either (0.2 s or 2 %: another file's
// output). InputUs (the input's probed length, -1 when unknown) stands in
// when Input's packets cannot be read; with no length for Input at all, the
// answer is no (convert again).
bool IsCompleteOutput(const std::string& input, int64_t inputUs, const std::string& output);

}  // namespace cli
