/*
 * Backs the desktop seams with real Qt dialogs and services: each dialog runs modally and its
 * result becomes a plain value, empty when cancelled. DefaultDesktop hands out one instance, made
 * on first use.
 */
#include "app/Desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>

namespace app {

QMessageBox::StandardButton TDesktop::MessageBox(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, title, text, buttons, parent);
  // exec returns the pressed standard button as an int, so the cast gives it back its type.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QStringList TDesktop::GetOpenFileNames(QWidget* parent, const QStringList& filters) {
  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::ExistingFiles);  // multiple selection, files must exist
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setSizeGripEnabled(true);
  dialog.setNameFilters(filters);
  // An empty filter list has no first entry to preselect.
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString TDesktop::BrowseForFolder(QWidget* parent, const QString& title, const QString& headline) {
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setLabelText(QFileDialog::LookIn, headline);
  // An accepted dialog with no selection also yields an empty path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

bool TDesktop::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void TDesktop::ExitApplication(int code) { QCoreApplication::exit(code); }

TDesktop& DefaultDesktop() {
  // A function-local static, built once on the first call and shared by every caller after it.
  static TDesktop desktop;
  return desktop;
}

}  // namespace app
