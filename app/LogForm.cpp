/*
 * Builds the log window: a read-only, unwrapped, fixed-width text view above Clear and Close
 * buttons. AppendLine adds one line at a time, and Text returns every line the view still keeps.
 */
#include "app/LogForm.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {
// A long batch keeps its newest lines.
constexpr int kMaxLines = 20000;
}  // namespace

TFormLog::TFormLog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Conversion Log");
  auto* layout = new QVBoxLayout(this);
  Memo = new QPlainTextEdit(this);
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Past this many lines the view drops its oldest ones, so memory stays bounded however long the
  // batch runs.
  Memo->setMaximumBlockCount(kMaxLines);
  Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Stretch factor 1 gives the text view all extra height, keeping the buttons at the bottom.
  layout->addWidget(Memo, 1);
  auto* buttons = new QHBoxLayout;
  ButtonClear = new QPushButton("C&lear", this);
  ButtonClose = new QPushButton("&Close", this);
  // The stretch pushes both buttons to the right edge.
  buttons->addStretch(1);
  buttons->addWidget(ButtonClear);
  buttons->addWidget(ButtonClose);
  layout->addLayout(buttons);
  connect(ButtonClear, &QPushButton::clicked, Memo, &QPlainTextEdit::clear);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);
  resize(680, 360);
}

void TFormLog::AppendLine(const QString& line) { Memo->appendPlainText(line); }

QString TFormLog::Text() const { return Memo->toPlainText(); }

}  // namespace app
