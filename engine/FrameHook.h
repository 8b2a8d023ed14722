// Frame hooks: modules (shared objects with "Configure", "Process" and
// "Release") that see decoded video frames before they are scaled and
// encoded, and the per-run state of the bitmap hook.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quorvane/FrameHook.h"

namespace engine {

// What the hooks do with the current frame: run, skip it, or stop for the rest of the run.
enum class THookAction { haContinue, haIgnore, haStop };

// One frame-time range of the hook modules, in microseconds.
struct THookRange {
  int64_t Start = 0;
  int64_t End = 0;
  bool operator==(const THookRange&) const = default;
};

// One added module: its entry points and the context its Configure made,
// which the entry owns: its destruction calls the module's Release.
struct THookEntry {
  QuorvaneHookConfigure Configure = nullptr;
  QuorvaneHookProcess Process = nullptr;
  QuorvaneHookRelease Release = nullptr;
  void* Context = nullptr;

  THookEntry() = default;
  THookEntry(THookEntry&& other) noexcept;
  THookEntry& operator=(THookEntry&& other) noexcept;
  ~THookEntry();
};

using THookList = std::vector<THookEntry>;

// Adds the module Arguments[0] with its arguments to List; 0 on success, -1
// when it cannot be loaded, -2 without "Process" (or without "Configure" when
// arguments are given), -22 when Configure refuses. Reasons go to the library log.
int AddFrameHook(THookList& list, const std::vector<std::string>& arguments);
void ProcessFrameHooks(THookList& list, QuorvaneHookPicture* picture, int pixelFormat, int width, int height,
                       int64_t pts);
// Calls each module's Release, in the order they were added, and empties the list.
void ReleaseFrameHooks(THookList& list);

}  // namespace engine
