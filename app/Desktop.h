// The window's seams to the desktop: message boxes, the open and folder
// dialogs, opening links and documents, and ending the application. The
// window calls only these, so tests answer them without a user.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace app {

class TDesktop {
 public:
  virtual ~TDesktop() = default;

  // A message box; the result is the button pressed.
  virtual QMessageBox::StandardButton MessageBox(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::Icon icon, QMessageBox::StandardButtons buttons);
  // The open dialog with multiple selection; Filters are Qt name filters, the
  // first selected. Empty when cancelled.
  virtual QStringList GetOpenFileNames(QWidget* parent, const QStringList& filters);
  // The folder browse dialog (folders only). Empty when cancelled.
  virtual QString BrowseForFolder(QWidget* parent, const QString& title, const QString& headline);
  // The system's open action on a web address, a mail address or a document.
  virtual bool OpenUrl(const QUrl& url);
  // Ends the application (leaves the event loop).
  virtual void ExitApplication(int code);
};

// The desktop of the real program.
TDesktop& DefaultDesktop();

}  // namespace app
