/*
 * Sets the application name, organisation and window icon, using the style's standard media-play
 * icon instead of an image resource.
 */
#include "app/Application.h"

#include <QApplication>
#include <QStyle>

namespace app {

void NameApplication(QApplication& application) {
  QApplication::setApplicationName("Quorvane");
  QApplication::setOrganizationName("Vantrelle");
  QApplication::setWindowIcon(application.style()->standardIcon(QStyle::SP_MediaPlay));
}

}  // namespace app
