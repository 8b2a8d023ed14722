/*
 * Produces the --check report: each input's media facts are read, judged against a device profile,
 * and printed as one line or JSON object per file in input order. RunDeviceCheck drives the loop
 * and chooses the exit status. ResultText and OneLine shape each verdict for Print, which flushes
 * after every line.
 */
#include "cli/DeviceCheck.h"

#include "cli/BatchEvents.h"
#include "engine/verify/DeviceRules.h"
#include "engine/verify/FactsReader.h"

namespace cli {

namespace {

// Any verdict other than Fits or Copy prints as Convert.
const char* ResultText(engine::TDeviceFit fit) {
  switch (fit) {
    case engine::TDeviceFit::Fits: return "Fits";
    case engine::TDeviceFit::Copy: return "Copy";
    default: return "Convert";
  }
}

// A library's text may run over several lines; a line per file keeps it on one.
std::string OneLine(const std::string& text) {
  // Each run of CR/LF becomes "; " between text, and breaks at either end vanish: "a\r\n\r\nb\n"
  // gives "a; b".
  std::string line;
  bool inBreak = false;
  for (char ch : text) {
    const bool lineBreak = ch == '\n' || ch == '\r';
    if (!lineBreak) line += inBreak && !line.empty() ? "; " + std::string(1, ch) : std::string(1, ch);
    inBreak = lineBreak;
  }
  return line;
}

void Print(std::FILE* out, bool json, int file, const std::string& input, const char* result,
           const std::string& text, const engine::TDeviceProfile& device) {
  const std::string reason = OneLine(text);
  if (json) {
    std::fprintf(out, "{\"event\":\"check\",\"file\":%d,\"input\":%s,\"device\":%s,\"result\":\"%s\",\"reason\":%s}\n",
                 file, JsonString(input).c_str(), JsonString(device.Device).c_str(), result,
                 JsonString(reason).c_str());
  } else {
    std::fprintf(out, "%s\t%s%s%s\n", result, input.c_str(), reason.empty() ? "" : "\t", reason.c_str());
  }
  // Flushed per file so that whoever reads the output sees each verdict as soon as it is printed.
  std::fflush(out);
}

}  // namespace

int RunDeviceCheck(const std::vector<std::string>& inputs, const engine::TDeviceProfile& device, bool json,
                   std::FILE* out) {
  bool unreadable = false, allFit = true;
  for (size_t i = 0; i < inputs.size(); ++i) {
    engine::TMediaFacts facts;
    std::string error;
    if (!engine::ReadMediaFacts(inputs[i], facts, error)) {
      unreadable = true;
      allFit = false;
      // The library's text starts with the file's name, which the line shows anyway.
      if (error.rfind(inputs[i] + ": ", 0) == 0) error.erase(0, inputs[i].size() + 2);
      Print(out, json, static_cast<int>(i), inputs[i], "Error", error, device);
      continue;
    }
    const engine::TDeviceVerdict verdict = engine::CheckDeviceFit(facts, device);
    allFit = allFit && verdict.Fit == engine::TDeviceFit::Fits;
    Print(out, json, static_cast<int>(i), inputs[i], ResultText(verdict.Fit), verdict.Reason, device);
  }
  // An unreadable file outranks a misfit: one Error gives kCheckUnreadable even when other files
  // need Convert.
  return unreadable ? kCheckUnreadable : allFit ? kCheckAllFit : kCheckSomeDoNotFit;
}

}  // namespace cli
