// The main object's wiring of the playing commands, in-process on real widgets: picking files
// in the file dialog, dropping files on the control window, the sliders, the engine entries,
// and the stored track's start against the control window's.
// The program's own folder is a copy made for each test; the sound goes to a wav file.
#include "QtPrinters.h"
#include "RecordingHost.h"
#include "Tools.h"
#include "app/PlayerSession.h"
#include "app/TAppForm.h"
#include "audio/AudioLibrary.h"
#include "library/Favorites.h"
#include "library/FileNames.h"
#include "library/TrackSelection.h"
#include "playback/Playback.h"
#include "playback/PositionDisplay.h"
#include "playback/loudness/PeakLevelNormalization.h"
#include "settings/SettingsStore.h"
#include "stats/Sqlite.h"
#include "ui/PlayerActions.h"
#include "ui/TControlForm.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

class PlayerCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        program = root.filePath("bin");
        ASSERT_TRUE(QDir().mkpath(program));
        for (const char* name : {"empty.db", "license.txt"}) {
            QFile::copy(programFolder() + "/" + name, program + "/" + name);
        }
        music = root.filePath("Music");
        picked = root.filePath("Picked");
        QDir().mkpath(music);
        QDir().mkpath(picked);
        const QByteArray output = "wav:" + root.filePath("heard.wav").toUtf8();
        ::setenv("VELMORA_AUDIO_OUTPUT", output.constData(), 1);
    }
    void TearDown() override { app.reset(); }

    void writeSettings(const QStringList& lines)
    {
        QFile f(program + "/settings.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\r\n");
        for (const QString& line : lines) {
            f.write(line.toUtf8() + "\r\n");
        }
    }
    void startProgram()
    {
        app = std::make_unique<TAppForm>(TAppForm::Paths{program, program + "/velmora"});
    }
    playback::PlayerSession& player() { return app->player(); }
    QString currentFile() { return player().selection().CurrentFile(); }
    bool playing()
    {
        const audio::Handle ch = player().playback().CurrentChannel();
        return ch != 0 && audio::isActive(ch) == audio::ActiveState::Playing;
    }
    // The file name of stats.db's first row, read on a connection of the test's own.
    QString countedName() const
    {
        sqlite::Database db;
        if (!db.open(program + "/stats.db")) {
            return {};
        }
        sqlite::Statement row = db.prepare("select FILENAME from FILES;");
        return row.isValid() && row.step() == sqlite::Statement::Step::Row ? row.columnText(0)
                                                                           : QString();
    }
    QString storedSource() const
    {
        return SettingsStore(program + "/settings.ini").readString("SourceDirectory", "unset");
    }

    QTemporaryDir root;
    QString program;
    QString music;
    QString picked;
    std::unique_ptr<TAppForm> app;
};

TEST_F(PlayerCommandsTest, PickedFilesReplaceTheListPlayAndClearTheSource)
{
    const QString folderTone = music + "/a.wav";
    ASSERT_TRUE(makeTone(folderTone, 400, 5.0));
    ASSERT_TRUE(makeTone(picked + "/b.wav", 600, 5.0));
    ASSERT_TRUE(makeTone(picked + "/c.wav", 800, 5.0));
    writeSettings({"SourceDirectory=" + music, "Shuffle=OFF"});
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return currentFile() == folderTone && playing(); }, 5000));

    // Answer the file dialog as a user would: type two names and confirm.
    QString filter;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filter = dialog->nameFilters().join(";;");
        dialog->setDirectory(picked);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"b.wav\" \"c.wav\"");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    app->actions().SelectFiles1->trigger();

    EXPECT_EQ(filter, playback::PlayerSession::audioFileFilter());
    const QStringList list = player().selection().musicList().paths();
    EXPECT_EQ(list, (QStringList{picked + "/b.wav", picked + "/c.wav"}));
    EXPECT_TRUE(currentFile().startsWith(picked)) << currentFile().toStdString();
    EXPECT_TRUE(waitUntil([&] { return playing(); }, 3000));
    EXPECT_EQ(storedSource(), "");

    // The next start finds no source: nothing is scanned and nothing plays.
    app.reset();
    startProgram();
    runEventsFor(800);
    EXPECT_TRUE(currentFile().isEmpty());
    EXPECT_TRUE(player().selection().musicList().paths().isEmpty());
    EXPECT_FALSE(app->TimerPlay.isActive());
}

TEST_F(PlayerCommandsTest, DroppedFilesPlayAndADroppedFolderIsScanned)
{
    ASSERT_TRUE(makeTone(picked + "/b.wav", 600, 5.0));
    ASSERT_TRUE(makeTone(music + "/a.wav", 400, 5.0));
    writeSettings({"Shuffle=OFF"});
    startProgram();
    TControlForm& form = app->controlForm();

    auto drop = [&](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) {
            urls << QUrl::fromLocalFile(p);
        }
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &dropped);
    };

    drop({picked + "/b.wav", picked + "/notes.txt"});
    EXPECT_EQ(currentFile(), picked + "/b.wav");
    EXPECT_TRUE(waitUntil([&] { return playing(); }, 3000));
    EXPECT_EQ(storedSource(), "");

    // A folder among files wins; it is scanned and the resume picks from it.
    drop({picked + "/b.wav", music});
    EXPECT_TRUE(waitUntil([&] { return currentFile() == music + "/a.wav"; }, 5000))
        << currentFile().toStdString();
    EXPECT_EQ(storedSource(), music);
}

// Names as a Linux file system may hold them: bytes that are not UTF-8 (a folder and a file in
// Latin-1), and line breaks. Each plays, is counted in stats.db under a name that leads back to
// its bytes, goes into favorites.txt and comes back from it, and resumes where it was left.
TEST_F(PlayerCommandsTest, NamesThatAreNotPlainUtf8PlayAndSurviveEveryStoredFile)
{
    const struct
    {
        const char* what;
        QByteArray folder;
        QByteArray file;
    } cases[] = {
        {"Latin-1 folder and file", "Bj\xf6rk - Album", "Caf\xe9.wav"},
        {"line feed in the name", "LF", "one\ntwo.wav"},
        {"carriage return in the name", "CR", "one\rtwo.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.reset();
        QFile::remove(program + "/stats.db");
        QFile::remove(program + "/favorites.txt");
        QDir(music).removeRecursively();
        QDir().mkpath(music);
        const QByteArray folderBytes = QFile::encodeName(music) + "/" + c.folder;
        const QByteArray fileBytes = folderBytes + "/" + c.file;
        ASSERT_EQ(::mkdir(folderBytes.constData(), 0755), 0);
        ASSERT_TRUE(makeTone(music + "/tone.wav", 500, 6.0));
        ASSERT_EQ(
            ::rename(QFile::encodeName(music + "/tone.wav").constData(), fileBytes.constData()), 0);

        writeSettings({"SourceDirectory=" + music, "Shuffle=OFF"});
        startProgram();
        ASSERT_TRUE(waitUntil([&] { return !currentFile().isEmpty() && playing(); }, 5000))
            << currentFile().toStdString();
        const QString file = currentFile();
        EXPECT_EQ(library::encodeFileName(file), fileBytes);

        // The statistics row, written once the start has run.
        QString counted;
        ASSERT_TRUE(waitUntil([&] { return !(counted = countedName()).isEmpty(); }, 5000));
        EXPECT_EQ(library::encodeFileName(counted), c.file);

        // favorites.txt: written as UTF-8 and read back as the same entry.
        app->actions().AddtoFavorites1->trigger();
        library::Favorites stored(program + "/favorites.txt");
        ASSERT_TRUE(stored.load());
        EXPECT_EQ(stored.FavoritesList(), QStringList{file});

        // settings.ini: the next start resumes the same file at the remembered place.
        const audio::Handle channel = player().playback().CurrentChannel();
        audio::setPosition(channel, audio::secondsToBytes(channel, 3.0));
        player().playback().SarkiSaniyeHatirla();
        app.reset();
        startProgram();
        ASSERT_TRUE(waitUntil([&] { return currentFile() == file && playing(); }, 5000))
            << currentFile().toStdString();
        const audio::Handle resumed = player().playback().CurrentChannel();
        EXPECT_GE(audio::bytesToSeconds(resumed, audio::position(resumed)), 2.9);
        EXPECT_TRUE(player().favorites().contains(file));
        app.reset();
        ::unlink(fileBytes.constData());
        ::rmdir(folderBytes.constData());
    }
}

// A start is counted once it has run, yet a quit right after it still leaves the count in
// stats.db, after the finish of the track that ended before it.
TEST_F(PlayerCommandsTest, AQuitRightAfterAStartKeepsEveryCount)
{
    const QString shortTone = music + "/a.wav";
    ASSERT_TRUE(makeTone(shortTone, 400, 0.4));
    ASSERT_TRUE(makeTone(music + "/b.wav", 600, 10.0));
    writeSettings({"SourceDirectory=" + music, "Shuffle=OFF", "LastPlayedFilename=" + shortTone,
                   "LastPlayedTime=0"});
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return currentFile() == music + "/b.wav" && playing(); }, 5000))
        << currentFile().toStdString();

    // No event turn between the start and the end of the run.
    app->actions().Next1->trigger();
    ASSERT_EQ(currentFile(), shortTone);
    app->actions().Exit1->trigger();
    app.reset();

    sqlite::Database db;
    ASSERT_TRUE(db.open(program + "/stats.db"));
    sqlite::Statement rows = db.prepare("select FILENAME, START, FINISH from FILES order by ID;");
    QStringList counted;
    while (rows.isValid() && rows.step() == sqlite::Statement::Step::Row) {
        counted << QString("%1 %2 %3")
                       .arg(rows.columnText(0))
                       .arg(rows.columnInt64(1))
                       .arg(rows.columnInt64(2));
    }
    EXPECT_EQ(counted, (QStringList{"a.wav 2 1", "b.wav 1 0"}));
}

TEST_F(PlayerCommandsTest, SlidersSeekAndSetTheVolume)
{
    const QString tone = music + "/a.wav";
    ASSERT_TRUE(makeTone(tone, 400, 10.0));
    writeSettings({"SourceDirectory=" + music});
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return playing(); }, 5000));
    TControlForm& form = app->controlForm();
    playback::Playback& playback = player().playback();

    // The timer moves the position slider without seeking. The slider's steps are 0.2 s,
    // rounded; the sound may be a few steps in before the window first shows, so the slider is
    // judged against the place read after it moved, not against a fixed time.
    ASSERT_TRUE(waitUntil([&] { return form.TrackBar1->value() >= 1; }, 3000));
    const int shown = form.TrackBar1->value();
    const double heard = audio::bytesToSeconds(playback.CurrentChannel(),
                                               audio::position(playback.CurrentChannel()));
    EXPECT_GE(heard, shown * 0.2 - 0.11);
    EXPECT_LT(heard, shown * 0.2 + 1.0);
    ASSERT_TRUE(waitUntil([&] { return form.TrackBar1->value() >= shown + 3; }, 5000))
        << form.TrackBar1->value();
    // A user move seeks.
    form.TrackBar1->setValue(40);
    const double at = audio::bytesToSeconds(playback.CurrentChannel(),
                                            audio::position(playback.CurrentChannel()));
    EXPECT_NEAR(at, 8.0, 0.3);
    EXPECT_TRUE(waitUntil(
        [&] { return app->controlForm().windowTitle().startsWith("[00:08] a.wav"); }, 2000))
        << form.windowTitle().toStdString();

    // The volume slider sets the program's output volume; "Left" silences the right side.
    form.TrackBar2->setValue(4);
    uint32_t volume = 0;
    ASSERT_TRUE(audio::getOutputVolume(volume));
    EXPECT_EQ(volume, 32764u << 16 | 32764u);
    app->actions().Left1->trigger();
    form.TrackBar2->setValue(8);
    ASSERT_TRUE(audio::getOutputVolume(volume));
    EXPECT_EQ(volume, 65528u);
}

TEST_F(PlayerCommandsTest, TheEngineEntriesSwitchAndTheChosenOneDoesNothing)
{
    const QString tone = music + "/a.wav";
    ASSERT_TRUE(makeTone(tone, 400, 10.0));
    writeSettings({"SourceDirectory=" + music});
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return playing(); }, 5000));
    PlayerActions& actions = app->actions();
    const audio::Handle channel = player().playback().CurrentChannel();

    actions.Bass1->trigger();
    EXPECT_EQ(player().playback().CurrentChannel(), channel);
    EXPECT_TRUE(playing());

    actions.MPlayer1->trigger();
    EXPECT_TRUE(actions.MPlayer1->isChecked());
    EXPECT_EQ(player().playback().engine(), playback::EngineKind::MPlayer);
    EXPECT_EQ(SettingsStore(program + "/settings.ini").readString("Engine"), "MPlayer");
    EXPECT_TRUE(waitUntil(
        [&] { return app->controlForm().windowTitle().startsWith("MPlayer [00:0"); }, 5000))
        << app->controlForm().windowTitle().toStdString();
    EXPECT_EQ(player().playback().CurrentChannel(), 0u);
    // Qt's GStreamer player can deadlock when its source changes while the last one is still
    // being set up, so the switch back waits until the media player really plays.
    EXPECT_TRUE(waitUntil([&] { return player().playback().mediaPlayer().position() > 0; }, 10000));

    actions.Bass1->trigger();
    EXPECT_EQ(SettingsStore(program + "/settings.ini").readString("Engine"), "Bass");
    EXPECT_TRUE(waitUntil([&] { return playing(); }, 3000));
}

TEST_F(PlayerCommandsTest, ATrackStartShowsInTheTrayHintAndAQuietFileIsBoosted)
{
    const QString tone = music + "/rock & roll.wav";
    ASSERT_TRUE(makeTone(tone, 400, 5.0, 44100, 2, {}, 0.25));
    writeSettings({"SourceDirectory=" + music, "PeakLevelNormalization=ON"});
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return playing(); }, 5000));
    EXPECT_EQ(app->trayIcon().TrayIcon1->toolTip(),
              QString(tone).replace('&', QChar(0xFF06)) + " - Velmora Music Player");
    // A peak of a quarter of full scale, raised to the boost ratio 3, is held at 5.0.
    float volume = 0;
    ASSERT_TRUE(audio::getAttribute(player().playback().CurrentChannel(), audio::Attribute::Volume,
                                    volume));
    EXPECT_FLOAT_EQ(volume, 5.0f);
    EXPECT_NEAR(player().normalization().PeakLevel(), 8192, 100);
}

// The stored track may start while the control window is being made. Once the window is up it
// shows that track (caption and slider at the place playing) just as when the track starts
// after it; the media-player engine and a voice that announces the track always start it
// after the window. Positions are judged against those read before and after, never a clock.
TEST_F(PlayerCommandsTest, TheResumeStartsAtTheStoredPlaceAndTheWindowShowsIt)
{
    const struct
    {
        const char* what;
        QStringList settings;
        const char* stored;   // LastPlayedFilename in the music folder
        qint64 storedTime;    // LastPlayedTime, in the engine's unit
        const char* expected; // the file that plays
        double fromSeconds;   // where it starts
        bool afterWindow;     // nothing has started when the window is up
    } cases[] = {
        {"library engine", {}, "a.wav", 3 * 44100 * 4, "a.wav", 3.0, false},
        {"normalisation measures first",
         {"PeakLevelNormalization=ON"},
         "a.wav",
         3 * 44100 * 4,
         "a.wav",
         3.0,
         false},
        {"stored file gone: the next by the mode from its start",
         {},
         "gone.wav",
         44100 * 4,
         "b.wav",
         0.0,
         false},
        {"media-player engine", {"Engine=MPlayer"}, "a.wav", 3000, "a.wav", 3.0, true},
        {"a voice announces the track", {"DJ=0"}, "a.wav", 3 * 44100 * 4, "a.wav", 3.0, true},
    };
    ASSERT_TRUE(makeTone(music + "/a.wav", 400, 6.0));
    ASSERT_TRUE(makeTone(music + "/b.wav", 600, 6.0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.reset();
        writeSettings(QStringList{"SourceDirectory=" + music, "Shuffle=OFF",
                                  "LastPlayedFilename=" + music + "/" + c.stored,
                                  "LastPlayedTime=" + QString::number(c.storedTime)} +
                      c.settings);
        startProgram();
        TControlForm& form = app->controlForm();
        ASSERT_TRUE(form.isVisible());
        const QString expected = music + "/" + c.expected;
        if (c.afterWindow) {
            EXPECT_TRUE(currentFile().isEmpty()) << currentFile().toStdString();
        }
        if (!currentFile().isEmpty()) {
            // Started before the window: the window shows it from the first moment.
            EXPECT_EQ(currentFile(), expected);
            const qint64 lengthMs = player().lengthMs();
            const QString title = form.windowTitle();
            const int slider = form.TrackBar1->value();
            const qint64 afterMs = player().positionMs();
            const qint64 startMs = qint64(c.fromSeconds * 1000);
            EXPECT_GE(afterMs, startMs);
            bool shown = false;
            for (qint64 s = startMs / 1000; s <= afterMs / 1000; ++s) {
                shown = shown || title == playback::positionCaption(playback::EngineKind::Bass, s,
                                                                    c.expected);
            }
            EXPECT_TRUE(shown) << title.toStdString() << " at " << afterMs << " ms";
            EXPECT_GE(slider, playback::sliderPosition(startMs, lengthMs));
            EXPECT_LE(slider, playback::sliderPosition(afterMs, lengthMs));
        }
        ASSERT_TRUE(waitUntil(
            [&] {
                return currentFile() == expected && !player().isPaused() &&
                       player().positionMs() > 0;
            },
            5000))
            << currentFile().toStdString();
        EXPECT_GE(player().positionMs(), qint64(c.fromSeconds * 1000));
        EXPECT_TRUE(waitUntil(
            [&] { return form.windowTitle().contains(QStringLiteral("] ") + c.expected); }, 3000))
            << form.windowTitle().toStdString();
    }
}

// A stored folder that is gone: the window comes up, nothing plays and nothing waits to.
TEST_F(PlayerCommandsTest, AStoredFolderThatIsGoneStartsNothing)
{
    const QString gone = root.filePath("Gone");
    writeSettings({"SourceDirectory=" + gone, "LastPlayedFilename=" + gone + "/a.wav",
                   "LastPlayedTime=" + QString::number(3 * 44100 * 4), "PlayNotifications=ON"});
    startProgram();
    EXPECT_TRUE(app->controlForm().isVisible());
    // The scan's end arms TimerPlay, whose handler disarms it.
    ASSERT_TRUE(waitUntil(
        [&] { return !player().library().scansRunning() && !app->TimerPlay.isActive(); }, 5000));
    EXPECT_TRUE(currentFile().isEmpty()) << currentFile().toStdString();
    EXPECT_TRUE(player().selection().musicList().paths().isEmpty());
    EXPECT_EQ(player().playback().CurrentChannel(), 0u);
}

// What goes wrong as the stored track starts is reported above the control window, as when it
// starts after it: a file that cannot be opened (nothing plays), a statistics store that
// cannot count (the track plays).
TEST_F(PlayerCommandsTest, TheStoredTracksFailuresAreReportedAfterTheWindowShows)
{
    const QString bad = music + "/bad.mp3";
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(16384, 'x'));
    f.close();
    const QString tone = music + "/tone.wav";
    ASSERT_TRUE(makeTone(tone, 500, 6.0));
    const struct
    {
        const char* what;
        QString stored;
        bool countable;
        const char* reported;
    } cases[] = {
        {"a file that cannot be opened", bad, true, "Error No: "},
        {"a store without its table", tone, false, "Exception raised with message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.reset();
        QFile::remove(program + "/stats.db");
        if (!c.countable) {
            sqlite::Database db;
            ASSERT_TRUE(db.open(program + "/stats.db"));
            ASSERT_TRUE(db.execute("create table OTHER (ID integer);"));
        }
        writeSettings(
            {"SourceDirectory=" + music, "LastPlayedFilename=" + c.stored, "LastPlayedTime=0"});

        // The order in which windows come up, seen from the application's events.
        QStringList shown;
        class ShowWatch : public QObject
        {
        public:
            explicit ShowWatch(QStringList& shown) : shown_(shown) {}
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                auto* widget = qobject_cast<QWidget*>(watched);
                if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) {
                    auto* box = qobject_cast<QMessageBox*>(widget);
                    shown_ << (box ? box->text() : widget->objectName());
                }
                return false;
            }

        private:
            QStringList& shown_;
        } watch(shown);
        const auto boxAt = [&] {
            for (int i = 0; i < shown.size(); ++i) {
                if (shown[i].startsWith(c.reported)) {
                    return i;
                }
            }
            return -1;
        };
        qApp->installEventFilter(&watch);
        startProgram();
        const bool reported = waitUntil([&] { return boxAt() >= 0; }, 5000);
        qApp->removeEventFilter(&watch);
        ASSERT_TRUE(reported) << shown.join(",").toStdString();
        const int window = int(shown.indexOf("ControlForm"));
        ASSERT_GE(window, 0) << shown.join(",").toStdString();
        EXPECT_LT(window, boxAt()) << shown.join(",").toStdString();
        EXPECT_EQ(currentFile(), c.stored);
        if (c.stored == tone) {
            EXPECT_TRUE(waitUntil([&] { return playing(); }, 5000));
        } else {
            EXPECT_FALSE(playing());
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(w)) {
                w->close();
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
