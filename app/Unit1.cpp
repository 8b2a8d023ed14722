#include "app/Unit1.h"

#include <algorithm>
#include <clocale>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/AboutForm.h"
#include "app/Links.h"
#include "app/LogForm.h"
#include "app/Unit4.h"
#include "app/Vista.h"
#include "profiles/FillComboOutputFormat.h"
#include "profiles/OutputFormats.h"
#include "profiles/Volume.h"

namespace app {

namespace {

QToolButton* SpeedButton(QWidget* parent, const QString& caption, const QString& hint, QStyle::StandardPixmap icon,
                         bool bold) {
  auto* button = new QToolButton(parent);
  button->setText(caption);
  if (!hint.isEmpty()) button->setToolTip(hint);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setAutoRaise(true);  // flat
  button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  button->setIconSize(QSize(20, 20));
  if (bold) {
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
  }
  return button;
}

QComboBox* DropDownList(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(false);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(5);
  return combo;
}

}  // namespace

TForm1::TForm1(TDesktop& desktop, QWidget* parent) : QMainWindow(parent), FDesktop(desktop), FScheduler(this) {
  CreateControls();
  CreateMenus();
  FormCreate();
  if (!FLibrariesLoaded) return;
  // Program start: the main window, then the About box, then the Additional
  // Options dialog, whose creation restores the saved settings.
  FormAbout = new TFormAbout(this);
  Form4 = new TForm4(this);
  FormLog = new TFormLog(this);
}

TForm1::~TForm1() {
  // The tasks end before the window's members go; their late notices are
  // queued calls on this window, which Qt drops with it.
  if (Converter) {
    DetachConverterEvents();
    Converter->StopAllTasks();
    Converter.reset();
  }
}

void TForm1::CreateControls() {
  setWindowTitle("Quorvane");
  // The controls scroll when the window is made smaller than they need (a
  // small screen at a large scaling); otherwise the file list takes the room.
  ScrollControls = new QScrollArea(this);
  ScrollControls->setFrameShape(QFrame::NoFrame);
  ScrollControls->setWidgetResizable(true);
  auto* central = new QWidget(ScrollControls);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(5);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  ButtonAddFile = SpeedButton(central, "Add Files", "Add Files to Convert", QStyle::SP_FileDialogNewFolder, true);
  ButtonAddFile->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  ButtonRemove =
      SpeedButton(central, "Remove", "Remove A Single File From List", QStyle::SP_DialogDiscardButton, true);
  ButtonClear = SpeedButton(central, "Clear All ", "Clear All Files Listed", QStyle::SP_DialogResetButton, true);
  ButtonStopConvert = SpeedButton(central, "Stop Convert", "Stop Conversion", QStyle::SP_MediaStop, true);
  ButtonConvert = SpeedButton(central, "Convert Now !", "Start Conversion", QStyle::SP_MediaPlay, true);
  // Keys of the window; a disabled button ignores its key as it ignores a click.
  ButtonRemove->setShortcut(QKeySequence::Delete);
  ButtonStopConvert->setShortcut(Qt::Key_Escape);
  for (QToolButton* button : {ButtonAddFile, ButtonRemove, ButtonClear, ButtonStopConvert, ButtonConvert})
    buttons->addWidget(button);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  ListView1 = new QTreeWidget(central);
  ListView1->setColumnCount(kListColumns);
  ListView1->setHeaderLabels({"Video File Name", "Video Size", "FrameRate", "Duration", "Output", "Progress", "Frames"});
  // The design's widths, widened where this platform's font needs more room
  // for the header or a typical cell. The file name takes what the others
  // leave, so all columns fit without a horizontal scroll bar.
  const int widths[kListColumns] = {300, 90, 90, 60, 65, 57, 60};
  const char* samples[kListColumns] = {"", "1920x1080", "FrameRate", "100:00:00", "Output", "Progress", "Frames"};
  const QFontMetrics metrics(ListView1->font());
  for (int column = 0; column < kListColumns; ++column) {
    ListView1->setColumnWidth(column, std::max(widths[column], metrics.horizontalAdvance(samples[column]) + 16));
    if (column > 0) ListView1->headerItem()->setTextAlignment(column, Qt::AlignCenter);
  }
  ListView1->header()->setStretchLastSection(false);
  ListView1->header()->setSectionResizeMode(colFileName, QHeaderView::Stretch);
  ListView1->header()->setMinimumSectionSize(metrics.horizontalAdvance("Frames") + 12);
  ListView1->setRootIsDecorated(false);
  ListView1->setItemsExpandable(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView1->setTextElideMode(Qt::ElideMiddle);
  // Grid lines between the cells of the report view; the selected row on the
  // highlight colour, so its text (drawn in the highlighted-text colour)
  // stays readable. The text colour itself is left alone: the check box's
  // mark is drawn in it.
  ListView1->setStyleSheet(
      "QTreeWidget::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
      "QTreeWidget::item:selected { background: palette(highlight); }");
  layout->addWidget(ListView1, 1);

  auto* output = new QGridLayout;
  output->setHorizontalSpacing(6);
  output->addWidget(new QLabel("Output Format : ", central), 0, 0);
  ComboOutputFormat = new TDropDownComboBox(central);
  ComboOutputFormat->setEditable(false);
  output->addWidget(ComboOutputFormat, 0, 1, 1, 2);
  output->addWidget(new QLabel("Output Folder : ", central), 1, 0);
  EditOutputFolder = new QLineEdit(central);
  EditOutputFolder->setReadOnly(true);
  EditOutputFolder->setEnabled(false);
  output->addWidget(EditOutputFolder, 1, 1);
  ButtonBrowseForFolder = SpeedButton(central, QString(), "Browse For Folder", QStyle::SP_DirOpenIcon, false);
  output->addWidget(ButtonBrowseForFolder, 1, 2);
  output->setColumnStretch(1, 1);
  layout->addLayout(output);

  auto group = [central](const QString& title) {
    auto* box = new QGroupBox(title, central);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(1, 1);
    return std::pair{box, grid};
  };
  auto addRow = [](QGridLayout* grid, const QString& label, QWidget* control) {
    const int row = grid->rowCount() == 1 && !grid->itemAtPosition(0, 0) ? 0 : grid->rowCount();
    grid->addWidget(new QLabel(label, control->parentWidget()), row, 0);
    grid->addWidget(control, row, 1);
  };

  auto* groups = new QHBoxLayout;
  groups->setSpacing(6);
  auto [video, videoGrid] = group(" Video Settings ");
  ComboVideoCodec = DropDownList(video);
  ComboVideoSize = DropDownList(video);
  ComboVideoBitrate = DropDownList(video);
  ComboVideoFramerate = DropDownList(video);
  addRow(videoGrid, "Video Codec : ", ComboVideoCodec);
  addRow(videoGrid, "Video Size : ", ComboVideoSize);
  addRow(videoGrid, "Video Bitrate : ", ComboVideoBitrate);
  addRow(videoGrid, "Video Framerate : ", ComboVideoFramerate);
  groups->addWidget(video);

  auto [audio, audioGrid] = group(" Audio Settings ");
  ComboAudioCodec = DropDownList(audio);
  ComboAudioBitrate = DropDownList(audio);
  ComboAudioChannels = DropDownList(audio);
  ComboSamplingRate = DropDownList(audio);
  addRow(audioGrid, "Audio Codec : ", ComboAudioCodec);
  addRow(audioGrid, "Audio Bitrate :", ComboAudioBitrate);
  addRow(audioGrid, "Audio Channels :", ComboAudioChannels);
  addRow(audioGrid, "Sampling Rate : ", ComboSamplingRate);
  groups->addWidget(audio);

  auto [general, generalGrid] = group(" General Settings ");
  ComboLetterBox = DropDownList(general);
  ComboLetterBox->setToolTip("Add a letterbox to keep video aspect ratio");
  ComboAspectRatio = DropDownList(general);
  addRow(generalGrid, "Video Zoom : ", ComboLetterBox);
  addRow(generalGrid, "Aspect Ratio : ", ComboAspectRatio);
  auto* volume = new QWidget(general);
  auto* volumeLayout = new QHBoxLayout(volume);
  volumeLayout->setContentsMargins(0, 0, 0, 0);
  TrackBar1 = new QSlider(Qt::Horizontal, volume);
  TrackBar1->setRange(0, 10);
  TrackBar1->setPageStep(1);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setTickInterval(1);
  // The hint exists but is not shown (hints are off for the track bar).
  TrackBar1->setProperty("hint", "100% is the original video volume");
  LabelVolume = new QLabel("100%", volume);
  LabelVolume->setMinimumWidth(LabelVolume->fontMetrics().horizontalAdvance("200%") + 4);
  volumeLayout->addWidget(TrackBar1, 1);
  volumeLayout->addWidget(LabelVolume);
  addRow(generalGrid, "Volume : ", volume);
  groups->addWidget(general);
  layout->addLayout(groups);

  auto* progress = new QHBoxLayout;
  ProgressBar1 = new QProgressBar(central);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ButtonStopSmall = SpeedButton(central, "Stop", QString(), QStyle::SP_MediaStop, false);
  ButtonStopSmall->setToolButtonStyle(Qt::ToolButtonTextOnly);
  progress->addWidget(ProgressBar1, 1);
  progress->addWidget(ButtonStopSmall);
  layout->addLayout(progress);
  ScrollControls->setWidget(central);
  setCentralWidget(ScrollControls);

  StatusBar1 = new QStatusBar(this);
  const int panelWidths[3] = {150, 300, 50};
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new TStatusPanel(panelWidths[i], StatusBar1);
    StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(StatusPanels[i]);
  }
  StatusPanels[0]->setText("Ready");
  setStatusBar(StatusBar1);

  FCombos = {std::make_unique<TQtComboBox>(ComboOutputFormat), std::make_unique<TQtComboBox>(ComboVideoCodec),
             std::make_unique<TQtComboBox>(ComboVideoSize),    std::make_unique<TQtComboBox>(ComboVideoBitrate),
             std::make_unique<TQtComboBox>(ComboVideoFramerate), std::make_unique<TQtComboBox>(ComboAudioCodec),
             std::make_unique<TQtComboBox>(ComboAudioBitrate), std::make_unique<TQtComboBox>(ComboAudioChannels),
             std::make_unique<TQtComboBox>(ComboSamplingRate), std::make_unique<TQtComboBox>(ComboAspectRatio)};
  Profile.ComboOutputFormat = FCombos[0].get();
  Profile.ComboVideoCodec = FCombos[1].get();
  Profile.ComboVideoSize = FCombos[2].get();
  Profile.ComboVideoBitrate = FCombos[3].get();
  Profile.ComboVideoFramerate = FCombos[4].get();
  Profile.ComboAudioCodec = FCombos[5].get();
  Profile.ComboAudioBitrate = FCombos[6].get();
  Profile.ComboAudioChannels = FCombos[7].get();
  Profile.ComboSamplingRate = FCombos[8].get();
  Profile.ComboAspectRatio = FCombos[9].get();
  // The design-time contents, shown until a profile is applied.
  profiles::FillInitialLists(Profile);

  connect(ButtonAddFile, &QToolButton::clicked, this, [this] { ButtonAddFileClick(); });
  connect(ButtonRemove, &QToolButton::clicked, this, [this] { DeleteSelectedItem1Click(); });
  connect(ButtonClear, &QToolButton::clicked, this, [this] { ClearAllItems1Click(); });
  connect(ButtonStopConvert, &QToolButton::clicked, this, [this] { ButtonStopConvertClick(); });
  connect(ButtonConvert, &QToolButton::clicked, this, [this] { ButtonConvertClick(); });
  connect(ButtonBrowseForFolder, &QToolButton::clicked, this, [this] { ButtonBrowseForFolderClick(); });
  connect(ButtonStopSmall, &QToolButton::clicked, this, [this] { ButtonStopSmallClick(); });
  // Only the user's choice is a change; selecting by program raises none.
  connect(ComboOutputFormat, &QComboBox::activated, this, [this] { ComboOutputFormatChange(); });
  ComboOutputFormat->OnDropDown = [this] { ComboOutputFormatDropDown(); };
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
}

// Captions carry their mnemonic ("&"), which underlines a letter and leaves
// the text as it reads.
void TForm1::CreateMenus() {
  QMenuBar* bar = menuBar();
  MenuFile = bar->addMenu("&File");
  AddFiles1 = MenuFile->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), "&Add Files");
  AddFiles1->setShortcut(QKeySequence::Open);
  MenuFile->addSeparator();
  Convert1 = MenuFile->addAction(style()->standardIcon(QStyle::SP_MediaPlay), "&Convert");
  Convert1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  MenuFile->addSeparator();
  Exit1 = MenuFile->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), "E&xit");
  // The log stays at hand during a batch, when the other menus are disabled.
  MenuView = bar->addMenu("&View");
  ConversionLog1 = MenuView->addAction("Conversion &Log");
  ConversionLog1->setShortcut(Qt::CTRL | Qt::Key_L);
  MenuOptions = bar->addMenu("&Options");
  SetGeneralOptions1 = MenuOptions->addAction("Set &Additional Options");
  VerifyOutputs1 = MenuOptions->addAction("&Verify Each Output");
  VerifyOutputs1->setCheckable(true);
  VerifyOutputs1->setChecked(true);
  CopyFitting1 = MenuOptions->addAction("&Copy Files That Already Fit");
  CopyFitting1->setCheckable(true);
  MenuHelp = bar->addMenu("&Help");
  OpenHelpFile1 = MenuHelp->addAction(style()->standardIcon(QStyle::SP_DialogHelpButton), "Open &Help File");
  OpenHelpFile1->setShortcut(Qt::Key_F1);
  MenuHelp->addSeparator();
  VisitOurWebsite1 = MenuHelp->addAction("&Visit Vantrelle Website");
  MenuHelp->addSeparator();
  About1 = MenuHelp->addAction(style()->standardIcon(QStyle::SP_MessageBoxInformation), "&About");
  connect(ConversionLog1, &QAction::triggered, this, [this] { ConversionLog1Click(); });

  connect(AddFiles1, &QAction::triggered, this, [this] { AddFiles1Click(); });
  connect(Convert1, &QAction::triggered, this, [this] { Convert1Click(); });
  connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
  connect(SetGeneralOptions1, &QAction::triggered, this, [this] { SetGeneralOptions1Click(); });
  connect(OpenHelpFile1, &QAction::triggered, this, [this] { OpenHelpFile1Click(); });
  connect(VisitOurWebsite1, &QAction::triggered, this, [this] { VisitOurWebsite1Click(); });
  connect(About1, &QAction::triggered, this, [this] { About1Click(); });

  PopupListView1 = new QMenu(this);
  CheckAllItems1 = PopupListView1->addAction("&Check All Items");
  UncheckAllItems1 = PopupListView1->addAction("&Uncheck All Items");
  PopupListView1->addSeparator();
  DeleteSelectedItem1 = PopupListView1->addAction("&Remove Selected Item");
  ClearAllItems1 = PopupListView1->addAction("C&lear All Items");
  connect(CheckAllItems1, &QAction::triggered, this, [this] { CheckAllItems1Click(); });
  connect(UncheckAllItems1, &QAction::triggered, this, [this] { UncheckAllItems1Click(); });
  connect(DeleteSelectedItem1, &QAction::triggered, this, [this] { DeleteSelectedItem1Click(); });
  connect(ClearAllItems1, &QAction::triggered, this, [this] { ClearAllItems1Click(); });
  connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (FPopupEnabled) PopupListView1->popup(ListView1->viewport()->mapToGlobal(at));
  });
}

void TForm1::FormCreate() {
  if (IsVistaOrLater()) UseVistaFont(*this);
  // Qt set the user's locale for the whole process when the application
  // started. The engine and the media libraries read and write numbers with
  // the C library ("1.7778", "29.97"), so numbers go back to the C form; the
  // window's own texts come from Qt and are not affected.
  std::setlocale(LC_NUMERIC, "C");

  // The libraries: first the folder "Common Files" beside the program, then
  // the system's search path (the binding's own order).
  Converter = std::make_unique<component::TMediaConverter>(&FScheduler);
  const QString folder = QCoreApplication::applicationDirPath() + QDir::separator() + "Common Files";
  FLibrariesLoaded = Converter->LoadLibraries(folder.toStdString(), true);
  if (!FLibrariesLoaded) {
    FDesktop.MessageBox(this, "Information", "Some files are missing. Please re-install this software",
                        QMessageBox::Information, QMessageBox::Ok);
    return;
  }
  Converter->OnProgress = [this](int index, int frame, int fps, int duration, float quality, float bitRate,
                                 int64_t size, int total) {
    ConverterProgress(index, frame, fps, duration, quality, bitRate, size, total);
  };
  Converter->OnTerminate = [this](int index, bool finished, bool exception, const std::string& message,
                                  const component::TWarnings& warnings) {
    ConverterTerminate(index, finished, exception, message, warnings);
  };
  Converter->OnLog = [this](int index, component::TLogLevel level, const std::string& message) {
    ConverterLog(index, level, message);
  };

  setWindowTitle("Quorvane");
  HelpFile = QCoreApplication::applicationDirPath() + QDir::separator() + "help.html";

  TrackBar1->setValue(5);
  TrackBar1Change();

  profiles::FillComboOutputFormat(*Profile.ComboOutputFormat);
  Profile.ComboOutputFormat->SetDropDownCount(25);

  Profile.ComboAspectRatio->Refill({"Original", "4:3 (Standard", "16:9 (Wide Screen)"}, 0);
  TQtComboBox(ComboLetterBox).Refill({"None", "LetterBox"}, 0);

  setAcceptDrops(true);
  PlaceOnScreen();
}

void TForm1::PlaceOnScreen() {
  const int bars = menuBar()->sizeHint().height() + StatusBar1->sizeHint().height();
  const QSize controls = ScrollControls->widget()->sizeHint();
  QSize size(std::max(767, controls.width()), std::max(515 + menuBar()->sizeHint().height(), controls.height() + bars));
  // Room for the window manager's frame, which is known only once shown:
  // mostly a title bar, so the window sits that much higher than centred.
  const QSize frame(16, 48);
  const QRect available = screen()->availableGeometry();
  size = size.boundedTo(available.size() - frame);
  resize(size);
  move(available.center() - QPoint(size.width() / 2, (size.height() + frame.height() / 2) / 2));
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TForm1::FormShow() {
  ComboOutputFormatChange();
  // Asked once the window is up, so the question stands over it.
  QTimer::singleShot(0, this, [this] { OfferBatchRestore(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

// Refused for the whole batch, between files and after a failed row too.
bool TForm1::FormCloseQuery() {
  if (BatchRunning()) return false;
  DetachConverterEvents();
  if (Converter) Converter->StopAllTasks();
  return true;
}

void TForm1::FormClose() {
  if (Form4) {
    Form4->SaveSettings();
    Form4->hide();
  }
  if (FormAbout) FormAbout->hide();
  if (FormLog) FormLog->hide();
}

namespace {

QStringList LocalFilesOf(const QMimeData* data) {
  QStringList files;
  if (data && data->hasUrls())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

}  // namespace

// Files and folders dropped anywhere on the window join the list as the
// open dialog's files do; not during a batch or while adding.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!BatchRunning() && !AddingFiles && !LocalFilesOf(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFilesOf(event->mimeData());
  if (BatchRunning() || AddingFiles || files.isEmpty()) return;
  event->acceptProposedAction();
  AddFiles(files);
}

void TForm1::DetachConverterEvents() {
  if (!Converter) return;
  Converter->OnBeforeHook = nullptr;
  Converter->OnCustomHook = nullptr;
  Converter->OnLog = nullptr;
  Converter->OnProgress = nullptr;
  Converter->OnTerminate = nullptr;
}

void TForm1::TrackBar1Change() {
  const profiles::TVolumeStep step = profiles::VolumeForPosition(TrackBar1->value());
  LabelVolume->setText(QString::fromStdString(step.Label));
  VolumeLevel = step.Level;
}

void TForm1::ButtonBrowseForFolderClick() {
  // Not while a batch runs, between its files too: its rows keep the folder they started with.
  if (Converting || BatchRunning()) return;
  const QString folder =
      FDesktop.BrowseForFolder(this, "Select Output Directory", "Choose the required output directory below :");
  if (!folder.isEmpty()) EditOutputFolder->setText(folder);
}

int TForm1::DropDownItems() const { return Form4 ? Form4->SpinEdit1->value() : 25; }

void TForm1::ComboOutputFormatChange() {
  if (!profiles::ComboOutputFormatChange(Profile)) return;  // a separator: the last entry again
  const QString container = QString::fromStdString(Profile.OutputContainer);
  for (int row = 0; row < RowCount(); ++row) SetCell(row, colOutput, container);
  ComboOutputFormatDropDown();
}

void TForm1::ComboOutputFormatDropDown() { Profile.ComboOutputFormat->SetDropDownCount(DropDownItems()); }

void TForm1::DisableButtons() {
  for (QWidget* control : std::initializer_list<QWidget*>{
           ButtonAddFile, ButtonClear, ButtonRemove, ButtonConvert, ComboOutputFormat, ComboVideoSize,
           ComboVideoBitrate, ComboVideoFramerate, ComboAudioBitrate, ComboAudioChannels, ComboVideoCodec,
           ComboSamplingRate, ComboAudioCodec, TrackBar1, ComboAspectRatio, ComboLetterBox})
    control->setEnabled(false);
  FPopupEnabled = false;
  SetMainMenuDisabled(true);
}

void TForm1::EnableButtons() {
  for (QWidget* control : std::initializer_list<QWidget*>{
           ButtonAddFile, ButtonClear, ButtonRemove, ButtonConvert, ComboOutputFormat, ComboVideoSize,
           ComboVideoBitrate, ComboVideoFramerate, ComboAudioBitrate, ComboAudioChannels, ComboVideoCodec,
           ComboSamplingRate, ComboAudioCodec, TrackBar1, ComboAspectRatio, ComboLetterBox})
    control->setEnabled(true);
  FPopupEnabled = true;
  SetMainMenuDisabled(false);
}

void TForm1::SetMainMenuDisabled(bool disable) {
  for (QMenu* menu : {MenuFile, MenuOptions, MenuHelp}) menu->menuAction()->setEnabled(!disable);
  // Their keys too: Ctrl+O, Ctrl+Return and F1 refuse like the menus.
  for (QAction* action : {AddFiles1, Convert1, Exit1, SetGeneralOptions1, OpenHelpFile1, VisitOurWebsite1, About1})
    action->setEnabled(!disable);
}

void TForm1::AddFiles1Click() { ButtonAddFile->click(); }
void TForm1::Convert1Click() { ButtonConvert->click(); }

// Ends at once: no close query and no saving of the settings.
void TForm1::Exit1Click() { FDesktop.ExitApplication(0); }

void TForm1::SetGeneralOptions1Click() {
  if (!Form4) return;
  Form4->show();
  Form4->raise();
  Form4->activateWindow();
}

void TForm1::OpenHelpFile1Click() { OpenHelp(); }

// The help document beside the program, in the desktop's viewer; a missing
// file is reported, if at all, by the desktop.
void TForm1::OpenHelp() { FDesktop.OpenUrl(QUrl::fromLocalFile(HelpFile)); }

void TForm1::VisitOurWebsite1Click() { FDesktop.OpenUrl(QUrl(kWebSite)); }

void TForm1::ConversionLog1Click() {
  if (!FormLog) return;
  FormLog->show();
  FormLog->raise();
  FormLog->activateWindow();
}

void TForm1::About1Click() {
  if (FormAbout) FormAbout->exec();
}

void TForm1::Inform(const QString& text) {
  FDesktop.MessageBox(this, "Information", text, QMessageBox::Information, QMessageBox::Ok);
}

bool TForm1::Overwrite() const { return Form4 && Form4->CheckBoxOverWrite->isChecked(); }

}  // namespace app
