// The profiles' combo-box interface over the window's QComboBoxes, a combo
// box that reports when it drops down, and the component's one-shot timer on
// Qt's event loop.
#pragma once

#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QObject>

#include "component/Scheduler.h"
#include "profiles/Controls.h"

namespace app {

// A drop-down list whose OnDropDown runs just before its list opens.
class TDropDownComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> OnDropDown;
  void showPopup() override;
};

// A status bar panel of a preferred width that gives way on a narrow window.
class TStatusPanel : public QLabel {
 public:
  TStatusPanel(int width, QWidget* parent) : QLabel(parent), width_(width) {}
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  int width_;
};

// IComboBox on a QComboBox. Selecting by program raises no change event:
// the window handles the user's choice through QComboBox::activated only.
class TQtComboBox final : public profiles::IComboBox {
 public:
  explicit TQtComboBox(QComboBox* box) : box_(box) {}
  int Count() const override;
  std::string Item(int index) const override;
  void Clear() override;
  void Add(const std::string& item) override;
  int ItemIndex() const override;
  void SetItemIndex(int index) override;
  int DropDownCount() const override;
  void SetDropDownCount(int count) override;
  QComboBox* Box() const { return box_; }

 private:
  QComboBox* box_;
};

// Runs each callback once on the thread of Context (the GUI thread), after
// its delay; callable from any thread.
class TQtScheduler final : public component::IScheduler {
 public:
  explicit TQtScheduler(QObject* context) : context_(context) {}
  void Schedule(int delayMs, std::function<void()> callback) override;

 private:
  QObject* context_;
};

}  // namespace app
