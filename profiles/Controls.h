// The combo boxes that the output profiles fill and read, as a small
// interface both front ends implement (the window's Qt combo boxes, and the
// plain in-memory set of the command line and the tests), and the window's
// state that the profiles own.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace profiles {

// A drop-down list: items, the selected index (-1 for none) and its text.
class IComboBox {
 public:
  virtual ~IComboBox() = default;
  virtual int Count() const = 0;
  virtual std::string Item(int index) const = 0;
  // Removes every item; nothing is selected afterwards.
  virtual void Clear() = 0;
  virtual void Add(const std::string& item) = 0;
  virtual int ItemIndex() const = 0;
  // An index outside the items selects nothing. Raises no change event.
  virtual void SetItemIndex(int index) = 0;
  // The number of lines shown when the list drops down.
  virtual int DropDownCount() const = 0;
  virtual void SetDropDownCount(int count) = 0;

  // The selected item's text; empty when nothing is selected.
  std::string Text() const;
  std::vector<std::string> Items() const;
  // Clear, add Items in order, select Index.
  void Refill(const std::vector<std::string>& items, int index);
  // The index of the item with exactly this text, -1 when there is none.
  int IndexOf(const std::string& text) const;
};

// The window's controls and state that the profiles work on. Every pointer
// is set by the front end before any profile routine runs.
struct TProfileControls {
  IComboBox* ComboOutputFormat = nullptr;
  IComboBox* ComboVideoCodec = nullptr;
  IComboBox* ComboVideoSize = nullptr;
  IComboBox* ComboVideoBitrate = nullptr;
  IComboBox* ComboVideoFramerate = nullptr;
  IComboBox* ComboAudioCodec = nullptr;
  IComboBox* ComboAudioBitrate = nullptr;
  IComboBox* ComboAudioChannels = nullptr;
  IComboBox* ComboSamplingRate = nullptr;
  IComboBox* ComboAspectRatio = nullptr;

  // The container code of the format row applied last ("MP4", "AAC", ...).
  std::string OutputContainer;
  // The last catalogue index chosen that was not a separator.
  int LastOutputFormatIndex = 0;
};

// The window's lists before any profile is applied: the design-time contents
// of the video and audio combo boxes, the channel and aspect lists, and the
// catalogue with its first entry selected. Both front ends start from these.
void FillInitialLists(TProfileControls& controls);

// A plain in-memory combo box.
class TMemoryComboBox final : public IComboBox {
 public:
  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Item(int index) const override;
  void Clear() override;
  void Add(const std::string& item) override { items_.push_back(item); }
  int ItemIndex() const override { return index_; }
  void SetItemIndex(int index) override { index_ = index >= 0 && index < Count() ? index : -1; }
  int DropDownCount() const override { return dropDownCount_; }
  void SetDropDownCount(int count) override { dropDownCount_ = count; }

 private:
  std::vector<std::string> items_;
  int index_ = -1;
  int dropDownCount_ = 8;
};

// The in-memory set of the command line and the tests, holding the window's
// initial lists from construction on.
class TMemoryControls : public TProfileControls {
 public:
  TMemoryControls();
  TMemoryControls(const TMemoryControls&) = delete;
  TMemoryControls& operator=(const TMemoryControls&) = delete;

  TMemoryComboBox OutputFormat, VideoCodec, VideoSize, VideoBitrate, VideoFramerate, AudioCodec, AudioBitrate,
      AudioChannels, SamplingRate, AspectRatio;
};

}  // namespace profiles
