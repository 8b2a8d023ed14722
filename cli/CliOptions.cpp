#include "cli/CliOptions.h"

#include <cerrno>
#include <cstdlib>

namespace cli {

const char* const kUsage =
    "usage: quorvane-cli [options] FILE...\n"
    "  -f, --format CAPTION      output format, its exact catalogue caption (with --all,\n"
    "                            any caption of the format table)\n"
    "                            (default: the first catalogue entry)\n"
    "      --list-formats        print the catalogue, one caption a line\n"
    "      --all                 also the format table's rows the catalogue does not offer:\n"
    "                            listed by --list-formats, taken by -f\n"
    "      --show-profile        print the chosen format's lists and defaults\n"
    "  -o, --output-folder DIR   where outputs go (default: the current folder)\n"
    "  -y, --overwrite           replace existing outputs instead of naming NAME-1, NAME-2, ...\n"
    "      --video-codec TEXT    an item the format's profile offers, as shown by --show-profile;\n"
    "      --video-size TEXT     likewise --video-bitrate, --frame-rate, --audio-codec,\n"
    "                            --audio-bitrate, --sampling-rate (e.g. \"1500 Kbps\")\n"
    "      --channels Stereo|Mono\n"
    "      --aspect Original|4:3|16:9\n"
    "      --volume PERCENT      0, 20, ..., 200 (default 100)\n"
    "  -j, --jobs N              files converted at once (default 1)\n"
    "  -h, --help\n";

namespace {

int ParseInt(const std::string& option, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || errno == ERANGE || *end != '\0' || value < -1000000 || value > 1000000)
    throw TUsageError("Invalid number for " + option + ": \"" + text + "\"");
  return static_cast<int>(value);
}

}  // namespace

TCliOptions ParseCliOptions(const std::vector<std::string>& arguments) {
  TCliOptions options;
  bool onlyFiles = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    if (onlyFiles || argument.size() < 2 || argument[0] != '-') {
      options.Files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      onlyFiles = true;
      continue;
    }
    // "--name=value" carries its value inline.
    std::optional<std::string> inlineValue;
    if (argument.rfind("--", 0) == 0) {
      const size_t equals = argument.find('=');
      if (equals != std::string::npos) {
        inlineValue = argument.substr(equals + 1);
        argument.resize(equals);
      }
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= arguments.size()) throw TUsageError("Missing value for " + argument);
      return arguments[++i];
    };
    auto flag = [&](bool& target) {
      if (inlineValue) throw TUsageError(argument + " takes no value");
      target = true;
    };

    if (argument == "-h" || argument == "--help") flag(options.Help);
    else if (argument == "--list-formats") flag(options.ListFormats);
    else if (argument == "--all") flag(options.ListAll);
    else if (argument == "--show-profile") flag(options.ShowProfile);
    else if (argument == "-y" || argument == "--overwrite") flag(options.Overwrite);
    else if (argument == "-f" || argument == "--format") options.Format = value();
    else if (argument == "-o" || argument == "--output-folder") options.OutputFolder = value();
    else if (argument == "-j" || argument == "--jobs") {
      options.Jobs = ParseInt(argument, value());
      if (options.Jobs < 1) throw TUsageError("--jobs must be at least 1");
    }
    else if (argument == "--video-codec") options.VideoCodec = value();
    else if (argument == "--video-size") options.VideoSize = value();
    else if (argument == "--video-bitrate") options.VideoBitrate = value();
    else if (argument == "--frame-rate") options.FrameRate = value();
    else if (argument == "--audio-codec") options.AudioCodec = value();
    else if (argument == "--audio-bitrate") options.AudioBitrate = value();
    else if (argument == "--sampling-rate") options.SamplingRate = value();
    else if (argument == "--channels") options.Channels = value();
    else if (argument == "--aspect") options.Aspect = value();
    else if (argument == "--volume") options.VolumePercent = ParseInt(argument, value());
    else throw TUsageError("Unknown option: " + argument);
  }
  if (options.OutputFolder.empty()) throw TUsageError("The output folder must not be empty");
  return options;
}

}  // namespace cli
