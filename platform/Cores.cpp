/*
 * Counts the cores in the process's affinity mask, falling back to the hardware count.
 */
#include "platform/Cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace platform {

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The max keeps the result at least 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace platform
