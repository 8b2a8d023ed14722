// The window on the offscreen platform: the real component, engine and
// files. Message boxes, dialogs and links go through a desktop that the
// tests answer; waits are on conditions with generous limits.
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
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
#include "app/Links.h"
#include "app/Unit1.h"
#include "app/Unit4.h"
#include "Fixtures.h"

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

const QString kAllDone = "All Conversions Completed";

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
  bool WaitIdle() {
    return QTest::qWaitFor([&] { return !form->Converting && !form->TimerConvertAgain->isActive(); }, kLongWaitMs);
  }
  static bool AllEnabled(TForm1& f) {
    return f.ButtonConvert->isEnabled() && f.ButtonAddFile->isEnabled() && f.ComboOutputFormat->isEnabled() &&
           f.TrackBar1->isEnabled() && f.MenuFile->menuAction()->isEnabled() && f.PopupEnabled();
  }

 private slots:
  void init() {
    temp = std::make_unique<QTemporaryDir>();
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
    QVERIFY(!form->TimerConvertAgain->isActive());
    QVERIFY(AllEnabled(*form));

    // A folder chosen in the browse dialog is shown.
    desktop.folder = temp->path();
    form->ButtonBrowseForFolder->click();
    QCOMPARE(form->EditOutputFolder->text(), temp->path());
  }

  // Three clips with the middle one unchecked: the outer two convert, the
  // batch ends once with "All Conversions Completed" and the controls return.
  // The rows' volume and aspect reach the output record.
  void batchSkipsUncheckedRow() {
    const fs::path out = Dir("out");
    const fs::path a = MakeClip("batch-a", 1.0), b = MakeClip("batch-b", 1.0), c = MakeClip("batch-c", 1.0);
    // Surrounding blanks of the folder text are accepted.
    OpenWindow({Q(a), Q(b), Q(c)}, " " + Q(out) + " ");
    form->SetRowChecked(1, false);
    form->TrackBar1->setValue(10);
    QCOMPARE(form->LabelVolume->text(), QString("200%"));
    QCOMPARE(form->VolumeLevel.load(), 600);

    form->ButtonConvert->click();
    QVERIFY(!form->ButtonConvert->isEnabled());
    QVERIFY(!form->MenuFile->menuAction()->isEnabled());
    QVERIFY(form->ButtonStopConvert->isEnabled() && form->ButtonBrowseForFolder->isEnabled());
    QVERIFY(!form->PopupEnabled());

    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 1; }, kLongWaitMs));
    QVERIFY(WaitIdle());
    QCOMPARE(form->Cell(0, app::colProgress), QString("Done"));
    QCOMPARE(form->Cell(1, app::colProgress), QString());
    QCOMPARE(form->Cell(2, app::colProgress), QString("Done"));
    QVERIFY(AllEnabled(*form));
    QCOMPARE(form->ProgressBar1->value(), 0);
    QCOMPARE(form->OutputOptions.AudioVolume, 600);
    QCOMPARE(QString::fromStdString(form->OutputOptions.AspectRatio), QString("1.3333"));

    QVERIFY(fixtures::Inspect(out / a.stem().concat(".mp4")).opened);
    QVERIFY(fixtures::Inspect(out / c.stem().concat(".mp4")).opened);
    QVERIFY(!fs::exists(out / b.stem().concat(".mp4")));
    QTest::qWait(300);  // a few more timer periods: no second completion message
    QCOMPARE(desktop.Count(kAllDone), 1);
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
  // existing output get "-N"; with overwrite on, an output that would be its
  // own input is refused and the input kept.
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
    QVERIFY(fixtures::Inspect(out / "clip-1.mp4").opened);
    QVERIFY(fixtures::Inspect(out / "clip-2.mp4").opened);

    // Overwrite on, output folder = the input's folder, same extension.
    const uintmax_t size = fs::file_size(first);
    form->ButtonClear->click();
    desktop.files = QStringList{Q(first)};
    form->ButtonAddFile->click();
    form->EditOutputFolder->setText(Q(first.parent_path()));
    form->Form4->CheckBoxOverWrite->setChecked(true);
    form->ButtonConvert->click();
    QVERIFY(QTest::qWaitFor([&] { return desktop.Count(kAllDone) == 2; }, kLongWaitMs));
    QCOMPARE(form->Cell(0, app::colProgress), QString("Fail"));
    QCOMPARE(fs::file_size(first), size);
    QVERIFY(fixtures::Inspect(first).opened);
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
    QVERIFY(!form->TimerConvertAgain->isActive());
    QVERIFY(QTest::qWaitFor([&] { return form->Cell(0, app::colProgress) == "Abort"; }, kLongWaitMs));
    QTest::qWait(300);
    QCOMPARE(desktop.Count(kAllDone), 0);
    QCOMPARE(form->Cell(1, app::colProgress), QString());
    const auto report = fixtures::Inspect(out / longClip.stem().concat(".mp4"));
    QVERIFY2(report.opened, report.error.c_str());
    QVERIFY(report.durationUs > 0 && report.durationUs < 85'000'000);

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
};

int main(int argc, char* argv[]) {
  // Settings go to a folder of this run, never the user's own.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication application(argc, argv);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
  AppTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "AppTest.moc"
