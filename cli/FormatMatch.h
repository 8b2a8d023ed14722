// Finding an output format and a list item from what a user types: short
// names, captions and their words, any case; values as numbers.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The short name of a format caption: the caption without its "(*.ext)"
// tail, in lower case, "N x M" written "NxM", other runs of non-alphanumeric
// characters as one "-" ("Apple TV H264 (1280 x 720) (*.mp4)" gives
// "apple-tv-h264-1280x720"). A caption "CODE - Description" whose code is
// one word that no other caption of Captions starts with gives the code
// ("MP3 - Mpeg Layer3 Audio (*.mp3)" gives "mp3").
std::string ShortName(const std::string& caption, const std::vector<std::string>& captions);

struct TMatch {
  int Index = -1;                       // the one match, -1 when none or several
  std::vector<int> Candidates;          // with several matches: all of them
};

// Matches Query against Captions: first an exact caption or short name (any
// case); otherwise every caption whose short name or caption starts with the
// query, or whose words start with the query's words in order ("apple tv
// h264 720"). One match is the result; several are the candidates.
TMatch MatchFormat(const std::string& query, const std::vector<std::string>& captions);

// Matches Query against the items of a list: the exact text (any case, blanks
// collapsed); a number that is the item's own number or that number in base
// units (1500, 1500k and 1500000 all give "1500 Kbps"; 44100 or 44.1k gives
// "44100 Hz"; 25 gives "25.0 fps"); a size "640x480" for "640 x 480 ...";
// "2" and "1" for "Stereo" and "Mono"; else a prefix of one item's text.
TMatch MatchItem(const std::string& query, const std::vector<std::string>& items);

}  // namespace cli
