// The engine's exception: its message is the text reported for a failed task.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class FFMpegException : public std::runtime_error {
 public:
  explicit FFMpegException(const std::string& message) : std::runtime_error(message) {}
};

// The conversion errors of malformed numbers ("'%s' is not a valid integer value").
class EConvertError : public FFMpegException {
 public:
  using FFMpegException::FFMpegException;
};

// A failed assertion of a handler; the message carries the source position.
class EAssertionFailed : public FFMpegException {
 public:
  using FFMpegException::FFMpegException;
};

}  // namespace engine
