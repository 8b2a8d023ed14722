/*
 * Builds output paths with plain string operations on "/"-separated paths. The input's name part
 * is moved into the output folder and its extension is replaced. A "-N" suffix is added until the
 * name is neither an existing file nor one of the batch's inputs.
 */
#include "profiles/OutputName.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace profiles {

namespace {

bool Exists(const std::string& path) {
  std::error_code ignored;
  // symlink_status counts a dangling link as existing; any error makes the path count as absent.
  return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found &&
         !ignored;
}

}  // namespace

std::string Trim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

std::string OutputExtension(const std::string& container) {
  std::string ext = "." + container;
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return ext;
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "a.d/file" with ".mp4" gives "a.d/file.mp4",
  // not "a.mp4".
  if (dot == std::string::npos || dot < nameStart) return path + ext;
  return path.substr(0, dot) + ext;
}

std::string UniqueOutputName(const std::string& path, const std::string& ext, const platform::TFileSet& inputs) {
  const std::string base = ChangeFileExt(path, "");
  std::string name = base + ext;
  // For example, "/out/clip.avi" with ".mp4" tries "/out/clip.mp4", then "/out/clip-1.mp4", then
  // "/out/clip-2.mp4".
  for (long long n = 1; Exists(name) || inputs.Contains(name); ++n) name = base + "-" + std::to_string(n) + ext;
  return name;
}

std::string OutputFileName(const std::string& folder, const std::string& input, const std::string& ext,
                           bool overwrite, const platform::TFileSet& inputs) {
  const std::string path = folder + "/" + NamePart(input);
  if (!overwrite) return UniqueOutputName(path, ext, inputs);
  const std::string output = ChangeFileExt(path, ext);
  return inputs.Contains(output) ? UniqueOutputName(path, ext, inputs) : output;
}

}  // namespace profiles
