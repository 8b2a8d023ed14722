// What every row of the format table makes of a few hard clips: converts
// each clip into each row with quorvane-cli --all and prints a line per
// output (row, clip, status, and what decoding it to its end found). Run it
// before and after a change to the format table and diff the two outputs.
//   quorvane-catalogue-facts [--cli PATH] [--work DIR]
// Exits 1 when the CLI cannot be run or lists no rows.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Fixtures.h"

namespace {

namespace fs = std::filesystem;

struct Row {
  std::string shortName;
  std::string caption;
};

// The rows quorvane-cli --list-formats --all prints (short name, tab, caption).
std::vector<Row> ListRows(const std::string& cli) {
  std::vector<Row> rows;
  const std::string command = "'" + cli + "' --list-formats --all";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return rows;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto tab = text.find('\t');
    if (tab != std::string::npos) rows.push_back({text.substr(0, tab), text.substr(tab + 1)});
  }
  pclose(pipe);
  return rows;
}

// The clips: 5.1 AAC at 48 kHz beside 60 fps H.264; an anamorphic 4:2:2
// picture shown turned a quarter, with mono sound at 32 kHz; MPEG-4 + MP3 in
// AVI at 29.97 fps. Odd lengths, so a lost or added frame shows.
std::vector<fixtures::ClipSpec> Clips() {
  fixtures::ClipSpec surround;
  surround.name = "surround60";
  surround.videoCodec = "h264";
  surround.width = 640;
  surround.height = 360;
  surround.frameRate = {60, 1};
  surround.audio.sampleRate = 48000;
  surround.audio.channels = 6;
  surround.audio.layout = "5.1";
  surround.seconds = 1.53;

  fixtures::ClipSpec turned;
  turned.name = "anamorphic-turned";
  turned.videoCodec = "h264";
  turned.width = 352;
  turned.height = 288;
  turned.pixelFormat = AV_PIX_FMT_YUV422P;
  turned.sampleAspect = {12, 11};
  turned.displayRotation = 90;
  turned.frameRate = {25, 1};
  turned.audio.sampleRate = 32000;
  turned.audio.channels = 1;
  turned.seconds = 1.37;
  turned.metadata = {{"title", "Turned"}};

  fixtures::ClipSpec avi = fixtures::Mpeg4Mp3AviSpec();
  avi.name = "ntsc-avi";
  avi.frameRate = {30000, 1001};
  avi.seconds = 1.21;
  return {surround, turned, avi};
}

// Runs Command through the shell; its standard output and error, line by line.
std::vector<std::string> RunCapturing(const std::vector<std::string>& command, int& status) {
  std::string line = "";
  for (const auto& argument : command) {
    std::string quoted = "'";
    for (char ch : argument) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    line += quoted + "' ";
  }
  line += "2>&1";
  std::vector<std::string> lines;
  status = -1;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string text = buffer;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
  }
  const int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return lines;
}

std::string Describe(const fs::path& output) {
  const fixtures::MediaReport report = fixtures::Inspect(output);
  if (!report.opened) return "unreadable: " + report.error;
  std::string text;
  char part[256];
  const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
  if (video) {
    std::snprintf(part, sizeof part, "video %s %dx%d sar %d:%d %lld frames", video->codecName.c_str(), video->width,
                  video->height, video->sampleAspect.num, video->sampleAspect.den,
                  static_cast<long long>(video->frames));
    text += part;
  } else {
    text += "no video";
  }
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  if (audio) {
    const double seconds = audio->sampleRate > 0 ? double(audio->decodedSamples) / audio->sampleRate : 0.0;
    std::snprintf(part, sizeof part, " | audio %s %d ch %d Hz %.3f s", audio->codecName.c_str(), audio->channels,
                  audio->sampleRate, seconds);
    text += part;
  } else {
    text += " | no audio";
  }
  const double video_span =
      video && !std::isnan(video->firstPts) ? video->lastPts - video->firstPts : std::nan("");
  std::snprintf(part, sizeof part, " | container %.3f s, video pts span %.3f s | %d streams, errors %lld",
                report.durationUs == AV_NOPTS_VALUE ? -1.0 : report.durationUs / 1e6, video_span,
                static_cast<int>(report.streams.size()),
                static_cast<long long>((video ? video->decodeErrors : 0) + (audio ? audio->decodeErrors : 0)));
  text += part;
  if (!report.error.empty()) text += " | read error: " + report.error;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cli = QUORVANE_CLI;
  fs::path work = fs::temp_directory_path() / ("quorvane-catalogue-facts-" + std::to_string(getpid()));
  bool keep = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--cli") cli = argv[i + 1];
    if (option == "--work") {
      work = argv[i + 1];
      keep = true;
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::vector<Row> rows = ListRows(cli);
  if (rows.empty()) {
    std::fprintf(stderr, "%s --list-formats --all listed no rows\n", cli.c_str());
    return 1;
  }
  std::vector<fs::path> inputs;
  for (const auto& spec : Clips()) inputs.push_back(fixtures::MakeClip(spec));

  int index = 0;
  for (const Row& row : rows) {
    const fs::path folder = work / std::to_string(index++);
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> command = {cli, "--all", "-q", "-y", "-f", row.caption, "-o", folder.string()};
    for (const auto& input : inputs) command.push_back(input.string());
    int status = -1;
    const std::vector<std::string> said = RunCapturing(command, status);
    std::printf("== %s\t%s\texit %d\n", row.shortName.c_str(), row.caption.c_str(), status);
    // The CLI's lines, with the clips' cache folder left out (it differs between runs).
    for (std::string text : said) {
      for (const auto& input : inputs)
        for (size_t at; (at = text.find(input.parent_path().string())) != std::string::npos;)
          text.erase(at, input.parent_path().string().size());
      for (size_t at; (at = text.find(folder.string())) != std::string::npos;) text.replace(at, folder.string().size(), "OUT");
      std::printf("   cli: %s\n", text.c_str());
    }
    for (const auto& input : inputs) {
      fs::path output;
      for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().stem() == input.stem()) output = entry.path();
      std::printf("   %s: %s\n", input.stem().string().c_str(),
                  output.empty() ? "no output"
                                 : (output.extension().string() + " " + Describe(output)).c_str());
    }
  }
  if (!keep) fs::remove_all(work);
  return 0;
}
