/*
 * Exercises the main form end to end under Qt. Each case copies the empty database into a
 * temporary program folder, beside a shell script given as the restart command that only records
 * its argument count. It then builds a TAppForm there and checks its timers, every way to exit,
 * the reset question, power events, database errors, the list and information windows and the DJ
 * menu. Message boxes are answered by a polling timer set up before the call that opens them.
 * Waits run the event loop until a condition holds or a deadline passes.
 */
#include "app/FileCommands.h"
#include "app/ListWindows.h"
#include "app/PlayerSession.h"
#include "app/TAppForm.h"
#include "library/MusicLibrary.h"
#include "settings/SettingsStore.h"
#include "stats/StatisticsStore.h"
#include "ui/PlayerActions.h"
#include "ui/TControlForm.h"
#include "ui/TFormStatistics.h"
#include "ui/TListForm.h"

#include "QtPrinters.h"
#include "Tools.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Empty when the file cannot be opened, so a missing file compares equal to an empty expectation.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the event loop in slices of up to 20 ms until done holds or timeoutMs passes, then checks
// done once more, so a condition met at the deadline still counts. A done that is always false
// just runs the loop for the whole time.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

struct MessageBoxSeen
{
    QString title;
    QString text;
    QStringList buttonsLeftToRight;
};

// Waits for the next message box, notes what it shows, runs whileOpen and clicks the button
// captioned `answer`.
void answerNextMessageBox(const QString& answer, MessageBoxSeen* seen,
                          const std::function<void()>& whileOpen = {})
{
    // Started before the call that opens the box, so it fires from whatever event loop runs while
    // the box is up. It polls every 10 ms and deletes itself after handling one box.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible()) {
                continue;
            }
            poll->stop();
            poll->deleteLater();
            seen->title = box->windowTitle();
            seen->text = box->text();
            QList<QAbstractButton*> buttons = box->buttons();
            // Buttons are ordered by their on-screen x position, so the order checked is the one
            // the user sees. stable_sort keeps ties in their given order.
            std::stable_sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : buttons) {
                seen->buttonsLeftToRight << b->text();
                if (b->text() == answer) {
                    chosen = b;
                }
            }
            if (whileOpen) {
                whileOpen();
            }
            // A caption that matches no button rejects the box, so the wait still ends.
            chosen != nullptr ? chosen->click() : box->reject();
            return;
        }
    });
    poll->start();
}

// A copy of the program folder whose "executable" only notes that it was started.
class AppForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(velmora::test::programFolder() + "/empty.db",
                                program.filePath("empty.db")));
        QFile script(restartScript());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its argument count into "restarted" beside itself, so a case can tell
        // that a restart happened and that it carried no arguments ("0").
        script.write("#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/restarted\"\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }
    void TearDown() override
    {
        // An end asked for while no message loop ran leaves Qt's quit flag set, which would
        // close the next case's message boxes at once; one turn of the loop clears it.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    QString restartScript() const { return program.filePath("restart.sh"); }
    TAppForm::Paths paths() const { return {program.path(), restartScript()}; }
    QString settingsPath() const { return program.filePath("settings.ini"); }

    void writeSettings(const QByteArray& text)
    {
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir program;
};

} // namespace

TEST_F(AppForm, StartsHiddenWithItsIdentityDataFolderStoresAndTimers)
{
    TAppForm form(paths());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Orvante - Velmora Music Player");
    EXPECT_EQ(form.identity().AppCaption, "Orvante - Velmora Music Player");
    EXPECT_EQ(form.dataFolder(), program.path() + "/");
    EXPECT_TRUE(QFile::exists(program.filePath("stats.db")));
    EXPECT_EQ(form.settings().filePath(), settingsPath());
    EXPECT_FALSE(QFile::exists(settingsPath())); // nothing is saved at start
    EXPECT_TRUE(form.geometrySaveEnabled());     // on once the control window is shown

    // Lists each timer's interval, its single-shot flag and whether it runs right after
    // construction, before any event loop. Of these eight, only the trackbar, audio-plug,
    // voice-initialize and checker timers start running.
    const struct
    {
        const char* name;
        const QTimer& timer;
        int intervalMs;
        bool singleShot;
        bool running;
    } timers[] = {
        {"TimerPlay", form.TimerPlay, 1, true, false},
        {"TimerTrackBar", form.TimerTrackBar, 100, false, true},
        {"TimerDetectAudioPlug", form.TimerDetectAudioPlug, 1000, false, true},
        {"TimerVoicesInitialize", form.TimerVoicesInitialize, 1, true, true},
        {"TimerChecker", form.TimerChecker, 1000, false, true},
        {"TimerDetectLoudness", form.TimerDetectLoudness, 100, false, false},
        {"TimerVisualizer", form.TimerVisualizer, 33, false, false},
        {"TimerStayOnTop", form.TimerStayOnTop, 500, false, false},
    };
    for (const auto& t : timers) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.timer.interval(), t.intervalMs);
        EXPECT_EQ(t.timer.isSingleShot(), t.singleShot);
        EXPECT_EQ(t.timer.isActive(), t.running);
    }
}

// "Exit", Alt+F4, and the requests to end from outside (signals; the session's end takes the
// same slot) remember the position, keep every other setting, and end with code 0.
TEST_F(AppForm, EveryRoadOfExitRemembersThePositionAndEndsWithCodeZero)
{
    const struct
    {
        const char* road;
        std::function<void(TAppForm&)> take;
    } roads[] = {
        {"Exit", [](TAppForm& f) { f.Exit1Click(); }},
        {"Alt+F4", [](TAppForm& f) { f.AltF4Execute(); }},
        {"SIGTERM", [](TAppForm&) { std::raise(SIGTERM); }},
        {"SIGINT", [](TAppForm&) { std::raise(SIGINT); }},
        {"SIGHUP", [](TAppForm&) { std::raise(SIGHUP); }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        // Rewritten each round because the previous road saved over it. The expected file keeps
        // Shuffle and resets LastPlayedTime to 0. It is written with a UTF-8 byte-order mark, CRLF
        // line ends and a trailing blank line.
        writeSettings("[Settings]\r\nShuffle=OFF\r\nLastPlayedTime=123456\r\n");
        TAppForm form(paths());
        // The road is taken from inside the running loop, so exec returns the code the exit ends
        // with.
        QTimer::singleShot(0, &form, [&] { r.take(form); });
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_EQ(readAll(settingsPath()),
                  "\xEF\xBB\xBF[Settings]\r\nShuffle=OFF\r\nLastPlayedTime=0\r\n\r\n");
    }
}

TEST_F(AppForm, AnEndAskedBeforeTheMessageLoopRunsIsKept)
{
    TAppForm form(paths());
    EXPECT_FALSE(form.endRequested());
    // With no loop running, the end is only recorded in endRequested, yet the position is already
    // saved.
    form.Exit1Click();
    EXPECT_TRUE(form.endRequested());
    EXPECT_EQ(velmora::SettingsStore(settingsPath()).readString("LastPlayedTime", "absent"), "0");
}

TEST_F(AppForm, TheCloseQueryRemembersThePositionAndAllowsClosing)
{
    TAppForm form(paths());
    bool canClose = false;
    form.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(velmora::SettingsStore(settingsPath()).readString("LastPlayedTime", "absent"), "0");
}

TEST_F(AppForm, ResetToDefaultsAnsweredNoChangesNothing)
{
    writeSettings("[Settings]\r\nShuffle=OFF\r\n");
    const QByteArray before = readAll(settingsPath());
    TAppForm form(paths());
    form.setGeometrySaveEnabled(true);
    MessageBoxSeen seen;
    answerNextMessageBox("No", &seen);
    form.ResettoDefaults1Click();

    EXPECT_EQ(seen.title, "Confirmation");
    EXPECT_EQ(seen.text, "Restart Application?");
    EXPECT_EQ(seen.buttonsLeftToRight, QStringList({"Yes", "No"}));
    EXPECT_EQ(readAll(settingsPath()), before);
    EXPECT_TRUE(form.geometrySaveEnabled());
    // A short turn of the loop gives any restart time to start before checking that none did.
    processEventsUntil([] { return false; }, 200);
    EXPECT_FALSE(QFile::exists(program.filePath("restarted")));
}

// "Stay on Top" keeps the control window shown; while "Reset to Defaults" asks, a top-most
// control window is an ordinary one and comes back on top after the answer.
TEST_F(AppForm, StayOnTopKeepsTheControlWindowAndStepsAsideForTheResetQuestion)
{
    TAppForm form(paths());
    velmora::TControlForm& control = form.controlForm();
    form.actions().StayOnTop->trigger();
    EXPECT_TRUE(form.TimerStayOnTop.isActive());
    control.hide(); // Esc
    // Hidden as Esc would hide it, the control window must come back by itself within 1.5 s while
    // Stay on Top is on.
    EXPECT_TRUE(processEventsUntil([&] { return control.isVisible(); }, 1500));

    // Marked top-most by hand, so the test can see the reset question lower it and the answer
    // restore it.
    control.setTopMost(true); // as a covered desktop makes it
    bool topMostWhileAsked = true;
    bool timerWhileAsked = true;
    MessageBoxSeen seen;
    answerNextMessageBox("No", &seen, [&] {
        topMostWhileAsked = control.isTopMost();
        timerWhileAsked = form.TimerStayOnTop.isActive();
    });
    form.ResettoDefaults1Click();
    EXPECT_EQ(seen.text, "Restart Application?");
    EXPECT_FALSE(topMostWhileAsked);
    EXPECT_FALSE(timerWhileAsked);
    EXPECT_TRUE(control.isTopMost());
    EXPECT_TRUE(form.TimerStayOnTop.isActive());

    form.actions().StayOnTop->trigger();
    EXPECT_FALSE(form.TimerStayOnTop.isActive());
    EXPECT_FALSE(control.isTopMost());
    control.hide();
    // With the timer off, a hidden control window must stay hidden for longer than the timer's 500
    // ms period.
    processEventsUntil([] { return false; }, 700);
    EXPECT_FALSE(control.isVisible());
}

TEST_F(AppForm, ResetToDefaultsAnsweredYesDeletesTheSettingsRestartsAndEnds)
{
    writeSettings("[Settings]\r\nShuffle=OFF\r\n");
    TAppForm form(paths());
    // One recorded start changes stats.db, so the later comparison shows that the reset leaves the
    // statistics untouched.
    form.statistics().IstatistikEkleSarkiBasladi("a.mp3");
    const QByteArray stats = readAll(program.filePath("stats.db"));
    form.setGeometrySaveEnabled(true);
    MessageBoxSeen seen;
    answerNextMessageBox("Yes", &seen);
    // Queued so that the question opens inside exec; the Yes answer has to end the loop for exec
    // to return.
    QTimer::singleShot(0, &form, &TAppForm::ResettoDefaults1Click);

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(QFile::exists(settingsPath()));
    EXPECT_FALSE(form.geometrySaveEnabled());
    EXPECT_EQ(readAll(program.filePath("stats.db")), stats);
    // The script runs as a separate process, so its file is awaited rather than expected at once.
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(program.filePath("restarted")); }));
    EXPECT_TRUE(processEventsUntil([&] { return readAll(program.filePath("restarted")) == "0\n"; }))
        << "the program is started again without arguments";
}

TEST_F(AppForm, SuspendStopsTheAudioOutputWatchAndResumeStartsIt)
{
    TAppForm form(paths());
    // true is the suspend event, false the resume.
    form.WMPowerBroadcast(true);
    EXPECT_FALSE(form.TimerDetectAudioPlug.isActive());
    form.WMPowerBroadcast(false);
    EXPECT_TRUE(form.TimerDetectAudioPlug.isActive());
    EXPECT_EQ(form.TimerDetectAudioPlug.interval(), 1000);
}

TEST_F(AppForm, ADatabaseErrorAtStartIsShownAndStartUpGoesOn)
{
    // A folder in place of the database file makes opening it fail.
    ASSERT_TRUE(QDir().mkdir(program.filePath("stats.db")));
    MessageBoxSeen seen;
    answerNextMessageBox("OK", &seen);
    TAppForm form(paths());
    // Waiting until the text is noted covers a box opened either inside the constructor or later
    // from the loop.
    ASSERT_TRUE(processEventsUntil([&] { return !seen.text.isEmpty(); }));
    EXPECT_EQ(seen.text, "Exception raised with messageunable to open database file");
    EXPECT_EQ(seen.title, "Velmora Music Player");
    EXPECT_EQ(form.settings().filePath(), settingsPath()); // the settings store still opened
}

// The list and file-information families of the menu: each entry opens its window.
TEST_F(AppForm, TheListStatisticsAndInformationEntriesOpenTheirWindows)
{
    TAppForm form(paths());
    velmora::PlayerActions& a = form.actions();
    const struct
    {
        QAction* entry;
        const char* caption;
    } lists[] = {{a.Playlist, "Source Files"},
                 {a.PlayHistory, "Play History"},
                 {a.Favorites, "Favorites"},
                 {a.ErrorList1, "Error List"},
                 {a.SourceFiles1, "Source Files"}};
    QList<velmora::ui::TListForm*> opened;
    for (const auto& list : lists) {
        list.entry->trigger();
        velmora::ui::TListForm* window = form.listWindows().listForm();
        ASSERT_NE(window, nullptr) << list.caption;
        // Comparing against every window seen so far shows that no entry reuses an earlier window.
        EXPECT_FALSE(opened.contains(window)) << "every use opens a window of its own";
        opened << window;
        EXPECT_EQ(window->windowTitle(), list.caption);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->statusText(), "Total: 0");
    }

    a.Statistics1->trigger();
    // Counts the visible statistics windows; each of the two entries adds one rather than raising
    // the first.
    const auto statistics = [] {
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<velmora::ui::TFormStatistics*>(w) && w->isVisible()) {
                EXPECT_EQ(w->windowTitle(), "Statistics");
                ++shown;
            }
        }
        return shown;
    };
    EXPECT_EQ(statistics(), 1);
    a.Statistics->trigger();
    EXPECT_EQ(statistics(), 2);

    // Before any track: an empty path, no size, empty tags and no format lines.
    a.ShowFileInformation->trigger();
    QMessageBox* info = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            info = box;
        }
    }
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->windowTitle(), "INFORMATION");
    EXPECT_EQ(info->icon(), QMessageBox::Information);
    EXPECT_TRUE(info->isModal());
    // -1.00 bytes is what the box shows for the size when no file has been chosen.
    EXPECT_TRUE(info->text().startsWith("Filename: \n\nSize: -1.00 bytes\n\nTrack: \n"));
    EXPECT_FALSE(info->text().contains("Frequency"));
    info->close();
}

// With a track playing, the box carries its tags, size and sample format.
TEST_F(AppForm, TheInformationBoxDescribesThePlayingTrack)
{
    const QString song = program.filePath("Tagged Song.mp3");
    ASSERT_TRUE(velmora::test::makeTone(
        song, 440, 1.0, 48000, 2,
        {"-metadata", "title=A Title", "-metadata", "artist=The Band", "-metadata", "track=7"}));
    TAppForm form(paths());
    form.player().library().filesChosen({song});
    const QString text = form.fileCommands().informationText();
    // The text is split on carriage returns, so the empty line after the file name is index 1 and
    // the size sits at index 2.
    const QStringList lines = text.split('\r');
    EXPECT_EQ(lines.value(0), "Filename: " + song);
    EXPECT_TRUE(lines.value(2).startsWith("Size: ")) << lines.value(2).toStdString();
    EXPECT_TRUE(lines.contains("Track: 7")) << text.toStdString();
    EXPECT_TRUE(lines.contains("Title: A Title")) << text.toStdString();
    EXPECT_TRUE(lines.contains("Artist: The Band")) << text.toStdString();
    EXPECT_TRUE(lines.contains("Frequency: 48000")) << text.toStdString();
    EXPECT_TRUE(lines.contains("Channels: 2")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("Volume Boost Level: 1")) << text.toStdString();
}

namespace {

// The standard error stream, caught in a file while an instance lives.
class StderrCapture
{
public:
    // Flushes stdio first so that earlier output lands on the real stream, keeps a duplicate of
    // descriptor 2, and points descriptor 2 at the temporary file.
    StderrCapture()
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        file_.open();
        ::dup2(file_.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QByteArray text()
    {
        // Restoring before reading flushes what stdio still buffers into the file, so the text is
        // complete.
        restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    // Setting saved_ to -1 makes a second call, from the destructor after text, do nothing.
    void restore()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

QList<QMessageBox*> visibleMessageBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
            boxes << box;
        }
    }
    return boxes;
}

} // namespace

// Counts run as tracks start and end, so their errors must not wait for a click: the start-up
// and each later count return with one box open, showing the latest error, also on stderr.
TEST_F(AppForm, StatisticsErrorsShowOneBoxThatDoesNotWait)
{
    ASSERT_TRUE(QDir().mkdir(program.filePath("stats.db")));
    StderrCapture capture;
    TAppForm form(paths());
    // Two counts after the failed start make three logged errors in all, yet only one box. The box
    // shows the latest error, with a colon after "message", while the start-up line logged has
    // none.
    form.statistics().IstatistikEkleSarkiBasladi("a.mp3");
    form.statistics().IstatistikEkleSarkiBasladi("b.mp3");
    const QByteArray logged = capture.text();

    const QList<QMessageBox*> boxes = visibleMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->windowTitle(), "Velmora Music Player");
    EXPECT_TRUE(boxes.first()->text().startsWith("Exception raised with message: "))
        << boxes.first()->text().toStdString();
    EXPECT_TRUE(logged.contains("message box [Velmora Music Player]: Exception raised with "
                                "messageunable to open database file\n"))
        << logged.constData();
    EXPECT_EQ(logged.count("message box [Velmora Music Player]: Exception raised"), 3);
    boxes.first()->close();
}

// The "DJ" submenu once TimerVoicesInitialize has run: "None", then one radio item per
// installed voice, the stored one checked; the choices are stored at once. A long list
// scrolls instead of spreading over the screen in columns.
TEST_F(AppForm, TheDjMenuOffersTheInstalledVoicesAndStoresTheChoice)
{
    writeSettings("[Settings]\r\nDJ=1\r\n");
    TAppForm form(paths());
    velmora::PlayerActions& a = form.actions();
    // The items are added from the one-shot timer, so they are awaited through the loop.
    ASSERT_TRUE(processEventsUntil([&] { return a.DJVoice1->actions().size() > 2; }));
    EXPECT_FALSE(form.TimerVoicesInitialize.isActive());
    const QList<QAction*> items = a.DJVoice1->actions();
    EXPECT_EQ(items.first(), a.DjNone1);
    for (QAction* item : items) {
        EXPECT_TRUE(item->isCheckable());
        EXPECT_EQ(item->actionGroup(), a.DJVoiceGroup);
        // DJ=1 names the second voice, which is the third item after None.
        EXPECT_EQ(item->isChecked(), item == items.at(2)) << item->text().toStdString();
    }
    EXPECT_FALSE(items.at(1)->text().isEmpty());
    EXPECT_FALSE(items.at(1)->text().contains('_'));
    a.DJVoice1->popup(QPoint(0, 0));
    ASSERT_TRUE(processEventsUntil([&] { return a.DJVoice1->isVisible(); }));
    const QRect screen = a.DJVoice1->screen()->availableGeometry();
    EXPECT_LE(a.DJVoice1->height(), screen.height()) << items.size() << " items";
    EXPECT_LT(a.DJVoice1->width(), screen.width() / 2) << "one column";
    a.DJVoice1->hide();

    // The fourth item is voice index 2, hence the stored "2".
    items.at(3)->trigger();
    EXPECT_TRUE(items.at(3)->isChecked());
    EXPECT_EQ(velmora::SettingsStore(settingsPath()).readString("DJ", "absent"), "2");
    a.DjNone1->trigger();
    EXPECT_TRUE(a.DjNone1->isChecked());
    EXPECT_EQ(velmora::SettingsStore(settingsPath()).readString("DJ", "absent"), "OFF");
}

int main(int argc, char** argv)
{
    // Test discovery runs this program without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The application object must exist before any case builds widgets. The display name set below
    // is the title the error boxes are expected to carry.
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Velmora Music Player");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
