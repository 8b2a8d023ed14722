// The About box TFormAbout: the product name and two links, the maker's web
// site and a new mail to its support address.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QToolButton;

namespace app {

class TForm1;

class TFormAbout : public QDialog {
 public:
  explicit TFormAbout(TForm1* form1);

  void FormCreate();
  void Label2Click();
  void Label3Click();
  void SpeedButton1Click();

  QLabel* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QFrame* PanelDemar1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QFrame* PanelDemar2 = nullptr;
  QToolButton* SpeedButton1 = nullptr;

 private:
  TForm1* FForm1;
};

}  // namespace app
