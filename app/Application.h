// The application's identity, set once at start-up: its name and organisation
// (where the settings live) and its icon. No display name is set: Qt would
// append it to every window title ("Information - Quorvane"); the titles
// stand alone.
#pragma once

class QApplication;

namespace app {

void NameApplication(QApplication& application);

}  // namespace app
