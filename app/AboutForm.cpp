/*
 * Builds a fixed-size, always-on-top About dialog: an icon and a bold product name, two link
 * labels framed by sunken separators, and an OK button. The link labels run their callbacks when
 * the mouse is released over them. Those callbacks open the web site constant, or a mailto URL for
 * the support address, through the main form's desktop object. OK accepts the dialog. The
 * constructor ends with FormCreate, so that call sees every widget already in place.
 */
#include "app/AboutForm.h"

#include <functional>

#include <QApplication>
#include <QMouseEvent>
#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Links.h"
#include "app/Unit1.h"
#include "app/Vista.h"

namespace app {

namespace {

// A label that looks and acts like a link: blue, underlined, hand cursor.
class TLinkLabel : public QLabel {
 public:
  // The link look comes from font and style sheet only. The callback is stored and run later by
  // mouseReleaseEvent.
  TLinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {
    QFont font = this->font();
    font.setUnderline(true);
    setFont(font);
    setStyleSheet("color: blue;");
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Runs after the base handling on every release the label receives, whatever the button. An
  // empty callback is skipped.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

// Returns a 2-pixel-high sunken horizontal line owned by the parent. The fixed height keeps the
// layout from stretching it.
QFrame* SunkenLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setLineWidth(1);
  line->setFixedHeight(2);
  return line;
}

}  // namespace

// The main form is both the Qt parent, which owns the dialog, and the object the link clicks go
// through, so it must outlive the dialog.
TFormAbout::TFormAbout(TForm1* form1) : QDialog(form1), FForm1(form1) {
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(10);

  Image1 = new QLabel(this);
  // Falls back to the style's standard media-play icon when the application has no window icon, so
  // the image label is never blank.
  const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_MediaPlay)
                                                         : QApplication::windowIcon();
  Image1->setPixmap(icon.pixmap(32, 32));
  Image1->setFixedSize(32, 32);
  Label1 = new QLabel("Quorvane 4.0", this);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  auto* head = new QHBoxLayout;
  head->addWidget(Image1);
  head->addSpacing(8);
  head->addWidget(Label1, 1);
  layout->addLayout(head);

  PanelDemar1 = SunkenLine(this);
  layout->addWidget(PanelDemar1);
  // The lambdas capture this; the labels are children of the dialog and are destroyed with it.
  Label2 = new TLinkLabel("Visit Vantrelle Website  for More Softwares ", this, [this] { Label2Click(); });
  Label3 = new TLinkLabel("Contact Support Department", this, [this] { Label3Click(); });
  layout->addWidget(Label2, 0, Qt::AlignHCenter);
  layout->addWidget(Label3, 0, Qt::AlignHCenter);
  PanelDemar2 = SunkenLine(this);
  layout->addWidget(PanelDemar2);

  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setText("OK");
  SpeedButton1->setFont(bold);
  SpeedButton1->setMinimumWidth(80);
  layout->addWidget(SpeedButton1, 0, Qt::AlignHCenter);
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

  // Takes the larger of each dimension: a size hint of 300x280 gives 370x280. The text is not
  // clipped, and the dialog never shrinks below 370x260 or resizes.
  setFixedSize(QSize(370, 260).expandedTo(sizeHint()));
  // Called last, after every widget and the final size exist.
  FormCreate();
}

void TFormAbout::FormCreate() {
  if (IsVistaOrLater()) UseVistaFont(*this);
}

void TFormAbout::Label2Click() { FForm1->Desktop().OpenUrl(QUrl(kWebSite)); }

// The mailto scheme makes the desktop open a new mail addressed to the support constant.
void TFormAbout::Label3Click() { FForm1->Desktop().OpenUrl(QUrl(QString("mailto:") + kSupportMail)); }

// accept closes the dialog with the Accepted result.
void TFormAbout::SpeedButton1Click() { accept(); }

}  // namespace app
