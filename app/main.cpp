// quorvane: the desktop batch converter. Files and folders named on the
// command line join the list at start-up ("Open with" from a file manager).
#include <QApplication>

#include "app/Application.h"
#include "app/MediaFiles.h"
#include "app/Unit1.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  app::NameApplication(application);

  app::TForm1 form1;
  if (!form1.LibrariesLoaded()) return 1;
  form1.show();
  form1.AddFiles(app::PathsFromArguments(QApplication::arguments().mid(1)));
  return QApplication::exec();
}
