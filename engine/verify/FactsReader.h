// Reads the facts of a media file an Apple player's rules ask about: codec
// parameters from the container, H.264 and MPEG-4 headers from the stream,
// bits and timing from every packet, the iPod atom from the MP4 index.
// Nothing is decoded. Uses the bound media libraries (loaded first).
#pragma once

#include <string>

#include "engine/verify/MediaFacts.h"

struct AVFormatContext;

namespace engine {

// Fills Facts from the file at Path. False, with Error in the system's words,
// when the file does not open as media; a read error after opening is kept in
// Facts.ReadError and still returns true with what was read.
bool ReadMediaFacts(const std::string& path, TMediaFacts& facts, std::string& error);

// The same from a file already opened (its stream parameters found) at Path,
// reading its packets from where the context stands: a probe that opened the
// file reads its facts without opening it again. A read error is kept in
// Facts.ReadError.
void ReadOpenedMediaFacts(AVFormatContext& context, const std::string& path, TMediaFacts& facts);

}  // namespace engine
