#include "profiles/OutputFormats.h"

#include "profiles/FillComboOutputFormat.h"

namespace profiles {

const TFormatRow* FindOutputFormat(const std::string& caption) {
  for (const auto& row : FormatRows())
    if (caption == row.Caption) return &row;
  return nullptr;
}

bool HasProfileRoutine(int profile) {
  for (const auto& row : FormatRows())
    if (row.Profile == profile) return row.Fill != nullptr;
  return false;
}

void ApplyOutputProfile(TProfileControls& c) {
  const TFormatRow* row = FindOutputFormat(c.ComboOutputFormat->Text());
  if (!row) return;
  c.OutputContainer = row->Container;
  if (row->Fill) row->Fill(c);
}

void ReadOutputProfile(const TProfileControls& c, component::TOutputOptions& options) {
  const TFormatRow* row = FindOutputFormat(c.ComboOutputFormat->Text());
  if (row && row->Read) row->Read(c, options);
}

const TDeviceProfile* SelectedDeviceProfile(const TProfileControls& c) {
  const TFormatRow* row = FindOutputFormat(c.ComboOutputFormat->Text());
  return row ? row->Device : nullptr;
}

bool ComboOutputFormatChange(TProfileControls& c) {
  if (IsSeparator(c.ComboOutputFormat->Text())) {
    c.ComboOutputFormat->SetItemIndex(c.LastOutputFormatIndex);
    return false;
  }
  ApplyOutputProfile(c);
  c.LastOutputFormatIndex = c.ComboOutputFormat->ItemIndex();
  return true;
}

}  // namespace profiles
