// The maker's services as the program runs them: the menu entries open their windows, and
// the update check runs from TimerChecker against a loopback server standing in for the
// maker's host.

#include "LoopbackServer.h"
#include "app/TAppForm.h"
#include "services/TAboutBox.h"
#include "services/TFeedbackForm.h"
#include "services/TNewVer.h"
#include "services/UpdateStore.h"
#include "ui/PlayerActions.h"
#include "ui/TControlForm.h"

#include "Tools.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `whileOpen` on the next modal window of type W once it shows, then rejects it.
template <typename W> void onNextModal(const std::function<void(W&)>& whileOpen)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        if (window == nullptr || !window->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        whileOpen(*window);
        window->reject();
    });
    poll->start();
}

class ServiceCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(velmora::test::programFolder() + "/empty.db",
                                program.filePath("empty.db")));
    }
    TAppForm::Paths paths() const { return {program.path(), program.filePath("none")}; }

    QTemporaryDir program;
};

} // namespace

TEST_F(ServiceCommandsTest, SendFeedbackOpensTheFeedbackWindowModallyWithTheControlWindowAside)
{
    TAppForm form(paths());
    velmora::TControlForm& control = form.controlForm();
    form.actions().StayOnTop->trigger();
    control.setTopMost(true); // as a covered desktop makes it
    QString caption;
    bool topMostWhileOpen = true;
    onNextModal<velmora::services::TFeedbackForm>([&](velmora::services::TFeedbackForm& w) {
        caption = w.windowTitle();
        topMostWhileOpen = control.isTopMost();
    });
    form.actions().SendFeedback1->trigger();
    EXPECT_EQ(caption, "Velmora Music Player feedback");
    EXPECT_FALSE(topMostWhileOpen);
    EXPECT_TRUE(control.isTopMost());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    form.actions().StayOnTop->trigger();
}

TEST_F(ServiceCommandsTest, AboutOpensTheAboutBoxModally)
{
    TAppForm form(paths());
    QString caption;
    onNextModal<velmora::services::TAboutBox>(
        [&](velmora::services::TAboutBox& w) { caption = w.windowTitle(); });
    form.actions().About1->trigger();
    EXPECT_EQ(caption, "About Velmora Music Player");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// At start the entry is checked and disabled; once the check has asked the maker's host (here
// over plain HTTP, after the HTTPS attempt is refused) the entry is enabled and the notice
// offers the other version.
TEST_F(ServiceCommandsTest, TheUpdateCheckRunsFromTimerCheckerAndOpensTheNotice)
{
    using velmora::test::Answer;
    using velmora::test::LoopbackServer;
    velmora::test::LoopbackServer http(LoopbackServer::Mode::Http, [](const auto&) {
        return Answer::reply("<version>9.0</version>\n<url>https://dl.example/v</url>\n\n"
                             "<result>1</result>\n");
    });
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("VELMORA_SERVICE_HOST", QByteArray("127.0.0.1:") + QByteArray::number(http.port()));

    TAppForm form(paths());
    QAction* entry = form.actions().UpdateNotifications1;
    EXPECT_TRUE(entry->isChecked());
    EXPECT_FALSE(entry->isEnabled());
    const QDeadlineTimer deadline(60000);
    while (form.TimerChecker.isActive() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    qunsetenv("VELMORA_SERVICE_HOST");
    qunsetenv("XDG_CONFIG_HOME");

    EXPECT_FALSE(form.TimerChecker.isActive());
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->isChecked());
    ASSERT_EQ(http.requests().size(), 1);
    EXPECT_EQ(http.requests()[0].path, "/php/check2.php");
    velmora::services::TNewVer* notice = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* n = qobject_cast<velmora::services::TNewVer*>(w)) {
            notice = n;
        }
    }
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->Label2->text(), "Click to download Velmora Music Player 9.0");
    const QString store = config.filePath("Orvante/Velmora Music Player/update.ini");
    EXPECT_EQ(velmora::services::UpdateStore(store).readInteger("LastUpdateCheckCount", 0), 1);

    // Switching the notices off is written to the store at once.
    entry->trigger();
    EXPECT_EQ(velmora::services::UpdateStore(store).readInteger("ShowUpdate", -1), 0);
    notice->close();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
