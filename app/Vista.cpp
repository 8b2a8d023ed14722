/*
 * Chooses whether to give a window a larger Segoe UI font; IsVistaOrLater returns false here, so
 * UseVistaFont always returns at its first check.
 */
#include "app/Vista.h"

#include <QFontDatabase>
#include <QWidget>

namespace app {

bool IsVistaOrLater() { return false; }

void UseVistaFont(QWidget& form) {
  if (!IsVistaOrLater()) return;
  QFont font = form.font();
  if (font.family().compare("Segoe UI", Qt::CaseInsensitive) == 0) return;
  if (!QFontDatabase::families().contains("Segoe UI", Qt::CaseInsensitive)) return;
  font.setPointSize(font.pointSize() + 1);
  font.setFamily("Segoe UI");
  form.setFont(font);
}

}  // namespace app
