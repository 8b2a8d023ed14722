// Tool tips of every window of the application stay up this long (the hints
// are long): an application-wide filter shows them with the duration unless a
// widget sets its own.
#pragma once

#include <QObject>

namespace app {

inline constexpr int kToolTipDurationMs = 30000;

class TToolTipDuration : public QObject {
 public:
  // Installs itself on the application; removed when destroyed.
  explicit TToolTipDuration(int milliseconds = kToolTipDurationMs);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int FDuration;
};

}  // namespace app
