/*
 * Turns the program's argument list into a TCliOptions value and holds the usage text shown with a
 * TUsageError. ParseCliOptions walks the arguments once, left to right: plain words become inputs,
 * each known option sets a flag or consumes a value, and anything else throws TUsageError. Checks
 * that involve several options run only after the loop, so the order of options does not matter to
 * them. DefaultJobs works out a job count from a core count and a file count, apart from the
 * parser.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "cli/StopSignals.h"
#include "engine/FFmpeg.h"

namespace cli {

// The option list here matches the branches of ParseCliOptions, except that the parser also
// accepts --output-folder as another spelling of -o.
const char* const kUsage =
    "usage: quorvane-cli [options] FILE|FOLDER...\n"
    "  -f, --format NAME         output format: its short name, caption, any unambiguous\n"
    "                            prefix or words of either, any case (\"ipod\", \"apple tv h264 720\");\n"
    "                            with --all any row of the format table\n"
    "                            (default: the first catalogue entry)\n"
    "      --list-formats        print the catalogue: short name, tab, caption, a line each\n"
    "      --all                 also the format table's rows the catalogue does not offer:\n"
    "                            listed by --list-formats, taken by -f\n"
    "      --show-profile        print the chosen format's lists and defaults\n"
    "  -o, --output PATH         the folder outputs go to (default: the current folder); with\n"
    "                            one input and a PATH that is no folder, the output file\n"
    "  -y, --overwrite           replace existing outputs instead of naming NAME-1, NAME-2, ...;\n"
    "                            the old file goes only when the new one is \"Done\"\n"
    "      --skip-existing       a file whose output is already there and complete is not\n"
    "                            converted again (reported \"Skip\")\n"
    "  -r, --recursive           folders given as inputs: also their subfolders' media files\n"
    "      --files-from LIST     also the files named in LIST, one a line (\"-\": standard input)\n"
    "      --video-codec TEXT    an item the format's profile offers (see --show-profile), any\n"
    "      --video-size TEXT     case or a number in it: likewise --video-bitrate (1500, 1500k),\n"
    "                            --frame-rate, --audio-codec, --audio-bitrate, --sampling-rate\n"
    "                            (44100), --video-size (640x480)\n"
    "      --channels Stereo|Mono|2|1\n"
    "      --aspect Original|4:3|16:9\n"
    "      --letterbox           the window's \"Video Zoom: LetterBox\": the whole frame size,\n"
    "                            the picture in its shape between black bands\n"
    "      --volume PERCENT      0, 20, ..., 200 (default 100)\n"
    "  -j, --jobs N              files converted at once, at most 64 (default: one per core\n"
    "                            this process may use, no more than the files)\n"
    "      --extra NAME=VALUE    an engine option for every output (repeatable; for experts)\n"
    "  -q, --quiet               no progress\n"
    "  -v, --verbose             the engine's log on stderr, each line after its file's name\n"
    "      --json                one JSON object a line on stdout for each file started,\n"
    "                            progress report and file ended (instead of the summary)\n"
    "      --strict              exit status 3 when a file ends with a warning\n"
    "      --no-verify           do not read each output back before calling it Done\n"
    "      --check               convert nothing: a line per file, Fits (plays on the format's\n"
    "                            Apple player as it is), Copy (its streams fit, its container\n"
    "                            does not) or Convert, with the first rule it breaks; exit\n"
    "                            status 0 all fit, 4 some do not, 1 a file is no media\n"
    "      --copy-fitting        an Apple format's input whose streams fit the player is\n"
    "                            copied into the output, not re-encoded (the sound alone\n"
    "                            re-encoded when only it does not fit): \"Done (copied)\"\n"
    "      --watch FOLDER        convert every media file that appears in FOLDER (and those\n"
    "                            there at start; with -r its subfolders too) once it has\n"
    "                            stopped growing, until Ctrl-C or SIGTERM; -o must name a\n"
    "                            folder outside FOLDER. A stop ends the running conversions\n"
    "                            and removes their unfinished outputs (\"Abort\"), then exit\n"
    "                            status 0; a file that changes later is converted again\n"
    "      --settle SECONDS      --watch: a file is ready once its size and modification time\n"
    "                            stayed the same this long (default 2, 0.2 to 3600)\n"
    "      --version\n"
    "  -h, --help\n"
    "\n"
    "At the end one line per file goes to stdout: status (Done, Done (copied), Fail,\n"
    "Abort, Skip), tab, input, tab, output, and for a file that converted with a\n"
    "warning a tab and the warning (\"the input ended at 00:03.2 of 00:06.0\": the input\n"
    "is shorter than it declares, so the output is too). Each output is read back to\n"
    "its end before it is Done: a fifth column says \"verified:iPod\" (checked against\n"
    "the player's limits too) or \"verified\" (a format without a player), the fourth\n"
    "then empty when there is no warning; an output that fails the read-back is \"Fail\"\n"
    "with the broken rule on stderr, and is kept under its name unless it would replace\n"
    "a file. Exit status: 0 every file\n"
    "Done or Skip (warnings too), 1 any Fail, 2 usage error, 3 with --strict any warning\n"
    "(and no Fail), 130 after Ctrl-C, 143 after SIGTERM, 129 after SIGHUP, 141 after SIGPIPE. Ctrl-C once: the\n"
    "files being converted end short and playable; twice: they are removed at once.\n";

namespace {

// The --jobs ceiling comes from kMaxWritingFiles rather than from a literal, and DefaultJobs
// clamps to the same bound.
constexpr int kMaxJobs = kMaxWritingFiles;

// The number must fill the whole text. errno is cleared first so that an ERANGE left by an earlier
// call cannot reject a good value. The ±1000000 bound keeps the long well inside int before the
// cast. Trailing text ("8x"), an empty string or an overflow all raise TUsageError naming the
// option, while strtol's leading blanks and sign are accepted, so " -5" gives -5.
int ParseInt(const std::string& option, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || errno == ERANGE || *end != '\0' || value < -1000000 || value > 1000000)
    throw TUsageError("Invalid number for " + option + ": \"" + text + "\"");
  return static_cast<int>(value);
}

// One line of option text: "name=value", or a flag's name alone; the name
// may carry the command line's leading "-".
std::string ExtraLine(std::string text) {
  while (!text.empty() && text.front() == '-') text.erase(0, 1);
  // The name is everything before the first '=', or the whole text when there is none; an empty
  // name or one containing blanks is refused.
  const std::string name = text.substr(0, text.find('='));
  const bool plainName = !name.empty() && name.find_first_of(" \t\r\n") == std::string::npos;
  // ExtraOptions stores one option per line, so a CR or LF anywhere, value included, would split
  // this into two entries and is refused.
  if (!plainName || text.find_first_of("\r\n") != std::string::npos)
    throw TUsageError("--extra takes NAME=VALUE, one engine option: \"" + text + "\"");
  // Example: "--extra -threads=2" is stored as "threads=2", while a bare "threads" is kept only if
  // engine::IsFlagOption accepts it.
  if (text.find('=') == std::string::npos && !engine::IsFlagOption(name))
    throw TUsageError("--extra " + name + " needs a value: " + name + "=VALUE");
  return text;
}

}  // namespace

TCliOptions ParseCliOptions(const std::vector<std::string>& arguments) {
  TCliOptions options;
  // Set by "--": every later argument is an input, even one starting with '-'.
  bool onlyFiles = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    // A lone "-" is an input. Short options cannot be bundled, so "-qy" falls through to the final
    // else as unknown.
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
    // Only long options are split at the first '='. "-f=ipod" stays whole and is rejected as
    // unknown, and an inline value may be empty ("--output=") or contain further '='.
    if (argument.rfind("--", 0) == 0) {
      const size_t equals = argument.find('=');
      if (equals != std::string::npos) {
        inlineValue = argument.substr(equals + 1);
        argument.resize(equals);
      }
    }
    // Returns the inline value if there is one; otherwise it consumes the next argument whatever
    // it looks like, so "-o -q" sets the output to "-q". At the end of the list it throws.
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= arguments.size()) throw TUsageError("Missing value for " + argument);
      return arguments[++i];
    };
    // A flag given an inline value ("--json=1") is refused, not ignored.
    auto flag = [&](bool& target) {
      if (inlineValue) throw TUsageError(argument + " takes no value");
      target = true;
    };

    if (argument == "-h" || argument == "--help") flag(options.Help);
    else if (argument == "--list-formats") flag(options.ListFormats);
    else if (argument == "--all") flag(options.ListAll);
    else if (argument == "--show-profile") flag(options.ShowProfile);
    else if (argument == "-y" || argument == "--overwrite") flag(options.Overwrite);
    else if (argument == "--version") flag(options.Version);
    else if (argument == "-q" || argument == "--quiet") flag(options.Quiet);
    else if (argument == "-v" || argument == "--verbose") flag(options.Verbose);
    else if (argument == "--json") flag(options.Json);
    else if (argument == "--strict") flag(options.Strict);
    else if (argument == "--no-verify") {
      // Verify defaults to true and is cleared directly; the throwaway local only lets flag()
      // reject "--no-verify=...".
      bool off = false;
      flag(off);
      options.Verify = false;
    }
    else if (argument == "--check") flag(options.Check);
    else if (argument == "--copy-fitting") flag(options.CopyFitting);
    else if (argument == "--skip-existing") flag(options.SkipExisting);
    else if (argument == "--letterbox") flag(options.LetterBox);
    else if (argument == "-r" || argument == "--recursive") flag(options.Recursive);
    else if (argument == "--files-from") options.FilesFrom.push_back(value());
    else if (argument == "--extra") options.ExtraOptions += ExtraLine(value()) + "\n";
    else if (argument == "-f" || argument == "--format") options.Format = value();
    else if (argument == "-o" || argument == "--output" || argument == "--output-folder")
      options.OutputFolder = value();
    else if (argument == "-j" || argument == "--jobs") {
      // 0 and negatives are refused, so Jobs stays 0 only when --jobs never appears.
      options.Jobs = ParseInt(argument, value());
      if (options.Jobs < 1 || options.Jobs > kMaxJobs) throw TUsageError("--jobs takes 1 to 64");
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
    else if (argument == "--watch") options.WatchFolder = value();
    else if (argument == "--settle") {
      const std::string text = value();
      char* end = nullptr;
      // The negated range test also rejects NaN. "0.1", "2s" and an empty text fail, while "0.2"
      // and "3600" pass.
      options.SettleSeconds = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0' || !(options.SettleSeconds >= 0.2 && options.SettleSeconds <= 3600))
        throw TUsageError("--settle takes seconds from 0.2 to 3600");
    }
    else throw TUsageError("Unknown option: " + argument);
  }
  // Reachable only through an explicitly empty value such as "--output=", since the field starts
  // as ".".
  if (options.OutputFolder.empty()) throw TUsageError("The output folder must not be empty");
  // --watch takes no inputs of its own, so any file argument or --files-from alongside it is an
  // error.
  if (options.WatchFolder && (!options.Files.empty() || !options.FilesFrom.empty()))
    throw TUsageError("--watch takes its files from the folder; name no other inputs");
  if (options.WatchFolder && options.Check) throw TUsageError("--watch converts; it cannot be used with --check");
  return options;
}

// Example: 8 cores and 3 files give 3. 0 files still give 1, a core count of 0 or below counts as
// 1, and the result never exceeds kMaxJobs.
int DefaultJobs(int cores, size_t files) {
  const size_t atOnce = std::min({static_cast<size_t>(std::max(cores, 1)), files, static_cast<size_t>(kMaxJobs)});
  return std::max(static_cast<int>(atOnce), 1);
}

}  // namespace cli
