// The window in a process of its own, for the batch journal's test (a
// process can be killed mid-batch, a test case cannot):
//   app_batch_child start FOLDER FILE...   converts the files into FOLDER
//   app_batch_child restore                 answers the start-up question Yes
// Every message box is answered Yes (or OK) and its title and text go to
// stdout, one line each ("\n" within a text as " | "); the program ends when
// the window says "All Conversions Completed".
#include <cstdio>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "app/Application.h"
#include "app/Unit1.h"

namespace {

class TAnsweringDesktop final : public app::TDesktop {
 public:
  QMessageBox::StandardButton MessageBox(QWidget*, const QString& title, const QString& text, QMessageBox::Icon,
                                         QMessageBox::StandardButtons buttons) override {
    std::printf("%s: %s\n", title.toUtf8().constData(), QString(text).replace('\n', " | ").toUtf8().constData());
    std::fflush(stdout);
    if (text == "All Conversions Completed") QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  app::NameApplication(application);
  const QStringList arguments = QApplication::arguments().mid(1);
  if (arguments.isEmpty() || (arguments[0] == "start" && arguments.size() < 3)) return 2;

  TAnsweringDesktop desktop;
  app::TForm1 form(desktop);
  if (!form.LibrariesLoaded()) return 1;
  form.show();
  if (arguments[0] == "start") {
    form.AddFiles(arguments.mid(2));
    form.EditOutputFolder->setText(arguments[1]);
    form.ButtonConvert->click();
  }
  return QApplication::exec();
}
