#include "app/ToolTips.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace app {

TToolTipDuration::TToolTipDuration(int milliseconds) : FDuration(milliseconds) {
  QCoreApplication::instance()->installEventFilter(this);
}

bool TToolTipDuration::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Widgets that set a duration of their own, and widgets without a tip
  // (item views, whose tips belong to their items), keep Qt's handling.
  if (!widget || widget->toolTipDuration() >= 0 || widget->toolTip().isEmpty()) return false;
  const auto* help = static_cast<QHelpEvent*>(event);
  QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), FDuration);
  return true;
}

}  // namespace app
