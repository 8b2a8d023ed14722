/*
 * Adapts Qt widgets to the program's interfaces. TQtComboBox forwards each call to its QComboBox,
 * blocking the box's signals around every change so program changes raise no change signal.
 * TStatusPanel asks for its preferred width but may shrink, and TQtScheduler posts each timer to
 * its context's thread.
 */
#include "app/QtControls.h"

#include <algorithm>

#include <QSignalBlocker>
#include <QTimer>

namespace app {

void TDropDownComboBox::showPopup() {
  // Runs before the list opens, so items it fills in are already shown.
  if (OnDropDown) OnDropDown();
  QComboBox::showPopup();
}

QSize TStatusPanel::sizeHint() const { return {width_, QLabel::sizeHint().height()}; }

// Asking for at most 24 pixels lets a narrow window squeeze the panel.
QSize TStatusPanel::minimumSizeHint() const { return {std::min(width_, 24), QLabel::minimumSizeHint().height()}; }

int TQtComboBox::Count() const { return box_->count(); }

std::string TQtComboBox::Item(int index) const {
  return index >= 0 && index < box_->count() ? box_->itemText(index).toStdString() : std::string();
}

void TQtComboBox::Clear() {
  const QSignalBlocker blocker(box_);
  box_->clear();
}

void TQtComboBox::Add(const std::string& item) {
  const QSignalBlocker blocker(box_);
  box_->addItem(QString::fromStdString(item));
}

int TQtComboBox::ItemIndex() const { return box_->currentIndex(); }

void TQtComboBox::SetItemIndex(int index) {
  const QSignalBlocker blocker(box_);
  // An index out of range clears the selection instead of being passed on.
  box_->setCurrentIndex(index >= 0 && index < box_->count() ? index : -1);
}

int TQtComboBox::DropDownCount() const { return box_->maxVisibleItems(); }

// A count below 1 is raised to 1.
void TQtComboBox::SetDropDownCount(int count) { box_->setMaxVisibleItems(count > 0 ? count : 1); }

void TQtScheduler::Schedule(int delayMs, std::function<void()> callback) {
  // The timer is started from the context's own thread, whatever thread asks.
  QObject* context = context_;
  QMetaObject::invokeMethod(
      context,
      [context, delayMs, callback = std::move(callback)]() mutable {
        // A negative delay fires at once; with Context as the timer's context, the callback is
        // dropped if Context is destroyed first.
        QTimer::singleShot(delayMs < 0 ? 0 : delayMs, context, std::move(callback));
      },
      Qt::QueuedConnection);
}

}  // namespace app
