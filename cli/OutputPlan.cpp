/*
 * Names the outputs of a batch and judges whether an existing output is whole. TOutputPlan holds
 * the batch's input set and the names reserved so far. Claim and EarlierName both use FirstFree,
 * which appends -1, -2, ... until Taken reports a name free; only Claim reserves it.
 * IsCompleteOutput compares the packet-read lengths of input and output.
 */
#include "cli/OutputPlan.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "cli/PlayedLength.h"
#include "cli/UnfinishedMark.h"
#include "profiles/OutputName.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status counts a dangling link as existing, so it is never replaced; a status error
  // counts as absent.
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace

TOutputPlan::TOutputPlan(bool overwrite, const std::vector<std::string>& inputs)
    : overwrite_(overwrite), inputs_(inputs) {}

std::string TOutputPlan::PlainName(const std::string& folder, const std::string& input, const std::string& ext) {
  return profiles::ChangeFileExt(folder + "/" + profiles::NamePart(input), ext);
}

bool TOutputPlan::Taken(const std::string& path, bool existingToo) const {
  return reserved_.Contains(path) || inputs_.Contains(path) || (existingToo && Exists(path));
}

std::string TOutputPlan::FirstFree(const std::string& plain, bool existingToo) const {
  const std::string ext = plain.substr(profiles::ChangeFileExt(plain, "").size());
  const std::string base = plain.substr(0, plain.size() - ext.size());
  std::string name = plain;
  // The extension is whatever ChangeFileExt removes, so "out/a.mp4" tries "out/a.mp4", then
  // "out/a-1.mp4", then "out/a-2.mp4". Each is checked against reservations, inputs and, when
  // asked, the disk.
  for (long long n = 1; Taken(name, existingToo); ++n) name = base + "-" + std::to_string(n) + ext;
  return name;
}

std::string TOutputPlan::Claim(const std::string& plain) {
  std::string name = FirstFree(plain, !overwrite_);
  Reserve(name);
  return name;
}

std::string TOutputPlan::EarlierName(const std::string& plain) const { return FirstFree(plain, false); }

void TOutputPlan::Reserve(const std::string& path) { reserved_.Add(path); }

std::string TOutputPlan::TemporaryName(const std::string& output) {
  const fs::path path(output);
  const std::string name = path.filename().string();
  const std::string ext = name.substr(profiles::ChangeFileExt(name, "").size());
  const std::string stem = name.substr(0, name.size() - ext.size());
  // The process id keeps two runs writing the same output in one folder apart: "/v/film.mp4" from
  // process 1234 becomes "/v/.film.partial-1234.mp4".
  return (path.parent_path() / ("." + stem + ".partial-" + std::to_string(::getpid()) + ext)).string();
}

bool IsCompleteOutput(const std::string& input, int64_t inputUs, const std::string& output) {
  if (!Exists(output) || IsMarkedUnfinished(output)) return false;
  const TPlayedLength played = ReadPlayedLength(output);
  const int64_t playedUs = std::max(played.Video.Us, played.Audio.Us);
  if (playedUs <= 0) return false;
  const TPlayedLength source = ReadPlayedLength(input);
  // The output's pictures end where the input's do, and its sound where the
  // input's sound does, each within the longer last frame of the two: an
  // end a frame or two short is a stopped or cut file.
  bool compared = false;
  for (const auto& [out, in] : {std::pair{played.Video, source.Video}, std::pair{played.Audio, source.Audio}}) {
    // A stream missing from either file (length -1) is not compared.
    if (out.Us < 0 || in.Us < 0) continue;
    compared = true;
    if (out.Us < in.Us - std::max(out.FrameUs, in.FrameUs)) return false;
  }
  const int64_t sourceUs = compared ? std::max(source.Video.Us, source.Audio.Us) : inputUs;
  if (sourceUs < 0) return false;  // nothing to compare with: when unsure, convert again
  if (!compared && playedUs < sourceUs - std::max(played.Video.FrameUs, played.Audio.FrameUs)) return false;
  // Longer by much: the output of another file of that name.
  int64_t longest;
  // The margin is the larger of 0.2 s and 2 %, so a 60 s source allows an output of up to 61.2 s.
  // A sum that would overflow int64 accepts the output.
  if (__builtin_add_overflow(sourceUs, std::max<int64_t>(200000, sourceUs / 50), &longest)) return true;
  return playedUs <= longest;
}

}  // namespace cli
