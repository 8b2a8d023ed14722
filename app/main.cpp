// quorvane: the desktop batch converter.
#include <QApplication>
#include <QStyle>

#include "app/Unit1.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Quorvane");
  QApplication::setApplicationDisplayName("Quorvane");
  QApplication::setOrganizationName("Vantrelle");
  QApplication::setWindowIcon(application.style()->standardIcon(QStyle::SP_MediaPlay));

  app::TForm1 form1;
  if (!form1.LibrariesLoaded()) return 1;
  form1.show();
  return QApplication::exec();
}
