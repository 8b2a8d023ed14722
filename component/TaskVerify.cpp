// A task's read-back of what it wrote: the verifier's verdict becomes the
// task's result, so that every front end hears it in OnTerminate.
#include <filesystem>
#include <string_view>

#include "component/MediaConverter.h"
#include "engine/verify/Verifier.h"

namespace component {

namespace {

// Only a regular file is read back: a pipe or a device would be read from
// (or block), and has nothing left to check once written.
bool IsRegularFile(std::string_view name) {
  if (name.starts_with("file:")) name.remove_prefix(5);
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(name), error);
}

}  // namespace

void TFFmpeg::CheckOutputs() {
  Verification = {};
  if (!Verify.Enabled) return;
  if (Verify.Device) Verification.Device = Verify.Device->Device;
  int files = 0;
  for (const engine::TWrittenFile& file : WrittenFiles) {
    if (!IsRegularFile(file.FileName)) continue;
    ++files;
    const engine::TVerifyResult result = engine::VerifyWrittenFile(file, Verify.Device, CoreShare, &StopRequested);
    // A stop asked for during the read-back: the file is whole, but unchecked.
    if (result.Stopped) return;
    Verification.Checks += result.Checks;
    if (!result.Passed) {
      Verification.Done = true;
      Verification.Failure = result.Failure;
      Log(-1, file.FileName + ": " + result.Failure);
      Failed = true;
      FailMessage = result.Failure;
      return;
    }
  }
  if (files == 0) return;  // nothing on disk to read back: no verdict
  Verification.Done = Verification.Passed = true;
  Log(1, VerifiedText(Verification) + " (" + std::to_string(Verification.Checks) + " checks)");
}

std::string VerifiedText(const TVerification& verification) {
  if (!verification.Passed) return std::string();
  return verification.Device.empty() ? "verified: plays to its end" : "verified for " + verification.Device;
}

}  // namespace component
