/*
 * Builds the non-modal, stay-on-top Additional Options dialog and moves settings between QSettings
 * and controls on both this dialog and the main window it is given. The constructor lays out the
 * widgets and wires the spin box and Done button, then calls FormCreate, which loads settings and
 * swallows any failure. LoadSettings reads values in a fixed order. The first missing or
 * non-integer value stops the rest and calls SaveSettings, which writes every value back from the
 * current controls. VerifyOutputs is read after that, outside the try, so it is restored either
 * way.
 */
#include "app/Unit4.h"

#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/Unit1.h"
#include "app/Vista.h"

namespace app {

namespace {

// Value names, in the order they are written.
constexpr const char* kOutputFolder = "Output Folder";
constexpr const char* kComboOutputFormat = "ComboOutputFormat";
constexpr const char* kOverwrite = "Overwrite";
constexpr const char* kDropDownItems = "DropDownItems";
constexpr const char* kLetterBox = "LetterBox";
// Kept beside the five, read on its own: missing (a settings file of an
// earlier version) means on.
constexpr const char* kVerifyOutputs = "VerifyOutputs";
constexpr const char* kCopyFitting = "CopyFitting";

// A 32-bit integer value; missing or not an integer is an error.
int ReadInteger(const QSettings& settings, const char* name) {
  const QVariant value = settings.value(name);
  bool ok = false;
  // A missing or null value leaves ok false, so it throws just as text that toInt cannot parse
  // does; "12" gives 12, "abc" throws.
  const int number = value.isValid() && !value.isNull() ? value.toInt(&ok) : 0;
  if (!ok) throw std::runtime_error(std::string("Invalid data type for '") + name + "'");
  return number;
}

}  // namespace

TForm4::TForm4(TForm1* form1) : QDialog(form1), FForm1(form1) {
  setWindowTitle("Additional Options");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(false);

  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(" Additional Options ", this);
  auto* groupLayout = new QVBoxLayout(group);
  CheckBoxOverWrite = new QCheckBox("Overwrite Existing File With The Same Name", group);
  CheckBoxOverWrite->setChecked(false);
  groupLayout->addWidget(CheckBoxOverWrite);
  auto* items = new QHBoxLayout;
  SpinEdit1 = new QSpinBox(group);
  // The range clamps any loaded DropDownItems count: a stored 100 shows as 47.
  SpinEdit1->setRange(26, 47);
  SpinEdit1->setValue(27);
  items->addWidget(SpinEdit1);
  items->addWidget(new QLabel(" Drop Down Items in Output Format List", group), 1);
  groupLayout->addLayout(items);
  groupLayout->addStretch(1);
  layout->addWidget(group, 1);
  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton("Done", this);
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  layout->addLayout(buttons);
  // The size is at least 408x247 and larger only if the layout needs more.
  setFixedSize(QSize(408, 247).expandedTo(sizeHint()));

  // Connected before FormCreate, so a loaded count that differs from 27 also reaches the output
  // format list through SpinEdit1Change.
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { SpinEdit1Change(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  FormCreate();
}

void TForm4::FormCreate() {
  if (IsVistaOrLater()) UseVistaFont(*this);
  try {
    LoadSettings();
  } catch (...) {
  }
}

void TForm4::LoadSettings() {
  QSettings settings("Vantrelle", "Quorvane");
  try {
    FForm1->EditOutputFolder->setText(settings.value(kOutputFolder).toString());
    if (const int index = ReadInteger(settings, kComboOutputFormat); index >= 0)
      FForm1->Profile.ComboOutputFormat->SetItemIndex(index);
    CheckBoxOverWrite->setChecked(ReadInteger(settings, kOverwrite) != 0);
    if (const int count = ReadInteger(settings, kDropDownItems); count >= 0) SpinEdit1->setValue(count);
    if (const int index = ReadInteger(settings, kLetterBox); index >= 0)
      FForm1->ComboLetterBox->setCurrentIndex(index < FForm1->ComboLetterBox->count() ? index : -1);
    FForm1->CopyFitting1->setChecked(ReadInteger(settings, kCopyFitting) > 0);
  } catch (...) {
    // Values read before the failure are already applied, and the rest keep their current state;
    // rewriting them all lets the next load find valid entries.
    SaveSettings();
  }
  // With default 1 a missing value checks the option; a stored value that is not a number converts
  // to 0 and unchecks it.
  FForm1->VerifyOutputs1->setChecked(settings.value(kVerifyOutputs, 1).toInt() != 0);
}

void TForm4::SaveSettings() {
  QSettings settings("Vantrelle", "Quorvane");
  settings.setValue(kOutputFolder, FForm1->EditOutputFolder->text());
  settings.setValue(kComboOutputFormat, FForm1->ComboOutputFormat->currentIndex());
  settings.setValue(kOverwrite, CheckBoxOverWrite->isChecked() ? 1 : 0);
  settings.setValue(kDropDownItems, SpinEdit1->value());
  settings.setValue(kLetterBox, FForm1->ComboLetterBox->currentIndex());
  settings.setValue(kVerifyOutputs, FForm1->VerifyOutputs1->isChecked() ? 1 : 0);
  settings.setValue(kCopyFitting, FForm1->CopyFitting1->isChecked() ? 1 : 0);
  settings.sync();  // a failed write is not reported
}

void TForm4::SpinEdit1Change() { FForm1->Profile.ComboOutputFormat->SetDropDownCount(SpinEdit1->value()); }

void TForm4::Button1Click() { close(); }

}  // namespace app
