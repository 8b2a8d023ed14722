// The run's byte queue and its destruction.
#include "engine/TranscodeRun.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "binding/AVUtilHlpr.h"
#include "binding/Libraries.h"
#include "engine/CodecLock.h"

namespace engine {

void ByteFifo::Write(const uint8_t* bytes, size_t count) {
  if (head_ > 0 && head_ == data_.size()) {
    data_.clear();
    head_ = 0;
  }
  data_.insert(data_.end(), bytes, bytes + count);
}

void ByteFifo::Read(uint8_t* bytes, size_t count) {
  count = std::min(count, Size());
  std::memcpy(bytes, data_.data() + head_, count);
  head_ += count;
  if (head_ == data_.size()) {
    data_.clear();
    head_ = 0;
  } else if (head_ > 65536 && head_ * 2 > data_.size()) {
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

TTranscodeRun::~TTranscodeRun() {
  if (!binding::LibrariesLoaded()) return;  // nothing can be closed or freed any more
  // The statistics input read for the second pass, also of an encoder that
  // did not open.
  for (const auto& ost : Outputs) binding::AVUtilHlpr->av_freep(&ost->Codec->stats_in);
  // Audio encoders' threads and segments end before their encoders close.
  for (const auto& ost : Outputs) ost->AudioEncoder.reset();
  std::lock_guard lock(CodecLock());
  for (binding::legacy::CodecState* encoder : OpenEncoders) binding::legacy::avcodec_close(*encoder);
  for (binding::legacy::CodecState* decoder : OpenDecoders) binding::legacy::avcodec_close(*decoder);
}

}  // namespace engine
