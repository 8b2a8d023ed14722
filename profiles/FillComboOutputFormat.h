// The output format catalogue: the texts of the output format list, in order,
// with separators between the groups.
#pragma once

#include <string>
#include <vector>

#include "profiles/Controls.h"

namespace profiles {

// 14 spaces followed by 41 hyphens.
extern const std::string kSeparatorItem;

// The 20 catalogue items in list order, separators included.
const std::vector<std::string>& CatalogueItems();
// The captions the catalogue offers (the items without the separators).
std::vector<std::string> CatalogueCaptions();

// True when the text holds the separator mark: 14 spaces, then 4 hyphens.
bool IsSeparator(const std::string& text);

// Clears the list, adds the catalogue items, sets the drop-down count to the
// number of items and selects the first.
void FillComboOutputFormat(IComboBox& comboOutputFormat);

}  // namespace profiles
