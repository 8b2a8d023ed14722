// The conversion log: the component's log lines and the window's own notes
// on each file, in a window of its own that the View menu shows.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace app {

class TFormLog : public QDialog {
 public:
  explicit TFormLog(QWidget* parent);

  void AppendLine(const QString& line);
  QString Text() const;

  QPlainTextEdit* Memo = nullptr;
  QPushButton* ButtonClear = nullptr;
  QPushButton* ButtonClose = nullptr;
};

}  // namespace app
