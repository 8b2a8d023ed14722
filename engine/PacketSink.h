// Where an encoder that works on threads of its own hands its packets, in
// order, on the run's thread: the engine writes them.
#pragma once

#include <functional>

extern "C" {
#include <libavcodec/packet.h>
}

namespace engine {

using PacketSink = std::function<void(AVPacket*)>;

}  // namespace engine
