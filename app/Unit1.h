// The main window TForm1: the file list, the output settings, the batch
// driver that converts the checked rows one after another with the converter
// component, the menus, and closing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <QElapsedTimer>
#include <QMainWindow>

#include "app/BatchJournal.h"
#include "app/Desktop.h"
#include "app/QtControls.h"
#include "app/ToolTips.h"
#include "component/MediaConverter.h"
#include "profiles/Controls.h"

class QAction;
class QCloseEvent;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QScrollArea;
class QShowEvent;
class QSlider;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace app {

class TForm4;
class TFormAbout;
class TFormLog;

// List columns: the caption, then the sub-items shown in columns.
enum TListColumn {
  colFileName = 0,
  colVideoSize = 1,
  colFrameRate = 2,
  colDuration = 3,
  colOutput = 4,
  colProgress = 5,
  colFrames = 6,
  kListColumns = 7
};

// What one progress notice shows: the "Progress" cell (empty when the total
// is unknown: the cell keeps its text), the progress bar value (-1: keep),
// the status bar text and the "Frames" cell.
struct TProgressTexts {
  QString Progress;
  int Bar = -1;
  QString FileSize;
  QString Frames;
};
TProgressTexts ProgressTexts(int frameNumber, int currentDurationMs, int64_t currentSize, int totalDurationMs);

class TForm1 : public QMainWindow {
 public:
  explicit TForm1(TDesktop& desktop = DefaultDesktop(), QWidget* parent = nullptr);
  ~TForm1() override;

  // False when the media libraries could not be loaded; the program then ends.
  bool LibrariesLoaded() const { return FLibrariesLoaded; }

  // Handlers, named after control and event.
  void FormCreate();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void ButtonAddFileClick();
  void DeleteSelectedItem1Click();
  void ClearAllItems1Click();
  void CheckAllItems1Click();
  void UncheckAllItems1Click();
  void ButtonConvertClick();
  void ButtonStopConvertClick();
  void ButtonStopSmallClick();
  void ButtonBrowseForFolderClick();
  void ComboOutputFormatChange();
  void ComboOutputFormatDropDown();
  void TrackBar1Change();
  void AddFiles1Click();
  void Convert1Click();
  void Exit1Click();
  void SetGeneralOptions1Click();
  void OpenHelpFile1Click();
  void VisitOurWebsite1Click();
  void About1Click();
  void ConversionLog1Click();

  // The component's events; they run on the task's worker thread.
  void ConverterProgress(int AIndex, int AFrameNumber, int AFPS, int ACurrentDuration, float AQuality,
                         float ABitRate, int64_t ACurrentSize, int ATotalOutputDuration);
  void ConverterTerminate(int AIndex, bool AFinished, bool AException, const std::string& AMessage,
                          const component::TWarnings& AWarnings = {});
  void ConverterLog(int AIndex, component::TLogLevel ALogLevel, const std::string& AMsg);

  // Adding files, the task builder, the enabling rules, help.
  void AddFilesToList();
  // Adds files, and the media files inside folders, as the open dialog's
  // files are added (a drop, the command line); refused during a batch.
  void AddFiles(const QStringList& paths);
  void AddFileToFFMPEG();
  void DisableButtons();
  void EnableButtons();
  void SetMainMenuDisabled(bool disable);
  void OpenHelp();
  // At the first show: a batch that never ended is offered back.
  void OfferBatchRestore();

  // Text of a list cell (column as TListColumn); empty for a missing row.
  QString Cell(int row, int column) const;
  bool RowChecked(int row) const;
  void SetRowChecked(int row, bool checked);
  int RowCount() const;
  bool PopupEnabled() const { return FPopupEnabled; }
  // Why the row shows "Error" or "Fail", or its warning (its tool tip); empty otherwise.
  QString RowReason(int row) const;
  // The row ended with a warning (an input that ended short): its
  // "Progress" cell carries the warning mark.
  bool RowWarned(int row) const;
  // What the read-back of the row's output found ("verified for iPod"); empty when it was not verified.
  QString RowVerified(int row) const;
  // From Convert until the batch has ended or been stopped, between files too.
  bool BatchRunning() const;

  TDesktop& Desktop() { return FDesktop; }
  TForm4* Form4 = nullptr;
  TFormAbout* FormAbout = nullptr;
  TFormLog* FormLog = nullptr;

  // Controls, top to bottom.
  QScrollArea* ScrollControls = nullptr;  // holds the controls when the window is smaller than they need
  QToolButton* ButtonAddFile = nullptr;
  QToolButton* ButtonRemove = nullptr;
  QToolButton* ButtonClear = nullptr;
  QToolButton* ButtonStopConvert = nullptr;
  QToolButton* ButtonConvert = nullptr;
  QTreeWidget* ListView1 = nullptr;
  TDropDownComboBox* ComboOutputFormat = nullptr;
  QLineEdit* EditOutputFolder = nullptr;
  QToolButton* ButtonBrowseForFolder = nullptr;
  QComboBox* ComboVideoCodec = nullptr;
  QComboBox* ComboVideoSize = nullptr;
  QComboBox* ComboVideoBitrate = nullptr;
  QComboBox* ComboVideoFramerate = nullptr;
  QComboBox* ComboAudioCodec = nullptr;
  QComboBox* ComboAudioBitrate = nullptr;
  QComboBox* ComboAudioChannels = nullptr;
  QComboBox* ComboSamplingRate = nullptr;
  QComboBox* ComboLetterBox = nullptr;
  QComboBox* ComboAspectRatio = nullptr;
  QSlider* TrackBar1 = nullptr;
  QLabel* LabelVolume = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QToolButton* ButtonStopSmall = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  std::array<QLabel*, 3> StatusPanels{};

  // Menus.
  QMenu* MenuFile = nullptr;
  QMenu* MenuView = nullptr;
  QMenu* MenuOptions = nullptr;
  QMenu* MenuHelp = nullptr;
  QAction* AddFiles1 = nullptr;
  QAction* Convert1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* SetGeneralOptions1 = nullptr;
  // Checked: each output is read back before its row says "Done" (a setting kept between sessions).
  QAction* VerifyOutputs1 = nullptr;
  // Options > Copy Files That Already Fit: an Apple format's input whose
  // streams its player takes is copied, not re-encoded (saved; default off).
  QAction* CopyFitting1 = nullptr;
  QAction* OpenHelpFile1 = nullptr;
  QAction* VisitOurWebsite1 = nullptr;
  QAction* About1 = nullptr;
  QAction* ConversionLog1 = nullptr;
  QMenu* PopupListView1 = nullptr;
  QAction* CheckAllItems1 = nullptr;
  QAction* UncheckAllItems1 = nullptr;
  QAction* DeleteSelectedItem1 = nullptr;
  QAction* ClearAllItems1 = nullptr;

  std::unique_ptr<component::TMediaConverter> Converter;
  // The combo boxes and the output-format state the profiles work on.
  profiles::TProfileControls Profile;
  // The shared output record the task builder fills for every row.
  component::TOutputOptions OutputOptions;
  QString HelpFile;

  // Window state. The batch flags are shared with the worker threads.
  bool AddingFiles = false;
  std::atomic<bool> Converting{false};
  std::atomic<bool> UserStopped{false};
  std::atomic<bool> BatchFinished{false};
  bool LastRowReached = false;
  std::atomic<int> CurrentRow{-1};
  std::atomic<int> VolumeLevel{255};
  // The running row copies its streams; a copy that fails is built again as
  // a conversion of the same row (RetryPlain), as copying is only a speed-up.
  std::atomic<bool> CurrentCopied{false};
  std::atomic<bool> RetryPlain{false};

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void CreateMenus();
  void SetCell(int row, int column, const QString& text);
  void ClearProgressCells();
  void SetRowReason(int row, const QString& reason);
  void SetRowWarned(int row, bool warned);
  void SetRowVerified(int row, const QString& verified);
  // What the probe read of the row's input when it was added (Known false
  // for an "Error" row), which its task is built from.
  void SetRowSource(int row, const component::TSourceFacts& source);
  component::TSourceFacts RowSource(int row) const;
  // The row's tool tip: its reason, then what the read-back found.
  void ShowRowToolTip(int row);
  void AddFileRows(const QStringList& files);
  // The default size: the design's client size, or what this platform's
  // fonts need; centred on the screen and never larger than it.
  void PlaceOnScreen();
  // The rows still to come in this batch, the running one included.
  int BatchFileCount() const;
  void ResetProgressBar();
  // The counts of the rows that ended "Done" (and of those with a warning), "Fail" and "Abort".
  void ShowBatchCounts();
  void Log(const QString& line);
  QTreeWidgetItem* AddRow(const QString& caption, const std::array<QString, 4>& cells, const QString& progress);
  // Ends a row whose task could not be built, given its output or started.
  void EndFailedRow();
  // The batch's next step once no task of it runs (the component's final
  // notice, on the GUI thread): the ended task freed, then the next row, the
  // same row converted after a failed copy, or the batch's end.
  void QueueRanDry();
  // Builds and starts the next row on the event loop's next turn, so that the
  // row's end is drawn, and a Stop or a close between files is handled,
  // before the next file opens. Nothing happens if the batch ended meanwhile.
  void ConvertNextRowLater();
  // "All Conversions Completed": the batch's end after its last row.
  void FinishBatch();
  bool Overwrite() const;
  int DropDownItems() const;
  void Inform(const QString& text);
  void DetachConverterEvents();
  // The batch journal (app/BatchRestore.cpp): written when the batch starts,
  // when a row starts and ends, and closed when the batch ends or the list
  // is cleared.
  TJournalSettings JournalSettings() const;
  void ApplyJournalSettings(const TJournalSettings& settings);
  void JournalBatchStarted();
  void JournalRowStarted(int row, const std::string& output);
  void JournalRowEnded(int row);
  void JournalClosed();
  void WriteJournal();

  TDesktop& FDesktop;
  TQtScheduler FScheduler;
  // The long tool-tip duration, for every window while this one lives.
  TToolTipDuration FToolTipDuration;
  std::array<std::unique_ptr<TQtComboBox>, 10> FCombos;
  bool FLibrariesLoaded = false;
  bool FShown = false;
  bool FPopupEnabled = true;
  // Numbers each batch, so that a late notice of an earlier one changes nothing.
  std::atomic<unsigned> FBatch{0};
  // From Convert until the batch's end or Stop, between files too (GUI thread only).
  bool FBatchRunning = false;
  // The running file's number in the batch and the time since it started.
  int FFileNumber = 0;
  std::vector<std::string> FBatchOutputs;  // the outputs this batch's rows were given
  QElapsedTimer FFileClock;
  TBatchJournal FJournal;
  QString FJournalPath;
  TJournalLock FJournalLock;
  // A restored batch: the rows kept (converted before the program ended) and
  // their outputs, which the rows still to convert must not take.
  std::map<int, TJournalRow> FRestoredRows;
  std::vector<std::string> FRestoredOutputs;
};

}  // namespace app
