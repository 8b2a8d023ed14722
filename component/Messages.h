// Texts of the converter component and the media probe, exactly as callers see them.
#pragma once

namespace component::msg {

inline constexpr const char* kUnknownInputFormat = "Unknown input format: %s";
inline constexpr const char* kUnknownOutputFormat = "Unknown output format: %s";
inline constexpr const char* kNoCodecParameters = "%s: could not find codec parameters";

// Probe log lines (logged through the library, no context).
inline constexpr const char* kFileNotLoaded = "file not loaded.\n";
inline constexpr const char* kNoVideoStream = "no video stream.\n";
inline constexpr const char* kInvalidStreamIndex = "stream index #%d is invalid.\n";
inline constexpr const char* kNotVideoStream = "stream #%d is not video stream.\n";

// Libraries the probe needs, in checking order.
inline constexpr const char* kAVCodecNotLoaded = "LibAVCodec not loaded.";
inline constexpr const char* kAVFormatNotLoaded = "LibAVFormat not loaded.";
inline constexpr const char* kAVUtilNotLoaded = "LibAVUtil not loaded.";
inline constexpr const char* kSwScaleNotLoaded = "LibSwScale not loaded.";

// An exception that carries no message (not a std::exception).
inline constexpr const char* kUnknownError = "Unknown error";

inline constexpr const char* kVersion = "2.0b";

}  // namespace component::msg
