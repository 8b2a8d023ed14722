#include "component/LogRouting.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "binding/AVUtilHlpr.h"
#include "binding/Libraries.h"
#include "binding/legacy/Log.h"
#include "component/MediaConverter.h"
#include "platform/Thread.h"

namespace component {

namespace {

constexpr size_t kLineBufferSize = 2048;

// The component list's lock is held only to read or change the list, never
// while a line is delivered: a thread that holds a component's FLock may log
// through the library, and a delivery needs that FLock.
std::mutex& ComponentListLock() {
  static std::mutex lock;
  return lock;
}

// Signalled when a delivery ends, for a component that waits to go.
std::condition_variable& DeliveryEnded() {
  static std::condition_variable ended;
  return ended;
}

struct TListedComponent {
  TCustomMediaConverter* component;
  int deliveries;  // lines being delivered to it right now
};

std::vector<TListedComponent>& Components() {
  static std::vector<TListedComponent> components;
  return components;
}

// TLogList has a lock of its own that nothing is taken under: it is cleared
// while a component's FLock is held, and the component list's lock must never
// be taken after FLock.
std::mutex& LogListLock() {
  static std::mutex lock;
  return lock;
}

TLogList& LogList() {
  static TLogList list;
  return list;
}

// "[<item name> @ <class address>]": the address in upper-case hexadecimal,
// as wide as a pointer.
std::string ContextPrefix(void* context, const AVClass* avClass) {
  const char* name = avClass->item_name ? avClass->item_name(context)
                                        : binding::AVUtilHlpr->av_default_item_name(context);
  char address[2 * sizeof(void*) + 1];
  std::snprintf(address, sizeof address, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                reinterpret_cast<uintptr_t>(avClass));
  return std::string("[") + (name ? name : "") + " @ " + address + "]";
}

}  // namespace

TLogItem& TLogList::FindOrAdd(uint32_t threadId) {
  if (FFirst.ThreadId == 0 || FFirst.ThreadId == threadId) {
    FFirst.ThreadId = threadId;
    return FFirst;
  }
  for (TLogItem* item = FFirst.Next.get(); item; item = item->Next.get())
    if (item->ThreadId == threadId) return *item;
  auto item = std::make_unique<TLogItem>();
  item->ThreadId = threadId;
  item->Next = std::move(FFirst.Next);
  FFirst.Next = std::move(item);
  return *FFirst.Next;
}

void TLogList::Clear() {
  FFirst.ThreadId = 0;
  FFirst.Text.clear();
  // Unlink iteratively: a long chain must not recurse through the destructors.
  std::unique_ptr<TLogItem> rest = std::move(FFirst.Next);
  while (rest) rest = std::move(rest->Next);
}

void ClearLogList() {
  std::lock_guard lock(LogListLock());
  LogList().Clear();
}

void RegisterComponent(TCustomMediaConverter* component) {
  std::lock_guard lock(ComponentListLock());
  Components().push_back({component, 0});
}

void UnregisterComponent(TCustomMediaConverter* component) {
  std::unique_lock lock(ComponentListLock());
  auto& components = Components();
  auto listed = [component](const TListedComponent& item) { return item.component == component; };
  // Lines already on their way to it are delivered first.
  DeliveryEnded().wait(lock, [&] {
    auto item = std::find_if(components.begin(), components.end(), listed);
    return item == components.end() || item->deliveries == 0;
  });
  components.erase(std::remove_if(components.begin(), components.end(), listed), components.end());
}

void RouteLibraryLine(uint32_t threadId, int level, const std::string& line) {
  // Take the receivers and mark them busy, then deliver without the list's lock.
  std::vector<TCustomMediaConverter*> receivers;
  {
    std::lock_guard lock(ComponentListLock());
    for (auto& item : Components()) {
      ++item.deliveries;
      receivers.push_back(item.component);
    }
  }
  for (TCustomMediaConverter* component : receivers) {
    // The line comes from the library's C code, which nothing may unwind
    // into: an event handler that throws loses this line, and only for itself.
    try {
      component->LogLibraryLine(threadId, level, line);
    } catch (...) {
    }
  }
  {
    std::lock_guard lock(ComponentListLock());
    for (auto& item : Components())
      if (std::find(receivers.begin(), receivers.end(), item.component) != receivers.end()) --item.deliveries;
  }
  DeliveryEnded().notify_all();
}

void LibraryLogCallback(void* context, int level, const char* format, va_list arguments) try {
  // Today's levels carry colour hints above the low byte.
  if (level >= 0) level &= 0xff;
  const int legacyLevel = binding::legacy::LevelToLegacy(level);
  if (binding::LogThreshold.load() < legacyLevel) return;

  const AVClass* avClass = context ? *static_cast<AVClass* const*>(context) : nullptr;
  const uint32_t threadId = platform::CurrentThreadId();

  std::vector<std::string> lines;
  {
    std::lock_guard logLock(LogListLock());
    TLogItem& item = LogList().FindOrAdd(threadId);
    std::string text = (!avClass || !item.Text.empty()) ? std::move(item.Text) : ContextPrefix(context, avClass);
    item.Text.clear();
    if (format) {
      va_list measure;
      va_copy(measure, arguments);
      const int length = std::vsnprintf(nullptr, 0, format, measure);
      va_end(measure);
      if (length > 0) {
        std::string message(static_cast<size_t>(length), '\0');
        std::vsnprintf(message.data(), message.size() + 1, format, arguments);
        text += message;
      }
    }
    // Every line, and the unfinished rest, is cut to the buffer's size; a
    // line break beyond the cut still ends the line.
    size_t start = 0;
    for (size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n', start)) {
      lines.push_back(text.substr(start, std::min(feed - start, kLineBufferSize - 1)));
      start = feed + 1;
    }
    item.Text = text.substr(start, kLineBufferSize - 1);
  }
  for (const std::string& line : lines) RouteLibraryLine(threadId, legacyLevel, line);
} catch (...) {
  // Out of memory for the line's text: the line is lost, the library goes on.
}

}  // namespace component
