// How the output file of one input is named: the container's extension, the
// "-N" rule that avoids overwriting, and the overwrite choice.
#pragma once

#include <string>

#include "platform/FileIdentity.h"

namespace profiles {

// "." and the container code in lower case: "MP4" gives ".mp4".
std::string OutputExtension(const std::string& container);
// The name part of a path (after the last "/").
std::string NamePart(const std::string& path);
// Replaces the extension of the path's name part (from its last ".") by Ext,
// or appends Ext when the name has none.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// Path without its extension, plus Ext, when no such file exists and it is
// none of Inputs; otherwise the first of Base-1 Ext, Base-2 Ext, ... that is
// neither.
std::string UniqueOutputName(const std::string& path, const std::string& ext,
                             const platform::TFileSet& inputs = platform::TFileSet());
// The output path of Input in Folder ("/" is always put between them): with
// Overwrite the input's name with Ext, otherwise UniqueOutputName. Inputs
// holds every input of the batch (Input among them): a name that would
// replace one of them, however the folder is reached, gets the "-N" rule
// even with Overwrite, so that no input is ever destroyed (the window also
// puts the outputs of the batch's earlier rows among them).
std::string OutputFileName(const std::string& folder, const std::string& input, const std::string& ext,
                           bool overwrite, const platform::TFileSet& inputs);

// Surrounding blanks (spaces and control characters) removed.
std::string Trim(const std::string& text);

}  // namespace profiles
