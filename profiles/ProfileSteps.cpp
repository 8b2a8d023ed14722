/*
 * Helpers the profile routines share to refill a combo box and pick an item by its text.
 */
#include "profiles/Profiles.h"

namespace profiles::detail {

void SelectText(IComboBox& combo, const std::string& text) { combo.SetItemIndex(combo.IndexOf(text)); }

void RefillSelecting(IComboBox& combo, const std::vector<std::string>& items, const std::string& selected) {
  // This refills with nothing selected (-1), so an empty Selected leaves no item chosen.
  combo.Refill(items, -1);
  if (!selected.empty()) SelectText(combo, selected);
}

}  // namespace profiles::detail
