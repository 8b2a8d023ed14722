// How many cores this process may run on.
#pragma once

namespace platform {

// The cores of the process's CPU affinity (what `taskset` or a container's
// cpuset leaves it), at least 1; the machine's count when that cannot be read.
int UsableCores();

}  // namespace platform
