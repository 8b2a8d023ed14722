// The mark an output that is not a whole conversion carries: a stopped
// conversion keeps its short, playable file under the output's own name, and
// a file that failed its read-back stays for the user to look into; neither
// may count as done when the batch is run again with --skip-existing.
//
// The mark is a small hidden file beside the output, `.NAME.EXT.unfinished`,
// holding the output's size and modification time: any file system (NFS and
// SMB too) keeps it, no player takes it for media, and it names one file only,
// so an output replaced by other means is judged on its own. A copy that
// keeps times (cp -a, rsync -a) keeps the mark in force.
#pragma once

#include <string>

namespace cli {

// `.NAME.EXT.unfinished` in Output's folder.
std::string UnfinishedMarkName(const std::string& output);

// Marks File, about to be renamed to Output (a rename keeps the size and the
// time), as unfinished. False when the mark could not be written.
bool MarkUnfinished(const std::string& file, const std::string& output);

// True when Output carries a mark that names it, or a mark that cannot be
// read (when unsure, not done).
bool IsMarkedUnfinished(const std::string& output);

// Removes Output's mark, if any (Output is now a whole conversion).
void RemoveUnfinishedMark(const std::string& output);

}  // namespace cli
