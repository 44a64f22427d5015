// The maker's services as the program runs them: the menu entries open their windows.

#include "app/TAppForm.h"
#include "services/TFeedbackForm.h"
#include "ui/PlayerActions.h"
#include "ui/TControlForm.h"

#include "Tools.h"

#include <QAction>
#include <QApplication>
#include <QFile>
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

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
