// The inputs of a cluster recipe test and the check of what the batch left,
// for tests/cli/slurm_recipe.sh:
//   cluster_batch_files make DIR COUNT LONG
//     writes COUNT short WAV files to DIR/in (48 kHz stereo, odd lengths, a
//     second and a little more; file number LONG a minute, so a stop can come
//     while it converts) and lists them, one absolute path a line, in DIR/files.txt;
//   cluster_batch_files check DIR EXT EVENTS
//     every listed input has exactly one output DIR/out/NAME.EXT that decodes
//     to its end without an error and lasts as long as its input; DIR/out holds
//     nothing else (no hidden partial file, no NAME-1); EVENTS holds only JSON
//     event lines and, for every input, an "end" event with "Done", and none
//     with "Fail".
// Prints each fault; exit status 0 when there is none, 1 otherwise.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;

// A 16-bit stereo WAV of two tones, Frames long.
void WriteWav(const fs::path& path, int frames) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(frames) * kChannels * 2;
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16), u16(1), u16(kChannels), u32(kSampleRate), u32(kSampleRate * kChannels * 2), u16(kChannels * 2), u16(16);
  out.write("data", 4);
  u32(bytes);
  for (int i = 0; i < frames; ++i) {
    u16(static_cast<uint16_t>(static_cast<int16_t>(9000 * std::sin(i * 2 * M_PI * 440 / kSampleRate))));
    u16(static_cast<uint16_t>(static_cast<int16_t>(9000 * std::sin(i * 2 * M_PI * 660 / kSampleRate))));
  }
}

int Make(const fs::path& dir, int count, int longOne) {
  fs::create_directories(dir / "in");
  std::ofstream list(dir / "files.txt");
  for (int i = 0; i < count; ++i) {
    const fs::path file = fs::absolute(dir / "in" / ("take " + std::to_string(i) + ".wav"));
    WriteWav(file, i == longOne ? 60 * kSampleRate + 7 : kSampleRate + (1201 * i) % 24000 + 1);
    list << file.string() << "\n";
  }
  return list ? 0 : 1;
}

std::vector<fs::path> Inputs(const fs::path& dir) {
  std::vector<fs::path> inputs;
  std::ifstream list(dir / "files.txt");
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) inputs.emplace_back(line);
  return inputs;
}

// The text of "key":"value" in a JSON line; empty when absent.
std::string Field(const std::string& line, const std::string& key) {
  const std::string start = "\"" + key + "\":\"";
  const size_t from = line.find(start);
  if (from == std::string::npos) return {};
  const size_t begin = from + start.size(), end = line.find('"', begin);
  return end == std::string::npos ? std::string() : line.substr(begin, end - begin);
}

int Check(const fs::path& dir, const std::string& extension, const fs::path& eventsPath) {
  int faults = 0;
  auto fault = [&](const std::string& text) {
    std::cerr << "fault: " << text << "\n";
    ++faults;
  };
  const std::vector<fs::path> inputs = Inputs(dir);
  if (inputs.empty()) fault("no inputs listed in " + (dir / "files.txt").string());

  std::set<std::string> expected;
  for (const fs::path& input : inputs) {
    const std::string name = input.stem().string() + "." + extension;
    expected.insert(name);
    const fs::path output = dir / "out" / name;
    if (!fs::exists(output)) {
      fault(input.filename().string() + ": no output " + name);
      continue;
    }
    const fixtures::MediaReport in = fixtures::Inspect(input), out = fixtures::Inspect(output);
    const fixtures::StreamReport* source = in.First(AVMEDIA_TYPE_AUDIO);
    const fixtures::StreamReport* sound = out.First(AVMEDIA_TYPE_AUDIO);
    if (!source) {
      fault(input.filename().string() + ": the input does not read: " + in.error);
      continue;
    }
    if (!out.opened || !sound) {
      fault(name + ": does not open: " + out.error);
      continue;
    }
    if (!out.error.empty() || sound->decodeErrors > 0)
      fault(name + ": read error before its end: " + out.error + " (" + std::to_string(sound->decodeErrors) +
            " decode errors)");
    const double want = static_cast<double>(source->decodedSamples) / source->sampleRate;
    const double got = static_cast<double>(sound->decodedSamples) / sound->sampleRate;
    // The encoder's frames and the resampler's edges; a cut output is short by far more.
    if (std::fabs(got - want) > 0.05)
      fault(name + ": lasts " + std::to_string(got) + " s, its input " + std::to_string(want) + " s");
  }
  for (const auto& entry : fs::directory_iterator(dir / "out")) {
    const std::string name = entry.path().filename().string();
    if (!expected.count(name)) fault("an output no input asked for: " + name);
  }

  std::ifstream events(eventsPath);
  if (!events) fault("no events file " + eventsPath.string());
  std::map<std::string, int> done;
  size_t lines = 0;
  for (std::string line; std::getline(events, line);) {
    ++lines;
    if (line.rfind("{\"event\":\"", 0) != 0 || line.back() != '}') {
      fault("not a JSON event line in the events: " + line.substr(0, 120));
      continue;
    }
    if (Field(line, "event") != "end") continue;
    const std::string status = Field(line, "status");
    if (status == "Done") ++done[Field(line, "input")];
    if (status == "Fail") fault("a failed conversion: " + line);
  }
  for (const fs::path& input : inputs)
    if (!done.count(input.string())) fault(input.filename().string() + ": no \"Done\" among the events");

  std::cout << "checked " << inputs.size() << " inputs, their outputs and " << lines << " event lines: " << faults
            << (faults == 1 ? " fault" : " faults") << "\n";
  return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "make") return Make(args[1], std::stoi(args[2]), std::stoi(args[3]));
  if (args.size() == 4 && args[0] == "check") return Check(args[1], args[2], args[3]);
  std::cerr << "usage: cluster_batch_files make DIR COUNT LONG | check DIR EXT EVENTS\n";
  return 2;
}
