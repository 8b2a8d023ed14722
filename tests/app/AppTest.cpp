// The window on the offscreen platform: the real component, engine and
// files. Message boxes, dialogs and links go through a desktop that the
// tests answer; waits are on conditions with generous limits.
#include <sys/stat.h>

#include <clocale>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <memory>
#include <set>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolTip>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/AboutForm.h"
#include "app/BatchJournal.h"
#include "app/Application.h"
#include "app/BatchStatus.h"
#include "app/Links.h"
#include "app/LogForm.h"
#include "app/MediaFiles.h"
#include "app/Unit1.h"
#include "app/Unit4.h"
#include "Fixtures.h"
#include "Playback.h"

namespace fs = std::filesystem;
using app::TForm1;

namespace {

constexpr int kLongWaitMs = 180000;

struct TMessage {
  QString title;
  QString text;
  QMessageBox::Icon icon;
};

// Answers the window's questions and records what it asked and opened.
class TTestDesktop : public app::TDesktop {
 public:
  QMessageBox::StandardButton MessageBox(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override {
    messages.push_back({title, text, icon});
    if (answer) return answer(text);
    return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
  }
  QStringList GetOpenFileNames(QWidget*, const QStringList& nameFilters) override {
    filters = nameFilters;
    return files;
  }
  QString BrowseForFolder(QWidget*, const QString& title, const QString& headline) override {
    browseTitles << title + "|" + headline;
    return folder;
  }
  bool OpenUrl(const QUrl& url) override {
    urls << url;
    return true;
  }
  void ExitApplication(int code) override { exits.push_back(code); }

  int Count(const QString& text) const {
    int n = 0;
    for (const auto& message : messages) n += message.text == text;
    return n;
  }

  std::vector<TMessage> messages;
  std::function<QMessageBox::StandardButton(const QString&)> answer;
  QStringList files;
  QStringList filters;
  QString folder;
  QStringList browseTitles;
  QList<QUrl> urls;
  std::vector<int> exits;
};

fs::path MakeClip(const std::string& name, double seconds, int width = 160, int height = 120) {
  fixtures::ClipSpec spec;
  spec.name = name;
  spec.width = width;
  spec.height = height;
  spec.seconds = seconds;
  return fixtures::MakeClip(spec);
}

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The output plays to its end without a read or decode error, pictures and
// sound both `seconds` long (whole AAC frames: within 0.06 s); what it found
// goes to the test log when not.
bool PlaysFor(const fs::path& output, double seconds) {
  const fixtures::Playback play = fixtures::Play(output);
  const bool plays = play.Clean() && play.videoStreams == 1 && play.audioStreams == 1 &&
                     std::abs(play.videoSeconds - seconds) < 0.05 && std::abs(play.audioSeconds - seconds) < 0.06;
  if (!plays) qWarning("%s: %s", output.c_str(), play.Describe().c_str());
  return plays;
}

const QString kAllDone = "All Conversions Completed";

// Saves a picture into the build folder, named after the platform, the
// scaling and Name. On an X server it is the screen as the user sees it,
// with the window manager's frame and any tool tip; elsewhere the window.
bool SaveScreenshot(QWidget& window, const QString& name) {
  const QString platform = QGuiApplication::platformName();
  const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
  const QString file = QString(QUORVANE_SCREENSHOT_DIR) + "/quorvane-" + platform + "-" + name +
                       (scale.isEmpty() || scale == "1" ? QString() : "-scale" + scale) + ".png";
  QApplication::processEvents();
  const QPixmap picture = platform == "xcb" ? window.screen()->grabWindow(0) : window.grab();
  return picture.save(file);
}

double Luminance(QRgb pixel) { return 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel); }

// Pixels of Area whose luminance differs from Background by more than half
// the scale: the glyphs of text drawn there.
int TextPixels(const QImage& image, const QRect& area, QRgb background) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      count += std::abs(Luminance(image.pixel(x, y)) - Luminance(background)) > 110;
  return count;
}

}  // namespace

class AppTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> temp;
  TTestDesktop desktop;
  std::unique_ptr<TForm1> form;

  fs::path Dir(const std::string& name) {
    const fs::path dir = fs::path(temp->path().toStdString()) / name;
    fs::create_directories(dir);
    return dir;
  }
  // A shown window with these files added and the output folder set.
  void OpenWindow(const QStringList& files = {}, const QString& outputFolder = {}) {
    form = std::make_unique<TForm1>(desktop);
    QVERIFY(form->LibrariesLoaded());
    form->show();
    if (!files.isEmpty()) {
      desktop.files = files;
      form->ButtonAddFile->click();
      QCOMPARE(form->RowCount(), files.size());
    }
    if (!outputFolder.isEmpty()) form->EditOutputFolder->setText(outputFolder);
  }
  // Hovers Widget and returns how long its tool tip stays up: the interval
  // of the expiry timer of Qt's tip label (its short fade timer aside).
  static int ShownToolTipDuration(QWidget* widget) {
    QToolTip::hideText();
    const QPoint at = widget->rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &hover);
    if (!QToolTip::isVisible() || QToolTip::text() != widget->toolTip()) return -1;
    int longest = -1;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "qtooltip_label" && top->isVisible())
        for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(top))
          longest = std::max(longest, timer.interval);
    QToolTip::hideText();
    return longest;
  }
  bool WaitIdle() {
    return QTest::qWaitFor([&] { return !form->Converting && !form->BatchRunning(); }, kLongWaitMs);
  }
  static bool AllEnabled(TForm1& f) {
    return f.ButtonConvert->isEnabled() && f.ButtonAddFile->isEnabled() && f.ComboOutputFormat->isEnabled() &&
           f.TrackBar1->isEnabled() && f.MenuFile->menuAction()->isEnabled() && f.PopupEnabled();
  }

 private slots:
  void init() {
    temp = std::make_unique<QTemporaryDir>();
    // Each case's own batch journal.
    qputenv("XDG_STATE_HOME", (temp->path() + "/state").toUtf8());
    QSettings().clear();
    QSettings("Vantrelle", "Quorvane").clear();
    desktop = TTestDesktop();
  }
  void cleanup() {
    if (form) {
      form->Converter->StopAllTasks();
      form.reset();
    }
    temp.reset();
  }

  // Two added files, their row texts, and a picture of the window.
  void addTwoFilesAndScreenshot() {
    const fs::path clip = MakeClip("screenshot-clip", 2.0, 320, 240);
    const fs::path wav = fixtures::PcmWav();
    OpenWindow({Q(clip), Q(wav)});
    QCOMPARE(desktop.filters.first(), QString("All Supported Files (*.avi *.mpeg *.mpg *.mpa *.m1v *.mv2 *.wma "
                                              "*.wmv *.asf *.asx *.mov *.qt *.3gp *.3g2 *.mp3 *.mp2 *.ogg *.aac "
                                              "*.mp4 *.m4a *.rm *.rmvb *.ram *.ra *.vob *.dat *.cda *.dv *.dif "
                                              "*.wav *.au *.aiff *.mjpg *.mjpeg *.ac3 *.gif *.swf *.flv)"));
    // The catalogue's 24 pairs, then today's containers and all files.
    QCOMPARE(desktop.filters.size(), 26);
    QVERIFY(desktop.filters[24].startsWith("More Media Files ("));
    const QStringList more = desktop.filters[24].section('(', -1).chopped(1).split(' ');
    for (const char* pattern : {"*.mkv", "*.webm", "*.m4v", "*.ts", "*.mts", "*.m2ts", "*.flac", "*.opus"})
      QVERIFY2(more.contains(pattern), pattern);
    QCOMPARE(desktop.filters[25], QString("All Files (*) (*)"));  // shown as "All Files (*)"
    const QStringList video{Q(clip), "320x240", "25", "00:00:02", "MP4", "", ""};
    const QStringList audio{Q(wav), " ", " ", "00:00:02", "MP4", "", ""};
    for (int column = 0; column < app::kListColumns; ++column) {
      QCOMPARE(form->Cell(0, column), video[column]);
      QCOMPARE(form->Cell(1, column), audio[column]);
    }
    QVERIFY(form->RowChecked(0) && form->RowChecked(1));
    form->EditOutputFolder->setText(temp->path());
    QApplication::processEvents();
    QVERIFY(form->grab().save(QUORVANE_SCREENSHOT));
  }

  // Unreadable files become checked "Error" rows; the same file twice gives
  // two rows; Remove needs a selection; Clear All empties the list.
  void fileListRowsAndOperations() {
    const fs::path clip = MakeClip("list-clip", 1.0);
    OpenWindow({Q(clip), Q(fixtures::GarbageFile()), Q(clip)});
    QCOMPARE(form->Cell(1, app::colProgress), QString("Error"));
    QCOMPARE(form->Cell(1, app::colVideoSize), QString());
    QCOMPARE(form->Cell(1, app::colOutput), QString());
    QVERIFY(form->RowChecked(1));
    QCOMPARE(form->Cell(2, app::colFileName), form->Cell(0, app::colFileName));
    QCOMPARE(form->Cell(2, app::colVideoSize), QString("160x120"));

    form->UncheckAllItems1Click();
    QVERIFY(!form->RowChecked(0) && !form->RowChecked(2));
    form->CheckAllItems1Click();
    QVERIFY(form->RowChecked(0) && form->RowChecked(2));

    form->ListView1->clearSelection();
    form->ButtonRemove->click();
    QCOMPARE(form->RowCount(), 3);
    form->ListView1->topLevelItem(1)->setSelected(true);
    form->ButtonRemove->click();
    QCOMPARE(form->RowCount(), 2);
    QCOMPARE(form->Cell(1, app::colVideoSize), QString("160x120"));

    // Adding clears the progress cells of the rows already there.
    form->ListView1->topLevelItem(0)->setText(app::colProgress, "Done");
    desktop.files = QStringList{};
    form->ButtonAddFile->click();
    QCOMPARE(form->Cell(0, app::colProgress), QString());

    form->ButtonClear->click();
    QCOMPARE(form->RowCount(), 0);
  }

  // Convert's refusals: each with its message, the batch not started, and
  // the progress cells cleared first.
  void convertRefusals() {
    OpenWindow();
    form->ButtonConvert->click();
    QCOMPARE(desktop.messages.back().text, QString("Please Add Files To Convert!"));
    QCOMPARE(desktop.messages.back().title, QString("Information"));

    desktop.files = QStringList{Q(fixtures::GarbageFile())};
    form->ButtonAddFile->click();
    form->ButtonConvert->click();
    QCOMPARE(desktop.messages.back().text, QString("Please select an output folder!"));
    QCOMPARE(desktop.browseTitles.size(), 1);
    QCOMPARE(desktop.browseTitles.first(),
             QString("Select Output Directory|Choose the required output directory below :"));
    QCOMPARE(form->Cell(0, app::colProgress), QString());  // "Error" cleared

    const QString missing = "  " + temp->path() + "/gone ";
    form->EditOutputFolder->setText(missing);
    form->ButtonConvert->click();
    QCOMPARE(desktop.messages.back().text, "The output folder \"" + missing +
                                               "\"\n\rdoes not exist or has been deleted!\n\r"
                                               "Please choose a new output folder.");
    QCOMPARE(desktop.browseTitles.size(), 2);
    QVERIFY(!form->Converting);
    QVERIFY(!form->BatchRunning());
    QVERIFY(AllEnabled(*form));

    // A folder chosen in the browse dialog is shown.
    desktop.folder = temp->path();
    form->ButtonBrowseForFolder->click();
    QCOMPARE(form->EditOutputFolder->text(), temp->path());
  }

  // Three clips with the middle one unchecked: the outer two convert, the
  // batch ends once with "All Conversions Completed" and the controls return.
  // The rows' volume and aspect reach the output record. Also run under a
  // locale that writes decimals with a comma: the last clip is 16:9 at
  // 29.97 fps; the Apple entry keeps its shape in square pixels (640x360).
  void batchSkipsUncheckedRow() {
    if (qEnvironmentVariable("LC_ALL").startsWith("de_DE"))
      QVERIFY2(QString(std::setlocale(LC_CTYPE, nullptr)).startsWith("de_DE"),
               "the de_DE.UTF-8 locale is missing (scripts/deps.sh makes it)");
    const fs::path out = Dir("out");
    fixtures::ClipSpec wide;
    wide.name = "batch-wide";
    wide.width = 256;
    wide.height = 144;
    wide.frameRate = {30000, 1001};
    wide.seconds = 1.0;
    const fs::path a = MakeClip("batch-a", 1.0), b = MakeClip("batch-b", 1.0), c = fixtures::MakeClip(wide);
    // Surrounding blanks of the folder text are accepted.
    OpenWindow({Q(a), Q(b), Q(c)}, " " + Q(out) + " ");
    QCOMPARE(form->Cell(2, app::colFrameRate), QString("29.97"));
    // The media libraries parse numbers with the C library: its numbers are C's.
    QCOMPARE(QString(std::setlocale(LC_NUMERIC, nullptr)), QString("C"));
    form->SetRowChecked(1, false);
    form->TrackBar1->setValue(10);
    QCOMPARE(form->LabelVolume->text(), QString("200%"));
    QCOMPARE(form->VolumeLevel.load(), 600);

    form->ButtonConvert->click();
    QVERIFY(!form->ButtonConvert->isEnabled());
    QVERIFY(!form->MenuFile->menuAction()->isEnabled());
    QVERIFY(form->ButtonStopConvert->isEnabled() && form->ButtonBrowseForFolder->isEnabled());
    QVERIFY(!form->PopupEnabled());
    QVERIFY(form->MenuView->menuAction()->isEnabled() && form->ConversionLog1->isEnabled());

    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 1; }, kLongWaitMs));
    QVERIFY(WaitIdle());
    QCOMPARE(form->Cell(0, app::colProgress), QString("Done"));
    QCOMPARE(form->Cell(1, app::colProgress), QString());
    QCOMPARE(form->Cell(2, app::colProgress), QString("Done"));
    QCOMPARE(form->StatusPanels[1]->text(), QString("Done: 2   Fail: 0   Abort: 0"));
    QVERIFY(AllEnabled(*form));
    // The journal says the batch ended, and how each row did.
    const auto journal = app::ReadBatchJournal(app::BatchJournalPath());
    QVERIFY(journal && !journal->Running && journal->Rows.size() == 3);
    QCOMPARE(journal->Rows[1].State, app::kJournalWaiting);
    QVERIFY(!journal->Rows[1].Checked);
    for (int row : {0, 2}) {
      QCOMPARE(journal->Rows[row].State, QString("Done"));
      QCOMPARE(journal->Rows[row].OutputSize, static_cast<int64_t>(fs::file_size(journal->Rows[row].Output.toStdString())));
      QCOMPARE(journal->Rows[row].Settings.VolumePosition, 10);
    }
    QCOMPARE(form->ProgressBar1->value(), 0);
    QCOMPARE(form->ProgressBar1->format(), QString("%p%"));
    QCOMPARE(form->OutputOptions.AudioVolume, 600);
    QCOMPARE(QString::fromStdString(form->OutputOptions.AspectRatio), QString("640:360"));
    QCOMPARE(QString::fromStdString(form->OutputOptions.FrameSize), QString("640x360"));

    for (const fs::path& input : {a, c}) QVERIFY(PlaysFor(out / fs::path(input).stem().concat(".mp4"), 1.0));
    // The wide clip keeps its 16:9 picture in the output's frame size.
    const auto wideReport = fixtures::Inspect(out / c.stem().concat(".mp4"));
    const auto* wideVideo = wideReport.First(AVMEDIA_TYPE_VIDEO);
    const double shown = av_q2d(wideVideo->sampleAspect) * wideVideo->width / wideVideo->height;
    QVERIFY2(std::abs(shown - 16.0 / 9) < 0.01, QByteArray::number(shown));
    QVERIFY(!fs::exists(out / b.stem().concat(".mp4")));
    QTest::qWait(300);  // a few more timer periods: no second completion message
    QCOMPARE(desktop.Count(kAllDone), 1);
  }

  // A batch of five in a window of its own process, killed (SIGKILL) while
  // its third row converts: the next start asks (in German under a German
  // locale) whether to restore the list, converts the three rows left and
  // leaves the first two outputs as they were; the third's unfinished file
  // does not count. Every output plays to its end, none was converted twice.
  void killedBatchIsRestored() {
#if defined(__SANITIZE_THREAD__)
    QSKIP("the journal is written on the GUI thread only; the thread sanitizer's window run has no time for two more windows");
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    QSKIP("the journal is written on the GUI thread only; the thread sanitizer's window run has no time for two more windows");
#endif
#endif
    const fs::path out = Dir("out");
    const double seconds[] = {1.0, 1.0, 6.0, 2.0, 1.5};
    QStringList files;
    for (int i = 0; i < 5; ++i) files << Q(MakeClip("journal-" + std::to_string(i), seconds[i], 320, 240));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_STATE_HOME", temp->path() + "/state");
    environment.insert("XDG_CONFIG_HOME", temp->path() + "/config");
    const QString child = QCoreApplication::applicationDirPath() + "/app_batch_child";
    const QString journalPath = temp->path() + "/state/Quorvane/batch-journal.json";

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(child, QStringList{"start", Q(out)} + files);
    QVERIFY(first.waitForStarted());
    // Killed as soon as the journal says two rows are done and the third runs.
    auto stateOf = [&](int row) {
      const auto journal = app::ReadBatchJournal(journalPath);
      return journal && journal->Rows.size() == 5 ? journal->Rows[row].State : QString();
    };
    QVERIFY(QTest::qWaitFor([&] { return stateOf(2) == app::kJournalRunning || first.state() != QProcess::Running; },
                            kLongWaitMs));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished());
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    const auto killed = app::ReadBatchJournal(journalPath);
    QVERIFY(killed && killed->Running);
    QCOMPARE(killed->Rows[0].State, QString("Done"));
    QCOMPARE(killed->Rows[1].State, QString("Done"));
    QCOMPARE(killed->Rows[2].State, app::kJournalRunning);
    QVERIFY(killed->Rows[0].Verified.startsWith("verified"));
    struct stat before[2] {};
    for (int i = 0; i < 2; ++i) QCOMPARE(::stat(killed->Rows[i].Output.toUtf8().constData(), &before[i]), 0);

    QProcess second;
    environment.insert("LC_ALL", "de_DE.UTF-8");
    second.setProcessEnvironment(environment);
    second.start(child, {"restore"});
    QVERIFY(second.waitForFinished(kLongWaitMs));
    const QString said = QString::fromUtf8(second.readAllStandardOutput());
    QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.contains(app::RestoreQuestionTitle(true) + ": " +
                           app::RestoreQuestionText(true, 3, 5).replace('\n', " | ")),
             qPrintable(said));
    QCOMPARE(said.count(kAllDone), 1);

    const auto restored = app::ReadBatchJournal(journalPath);
    QVERIFY(restored && !restored->Running);
    std::set<fs::path> expected;
    for (int i = 0; i < 5; ++i) {
      const fs::path output = out / fs::path(files[i].toStdString()).stem().concat(".mp4");
      expected.insert(output);
      QCOMPARE(restored->Rows[i].State, QString("Done"));
      QCOMPARE(restored->Rows[i].Output, Q(output));
      QVERIFY(PlaysFor(output, seconds[i]));
    }
    // The folder holds the five outputs and nothing else.
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(out)) found.insert(entry.path());
    QVERIFY(found == expected);
    // The first two are the files written before the kill.
    for (int i = 0; i < 2; ++i) {
      struct stat after {};
      QCOMPARE(::stat(restored->Rows[i].Output.toUtf8().constData(), &after), 0);
      QCOMPARE(after.st_ino, before[i].st_ino);
      QCOMPARE(after.st_mtim.tv_sec, before[i].st_mtim.tv_sec);
      QCOMPARE(after.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec);
    }
  }

  // What a restore does with each state a journal's row can be in: kept
  // rows are those done with their output as written, and failed ones; a
  // mid-way row's file is removed only when it was written after the row
  // started (an older file of that name is someone else's).
  void journalRestorePlan() {
    const fs::path dir = Dir("plan");
    auto file = [&](const std::string& name, const std::string& bytes) {
      std::ofstream(dir / name, std::ios::binary) << bytes;
      return Q(dir / name);
    };
    const QString done = file("done.mp4", "12345"), changed = file("changed.mp4", "1234567"),
                  partial = file("partial.mp4", "12"), older = file("older.mp4", "12");
    fs::last_write_time(dir / "older.mp4", fs::last_write_time(dir / "older.mp4") - std::chrono::hours(1));
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    struct TCase {
      QString state;
      QString output;
      int64_t size;
      bool convert;
      QString partialOutput;
    };
    const std::vector<TCase> cases = {
        {"Done", done, 5, false, {}},
        {"Done (copied)", done, 5, false, {}},
        {"Done", changed, 5, true, {}},             // not the file the row wrote
        {"Done", Q(dir / "gone.mp4"), 5, true, {}},  // its output was deleted
        {"Fail", {}, -1, false, {}},
        {"Abort", done, -1, true, {}},
        {app::kJournalWaiting, {}, -1, true, {}},
        {app::kJournalRunning, partial, -1, true, partial},
        {app::kJournalRunning, older, -1, true, {}},
        {app::kJournalRunning, Q(dir / "not-yet.mp4"), -1, true, {}},
    };
    app::TBatchJournal journal{true, {}};
    for (const TCase& c : cases) {
      app::TJournalRow row;
      row.Input = "in.avi";
      row.State = c.state;
      row.Output = c.output;
      row.OutputSize = c.size;
      row.StartedMs = now - 1000;
      journal.Rows.append(row);
    }
    // Through the file, as the next start reads it.
    const QString path = temp->path() + "/journal.json";
    QVERIFY(app::WriteBatchJournal(path, journal));
    const auto read = app::ReadBatchJournal(path);
    QVERIFY(read && read->Running && read->Rows.size() == static_cast<qsizetype>(cases.size()));
    const QList<app::TRestoredRow> plan = app::PlanRestore(*read);
    for (size_t i = 0; i < cases.size(); ++i) {
      const QString where = cases[i].state + " " + cases[i].output;
      QVERIFY2(plan[static_cast<qsizetype>(i)].Convert == cases[i].convert, qPrintable(where));
      QVERIFY2(plan[static_cast<qsizetype>(i)].PartialOutput == cases[i].partialOutput, qPrintable(where));
    }
  }

  // A journal that says "running" is offered back only when no window holds
  // it (a window that holds it is converting that batch now); No forgets it.
  void restoreOfferedOnlyForALostBatch() {
    const QString path = app::BatchJournalPath();
    QVERIFY(path.startsWith(temp->path()));
    app::TBatchJournal journal{true, {}};
    app::TJournalRow row;
    row.Input = Q(MakeClip("offer-clip", 1.0));
    journal.Rows.append(row);
    QVERIFY(app::WriteBatchJournal(path, journal));
    {
      app::TJournalLock otherWindow;
      QVERIFY(otherWindow.Take(path));
      OpenWindow();
      QTest::qWait(100);
      QVERIFY(desktop.messages.empty());
      form.reset();
    }
    desktop.answer = [](const QString&) { return QMessageBox::No; };
    OpenWindow();
    QVERIFY(QTest::qWaitFor([&] { return !desktop.messages.empty(); }, 5000));
    const bool german = QLocale().language() == QLocale::German;
    QCOMPARE(desktop.messages.back().title, app::RestoreQuestionTitle(german));
    QCOMPARE(desktop.messages.back().text, app::RestoreQuestionText(german, 1, 1));
    QCOMPARE(form->RowCount(), 0);
    QVERIFY(!app::ReadBatchJournal(path)->Running);
    form.reset();

    // Restored, but its output folder is gone: the list is back, nothing
    // starts, the journal stays until the user clears the list.
    journal.Rows[0].Settings.OutputFolder = temp->path() + "/gone";
    QVERIFY(app::WriteBatchJournal(path, journal));
    desktop.answer = [](const QString&) { return QMessageBox::Yes; };
    OpenWindow();
    QVERIFY(QTest::qWaitFor([&] { return form->RowCount() == 1; }, 5000));
    QVERIFY(desktop.messages.back().text.startsWith("The output folder \""));
    QVERIFY(!form->BatchRunning());
    QVERIFY(app::ReadBatchJournal(path)->Running);
    form->ButtonClear->click();
    QVERIFY(!app::ReadBatchJournal(path)->Running);
  }

  // A restored batch's finished rows show how they ended: a failed row keeps
  // its reason in its tool tip, a "Done" row with a warning its mark, its
  // warning and its read-back's verdict; neither is converted again.
  void restoredRowsKeepTheirReasons() {
    const QString path = app::BatchJournalPath();
    app::TBatchJournal journal{true, {}};
    app::TJournalRow failed;
    failed.Input = Q(MakeClip("restored-failed", 1.0));
    failed.State = "Fail";
    failed.Reason = "Could not open codec";
    failed.Settings.OutputFolder = temp->path();
    app::TJournalRow warned = failed;
    warned.Input = Q(MakeClip("restored-warned", 1.0));
    warned.State = "Done";
    warned.Reason = "The input ended at 0.8 s of 1.0 s";
    warned.Warned = true;
    warned.Verified = "verified for iPod";
    warned.Output = temp->path() + "/restored-warned.mp4";
    {
      std::ofstream(warned.Output.toStdString()) << "output bytes";
    }
    warned.OutputSize = QFileInfo(warned.Output).size();
    journal.Rows = {failed, warned};
    QVERIFY(app::WriteBatchJournal(path, journal));

    desktop.answer = [](const QString&) { return QMessageBox::Yes; };
    OpenWindow();
    QVERIFY(QTest::qWaitFor([&] { return form->RowCount() == 2 && form->Cell(1, app::colProgress) == "Done"; }, 5000));
    QCOMPARE(form->Cell(0, app::colProgress), QString("Fail"));
    QCOMPARE(form->RowReason(0), failed.Reason);
    QCOMPARE(form->ListView1->topLevelItem(0)->toolTip(app::colProgress), failed.Reason);
    QVERIFY(!form->RowWarned(0));
    QVERIFY(form->RowWarned(1));
    QCOMPARE(form->ListView1->topLevelItem(1)->toolTip(app::colProgress), warned.Reason + "\n" + warned.Verified);
    QVERIFY(!form->BatchRunning());
    QVERIFY(!app::ReadBatchJournal(path)->Running);
  }

  // Options > Copy Files That Already Fit (off at first, then kept): a file
  // the iPod plays but for its container is copied and says "Done (copied)";
  // a 60 fps one is converted as before.
  void copyFittingRows() {
    const fs::path out = Dir("out");
    fixtures::ClipSpec fits;
    fits.name = "copy-fits";
    fits.videoCodec = "libx264";
    fits.videoOptions = {{"profile", "baseline"}, {"level", "3.0"}};
    fits.seconds = 1.0;
    fits.audio.sampleRate = 48000;
    fixtures::ClipSpec fast = fits;
    fast.name = "copy-60fps";
    fast.frameRate = {60, 1};
    const fs::path a = fixtures::MakeClip(fits), b = fixtures::MakeClip(fast);
    OpenWindow({Q(a), Q(b)}, Q(out));
    QCOMPARE(QString(form->CopyFitting1->text()).remove('&'), QString("Copy Files That Already Fit"));
    QVERIFY(form->CopyFitting1->isCheckable() && !form->CopyFitting1->isChecked());
    form->CopyFitting1->setChecked(true);
    form->ComboOutputFormat->setCurrentIndex(form->ComboOutputFormat->findText("iPod (*.mp4)"));
    form->ButtonConvert->click();
    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 1; }, kLongWaitMs));
    QVERIFY(WaitIdle());
    QCOMPARE(form->Cell(0, app::colProgress), QString("Done (copied)"));
    QCOMPARE(form->Cell(1, app::colProgress), QString("Done"));
    QCOMPARE(form->StatusPanels[1]->text(), QString("Done: 2   Fail: 0   Abort: 0"));
    QVERIFY(PlaysFor(out / a.stem().concat(".mp4"), 1.0));
    QVERIFY(PlaysFor(out / b.stem().concat(".mp4"), 1.0));
    QVERIFY(form->close());
    QCOMPARE(QSettings("Vantrelle", "Quorvane").value("CopyFitting").toInt(), 1);
    form.reset();
    OpenWindow();
    QVERIFY(form->CopyFitting1->isChecked());
  }

  // An unreadable last row fails and ends the batch with the completion message.
  void unreadableLastRowEndsBatch() {
    const fs::path out = Dir("out");
    OpenWindow({Q(MakeClip("fail-first", 1.0)), Q(fixtures::GarbageFile())}, Q(out));
    form->ButtonConvert->click();
    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 1; }, kLongWaitMs));
    QVERIFY(WaitIdle());
    QCOMPARE(form->Cell(0, app::colProgress), QString("Done"));
    QCOMPARE(form->Cell(1, app::colProgress), QString("Fail"));
    QVERIFY(AllEnabled(*form));
  }

  // Rows of one batch never overwrite: same names from two folders and an
  // existing output get "-N".
  void outputNamesAcrossRows() {
    const fs::path out = Dir("out");
    const fs::path clip = MakeClip("names", 1.0);
    const fs::path first = Dir("one") / "clip.mp4", second = Dir("two") / "clip.mp4";
    fs::copy_file(clip, first);
    fs::copy_file(clip, second);
    std::ofstream(out / "clip.mp4") << "taken";
    OpenWindow({Q(first), Q(second)}, Q(out));
    form->ButtonConvert->click();
    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 1; }, kLongWaitMs));
    QVERIFY(WaitIdle());
    QCOMPARE(fs::file_size(out / "clip.mp4"), uintmax_t{5});
    QVERIFY(PlaysFor(out / "clip-1.mp4", 1.0));
    QVERIFY(PlaysFor(out / "clip-2.mp4", 1.0));
  }

  // Overwrite on, two rows of the same name from different folders into one
  // folder that holds a file of that name from before: the first row
  // replaces that file, the second gets a name of its own rather than
  // replacing the first row's output.
  void overwriteKeepsEarlierRowsOutputs() {
    const fs::path out = Dir("out");
    const fs::path first = Dir("one") / "clip.mp4", second = Dir("two") / "clip.mp4";
    fs::copy_file(MakeClip("names", 1.0), first);
    fs::copy_file(MakeClip("names-long", 2.0), second);
    std::ofstream(out / "clip.mp4") << "taken";
    OpenWindow({Q(first), Q(second)}, Q(out));
    form->Form4->CheckBoxOverWrite->setChecked(true);
    form->ButtonConvert->click();
    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 1; }, kLongWaitMs));
    QVERIFY(WaitIdle());
    QCOMPARE(form->StatusPanels[1]->text(), QString("Done: 2   Fail: 0   Abort: 0"));
    QVERIFY(!fs::exists(out / "clip-2.mp4"));
    QVERIFY(PlaysFor(out / "clip.mp4", 1.0));
    QVERIFY(PlaysFor(out / "clip-1.mp4", 2.0));
  }

  // Overwrite on, the output folder the inputs' own, rows clip.avi and
  // clip.mp4 to "iPod": the first row's output would be the second row's
  // input, the second row's its own. Each gets a name of its own, every
  // input keeps its bytes, and each output plays its own input to the end.
  void overwriteKeepsEveryInput() {
    const fs::path folder = Dir("films");
    fixtures::ClipSpec film = fixtures::H264AacMp4Spec();
    film.name = "overwrite-film";
    film.seconds = 3.0;
    const std::vector<std::pair<fs::path, fs::path>> inputs = {{folder / "clip.avi", fixtures::Mpeg4Mp3Avi()},
                                                               {folder / "clip.mp4", fixtures::MakeClip(film)}};
    std::vector<std::string> bytes;
    for (const auto& [input, clip] : inputs) {
      fs::copy_file(clip, input);
      bytes.push_back(ReadBytes(input));
    }
    OpenWindow({Q(inputs[0].first), Q(inputs[1].first)}, Q(folder));
    const int ipod = form->ComboOutputFormat->findText("iPod (*.mp4)");
    QVERIFY(ipod >= 0);
    form->ComboOutputFormat->setCurrentIndex(ipod);
    emit form->ComboOutputFormat->activated(ipod);
    form->Form4->CheckBoxOverWrite->setChecked(true);
    form->ButtonConvert->click();
    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 1; }, kLongWaitMs));
    QVERIFY(WaitIdle());
    for (size_t row = 0; row < inputs.size(); ++row)
      QVERIFY2(ReadBytes(inputs[row].first) == bytes[row], (inputs[row].first.string() + " changed").c_str());
    QCOMPARE(form->StatusPanels[1]->text(), QString("Done: 2   Fail: 0   Abort: 0"));
    for (size_t row = 0; row < inputs.size(); ++row) {
      QCOMPARE(form->Cell(static_cast<int>(row), app::colProgress), QString("Done"));
      const fs::path output = folder / ("clip-" + std::to_string(row + 1) + ".mp4");
      const fixtures::MediaReport report = fixtures::Inspect(output);
      QVERIFY2(report.opened && report.error.empty(), (output.string() + ": " + report.error).c_str());
      const fixtures::MediaReport source = fixtures::Inspect(inputs[row].second);
      for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        const fixtures::StreamReport* stream = report.First(type);
        QVERIFY2(stream && stream->frames > 0 && stream->decodeErrors == 0, output.c_str());
      }
      const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
      const fixtures::StreamReport* sourceAudio = source.First(AVMEDIA_TYPE_AUDIO);
      const double seconds = static_cast<double>(audio->decodedSamples) / audio->sampleRate;
      const double sourceSeconds = static_cast<double>(sourceAudio->decodedSamples) / sourceAudio->sampleRate;
      QVERIFY2(std::fabs(seconds - sourceSeconds) < 0.1,
               qPrintable(QString("%1 plays %2 s of %3 s").arg(Q(output)).arg(seconds).arg(sourceSeconds)));
    }
    QVERIFY(AllEnabled(*form));
  }

  // Stop answered No resumes the paused task, which finishes; answered Yes
  // ends the batch at once: "Abort", no completion message, controls back,
  // and the part converted stays playable. The window keeps updating its
  // controls while a task runs.
  void stopAnsweredNoThenYes() {
    const fs::path out = Dir("out");
    const fs::path longClip = MakeClip("stop-long", 90.0);
    OpenWindow({Q(longClip), Q(MakeClip("stop-second", 1.0))}, Q(out));

    QString framesAtQuestion;
    desktop.answer = [&](const QString& text) {
      if (text != "Stop all conversions?") return QMessageBox::Ok;
      framesAtQuestion = form->Cell(0, app::colFrames);
      return QMessageBox::No;
    };
    form->ButtonConvert->click();
    // Progress reaches the row while the task runs: the GUI thread is free.
    QVERIFY(QTest::qWaitFor([&] { return form->Cell(0, app::colProgress).endsWith('%'); }, kLongWaitMs));
    QVERIFY(form->Converting);
    const auto running = app::ReadBatchJournal(app::BatchJournalPath());
    QVERIFY(running && running->Running && running->Rows.size() == 2);
    QCOMPARE(running->Rows[0].State, app::kJournalRunning);
    QCOMPARE(running->Rows[1].State, app::kJournalWaiting);
    // The bar tells which file of the batch runs and, soon, the time left.
    const QRegularExpression barText("^\\d+% - file 1 of 2 - \\d\\d:\\d\\d:\\d\\d left$");
    QVERIFY2(QTest::qWaitFor([&] { return barText.match(form->ProgressBar1->text()).hasMatch(); }, kLongWaitMs),
             qPrintable(form->ProgressBar1->text()));
    QVERIFY(form->StatusPanels[1]->text().startsWith("File Size : "));
    // Closing is refused and Clear All does nothing while converting.
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    form->ClearAllItems1Click();
    QCOMPARE(form->RowCount(), 2);
    form->ButtonStopSmall->click();
    QCOMPARE(desktop.messages.back().title, QString("Confirmation"));
    QCOMPARE(desktop.messages.back().icon, QMessageBox::Question);
    QVERIFY(form->Converting);
    QVERIFY(!form->BatchFinished);
    QVERIFY(QTest::qWaitFor(
        [&] { return form->Cell(0, app::colFrames).toInt() > framesAtQuestion.toInt(); }, kLongWaitMs));

    desktop.answer = [&](const QString& text) {
      return text == "Stop all conversions?" ? QMessageBox::Yes : QMessageBox::Ok;
    };
    form->ButtonStopConvert->click();
    QVERIFY(!form->Converting);
    QVERIFY(AllEnabled(*form));
    QVERIFY(!form->BatchRunning());
    QVERIFY(QTest::qWaitFor([&] { return form->Cell(0, app::colProgress) == "Abort"; }, kLongWaitMs));
    QVERIFY(!app::ReadBatchJournal(app::BatchJournalPath())->Running);  // a stop ends the batch
    QTest::qWait(300);
    QCOMPARE(desktop.Count(kAllDone), 0);
    QCOMPARE(form->StatusPanels[1]->text(), QString("Done: 0   Fail: 0   Abort: 1"));
    QCOMPARE(form->ProgressBar1->text(), QString("0%"));
    QCOMPARE(form->Cell(1, app::colProgress), QString());
    const fixtures::Playback stopped = fixtures::Play(out / longClip.stem().concat(".mp4"));
    QVERIFY2(stopped.Clean() && stopped.pictures > 0 && stopped.seconds < 85.0, stopped.Describe().c_str());

    // Stop with nothing running asks nothing.
    const size_t asked = desktop.messages.size();
    form->ButtonStopConvert->click();
    QCOMPARE(desktop.messages.size(), asked);
    QVERIFY(form->close());
  }

  // A progress notice: the percentage is capped at "100%" (the bar at its
  // end), frame -1 shows a space, an unknown total leaves the cell alone.
  void progressTexts() {
    OpenWindow({Q(MakeClip("progress", 1.0))});
    form->CurrentRow = 0;
    struct Case {
      int frame, duration, total;
      const char *progress, *frames;
      int bar;
    } cases[] = {
        {10, 3000, 4000, "75%", "10", 75},   {-1, 5000, 4000, "100%", " ", 100},
        {7, 2000, 0, "100%", "7", 100},      {7, 2000, -1, "100%", "7", 100},
        {0, -1000, 4000, "-25%", "0", 0},    {3000, 90'000'000, 100'000'000, "90%", "3000", 90},
    };
    for (const Case& c : cases) {
      form->ConverterProgress(0, c.frame, 25, c.duration, 1.0f, 0.0f, 123456, c.total);
      QApplication::processEvents();
      QCOMPARE(form->Cell(0, app::colProgress), QString(c.progress));
      QCOMPARE(form->Cell(0, app::colFrames), QString(c.frames));
      QCOMPARE(form->ProgressBar1->value(), c.bar);
      QCOMPARE(form->StatusPanels[1]->text(), QString("File Size : 123456 Bytes"));
    }
  }

  // Choosing a separator keeps the last entry and its profile; choosing an
  // entry rewrites every row's "Output" cell; the drop-down count follows the
  // Additional Options value.
  void outputFormatSeparators() {
    OpenWindow({Q(MakeClip("format", 1.0))});
    QCOMPARE(form->ComboOutputFormat->currentIndex(), 0);
    QCOMPARE(form->Profile.OutputContainer, std::string("MP4"));
    const QString separator = form->ComboOutputFormat->itemText(2);
    QCOMPARE(separator, QString(14, ' ') + QString(41, '-'));

    form->ComboOutputFormat->setCurrentIndex(2);
    emit form->ComboOutputFormat->activated(2);
    QCOMPARE(form->ComboOutputFormat->currentIndex(), 0);

    form->Form4->SpinEdit1->setValue(40);
    form->ComboOutputFormat->setCurrentIndex(16);
    emit form->ComboOutputFormat->activated(16);
    QCOMPARE(form->Cell(0, app::colOutput), QString("AAC"));
    QCOMPARE(form->ComboVideoCodec->count(), 0);
    const int audioBitrates = form->ComboAudioBitrate->count();
    QCOMPARE(form->ComboOutputFormat->maxVisibleItems(), 40);

    form->ComboOutputFormat->setCurrentIndex(15);
    emit form->ComboOutputFormat->activated(15);
    QCOMPARE(form->ComboOutputFormat->currentIndex(), 16);
    QCOMPARE(form->Cell(0, app::colOutput), QString("AAC"));
    QCOMPARE(form->ComboAudioBitrate->count(), audioBitrates);
  }

  // Settings: the first run stores the defaults; stored values are read back
  // (DropDownItems clamped, Overwrite 5 checked and written as 1); a missing
  // value ends reading there and rewrites all five; closing saves, Exit does not.
  void settingsRoundTrip() {
    OpenWindow();
    {
      QSettings settings("Vantrelle", "Quorvane");
      QCOMPARE(settings.value("Output Folder").toString(), QString());
      QCOMPARE(settings.value("ComboOutputFormat").toInt(), 0);
      QCOMPARE(settings.value("Overwrite").toInt(), 0);
      QCOMPARE(settings.value("DropDownItems").toInt(), 27);
      QCOMPARE(settings.value("LetterBox").toInt(), 0);
    }
    form.reset();

    struct Case {
      int dropDown, shown;
    } cases[] = {{100, 47}, {5, 26}, {30, 30}};
    for (const Case& c : cases) {
      {
        QSettings settings("Vantrelle", "Quorvane");
        settings.setValue("Output Folder", temp->path());
        settings.setValue("ComboOutputFormat", 7);
        settings.setValue("Overwrite", 5);
        settings.setValue("DropDownItems", c.dropDown);
        settings.setValue("LetterBox", 1);
      }
      OpenWindow();
      QCOMPARE(form->EditOutputFolder->text(), temp->path());
      QCOMPARE(form->ComboOutputFormat->currentText(), QString("iPhone (*.mp4)"));
      QVERIFY(form->Form4->CheckBoxOverWrite->isChecked());
      QCOMPARE(form->Form4->SpinEdit1->value(), c.shown);
      QCOMPARE(form->ComboOutputFormat->maxVisibleItems(), c.shown);
      QCOMPARE(form->ComboLetterBox->currentText(), QString("LetterBox"));
      QVERIFY(form->close());
      QSettings settings("Vantrelle", "Quorvane");
      QCOMPARE(settings.value("Overwrite").toInt(), 1);
      QCOMPARE(settings.value("DropDownItems").toInt(), c.shown);
      form.reset();
    }

    {
      QSettings settings("Vantrelle", "Quorvane");
      settings.setValue("ComboOutputFormat", 16);
      settings.setValue("Overwrite", 1);
      settings.setValue("DropDownItems", "many");  // another type
      settings.setValue("LetterBox", 1);
    }
    OpenWindow();
    QCOMPARE(form->ComboOutputFormat->currentIndex(), 16);
    QVERIFY(form->Form4->CheckBoxOverWrite->isChecked());
    QCOMPARE(form->ComboLetterBox->currentIndex(), 0);  // not reached
    {
      QSettings settings("Vantrelle", "Quorvane");
      QCOMPARE(settings.value("Output Folder").toString(), temp->path());
      QCOMPARE(settings.value("ComboOutputFormat").toInt(), 16);
      QCOMPARE(settings.value("Overwrite").toInt(), 1);
      QCOMPARE(settings.value("DropDownItems").toInt(), 27);
      QCOMPARE(settings.value("LetterBox").toInt(), 0);
    }

    // File, Exit ends at once without saving.
    form->EditOutputFolder->setText("/elsewhere");
    form->Exit1->trigger();
    QCOMPARE(desktop.exits, std::vector<int>{0});
    QCOMPARE(QSettings("Vantrelle", "Quorvane").value("Output Folder").toString(), temp->path());

    // A stored format index beyond the list selects nothing; no profile applies.
    form.reset();
    QSettings("Vantrelle", "Quorvane").setValue("ComboOutputFormat", 99);
    OpenWindow();
    QCOMPARE(form->ComboOutputFormat->currentIndex(), -1);
  }

  // The component's one-shot timer runs its callback on the GUI thread, also
  // when a worker thread asks for it.
  void schedulerRunsOnGuiThread() {
    QObject context;
    app::TQtScheduler scheduler(&context);
    std::atomic<int> ran{0};
    std::atomic<bool> onGui{true};
    std::thread worker([&] {
      for (int i = 0; i < 3; ++i)
        scheduler.Schedule(i * 20, [&] {
          onGui = onGui && QThread::currentThread() == qApp->thread();
          ++ran;
        });
    });
    worker.join();
    QVERIFY(QTest::qWaitFor([&] { return ran == 3; }, kLongWaitMs));
    QVERIFY(onGui);
  }

  // The selected row shows its text in the highlight colours, readable, and
  // keeps the grid lines; the row below it keeps dark text on the base colour.
  void selectedRowReadable() {
    const fs::path clip = MakeClip("select", 1.0);
    OpenWindow({Q(clip), Q(clip), Q(clip)});
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->ListView1->setFocus();
    form->ListView1->setCurrentItem(form->ListView1->topLevelItem(1));
    QVERIFY(SaveScreenshot(*form, "selected-row"));
    const QImage image = form->ListView1->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QHeaderView* header = form->ListView1->header();
    const QColor base = form->ListView1->palette().color(QPalette::Base);
    for (int row : {1, 2}) {
      const QRect line = form->ListView1->visualItemRect(form->ListView1->topLevelItem(row));
      const QRect cell(header->sectionViewportPosition(app::colVideoSize), line.top(),
                       header->sectionSize(app::colVideoSize), line.height());
      const QRect pixels(QPoint(cell.left() * ratio, cell.top() * ratio),
                         QPoint((cell.right() + 1) * ratio - 1, (cell.bottom() + 1) * ratio - 1));
      // The cell's own colour just inside its left edge, away from the centred text.
      const QRgb background = image.pixel(pixels.left() + 2 * ratio, pixels.center().y());
      if (row == 1) QVERIFY2(std::abs(Luminance(background) - Luminance(base.rgb())) > 40, "no selection colour");
      else QCOMPARE(QColor(background), base);
      const QRect inner = pixels.adjusted(2 * ratio, 2 * ratio, -2 * ratio, -2 * ratio);
      QVERIFY2(TextPixels(image, inner, background) > 20, qPrintable(QString("row %1 has no readable text").arg(row)));
      // Grid lines: the cell's bottom and right edges in the grid colour.
      for (const QPoint at : {QPoint(pixels.center().x(), pixels.bottom()), QPoint(pixels.right(), pixels.center().y())})
        QVERIFY2(std::abs(Luminance(image.pixel(at)) - Luminance(qRgb(0xd8, 0xd8, 0xd8))) < 24,
                 qPrintable(QString("row %1 lost a grid line").arg(row)));
    }
  }

  // Closing is refused from Convert until the batch has ended: while a file
  // converts, between files and after a failed row. Then it is allowed. (The
  // next row starts on the event loop's turn after the row's end, so each
  // wait's look between two turns sees the moments between files.)
  void closingRefusedForWholeBatch() {
    const fs::path out = Dir("out");
    OpenWindow({Q(MakeClip("close-a", 1.0)), Q(fixtures::GarbageFile()), Q(MakeClip("close-c", 1.0))}, Q(out));
    form->ButtonConvert->click();
    int running = 0, betweenFiles = 0, afterFailedRow = 0, closed = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
          if (desktop.Count(kAllDone) == 1) return true;
          if (form->Converting) ++running;
          else if (form->Cell(1, app::colProgress) == "Fail" && form->Cell(2, app::colProgress).isEmpty())
            ++afterFailedRow;
          else ++betweenFiles;
          closed += form->close();
          return false;
        },
        kLongWaitMs));
    QCOMPARE(closed, 0);
    QVERIFY(form->isVisible());
    QVERIFY(running > 0 && betweenFiles > 0 && afterFailedRow > 0);
    QCOMPARE(form->Cell(2, app::colProgress), QString("Done"));
    QVERIFY(WaitIdle());
    QVERIFY(form->close());
  }

  // Stop between two files (the first one's end shown, the next not yet
  // opened) asks nothing and ends the batch there: the next row never
  // starts, no completion message follows, the controls come back.
  void stopBetweenFiles() {
    const fs::path out = Dir("out");
    const fs::path second = MakeClip("between-b", 1.0);
    OpenWindow({Q(MakeClip("between-a", 1.0)), Q(second)}, Q(out));
    form->ButtonConvert->click();
    QVERIFY(QTest::qWaitFor([&] { return !form->Converting && form->Cell(0, app::colProgress) == "Done"; },
                            kLongWaitMs));
    QVERIFY(form->BatchRunning());
    // The output folder is the batch's until it ends, between its files too.
    desktop.folder = Q(Dir("elsewhere"));
    form->ButtonBrowseForFolder->click();
    QVERIFY(desktop.browseTitles.isEmpty());
    QCOMPARE(form->EditOutputFolder->text(), Q(out));
    const size_t asked = desktop.messages.size();
    form->ButtonStopConvert->click();
    QCOMPARE(desktop.messages.size(), asked);
    QVERIFY(!form->BatchRunning());
    QVERIFY(AllEnabled(*form));
    QTest::qWait(300);  // well past the turn the next row would have started on
    QCOMPARE(form->Cell(1, app::colProgress), QString());
    QVERIFY(!fs::exists(out / second.stem().concat(".mp4")));
    QCOMPARE(desktop.Count(kAllDone), 0);
    QVERIFY(!app::ReadBatchJournal(app::BatchJournalPath())->Running);
    QVERIFY(form->close());
  }

  // The window opens at the design's size where the screen has room, always
  // within the screen (also at 150 % and 200 % on 1280 x 800), resizes with
  // the file list taking the room, and shows all columns and the status bar.
  void windowFitsScreen() {
    const fs::path clip = MakeClip("fit", 1.0);
    QStringList files;
    for (int i = 0; i < 20; ++i) files << Q(clip);
    OpenWindow(files, temp->path());
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(200);  // the window manager's frame
    const QRect available = form->screen()->availableGeometry();
    QVERIFY2(available.contains(form->frameGeometry()),
             qPrintable(QString("frame %1x%2 at %3,%4 on %5x%6")
                            .arg(form->frameGeometry().width()).arg(form->frameGeometry().height())
                            .arg(form->frameGeometry().x()).arg(form->frameGeometry().y())
                            .arg(available.width()).arg(available.height())));
    if (available.height() >= 700) QVERIFY(form->width() >= 767 && form->height() >= 515);
    QVERIFY(form->minimumSizeHint().width() <= available.width() &&
            form->minimumSizeHint().height() <= available.height());
    QVERIFY(form->StatusBar1->isVisible() && form->rect().contains(form->StatusBar1->geometry()));

    // Every control is on screen or scrolls into view.
    form->ScrollControls->ensureWidgetVisible(form->ButtonStopSmall);
    const QRect stop(form->ButtonStopSmall->mapTo(form.get(), QPoint(0, 0)), form->ButtonStopSmall->size());
    QVERIFY(form->rect().contains(stop));

    // All columns fit, 20 rows and the vertical scroll bar included.
    QTreeWidget* list = form->ListView1;
    QVERIFY(list->verticalScrollBar()->isVisible());
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QVERIFY(list->header()->sectionViewportPosition(app::colFrames) + list->header()->sectionSize(app::colFrames) <=
            list->viewport()->width());
    QVERIFY(SaveScreenshot(*form, "default"));

    // A smaller window takes its height from the list alone.
    if (!form->ScrollControls->verticalScrollBar()->isVisible()) {
      const int listHeight = list->height(), barHeight = form->ProgressBar1->height();
      form->resize(form->width(), form->height() - 40);
      QTRY_COMPARE(list->height(), listHeight - 40);
      QCOMPARE(form->ProgressBar1->height(), barHeight);
    }
  }

  // A row that ends "Error" or "Fail" says why in its tool tip; the status
  // bar counts the outcomes; the log window shows the batch's lines.
  void failedRowReasonAndLog() {
    const fs::path out = Dir("out");
    const fs::path clip = MakeClip("reason-ok", 1.0), garbage = fixtures::GarbageFile();
    OpenWindow({Q(clip), Q(garbage)}, Q(out));
    QCOMPARE(form->Cell(1, app::colProgress), QString("Error"));
    const QString probeReason = form->RowReason(1);
    QVERIFY(!probeReason.isEmpty());
    QCOMPARE(form->ListView1->topLevelItem(1)->toolTip(app::colFileName), Q(garbage) + "\n" + probeReason);
    QVERIFY(form->RowReason(0).isEmpty());

    form->ButtonConvert->click();
    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 1; }, kLongWaitMs));
    QVERIFY(WaitIdle());
    QCOMPARE(form->Cell(0, app::colProgress), QString("Done"));
    QCOMPARE(form->Cell(1, app::colProgress), QString("Fail"));
    const QString reason = form->RowReason(1);
    QVERIFY(!reason.isEmpty());
    QVERIFY(form->RowReason(0).isEmpty());
    QCOMPARE(form->StatusPanels[1]->text(), QString("Done: 1   Fail: 1   Abort: 0"));

    // Hovering the row shows the reason.
    QWidget* viewport = form->ListView1->viewport();
    const QRect line = form->ListView1->visualItemRect(form->ListView1->topLevelItem(1));
    const QPoint at(form->ListView1->header()->sectionViewportPosition(app::colProgress) + 10, line.center().y());
    QHelpEvent hover(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), reason);
    QTest::qWait(100);
    QVERIFY(SaveScreenshot(*form, "failed-row-tooltip"));
    QToolTip::hideText();

    form->ConversionLog1->trigger();
    QVERIFY(form->FormLog->isVisible());
    const QString log = form->FormLog->Text();
    QVERIFY2(log.contains(Q(garbage) + ": " + probeReason), qPrintable(log));
    QVERIFY(log.contains("Converting " + Q(clip) + " to " + Q(out / clip.stem().concat(".mp4"))));
    QVERIFY(log.contains(Q(clip) + ": Done"));
    QVERIFY(log.contains(Q(garbage) + ": Fail - " + reason));

    // A task that ends with an error: the reason its termination gives.
    form->CurrentRow = 0;
    form->ConverterTerminate(0, true, true, "Error while decoding stream #0.0");
    QApplication::processEvents();
    QCOMPARE(form->Cell(0, app::colProgress), QString("Fail"));
    QCOMPARE(form->RowReason(0), QString("Error while decoding stream #0.0"));
    // Convert clears the reasons with the cells.
    form->EditOutputFolder->clear();
    form->ButtonConvert->click();
    QVERIFY(form->RowReason(0).isEmpty() && form->RowReason(1).isEmpty());
  }

  // Each output is read back before its row says "Done": a verified row's
  // tool tip and log line say for which player; a row whose read-back fails
  // ends "Fail" with the broken rule; the Options menu's "Verify Each
  // Output" turns it off and is kept between sessions.
  void verifiedAndUnverifiedRows() {
    const fs::path out = Dir("out");
    const fs::path clip = MakeClip("verified-row", 1.0), second = MakeClip("verify-fail-row", 1.0);
    OpenWindow({Q(clip), Q(second)}, Q(out));
    const int ipod = form->ComboOutputFormat->findText("iPod (*.mp4)");
    form->ComboOutputFormat->setCurrentIndex(ipod);
    emit form->ComboOutputFormat->activated(ipod);
    QVERIFY(form->VerifyOutputs1->isCheckable() && form->VerifyOutputs1->isChecked());
    form->ButtonConvert->click();
    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 1; }, kLongWaitMs));
    QVERIFY(WaitIdle());
    for (int row = 0; row < 2; ++row) {
      QCOMPARE(form->Cell(row, app::colProgress), QString("Done"));
      QCOMPARE(form->RowVerified(row), QString("verified for iPod"));
      QVERIFY(form->RowReason(row).isEmpty());
      QCOMPARE(form->ListView1->topLevelItem(row)->toolTip(app::colProgress), QString("verified for iPod"));
    }
    QVERIFY(PlaysFor(out / clip.stem().concat(".mp4"), 1.0));

    // The second row's read-back finds a broken rule (its termination as
    // the component gives it: failed, with the rule as its message).
    form->CurrentRow = 1;
    form->ConverterTerminate(1, true, true, "level 3.1 above the iPod's 3.0");
    QApplication::processEvents();
    QCOMPARE(form->Cell(1, app::colProgress), QString("Fail"));
    QCOMPARE(form->RowReason(1), QString("level 3.1 above the iPod's 3.0"));
    QVERIFY(form->RowVerified(1).isEmpty());

    const auto hover = [&](int row, const QString& name) -> QString {
      QWidget* viewport = form->ListView1->viewport();
      const QRect line = form->ListView1->visualItemRect(form->ListView1->topLevelItem(row));
      const QPoint at(form->ListView1->header()->sectionViewportPosition(app::colProgress) + 10, line.center().y());
      QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
      QApplication::sendEvent(viewport, &event);
      if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000)) return "(no tool tip)";
      const QString text = QToolTip::text();
      QTest::qWait(100);
      SaveScreenshot(*form, name);
      QToolTip::hideText();
      return text;
    };
    QCOMPARE(hover(0, "verified-row-tooltip"), QString("verified for iPod"));
    QCOMPARE(hover(1, "failed-verification-row"), QString("level 3.1 above the iPod's 3.0"));

    form->ConversionLog1->trigger();
    const QString log = form->FormLog->Text();
    QVERIFY2(log.contains(Q(clip) + ": Done - verified for iPod"), qPrintable(log));
    QVERIFY2(log.contains(QRegularExpression("verified for iPod \\(\\d+ checks\\)")), qPrintable(log));
    QVERIFY(log.contains(Q(second) + ": Fail - level 3.1 above the iPod's 3.0"));
    form->FormLog->close();

    // Off: the rows say "Done" and nothing more; the setting is kept.
    form->VerifyOutputs1->trigger();
    QVERIFY(!form->VerifyOutputs1->isChecked());
    form->ButtonConvert->click();
    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 2; }, kLongWaitMs));
    QVERIFY(WaitIdle());
    QCOMPARE(form->Cell(0, app::colProgress), QString("Done"));
    QVERIFY(form->RowVerified(0).isEmpty());
    QVERIFY(form->ListView1->topLevelItem(0)->toolTip(app::colProgress).isEmpty());
    QVERIFY(form->close());
    QCOMPARE(QSettings("Vantrelle", "Quorvane").value("VerifyOutputs").toInt(), 0);
    form.reset();
    OpenWindow();
    QVERIFY(!form->VerifyOutputs1->isChecked());
  }

  // Inputs that end short (a faststart MP4 and a Matroska file cut to half,
  // an MPEG-TS file cut inside a packet) beside a whole clip: each cut row
  // ends "Done" with the warning mark, the warning in its tool tip and in the
  // log, and an output that plays to where its input ended; the whole row has
  // none of it. The status bar counts the warnings; Convert clears the marks.
  void shortInputRowsWarn() {
    fixtures::ClipSpec wholeSpec = fixtures::TruncatedFaststartMp4Spec();
    wholeSpec.name = "whole-5s";
    wholeSpec.keepFraction = 1.0;
    const struct {
      fs::path input;
      QString warning;  // empty: none
      double seconds;   // the output's playing time
    } rows[] = {
        {fixtures::TruncatedFaststartMp4(), "the input ended at 00:02.4 of 00:05.0", 2.4},
        {fixtures::TruncatedMkv(), "the input ended at 00:02.5 of 00:05.0", 2.5},
        {fixtures::TruncatedTs(), "the input ended at 00:01.1 in the middle of a packet", 1.1},
        {fixtures::MakeClip(wholeSpec), "", 5.0},
    };
    const fs::path out = Dir("out");
    QStringList files;
    for (const auto& row : rows) files << Q(row.input);
    OpenWindow(files, Q(out));
    form->ButtonConvert->click();
    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 1; }, kLongWaitMs));
    QVERIFY(WaitIdle());
    form->ConversionLog1->trigger();
    const QString log = form->FormLog->Text();
    for (int row = 0; row < 4; ++row) {
      const auto& expected = rows[row];
      const bool warned = !expected.warning.isEmpty();
      QCOMPARE(form->Cell(row, app::colProgress), QString("Done"));
      QCOMPARE(form->RowWarned(row), warned);
      QCOMPARE(form->ListView1->topLevelItem(row)->icon(app::colProgress).isNull(), !warned);
      QCOMPARE(form->RowReason(row), expected.warning);
      QCOMPARE(log.contains(Q(expected.input) + ": Done with a warning - " + expected.warning), warned);
      QVERIFY2(log.contains(Q(expected.input) + ": Done"), qPrintable(log));
      fs::path output;
      for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().stem() == expected.input.stem()) output = entry.path();
      const fixtures::MediaReport report = fixtures::Inspect(output);
      QVERIFY2(report.opened && report.error.empty(),
               qPrintable(Q(output) + ": " + QString::fromStdString(report.error)));
      const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
      QVERIFY(video && video->decodeErrors == 0);
      const double seconds = video->lastPts - video->firstPts + av_q2d(av_inv_q(video->frameRate));
      QVERIFY2(std::abs(seconds - expected.seconds) < 0.3, qPrintable(QString::number(seconds)));
    }
    QCOMPARE(form->StatusPanels[1]->text(), QString("Done: 4 (3 with warnings)   Fail: 0   Abort: 0"));
    QVERIFY(SaveScreenshot(*form, "short-input-rows"));

    form->EditOutputFolder->clear();
    form->ButtonConvert->click();
    QVERIFY(!form->RowWarned(0) && form->ListView1->topLevelItem(0)->icon(app::colProgress).isNull());
    QVERIFY(form->RowReason(0).isEmpty());
  }

  // Files and folders dropped on the window join the list (folders with the
  // media files inside, in natural order); not during a batch. Paths given
  // on the command line are made absolute.
  void dropFilesAndFolders() {
    const fs::path folder = Dir("drop"), clip = MakeClip("drop", 1.0);
    fs::create_directories(folder / "sub");
    fs::copy_file(clip, folder / "take10.mp4");
    fs::copy_file(clip, folder / "take2.MP4");
    fs::copy_file(clip, folder / "sub" / "a.mkv");
    fs::copy_file(clip, folder / ".hidden.mp4");
    std::ofstream(folder / "notes.txt") << "not media";
    const fs::path song = Dir("single") / "song.wav";
    fs::copy_file(fixtures::PcmWav(), song);
    OpenWindow();
    QVERIFY(!form->ListView1->acceptDrops() && !form->ListView1->viewport()->acceptDrops());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(folder)), QUrl::fromLocalFile(Q(song))});
    QDragEnterEvent enter(QPoint(40, 120), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(40, 120), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    const QStringList expected{Q(folder / "sub" / "a.mkv"), Q(folder / "take2.MP4"), Q(folder / "take10.mp4"), Q(song)};
    QCOMPARE(form->RowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) QCOMPARE(form->Cell(row, app::colFileName), expected[row]);
    QCOMPARE(form->Cell(0, app::colVideoSize), QString("160x120"));
    QCOMPARE(form->Cell(3, app::colVideoSize), QString(" "));

    form->EditOutputFolder->setText(Q(Dir("out")));
    form->ButtonConvert->click();
    QDragEnterEvent late(QPoint(40, 120), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &late);
    QVERIFY(!late.isAccepted());
    QApplication::sendEvent(form.get(), &drop);
    QCOMPARE(form->RowCount(), expected.size());
    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 1; }, kLongWaitMs));
    QVERIFY(WaitIdle());

    const QString here = QDir::currentPath();
    QDir::setCurrent(Q(folder));
    const QStringList paths = app::PathsFromArguments({"take2.MP4", QUrl::fromLocalFile(Q(song)).toString()});
    QDir::setCurrent(here);
    QCOMPARE(paths, (QStringList{Q(folder / "take2.MP4"), Q(song)}));
    form->AddFiles(paths);
    QCOMPARE(form->RowCount(), expected.size() + 2);
    QCOMPARE(form->Cell(expected.size(), app::colFileName), Q(folder / "take2.MP4"));
  }

  // Menu captions read as before, each with one mnemonic; the keys reach
  // Add Files, Remove, Convert, Stop and help, and refuse as their controls do.
  void keyboardShortcuts() {
    const fs::path out = Dir("out");
    OpenWindow({Q(MakeClip("keys-long", 120.0)), Q(MakeClip("keys", 1.0))}, Q(out));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    const struct {
      QAction* action;
      const char* caption;
      QKeySequence key;
    } items[] = {
        {form->MenuFile->menuAction(), "File", {}},
        {form->AddFiles1, "Add Files", QKeySequence::Open},
        {form->Convert1, "Convert", QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {form->Exit1, "Exit", {}},
        {form->MenuOptions->menuAction(), "Options", {}},
        {form->SetGeneralOptions1, "Set Additional Options", {}},
        {form->MenuHelp->menuAction(), "Help", {}},
        {form->OpenHelpFile1, "Open Help File", QKeySequence(Qt::Key_F1)},
        {form->VisitOurWebsite1, "Visit Vantrelle Website", {}},
        {form->About1, "About", {}},
        {form->CheckAllItems1, "Check All Items", {}},
        {form->UncheckAllItems1, "Uncheck All Items", {}},
        {form->DeleteSelectedItem1, "Remove Selected Item", {}},
        {form->ClearAllItems1, "Clear All Items", {}},
    };
    for (const auto& item : items) {
      QCOMPARE(QString(item.action->text()).remove('&'), QString(item.caption));
      QCOMPARE(item.action->text().count('&'), 1);
      if (!item.key.isEmpty()) QCOMPARE(item.action->shortcut(), item.key);
    }

    desktop.files = QStringList{};
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(desktop.filters.size(), 26);  // the open dialog was shown
    QTest::keyClick(form.get(), Qt::Key_F1);
    QCOMPARE(desktop.urls.size(), 1);
    form->ListView1->setCurrentItem(form->ListView1->topLevelItem(1));
    QTest::keyClick(form->ListView1, Qt::Key_Delete);
    QTRY_COMPARE(form->RowCount(), 1);  // a button's key clicks it visibly, a moment later

    desktop.answer = [](const QString&) { return QMessageBox::Yes; };
    QTest::keyClick(form.get(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(form->BatchRunning());
    QVERIFY(QTest::qWaitFor([&] { return form->Cell(0, app::colProgress).endsWith('%'); }, kLongWaitMs));
    // During the batch the keys refuse as the menus and buttons do.
    desktop.filters.clear();
    form->ListView1->setCurrentItem(form->ListView1->topLevelItem(0));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(form->ListView1, Qt::Key_Delete);
    QTest::keyClick(form.get(), Qt::Key_F1);
    QTest::qWait(300);
    QVERIFY(desktop.filters.isEmpty());
    QCOMPARE(form->RowCount(), 1);
    QCOMPARE(desktop.urls.size(), 1);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QTRY_COMPARE(desktop.Count("Stop all conversions?"), 1);
    QVERIFY(!form->BatchRunning());
    QVERIFY(QTest::qWaitFor([&] { return form->Cell(0, app::colProgress) == "Abort"; }, kLongWaitMs));
  }

  // Time left from the time a file has run and how far it has come; the bar's
  // text; the counts.
  void batchStatusTexts() {
    const struct {
      int64_t elapsedMs;
      int doneMs, totalMs;
      const char* text;
    } cases[] = {
        {500, 1000, 4000, ""},                 // too early to tell
        {2000, 1000, 4000, "00:00:06 left"},   {2000, 0, 4000, ""},
        {2000, 1000, -1, ""},                  {10000, 5000, 4000, "00:00:00 left"},
        {3'600'000, 1000, 10000, "09:00:00 left"}, {2000, 3000, 4000, "00:00:01 left"},  // 0.67 s rounds up
    };
    for (const auto& c : cases) QCOMPARE(app::TimeLeftText(c.elapsedMs, c.doneMs, c.totalMs), QString(c.text));
    QCOMPARE(app::ProgressBarFormat(2, 5, "00:01:10 left"), QString("%p% - file 2 of 5 - 00:01:10 left"));
    QCOMPARE(app::ProgressBarFormat(1, 1, QString()), QString("%p% - file 1 of 1"));
    QCOMPARE(app::BatchCountsText(3, 1, 0), QString("Done: 3   Fail: 1   Abort: 0"));
    QCOMPARE(app::BatchCountsText(3, 0, 0, 1), QString("Done: 3 (1 with a warning)   Fail: 0   Abort: 0"));
  }

  // Help opens the document shipped beside the program; the About box links
  // open the web site and a mail to support.
  void helpAndAbout() {
    OpenWindow();
    form->OpenHelpFile1->trigger();
    QCOMPARE(desktop.urls.size(), 1);
    const QString help = desktop.urls.first().toLocalFile();
    QCOMPARE(QFileInfo(help).fileName(), QString("help.html"));
    QCOMPARE(QFileInfo(help).absolutePath(), QCoreApplication::applicationDirPath());
    std::ifstream file(help.toStdString());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    QVERIFY(text.find("Convert Now !") != std::string::npos);

    form->VisitOurWebsite1->trigger();
    QCOMPARE(desktop.urls.back(), QUrl(app::kWebSite));
    QCOMPARE(form->FormAbout->Label1->text(), QString("Quorvane 4.0"));
    form->FormAbout->Label3Click();
    QCOMPARE(desktop.urls.back(), QUrl(QString("mailto:") + app::kSupportMail));
    form->FormAbout->Label2Click();
    QCOMPARE(desktop.urls.back(), QUrl(app::kWebSite));
  }

  // The titles stand alone: the application has no display name of its own,
  // which Qt would append to every title a window manager shows ("About -
  // Quorvane"). Only a display name that was set stops following the name.
  void titlesStandAlone() {
    const QString name = QCoreApplication::applicationName();
    QCOMPARE(name, QString("Quorvane"));
    QCoreApplication::setApplicationName("probe");
    const QString displayName = QGuiApplication::applicationDisplayName();
    QCoreApplication::setApplicationName(name);
    QCOMPARE(displayName, QString("probe"));
    OpenWindow();
    QCOMPARE(form->windowTitle(), QString("Quorvane"));
    QCOMPARE(form->FormAbout->windowTitle(), QString("About"));
  }

  // Every window's tool tips stay up for 30 s, also in windows other than
  // the main one and in those made later.
  void toolTipsStayUpInEveryWindow() {
    OpenWindow();
    QWidget later;
    auto* button = new QToolButton(&later);
    later.show();
    QWidget* tipped[] = {form->ComboLetterBox, form->Form4->CheckBoxOverWrite, button};
    for (QWidget* widget : tipped) {
      if (widget->toolTip().isEmpty()) widget->setToolTip("A hint");
      widget->window()->show();
      QCOMPARE(ShownToolTipDuration(widget), app::kToolTipDurationMs);
    }
  }
};

int main(int argc, char* argv[]) {
  // Settings go to a folder of this run, never the user's own.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication application(argc, argv);
  app::NameApplication(application);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
  AppTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "AppTest.moc"
