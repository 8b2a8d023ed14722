// The Vista font adjustment of the original Windows program. This platform
// has no Windows version to ask: IsVistaOrLater is false, so UseVistaFont
// never runs and the windows keep Qt's default application font.
#pragma once

class QWidget;

namespace app {

bool IsVistaOrLater();
// Switches the form to "Segoe UI", one point larger, when that font is
// installed and the form does not use it yet.
void UseVistaFont(QWidget& form);

}  // namespace app
