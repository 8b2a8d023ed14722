// The Apple entries' lists: MPEG-4 AAC sound, one frame size each, the
// player's bit-rate list; each routine picks its variant's items by index.
#include "profiles/formats/Profiles.h"
#include "profiles/formats/RowLists.h"

namespace profiles {

namespace {

struct TAppleLists {
  lists::TItems VideoCodecs;
  std::string Size;  // empty: the size list is emptied
  const lists::TItems& VideoBitrates;
  int VideoBitrate, AudioBitrate, FrameRate, SamplingRate;  // indexes in their lists
  TChannelRule Channels;
};

void FillAppleLists(TProfileControls& c, const TAppleLists& apple) {
  FillRowLists(c, {.VideoCodec = PickAt(apple.VideoCodecs, 0),
                   .VideoSize = apple.Size.empty() ? Cleared() : PickAt({apple.Size}, 0),
                   .VideoBitrate = PickAt(apple.VideoBitrates, apple.VideoBitrate),
                   .VideoFramerate = PickAt(lists::FrameRates(), apple.FrameRate),
                   .AudioCodec = PickAt({"mpeg4aac"}, 0),
                   .AudioBitrate = PickAt(lists::AudioBitrates(), apple.AudioBitrate),
                   .SamplingRate = PickAt(lists::SamplingRates(), apple.SamplingRate),
                   .Channels = apple.Channels});
}

// The iPod and the iPod touch differ in their normal size and base bitrates;
// "Extra" and "Wide Screen" raise the video bitrate, "Wide Screen" the audio
// one too and resets the channels and aspect; the other variants keep them.
void FillIpodLists(TProfileControls& c, const std::string& variant, const char* normalSize, int videoBitrate,
                   int audioBitrate) {
  const bool extra = variant == "Extra", wide = variant == "Wide Screen";
  const std::string size = variant == "Normal" ? normalSize : extra ? "640 x 480" : wide ? "720 x 406" : "";
  FillAppleLists(c, {{"MPEG4", "H264"}, size, lists::DeviceVideoBitrates(), extra || wide ? 3 : videoBitrate,
                     wide ? 7 : audioBitrate, 0, 4, wide ? TChannelRule::Reset : TChannelRule::Keep});
}

}  // namespace

void FillAppleTV(TProfileControls& c, const std::string& quality) {
  const bool good = quality == "Good";
  FillAppleLists(c, {{"MPEG4"}, "640 x 480", lists::DeviceVideoBitrates(), good ? 3 : 2, good ? 7 : 5, 0, 4,
                     TChannelRule::Reset});
}

void FillAppleTVh264(TProfileControls& c, const std::string& size) {
  const bool hd = size == "1280 x 720";
  FillAppleLists(c, {{"H264"}, size, lists::H264VideoBitrates(), hd ? 5 : size == "640 x 480" ? 4 : 2, 3, hd ? 3 : 5,
                     5, TChannelRule::Reset});
}

void FilliPhone(TProfileControls& c, const std::string& size) {
  const bool small = size == "480 x 320";
  FillAppleLists(c, {{"MPEG4", "H264"}, size, lists::DeviceVideoBitrates(), small ? 2 : 3, small ? 4 : 7, 0, 4,
                     TChannelRule::Reset});
}

void FillAppleiPod(TProfileControls& c, const std::string& variant) { FillIpodLists(c, variant, "320 x 240", 0, 3); }

void FillAppleiPodTOUCH(TProfileControls& c, const std::string& variant) {
  FillIpodLists(c, variant, "480 x 320", 2, 4);
}

}  // namespace profiles
