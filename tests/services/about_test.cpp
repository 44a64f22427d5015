// The about box: its layout, the Info menu's re-click rule, the licence, the links, the
// hidden picture and the falling characters, computed and drawn.

#include "ModalCatcher.h"
#include "services/MatrixRain.h"
#include "services/TAboutBox.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <random>

using namespace velmora::services;
using namespace velmora::test;

namespace {

const ServiceIdentity kIdentity{QStringLiteral("Velmora Music Player"), QStringLiteral("8.6"),
                                QStringLiteral("Orvante - Velmora Music Player"), QIcon()};

// Hands out the given numbers in turn, each taken modulo the bound asked for.
struct ScriptedRandom
{
    std::shared_ptr<std::deque<int>> numbers;
    explicit ScriptedRandom(std::initializer_list<int> list)
        : numbers(std::make_shared<std::deque<int>>(list))
    {}
    int operator()(int bound) const
    {
        if (numbers->empty()) {
            return 0;
        }
        const int n = numbers->front();
        numbers->pop_front();
        return n % bound;
    }
};

MatrixRain::Random seeded(unsigned seed)
{
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine](int bound) { return int((*engine)() % unsigned(bound)); };
}

} // namespace

class OpenedAddresses : public QObject
{
    Q_OBJECT
public:
    OpenedAddresses() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~OpenedAddresses() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class AboutTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { qunsetenv("VELMORA_SERVICE_HOST"); }

    void showsTheProductOnABlackWindow()
    {
        TAboutBox box(kIdentity, QString());
        QCOMPARE(box.windowTitle(), QStringLiteral("About Velmora Music Player"));
        QCOMPARE(box.size(), QSize(446, 374));
        QCOMPARE(box.Panel1->geometry(), QRect(48, 41, 350, 291));
        QVERIFY(box.PanelEgg->isHidden());
        QCOMPARE(box.PanelEgg->size(), QSize(324, 220));
        QCOMPARE(box.Label2->text(), QStringLiteral("Velmora Music Player 8.6"));
        QCOMPARE(box.Label2->font().pixelSize(), 16);
        QCOMPARE(box.Label5->text(), QStringLiteral("https://orvante.example/"));
        QStringList entries;
        for (QAction* a : box.PopupMenu1->actions()) {
            entries << a->text();
        }
        QCOMPARE(entries,
                 QStringList({"Acknowledgements...", "How to uninstall...", "License..."}));
        QVERIFY(!box.Image2->pixmap().isNull());
        QVERIFY(!box.ImageEgg->pixmap().isNull());
    }

    // The click that closes the menu reaches the button within 100 ms and is swallowed once,
    // so a second click on "Info" closes the menu instead of opening it again.
    void infoOpensAndClosesItsMenuByTurns()
    {
        qint64 now = 1000;
        TAboutBox box(kIdentity, QString(), nullptr, {}, [&now] { return now; });
        box.show();
        box.BitBtn2->click();
        QTRY_VERIFY(box.PopupMenu1->isVisible());
        QCOMPARE(box.PopupMenu1->pos(), box.BitBtn2->mapToGlobal(QPoint(0, box.BitBtn2->height())));

        const struct
        {
            qint64 closedAt;
            qint64 clickAt;
            bool opens;
        } cases[] = {
            {2000, 2050, false}, // the click that closed it
            {3000, 3100, true},  // a fresh click after the limit
            {4000, 4099, false},
        };
        for (const auto& c : cases) {
            now = c.closedAt;
            box.PopupMenu1->hide();
            now = c.clickAt;
            box.BitBtn2->click();
            QCOMPARE(box.PopupMenu1->isVisible(), c.opens);
        }
        // Swallowing clears the memory: the next click opens the menu at once.
        box.BitBtn2->click();
        QVERIFY(box.PopupMenu1->isVisible());
        box.PopupMenu1->hide();
    }

    void theLicenceOpensInTheTextEditorOrIsReportedMissing()
    {
        QTemporaryDir program;
        QTemporaryDir tools;
        // A stand-in for the desktop's opener notes what it was asked to open.
        const QString noted = tools.filePath(QStringLiteral("opened"));
        QFile opener(tools.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + noted.toUtf8() + ".tmp\" && mv \"" +
                     noted.toUtf8() + ".tmp\" \"" + noted.toUtf8() + "\"\n");
        opener.close();
        opener.setPermissions(opener.permissions() | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", tools.path().toUtf8() + ":" + path);

        TAboutBox box(kIdentity, program.path());
        {
            ModalCatcher boxes;
            box.License1->trigger();
            QCOMPARE(boxes.boxes.size(), size_t(1));
            QCOMPARE(boxes.boxes[0].caption, QStringLiteral("License"));
            QCOMPARE(boxes.boxes[0].text, QStringLiteral("File not found!"));
            QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        }
        QFile licence(program.filePath(QStringLiteral("license.txt")));
        QVERIFY(licence.open(QIODevice::WriteOnly));
        licence.close();
        box.License1->trigger();
        QTRY_VERIFY(QFile::exists(noted));
        QFile result(noted);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), program.filePath(QStringLiteral("license.txt")).toUtf8() + "\n");
        qputenv("PATH", path);
    }

    void escapeOnEitherButtonCloses()
    {
        TAboutBox box(kIdentity, QString());
        for (QPushButton* button : {box.BitBtn1, box.BitBtn2}) {
            box.show();
            QApplication::setActiveWindow(&box);
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Escape);
            QVERIFY2(!box.isVisible(), qPrintable(button->text()));
        }
    }

    // A press on the panel, a picture or a label drags the window by the pointer's movement.
    void theWindowIsDraggedByItsPanelAndPictures()
    {
        TAboutBox box(kIdentity, QString());
        box.show();
        QTRY_VERIFY(box.isVisible());
        for (QWidget* handle :
             {static_cast<QWidget*>(box.Panel1), static_cast<QWidget*>(box.Label2),
              static_cast<QWidget*>(box.Image2)}) {
            const QPoint before = box.pos();
            const QPoint at(5, 5);
            QTest::mousePress(handle, Qt::LeftButton, {}, at);
            const QPointF to = handle->mapToGlobal(QPointF(at + QPoint(30, -12)));
            QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, -12)), to, Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(handle, &move);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(30, -12));
            QCOMPARE(box.pos(), before + QPoint(30, -12));
        }
    }

    void theMakersPagesOpenInTheBrowser()
    {
        OpenedAddresses desktop;
        TAboutBox box(kIdentity, QString());
        box.show();
        box.Acknowledgements1->trigger();
        box.Howtouninstall1->trigger();
        QTest::mouseClick(box.Label5, Qt::LeftButton);
        QCOMPARE(desktop.opened, QList<QUrl>({QUrl("https://orvante.example/acknowledgements/"),
                                              QUrl("https://orvante.example/uninstall/"),
                                              QUrl("https://orvante.example/")}));
    }

    void theHiddenPictureIsUncoveredAndCoveredAgain()
    {
        TAboutBox box(kIdentity, QString());
        box.show();
        QTest::mouseDClick(box.Image1, Qt::LeftButton);
        QVERIFY(box.PanelEgg->isVisible());
        QVERIFY(box.sliding());
        // While it slides, a double-click on the picture changes nothing.
        QTest::mouseDClick(box.ImageEgg, Qt::LeftButton);
        QVERIFY(box.PanelEgg->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!box.sliding(), 20000);
        QVERIFY(box.Panel1->x() > box.width());
        QTest::mouseDClick(box.ImageEgg, Qt::LeftButton);
        QVERIFY(box.PanelEgg->isHidden());
        QCOMPARE(box.Panel1->x(), (box.width() - box.Panel1->width()) / 2);
    }

    void dropsStartSpreadOverTheColumns()
    {
        // 16 x 36 pixels: a grid of 2 x 3 cells and 4 drops; each drop takes a row, a speed and
        // a brightness in turn.
        MatrixRain rain(QSize(16, 36), ScriptedRandom{0, 0, 50, 2, 1, 99, 1, 2, 0, 2, 0, 7});
        QCOMPARE(rain.matrixWidth(), 2);
        QCOMPARE(rain.matrixHeight(), 3);
        const auto& d = rain.drops();
        QCOMPARE(int(d.size()), 4);
        const int expected[4][4] = {{0, 0, 1, 50}, {1, 2, 2, 99}, {0, 1, 3, 0}, {1, 2, 1, 7}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(d[i].column, expected[i][0]);
            QCOMPARE(d[i].row, expected[i][1]);
            QCOMPARE(d[i].speed, expected[i][2]);
            QCOMPARE(d[i].brightness, expected[i][3]);
        }
        QCOMPARE(int(MatrixRain(QSize(8 * 3000, 120), seeded(1)).drops().size()), 5000);
    }

    void theFirstFramesDrawTheLettersInTheirColours()
    {
        // One drop column, 3 rows: the drop starts at row 2 with speed 1 and brightness 60,
        // and draws "v", "e", "l" (indexes 0, 1, 2 of "velmora").
        MatrixRain rain(QSize(8, 36), ScriptedRandom{2, 0, 60, 2, 0, 60, 0, 1, 2, 3, 4, 0});
        QCOMPARE(int(rain.drops().size()), 2);
        const QColor bright60(153 * 150 / 255, 153, 153 * 100 / 255); // b = 60 * 255 / 100
        const QColor dim60(51 * 150 / 255, 51, 51 * 100 / 255);
        QCOMPARE(MatrixRain::brightColour(60), bright60);
        QCOMPARE(MatrixRain::dimColour(60), dim60);
        QCOMPARE(MatrixRain::brightColour(0), QColor(0, 0, 0));
        QCOMPARE(MatrixRain::brightColour(99), QColor(148, 252, 98));

        using C = MatrixRain::Cell;
        const QColor black(Qt::black);
        // Tick 0: both drops at row 2; the blank is 40 rows up, counted round: 2 - 40 + 3.
        const std::vector<C> first = rain.tick();
        QCOMPARE(first, (std::vector<C>{{0, -35, {}, black},
                                        {0, 2, u'v', bright60},
                                        {0, -35, {}, black},
                                        {0, 2, u'e', bright60}}));
        // Both moved to row 3; tick 1 draws the previous letters dimmed one row up.
        const std::vector<C> second = rain.tick();
        QCOMPARE(second, (std::vector<C>{{0, -34, {}, black},
                                         {0, 2, u'v', dim60},
                                         {0, 3, u'l', bright60},
                                         {0, -34, {}, black},
                                         {0, 2, u'e', dim60},
                                         {0, 3, u'm', bright60}}));
        // At row 4 the drops are one past the grid; moving on to 5 passes its height + 1, and
        // the drop starts again at row 0 with a new speed and brightness.
        QCOMPARE(rain.drops()[0].row, 4);
        rain.tick();
        QCOMPARE(rain.drops()[0].row, 0);
        QCOMPARE(rain.drops()[0].speed, 1);
        QCOMPARE(rain.drops()[0].brightness, 0);
        QCOMPARE(rain.tickCount(), 3);
    }

    void theWindowDrawsTheRainAndStartsAgainWhenResized()
    {
        TAboutBox box(kIdentity, QString(), nullptr, seeded(7));
        box.show();
        QCOMPARE(box.rain()->matrixWidth(), 446 / 8);
        QCOMPARE(box.rain()->matrixHeight(), 374 / 12);
        QCOMPARE(int(box.rain()->drops().size()), 2 * (446 / 8));
        box.TimerMatrixTimer();
        // Some drop's cell now holds a lit pixel.
        bool lit = false;
        const QImage& canvas = box.canvas();
        for (int y = 0; y < canvas.height() && !lit; ++y) {
            for (int x = 0; x < canvas.width() && !lit; ++x) {
                lit = canvas.pixelColor(x, y).green() > 0;
            }
        }
        QVERIFY(lit);

        box.resize(600, 480);
        QCOMPARE(box.rain()->matrixWidth(), 600 / 8);
        QCOMPARE(box.rain()->tickCount(), 0);
        QCOMPARE(box.canvas().size(), QSize(600, 480));
        QImage black(box.canvas().size(), box.canvas().format());
        black.fill(Qt::black);
        QCOMPARE(box.canvas(), black);
        QVERIFY(box.TimerMatrix.isActive());
        QCOMPARE(box.TimerMatrix.interval(), 50);
    }
};

QTEST_MAIN(AboutTest)
#include "about_test.moc"
