// The file list: adding files through the open dialog and the probe, the
// row cells, Remove, Clear All, Check All and Uncheck All; files dropped on
// the window or named on the command line.
#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

#include "app/LogForm.h"
#include "app/MediaFiles.h"
#include "app/Unit1.h"
#include "profiles/RowTexts.h"

Q_DECLARE_METATYPE(component::TSourceFacts)

namespace app {

int TForm1::RowCount() const { return ListView1->topLevelItemCount(); }

QString TForm1::Cell(int row, int column) const {
  const QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr;
  return item ? item->text(column) : QString();
}

void TForm1::SetCell(int row, int column, const QString& text) {
  if (QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr)
    item->setText(column, text);
}

bool TForm1::RowChecked(int row) const {
  const QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr;
  return item && item->checkState(colFileName) == Qt::Checked;
}

void TForm1::SetRowChecked(int row, bool checked) {
  if (QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr)
    item->setCheckState(colFileName, checked ? Qt::Checked : Qt::Unchecked);
}

void TForm1::ClearProgressCells() {
  for (int row = 0; row < RowCount(); ++row) {
    SetCell(row, colProgress, QString());
    SetCell(row, colFrames, QString());
    SetRowReason(row, QString());
    SetRowWarned(row, false);
    SetRowVerified(row, QString());
  }
}

namespace {
// Where a row keeps its reason and its read-back's verdict (in the "Progress" cell).
constexpr int kReasonRole = Qt::UserRole + 1;
constexpr int kVerifiedRole = Qt::UserRole + 2;
}  // namespace

void TForm1::SetRowReason(int row, const QString& reason) {
  QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr;
  if (!item) return;
  item->setData(colProgress, kReasonRole, reason);
  ShowRowToolTip(row);
}

void TForm1::SetRowVerified(int row, const QString& verified) {
  QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr;
  if (!item) return;
  item->setData(colProgress, kVerifiedRole, verified);
  ShowRowToolTip(row);
}

// The probe's numbers ride with the row's file name cell.
void TForm1::SetRowSource(int row, const component::TSourceFacts& source) {
  if (QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr)
    item->setData(colFileName, Qt::UserRole, QVariant::fromValue(source));
}

component::TSourceFacts TForm1::RowSource(int row) const {
  const QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr;
  const QVariant source = item ? item->data(colFileName, Qt::UserRole) : QVariant();
  return source.canConvert<component::TSourceFacts>() ? source.value<component::TSourceFacts>()
                                                      : component::TSourceFacts();
}

// The reason and the verdict show as the row's tool tip; the file name cell keeps its path first.
void TForm1::ShowRowToolTip(int row) {
  QTreeWidgetItem* item = ListView1->topLevelItem(row);
  QStringList lines;
  for (const QString& line : {RowReason(row), RowVerified(row)})
    if (!line.isEmpty()) lines << line;
  const QString tip = lines.join('\n');
  const QString caption = item->text(colFileName);
  item->setToolTip(colFileName, tip.isEmpty() ? caption : caption + "\n" + tip);
  for (int column = colVideoSize; column < kListColumns; ++column) item->setToolTip(column, tip);
}

QString TForm1::RowReason(int row) const {
  const QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr;
  return item ? item->data(colProgress, kReasonRole).toString() : QString();
}

QString TForm1::RowVerified(int row) const {
  const QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr;
  return item ? item->data(colProgress, kVerifiedRole).toString() : QString();
}

// The mark is the style's warning icon beside the "Progress" text, which stays "Done".
void TForm1::SetRowWarned(int row, bool warned) {
  QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr;
  if (!item) return;
  item->setIcon(colProgress, warned ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
  item->setData(colProgress, Qt::UserRole, warned);
}

bool TForm1::RowWarned(int row) const {
  const QTreeWidgetItem* item = row >= 0 && row < RowCount() ? ListView1->topLevelItem(row) : nullptr;
  return item && item->data(colProgress, Qt::UserRole).toBool();
}

QTreeWidgetItem* TForm1::AddRow(const QString& caption, const std::array<QString, 4>& cells,
                                const QString& progress) {
  auto* item = new QTreeWidgetItem(ListView1);
  item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
  item->setText(colFileName, caption);
  item->setToolTip(colFileName, caption);
  item->setCheckState(colFileName, Qt::Checked);
  for (int i = 0; i < 4; ++i) item->setText(colVideoSize + i, cells[static_cast<size_t>(i)]);
  item->setText(colProgress, progress);
  for (int column = colVideoSize; column < kListColumns; ++column) item->setTextAlignment(column, Qt::AlignCenter);
  return item;
}

void TForm1::ButtonAddFileClick() {
  if (Converting || AddingFiles) return;
  Converter->ClearTaskList();
  ClearProgressCells();
  AddingFiles = true;
  try {
    AddFilesToList();
  } catch (...) {
  }
  AddingFiles = false;
}

void TForm1::AddFiles(const QStringList& paths) {
  if (BatchRunning() || AddingFiles || paths.isEmpty()) return;
  Converter->ClearTaskList();
  ClearProgressCells();
  AddingFiles = true;
  try {
    AddFileRows(MediaFilesOf(paths));
  } catch (...) {
  }
  AddingFiles = false;
}

void TForm1::AddFilesToList() { AddFileRows(FDesktop.GetOpenFileNames(this, OpenDialogNameFilters())); }

void TForm1::AddFileRows(const QStringList& files) {
  try {
    for (const QString& file : files) {
      // With "Copy Files That Already Fit" checked, the same probe reads the
      // streams' facts a copy is decided from.
      const profiles::TRowTexts texts =
          profiles::ProbeRow(Converter->Probe(), file.toStdString(), CopyFitting1->isChecked());
      QTreeWidgetItem* item;
      if (texts.Probed) {
        item = AddRow(file,
                      {QString::fromStdString(texts.VideoSize), QString::fromStdString(texts.FrameRate),
                       QString::fromStdString(texts.Duration), QString::fromStdString(Profile.OutputContainer)},
                      QString());
        SetRowSource(RowCount() - 1, texts.Source);
      } else {
        // The probe's text is the row's tool tip, not a cell.
        item = AddRow(file, {}, "Error");
        const QString reason = texts.ProbeError.empty() ? QString("The file could not be read")
                                                        : QString::fromStdString(texts.ProbeError);
        SetRowReason(RowCount() - 1, reason);
        Log(file + ": " + reason);
      }
      ListView1->scrollToItem(item);
      // The window repaints and the user may press buttons between files.
      QApplication::processEvents();
    }
  } catch (...) {
    // An error (a media library not loaded) ends adding; the rows stay.
  }
  AddingFiles = false;
}

void TForm1::DeleteSelectedItem1Click() {
  if (AddingFiles) return;
  qDeleteAll(ListView1->selectedItems());
}

void TForm1::ClearAllItems1Click() {
  if (AddingFiles || Converting) return;
  Converter->ClearTaskList();
  ListView1->clear();
  JournalClosed();  // the list the journal kept is gone by the user's choice
}

void TForm1::CheckAllItems1Click() {
  for (int row = 0; row < RowCount(); ++row) SetRowChecked(row, true);
}

void TForm1::UncheckAllItems1Click() {
  for (int row = 0; row < RowCount(); ++row) SetRowChecked(row, false);
}

}  // namespace app
