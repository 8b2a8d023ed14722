// A task's read-back of what it wrote: the verifier's verdict becomes the
// task's result, so that every front end hears it in OnTerminate.
#include "component/MediaConverter.h"
#include "engine/verify/Verifier.h"

namespace component {

void TFFmpeg::CheckOutputs() {
  Verification = {};
  if (!Verify.Enabled) return;
  if (Verify.Device) Verification.Device = Verify.Device->Device;
  for (const engine::TWrittenFile& file : WrittenFiles) {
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
  Verification.Done = Verification.Passed = true;
  Log(1, VerifiedText(Verification) + " (" + std::to_string(Verification.Checks) + " checks)");
}

std::string VerifiedText(const TVerification& verification) {
  if (!verification.Passed) return std::string();
  return verification.Device.empty() ? "verified: plays to its end" : "verified for " + verification.Device;
}

}  // namespace component
