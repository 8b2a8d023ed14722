// The read-back verifier: after a file is written, it is read back to its
// end and held against what was asked of it. Every packet reads and every
// frame decodes; each stream lasts as long as the source stream it came
// from (or up to the time limit), within one frame; sound and pictures
// start together as the source's did. For a player's format the file is
// then held against every rule of the player (engine/verify/DeviceRules.h).
#pragma once

#include <atomic>
#include <string>

#include "engine/verify/DeviceProfile.h"
#include "engine/verify/WrittenFile.h"

namespace engine {

struct TVerifyResult {
  bool Passed = false;
  bool Stopped = false;  // a stop request ended the read-back: nothing is said
  int Checks = 0;        // the rules the file was held against
  std::string Failure;   // the first broken rule, in the system's words
};

// Device: the player the file was made for, or none.
TVerifyResult VerifyWrittenFile(const TWrittenFile& written, const TDeviceProfile* device, int threads,
                                const std::atomic<bool>* stop = nullptr);

}  // namespace engine
