/*
 * Turns each file's start, progress and end into what the user sees. TDisplayEvents hands the
 * events to a progress display on stderr, and makes none when quiet. TJsonEvents writes one JSON
 * object per event: Head opens the object and each Field adds a member. JsonString makes every
 * text a valid JSON string, so odd file names cannot break the line.
 */
#include "cli/BatchEvents.h"

#include <unistd.h>

namespace cli {

namespace {

// The length of the valid UTF-8 sequence at Text[i], 0 when there is none.
size_t Utf8Length(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // The lead byte sets the length: 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4. A continuation
  // byte such as 0x80 gives 0.
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text counts as invalid.
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // Leads 0xC0 and 0xC1 could only encode ASCII values in two bytes.
  if (length == 2 && lead < 0xC2) return 0;  // overlong
  return length;
}

// The leading comma lets each field follow Head's first member. Value goes in as it is, so texts
// must be passed through JsonString first.
std::string Field(const char* name, const std::string& value) { return std::string(",\"") + name + "\":" + value; }
std::string Field(const char* name, long long value) { return Field(name, std::to_string(value)); }

std::string Head(const char* event, int file, const TFileRow& row) {
  return std::string("{\"event\":\"") + event + "\"" + Field("file", file) + Field("input", JsonString(row.Input));
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8Length(text, i);
    // A bad byte becomes one U+FFFD, and the next byte is then tried as a new lead.
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
      out += escaped;
    } else {
      out.append(text, i, length);
    }
    i += length;
  }
  return out + "\"";
}

std::string WarningText(const TFileRow& row) {
  std::string text;
  // Warnings "a" and "b" give "a; b".
  for (const auto& warning : row.Warnings) text += (text.empty() ? "" : "; ") + warning;
  return text;
}

TDisplayEvents::TDisplayEvents(std::vector<std::string> inputs, bool quiet) {
  if (!quiet) display_ = std::make_unique<TProgressDisplay>(stderr, ::isatty(STDERR_FILENO) != 0, std::move(inputs));
}

void TDisplayEvents::Started(int file, const TFileRow&) {
  if (display_) display_->Started(file);
}

void TDisplayEvents::Progress(int file, const TFileRow&, const TProgressFigures& f) {
  if (display_) display_->Progress(file, f.Frames, f.Fps, f.CurrentMs, f.TotalMs);
}

void TDisplayEvents::Ended(int file, const TFileRow& row) {
  if (display_) display_->Ended(file, row.Status, WarningText(row));
}

void TJsonEvents::Started(int file, const TFileRow& row) {
  Write(Head("start", file, row) + Field("output", JsonString(row.Output)) + "}");
}

void TJsonEvents::Progress(int file, const TFileRow& row, const TProgressFigures& f) {
  Write(Head("progress", file, row) + Field("percent", TProgressDisplay::Percent(f.CurrentMs, f.TotalMs)) +
        Field("frames", f.Frames) + Field("fps", f.Fps) + Field("time_ms", f.CurrentMs) +
        Field("total_ms", f.TotalMs) + Field("size", static_cast<long long>(f.Size)) + "}");
}

void TJsonEvents::Ended(int file, const TFileRow& row) {
  char elapsed[32];
  // Three decimals, so 1.5 seconds is written as the number 1.500.
  std::snprintf(elapsed, sizeof elapsed, "%.3f", row.ElapsedSeconds);
  std::string warnings;
  for (const auto& warning : row.Warnings) warnings += (warnings.empty() ? "" : ",") + JsonString(warning);
  const std::string verified =
      row.Verified ? "{\"device\":" + (row.VerifiedDevice.empty() ? "null" : JsonString(row.VerifiedDevice)) +
                         ",\"checks\":" + std::to_string(row.VerifiedChecks) + "}"
                   : "null";
  Write(Head("end", file, row) + Field("status", JsonString(row.Status)) + Field("output", JsonString(row.Output)) +
        Field("output_size", static_cast<long long>(row.OutputSize)) + Field("duration_ms", row.DurationMs) +
        Field("elapsed_s", elapsed) + Field("verified", verified) + Field("reason", JsonString(row.Message)) +
        Field("warnings", "[" + warnings + "]") + "}");
}

std::string VerifiedColumn(const TFileRow& row) {
  if (!row.Verified) return std::string();
  return row.VerifiedDevice.empty() ? "verified" : "verified:" + row.VerifiedDevice;
}

void TJsonEvents::Write(const std::string& line) {
  // Progress comes from worker threads, so each whole line is written under the lock. The flush
  // lets a wrapping program read each event at once.
  std::lock_guard lock(mutex_);
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

}  // namespace cli
