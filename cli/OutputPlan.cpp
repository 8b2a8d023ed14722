#include "cli/OutputPlan.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "component/AVProbe.h"
#include "profiles/OutputName.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// Duration in microseconds, -1 when the file does not open or has none.
int64_t DurationUs(component::TAVProbe& probe, const std::string& file) {
  if (!probe.LoadFile(file)) return -1;
  component::TProbeFileInfo info;
  probe.GetFileInfo(info);
  probe.CloseFile();
  return info.Duration > 0 ? info.Duration : -1;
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
  return (path.parent_path() / ("." + stem + ".partial-" + std::to_string(::getpid()) + ext)).string();
}

bool IsCompleteOutput(component::TAVProbe& probe, int64_t inputUs, const std::string& output) {
  if (!Exists(output)) return false;
  const int64_t outputUs = DurationUs(probe, output);
  if (outputUs < 0) return false;
  if (inputUs < 0) return true;
  const int64_t tolerance = std::max<int64_t>(200000, inputUs / 50);
  return outputUs >= inputUs - tolerance && outputUs <= inputUs + tolerance;
}

}  // namespace cli
