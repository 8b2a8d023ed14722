/*
 * The iPod shape at 480 x 320, with video index 2 and audio index 4.
 */
#include "profiles/Profiles.h"

namespace profiles {

void FillAppleiPodTOUCH(TProfileControls& c, const std::string& variant) {
  detail::FillAppleiPodShape(c, variant, {"480 x 320", 2, 4});
}

}  // namespace profiles
