// Every text the engine reports, in one place, exactly as users and callers
// see it. printf-style where the text is filled in.
#pragma once

namespace engine::msg {

// Life cycle
inline constexpr const char* kNoOutputFile = "Must supply at least one output file";
// Has no conversion, so it is passed as it stands.
inline constexpr const char* kNoInputFile = "Must supply at least one input file";

// Input files
inline constexpr const char* kUnknownCodec = "Unknown %s '%s'";
// The first %s is "encoder" or "decoder", the second the codec name as the user gave it, before
// any alias; used when the named codec serves another media type.
inline constexpr const char* kInvalidCodecType = "Invalid %s type '%s'";
// Filled with the file name; reported when stream analysis fails and verbosity is not negative.
inline constexpr const char* kNoCodecParameters = "%s: could not find codec parameters";
// Used as the text of the FFMpegException thrown for a stream whose media type lies outside the
// library's range.
inline constexpr const char* kInvalidCodecTypeOfStream = "invalid codec_type";
// A header whose claims cannot be right (the reason fills the last %s).
inline constexpr const char* kImplausibleStream = "%s: Stream #%d.%d: %s";

// Output files and streams
inline constexpr const char* kNoOutputFormat = "Unable to find a suitable output format for '%s'";
// Each "fail: %s" message takes one string, which follows the name of the step that failed.
inline constexpr const char* kCheckInputsFailed = "check_audio_video_sub_inputs fail: %s";
inline constexpr const char* kInvalidInputCodecType = "invalid codec_type of input file";
inline constexpr const char* kNewVideoStreamFailed = "new_video_stream fail: %s";
inline constexpr const char* kNewAudioStreamFailed = "new_audio_stream fail: %s";
inline constexpr const char* kNewSubtitleStreamFailed = "new_subtitle_stream fail: %s";
// The %s is the file name, shown in quotes.
inline constexpr const char* kCouldNotOpen = "Could not open '%s'";
// The %s comes first, before the colon, as in the input-file messages.
inline constexpr const char* kInvalidEncodingParameters = "%s: Invalid encoding parameters";
inline constexpr const char* kCouldNotAllocStream = "Could not alloc stream";
// None of these has a conversion, so they are printed as written.
inline constexpr const char* kRcOverrideSyntax = "error parsing rc_override";
// An output that would overwrite one of the task's own inputs is refused.
inline constexpr const char* kOutputIsInput = "Output file '%s' is an input file and would be overwritten";

// Target presets
inline constexpr const char* kAssumingNorm = "Assuming %s for target.";
inline constexpr const char* kInvalidFrameRateForTarget = "frame_rate is invalid.";
inline constexpr const char* kUnknownTargetType = "Unknown target type";
// The %s is the format name that could not be found.
inline constexpr const char* kUnknownOutputFormat = "Unknown output format: %s";

// Transcode set-up
inline constexpr const char* kOptionValueRefusedBy = "Value '%s' of option '%s' refused by %s; ignored";
// Shares its argument order with kOptionValueRefusedBy: value first, then option name; the "By"
// form adds a third %s naming what refused the value.
inline constexpr const char* kOptionValueRefused = "Value '%s' of option '%s' refused; ignored";
// %lld needs a long long argument; the value is in kbit/s.
inline constexpr const char* kSameQualityBitRate =
    "-sameq: the decoder reports no picture quality; encoding at the source's bit rate, %lld kbit/s";
// Same argument as kSameQualityBitRate: one long long in kbit/s, here the rate used when the
// source gives none.
inline constexpr const char* kSameQualityUnknownBitRate =
    "-sameq: the decoder reports no picture quality and the source's bit rate is unknown; encoding at %lld kbit/s";
inline constexpr const char* kAvMallocFail = "av_malloc fail";
inline constexpr const char* kNoOutputStream = "Output file does not contain any stream";
inline constexpr const char* kStreamMapCount = "Number of stream maps must match number of output streams";
// The two %d are file index then stream index, written "#file.stream" as in kImplausibleStream.
inline constexpr const char* kNoInputStream = "Could not find input stream #%d.%d";
inline constexpr const char* kNoSyncStream = "Could not find sync stream #%d.%d";
// Four %d: the input's file and stream, then the output's file and stream.
inline constexpr const char* kCodecTypeMismatch = "Codec type mismatch for mapping #%d.%d -> #%d.%d";
inline constexpr const char* kNoMatchingInputStream = "Could not find input stream matching output stream #%d.%d";
// The adjacent literals form a single string.
inline constexpr const char* kVideoCopyWithCustomHook =
    "-vcodec copy and CustomHook are incompatible (frames are not decoded)";
inline constexpr const char* kVideoCopyWithVHook = "-vcodec copy and -vhook are incompatible (frames are not decoded)";
inline constexpr const char* kAudioCopyWithVolume = "-acodec copy and -vol are incompatible (frames are not decoded)";
inline constexpr const char* kInvalidOutputCodecType = "invalid codec_type of output stream";
inline constexpr const char* kAvpictureAllocFail = "avpicture_alloc fail";
inline constexpr const char* kCannotAllocateTempPicture = "Cannot allocate temp picture, check pix fmt";
inline constexpr const char* kCannotGetResamplingContext = "Cannot get resampling context";
inline constexpr const char* kCreatePassFileFail = "creat file fail: ";
inline constexpr const char* kOpenPassFileFail = "creat open fail: ";
inline constexpr const char* kCouldNotAllocateLogBuffer = "Could not allocate log buffer";
inline constexpr const char* kUnsupportedOutputCodec = "Unsupported codec for output stream #%d.%d";
// The adjacent literals form a single string; its two %d are the output file and stream.
inline constexpr const char* kErrorOpeningEncoder =
    "Error while opening codec for output stream #%d.%d - maybe incorrect parameters such as bit_rate, rate, width "
    "or height";
// Three %d: the codec id as a number first, then file and stream.
inline constexpr const char* kUnsupportedInputCodec = "Unsupported codec (id=%d) for input stream #%d.%d";
inline constexpr const char* kErrorOpeningDecoder = "Error while opening codec for input stream #%d.%d";
// Three %d: the bad file index, then the two indexes of the map_meta_data pair.
inline constexpr const char* kInvalidOutputFileIndex = "Invalid output file index %d map_meta_data(%d,%d)";
inline constexpr const char* kInvalidInputFileIndex = "Invalid input file index %d map_meta_data(%d,%d)";
// The %d is the output file's index.
inline constexpr const char* kCouldNotWriteHeader =
    "Could not write header for output file #%d (incorrect codec parameters ?)";

// Packets, audio and video output, reports
inline constexpr const char* kSubtitleWithoutPts = "Subtitle packets must have a pts";
// Four %d in order: input channels, input rate, output channels, output rate.
inline constexpr const char* kCannotResample = "Can not resample %d channels @ %d Hz to %d channels @ %d Hz";
inline constexpr const char* kAudioEncodingFailed = "Audio encoding failed";
inline constexpr const char* kVideoEncodingFailed = "Video encoding failed";
inline constexpr const char* kHookBufferMallocError = "hook buf malloc error.";
inline constexpr const char* kDeinterlaceError = "deinterlace error.";
// Two %s: the source's subtitle kind, then the output's.
inline constexpr const char* kPictureSubtitlesLeftOut =
    "Subtitles left out: the source's are pictures (%s), the output takes text (%s)";
inline constexpr const char* kErrorCroppingPicture = "error cropping picture";
inline constexpr const char* kErrorPaddingPicture = "error padding picture";
// Has no conversion and ends in ": ", so it reads as the start of a longer text; the same holds
// for the hook messages below.
inline constexpr const char* kFopenFail = "fopen fail: ";

// Frame hooks
inline constexpr const char* kBeforeHookError = "Error occurs OnBeforeHook: ";
inline constexpr const char* kCustomHookError = "Error occurs OnCustomHook: ";
inline constexpr const char* kToRgbContextError = "Cannot initialize the toRGB conversion context";
inline constexpr const char* kFromRgbContextError = "Cannot initialize the fromRGB conversion context";
// A call name, not a full message: WriteErrorText puts it in place of a file name, giving e.g.
// "av_interleaved_write_frame(): I/O error occurred...".
inline constexpr const char* kWriteFrameCall = "av_interleaved_write_frame()";

// Number conversion
inline constexpr const char* kInvalidInteger = "'%s' is not a valid integer value";
// The %s is the text that failed to convert, shown in quotes.
inline constexpr const char* kInvalidFloat = "'%s' is not a valid floating point value";

// Option vocabulary
inline constexpr const char* kPgmyuvDeprecated = "pgmyuv format is deprecated, use image2";
inline constexpr const char* kUnknownFormat = "Unknown input or output format: %s";
inline constexpr const char* kPassNumber = "pass number can be only 1 or 2";
// Both %s sit directly against the fixed text, so any path separator must end the first argument.
inline constexpr const char* kVStatsFileName = "%svstats_%s.log";
inline constexpr const char* kIncorrectFrameRate = "Incorrect frame rate";
inline constexpr const char* kIncorrectFrameSize = "Incorrect frame size";
inline constexpr const char* kFrameSizeMultiple = "Frame size must be a multiple of 2";
// Without arguments, these texts contain no "%", so they print unchanged.
inline constexpr const char* kQScaleRange = "qscale must be > 0.0 and <= 255";
inline constexpr const char* kNoOutputForNewStream = "At least one output file must be specified";
inline constexpr const char* kDoNothing = "Do nothing: option - ";
inline constexpr const char* kTodoOption = "TODO: option - ";
inline constexpr const char* kLowBitrate =
    "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s";
inline constexpr const char* kTopCropMultiple = "Top crop size must be a multiple of 2";
inline constexpr const char* kBottomCropMultiple = "Bottom crop size must be a multiple of 2";
inline constexpr const char* kLeftCropMultiple = "Left crop size must be a multiple of 2";
inline constexpr const char* kRightCropMultiple = "Right crop size must be a multiple of 2";
// The line break here is "\n", while the open-error messages use "\r\n".
inline constexpr const char* kVerticalCropRange =
    "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and scale second.";
inline constexpr const char* kHorizontalCropRange =
    "Horizontal crop dimensions are outside the range of the original image.\nRemember to crop first and scale second.";
inline constexpr const char* kTopPadMultiple = "Top pad size must be a multiple of 2";
inline constexpr const char* kBottomPadMultiple = "Bottom pad size must be a multiple of 2";
inline constexpr const char* kLeftPadMultiple = "Left pad size must be a multiple of 2";
inline constexpr const char* kRightPadMultiple = "Right pad size must be a multiple of 2";
inline constexpr const char* kIncorrectAspect = "Incorrect aspect ratio specification.";
inline constexpr const char* kAudioTagLength = "audio tag parameter must be 4 chars";
inline constexpr const char* kVideoTagLength = "video tag parameter must be 4 chars";
inline constexpr const char* kMatrixSyntax = "Syntax error in matrix \"%s\" at coeff %d";
// The %d is the limit that was passed, shown after the name MAX_STREAMS.
inline constexpr const char* kStreamIndexOverMax = "stream index over MAX_STREAMS(%d)";
// Three %s, filled in the order the sentence names them.
inline constexpr const char* kInvalidTimeSpec = "Invalid %s specification for %s: %s";
inline constexpr const char* kAddVideoHookFailed = "Failed to add video hook function: ";
// The tables of "map" and "map_meta_data" hold MaxFiles entries.
inline constexpr const char* kTooManyStreamMaps = "Too many stream maps (at most %d)";
// The %d is the table's size; OpenInputFile fills kTooManyInputFiles with MaxFiles.
inline constexpr const char* kTooManyMetaDataMaps = "Too many metadata maps (at most %d)";
inline constexpr const char* kTooManyInputFiles = "Too many input files (at most %d)";
inline constexpr const char* kTooManyOutputFiles = "Too many output files (at most %d)";

}  // namespace engine::msg
