// The audio-only rows: the four video lists emptied, one audio codec, a
// bitrate and a sampling-rate list; channels and aspect reset.
#include "profiles/formats/Profiles.h"
#include "profiles/formats/RowLists.h"

namespace profiles {

namespace {

void FillAudio(TProfileControls& c, const char* codec, TListFill bitrates, TListFill samplingRates) {
  FillRowLists(c, AudioOnlyRow(codec, std::move(bitrates), std::move(samplingRates)));
}

const lists::TItems& Kbps() { return lists::AudioBitrates(); }
const lists::TItems& Hz() { return lists::SamplingRates(); }
const lists::TItems& WavHz() { return lists::WavSamplingRates(); }

}  // namespace

void FillAU(TProfileControls& c) { FillAudio(c, "pcm_s16be", Pick(Kbps(), "128 Kbps"), Pick(Hz(), "48000 Hz")); }
void FillOGG(TProfileControls& c) { FillAudio(c, "vorbis", Pick(Kbps(), "160 Kbps"), Pick(Hz(), "48000 Hz")); }
void FillRealAudio(TProfileControls& c) { FillAudio(c, "ac3", Pick(Kbps(), "128 Kbps"), Pick(WavHz(), "48000 Hz")); }
void FillWMA(TProfileControls& c) { FillAudio(c, "wmav2", Pick(Kbps(), "128 Kbps"), Pick(WavHz(), "48000 Hz")); }
void FillWAV(TProfileControls& c) { FillAudio(c, "pcm_s16le", PickAt(Kbps(), 7), PickAt(WavHz(), 4)); }
// As AAC, but in the full lists.
void FillM4A(TProfileControls& c) { FillAudio(c, "mpeg4aac", PickAt(Kbps(), 7), PickAt(Hz(), 5)); }

// codec "mp3"; any other text is "mp2".
void FillMP3(TProfileControls& c, const std::string& codec) {
  const bool mp3 = codec == "mp3";
  FillAudio(c, mp3 ? "mp3" : "mp2", PickAt(Kbps(), mp3 ? 9 : 10), PickAt(Hz(), 5));
}

// Keeps the bitrate and sampling-rate lists the previous profile left and only
// selects in them: after start-up (the window's initial lists) the sampling
// rate shows "44100 Hz", after any other profile "48000 Hz".
void FillAAC(TProfileControls& c) { FillAudio(c, "aac", KeepPickAt(7), KeepPickAt(5)); }

}  // namespace profiles
