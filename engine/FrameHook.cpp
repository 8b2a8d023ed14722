/*
 * Loads frame-hook modules through a process-wide cache and turns each one into a THookEntry on a
 * hook list. AddFrameHook opens the module, or reuses one already loaded, binds its Configure,
 * Process and Release entry points, and lets Configure build a context. ProcessFrameHooks passes
 * each frame through every entry. An entry owns its context and can only be moved: a move hands
 * over Release and Context, and destruction calls Release. ReleaseFrameHooks uses this to release
 * the contexts in list order.
 */
#include "engine/FrameHook.h"

#include <dlfcn.h>
#include <strings.h>

#include <memory>
#include <mutex>
#include <utility>

#include "binding/AVUtilHlpr.h"
#include "binding/legacy/Log.h"

namespace engine {

namespace {

// Modules loaded by this process, by file name (compared without regard to
// case). A module is loaded once and never unloaded: its code may be running
// in another engine, and its argument strings live as long as the process.
struct HookModule {
  std::string FileName;
  void* Handle = nullptr;
  std::vector<std::unique_ptr<std::string>> ArgumentStrings;
};

std::mutex gHookModuleCacheLock;
std::vector<std::unique_ptr<HookModule>>& HookModuleCache() {
  static std::vector<std::unique_ptr<HookModule>> cache;
  return cache;
}

void LibraryLog(const std::string& text) {
  binding::legacy::av_log(nullptr, binding::legacy::kLogError, "%s", text.c_str());
}

}  // namespace

int AddFrameHook(THookList& list, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return -2;
  const std::string& fileName = arguments[0];
  HookModule* module = nullptr;
  {
    std::lock_guard lock(gHookModuleCacheLock);
    // The search does not stop at the first match, but a name is only added when no match was
    // found, so there is at most one.
    for (auto& cached : HookModuleCache())
      if (strcasecmp(cached->FileName.c_str(), fileName.c_str()) == 0) module = cached.get();
    if (!module) {
      // RTLD_NOW resolves every symbol at load time, so a module with an unresolved symbol fails
      // here rather than in the middle of a run.
      void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        const char* reason = dlerror();
        LibraryLog(std::string(reason ? reason : "cannot load module") + "\n");
        return -1;
      }
      auto loaded = std::make_unique<HookModule>();
      loaded->FileName = fileName;
      loaded->Handle = handle;
      module = loaded.get();
      // Module stays valid after the lock is released: cache entries are never removed, and the
      // unique_ptr keeps the address stable when the vector grows.
      HookModuleCache().push_back(std::move(loaded));
    }
  }

  // The entry owns a context only once Configure has made it: Release is set last.
  THookEntry entry;
  entry.Configure = reinterpret_cast<QuorvaneHookConfigure>(dlsym(module->Handle, "Configure"));
  entry.Process = reinterpret_cast<QuorvaneHookProcess>(dlsym(module->Handle, "Process"));
  const auto release = reinterpret_cast<QuorvaneHookRelease>(dlsym(module->Handle, "Release"));
  if (!entry.Process) {
    LibraryLog("Failed to find Process entrypoint in " + fileName + "\n");
    return -2;
  }
  const int count = static_cast<int>(arguments.size());
  // Count includes the file name, so Configure may be missing only when the module is given no
  // further arguments.
  if (!entry.Configure && count > 1) {
    LibraryLog("Failed to find Configure entrypoint in " + fileName + "\n");
    return -2;
  }
  if (entry.Configure) {
    // The strings live as long as the process; the array only for the call.
    std::vector<char*> argv(64, nullptr);
    {
      // The strings of a shared module can be appended by several engines at once, so the cache
      // lock guards them.
      std::lock_guard lock(gHookModuleCacheLock);
      for (int i = 0; i < count && i < 64; ++i) {
        module->ArgumentStrings.push_back(std::make_unique<std::string>(arguments[i]));
        // Each string sits behind its own unique_ptr, so this pointer stays valid as
        // ArgumentStrings grows.
        argv[i] = module->ArgumentStrings.back()->data();
      }
    }
    if (entry.Configure(&entry.Context, count, argv.data(), 63) != 0) {
      LibraryLog("Failed to Configure " + fileName + "\n");
      return -22;
    }
  }
  // Release is only set once Configure has succeeded, so an entry dropped on an earlier return
  // never releases a context.
  entry.Release = release;
  // After the move the local entry holds a null Release, so its destructor does nothing.
  list.push_back(std::move(entry));
  return 0;
}

void ProcessFrameHooks(THookList& list, QuorvaneHookPicture* picture, int pixelFormat, int width, int height,
                       int64_t pts) {
  for (THookEntry& entry : list) entry.Process(entry.Context, picture, pixelFormat, width, height, pts);
}

// The entry points are copied, while Release and Context are taken, so only one entry will ever
// call Release on the context.
THookEntry::THookEntry(THookEntry&& other) noexcept
    : Configure(other.Configure),
      Process(other.Process),
      Release(std::exchange(other.Release, nullptr)),
      Context(std::exchange(other.Context, nullptr)) {}

THookEntry& THookEntry::operator=(THookEntry&& other) noexcept {
  if (this != &other) {
    // Moving the old contents into a local makes its destructor release the old context at the end
    // of this block; the self-check keeps an entry from releasing its own context.
    THookEntry released(std::move(*this));
    Configure = other.Configure;
    Process = other.Process;
    Release = std::exchange(other.Release, nullptr);
    Context = std::exchange(other.Context, nullptr);
  }
  return *this;
}

THookEntry::~THookEntry() {
  if (Release) Release(Context);
}

void ReleaseFrameHooks(THookList& list) {
  // Each temporary is destroyed at the end of its iteration, so Release runs in list order; clear
  // then destroys entries that hold nothing.
  for (THookEntry& entry : list) THookEntry released(std::move(entry));
  list.clear();
}

}  // namespace engine
