// What a source says about itself beyond its sound and pictures: its tags
// (title, artist, album, ...) and its cover picture, carried to the outputs
// whose containers hold them.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// A still picture stored with the file (an MP3's or a FLAC's cover), not a video.
bool IsCoverPicture(const AVStream* stream);

// Adds to Tags each tag of the source that a player shows (title, artist,
// album, album artist, track and disc, year, genre, composer, comment) and
// that Tags does not have yet: what the user set stays. The source's tags are
// its file's, then those of Audio (Ogg keeps them with the stream); other
// spellings are read under their common names (TRACKNUMBER as track,
// ALBUMARTIST as album artist; a separate track or disc total is joined as
// "3/12").
void CopySourceTags(const AVFormatContext& source, const AVStream* audio, AVDictionary** tags);

// The first cover picture of Source that a file of Format can carry (JPEG or
// PNG, in MP4, M4A, MOV and MP3), or null.
const AVStream* CoverPictureFor(const AVFormatContext& source, const AVOutputFormat& format);

}  // namespace engine
