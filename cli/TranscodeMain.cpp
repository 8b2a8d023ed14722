// quorvane-transcode: the engine driven directly from a command line, for
// developers, tests and benchmarks.
//
//   quorvane-transcode [-name value | -flag]... -i INPUT ... [more options] OUTPUT
//
// Each option goes through the engine's dispatcher in order; "-i FILE" opens
// an input; a bare argument creates an output. The run happens in this
// thread; Ctrl+C, SIGTERM, SIGHUP or SIGPIPE asks it to stop, leaving a playable
// (shorter) output, and the exit status is 128 + the signal.
#include <csignal>
#include <cstdio>
#include <string>

#include "binding/Libraries.h"
#include "engine/FFmpeg.h"

namespace {

std::atomic<bool>* gStopRequested = nullptr;
volatile std::sig_atomic_t gStopSignal = 0;

void OnInterrupt(int signal) {
  if (!gStopSignal) gStopSignal = signal;
  if (gStopRequested) gStopRequested->store(true);
}

int Usage() {
  std::fprintf(stderr, "usage: quorvane-transcode [-name value | -flag]... -i INPUT ... [options] OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (!binding::LoadLibraries("", true)) {
    std::fprintf(stderr, "%s\n", binding::LibraryLoadError().c_str());
    return 1;
  }

  engine::TCustomFFmpeg engine;
  engine.Reset();
  engine.LogHandler = [](engine::TCustomFFmpeg*, int, const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
  };

  try {
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if (argument.size() < 2 || argument[0] != '-') {
        if (!engine.OpenOutputFile(argument)) {
          std::fprintf(stderr, "%s\n", engine.LastErrorMessage.c_str());
          return 1;
        }
        continue;
      }
      const std::string name = argument.substr(1);
      if (engine::IsFlagOption(name)) {
        engine.ParseOption(name, "");
        continue;
      }
      if (i + 1 >= argc) {
        std::fprintf(stderr, "Missing value for option -%s\n", name.c_str());
        return 2;
      }
      const std::string value = argv[++i];
      if (name == "i") {
        if (!engine.OpenInputFile(value)) {
          std::fprintf(stderr, "%s\n", engine.LastErrorMessage.c_str());
          return 1;
        }
      } else {
        engine.ParseOption(name, value);
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }

  gStopRequested = &engine.StopRequested;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  std::signal(SIGHUP, OnInterrupt);
  // Its output piped into a program that quits (head, less): stop as for Ctrl+C.
  std::signal(SIGPIPE, OnInterrupt);
  engine.Start(false);
  gStopRequested = nullptr;
  for (const std::string& warning : engine.Warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
  if (engine.Failed) return 1;
  // Stopped: 128 + the signal, as the shell reports a program it ended.
  return engine.Finished ? 0 : 128 + (gStopSignal ? gStopSignal : SIGINT);
}
