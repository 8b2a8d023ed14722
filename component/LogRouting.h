// The process-wide log state: the list of components that receive library log
// lines, the per-thread pending text of unfinished lines (TLogList), and the
// library log callback that assembles lines and routes them to the tasks.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

namespace component {

class TCustomMediaConverter;

struct TLogItem {
  uint32_t ThreadId = 0;  // 0 = free
  std::string Text;       // pending text of an unfinished line
  std::unique_ptr<TLogItem> Next;
};

// One item per thread that has logged; the first item is embedded.
class TLogList {
 public:
  // The first item if it is free or has this id, else the item with this id,
  // else a new item inserted right after the first.
  TLogItem& FindOrAdd(uint32_t threadId);
  // Empties the first item and disposes of the others.
  void Clear();

 private:
  TLogItem FFirst;
};

// Clears the process-wide TLogList (guarded).
void ClearLogList();

// The component list. Removing waits until lines being delivered to the
// component have arrived; call it without holding the component's FLock.
void RegisterComponent(TCustomMediaConverter* component);
void UnregisterComponent(TCustomMediaConverter* component);

// The callback installed with av_log_set_callback: library level (AV_LOG_*).
void LibraryLogCallback(void* context, int level, const char* format, va_list arguments);

// Delivers one assembled line to every listed component.
void RouteLibraryLine(uint32_t threadId, int level, const std::string& line);

}  // namespace component
