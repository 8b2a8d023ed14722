// The Additional Options dialog TForm4 and the five settings the program
// keeps between sessions, in QSettings ("Vantrelle", "Quorvane").
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace app {

class TForm1;

class TForm4 : public QDialog {
 public:
  // Creating the dialog restores the saved settings into it and the main window.
  explicit TForm4(TForm1* form1);

  void FormCreate();
  // Reads the five values into the controls. A value missing or of another
  // type ends reading there and rewrites all five from the controls.
  void LoadSettings();
  // Writes the five values from the controls; errors are ignored.
  void SaveSettings();
  void SpinEdit1Change();
  void Button1Click();

  QCheckBox* CheckBoxOverWrite = nullptr;
  QSpinBox* SpinEdit1 = nullptr;
  QPushButton* Button1 = nullptr;

 private:
  TForm1* FForm1;
};

}  // namespace app
