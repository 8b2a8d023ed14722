// The maker's web site and support address, opened by the About box and the
// Help menu.
#pragma once

namespace app {

inline constexpr const char* kWebSite = "https://www.vantrelle.com/";
inline constexpr const char* kSupportMail = "support@vantrelle.com";

}  // namespace app
