// Handing files and addresses to the desktop, on a private session bus: the file manager's
// ShowItems reached from the list window's popup, the folder opened when no file manager
// answers, and the addresses the browser is given.

#include "BusTestMain.h"
#include "ListWindowFixtures.h"

#include "platform/DesktopOpen.h"
#include "platform/DesktopServices.h"
#include "platform/MakerSite.h"
#include "ui/FileInformation.h"
#include "ui/FileListModel.h"
#include "ui/TListForm.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDir>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QUrl>

using namespace velmora;

namespace {

// main passes this pointer to runOnPrivateBus, and the file-manager test reads its address, so it
// must point at the running private bus before any test slot runs.
velmora::test::PrivateSessionBus* privateBus = nullptr;

} // namespace

// A file manager on the bus, as Nautilus or Dolphin offer it.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Each ShowItems call appends its whole URI list as one entry, so the list's length counts the
    // calls.
    QList<QStringList> shown;
public slots:
    // ExportAllSlots makes this slot the D-Bus method of the same name; the startup id is not
    // checked.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
        // The call arrives through the event loop, so the test waits on this signal instead of
        // polling the list.
        emit called();
    }
signals:
    void called();
};

// Stands in for the browser and the folder opener.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // URLs in the order QDesktopServices handed them over, across both file and https schemes.
    QList<QUrl> opened;
public slots:
    // The slot name must match the "open" string given to setUrlHandler.
    void open(const QUrl& url)
    {
        opened << url;
        emit caught();
    }
signals:
    void caught();
};

class DesktopServicesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    UrlCatcher catcher;

private slots:
    void initTestCase()
    {
        // Every file: and https: URL opened through QDesktopServices now lands in catcher instead
        // of on the desktop.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        QDesktopServices::setUrlHandler("https", &catcher, "open");
    }

    void cleanupTestCase()
    {
        // Unset before catcher is destroyed with the test object, so no handler is left pointing
        // at it.
        QDesktopServices::unsetUrlHandler("file");
        QDesktopServices::unsetUrlHandler("https");
    }

    void goToFileLocationAsksTheFileManager()
    {
        const QString file = dir.filePath("a song #1.mp3");
        QVERIFY(test::writeFile(file, "x"));
        // A second connection named "fm" owns the service, so the code under test reaches it over
        // the bus like any other caller.
        QDBusConnection other = QDBusConnection::connectToBus(privateBus->address(), "fm");
        FakeFileManager manager;
        QVERIFY(other.registerObject("/org/freedesktop/FileManager1", &manager,
                                     QDBusConnection::ExportAllSlots));
        // Owning this well-known name is what makes a file manager look present on the bus.
        QVERIFY(other.registerService("org.freedesktop.FileManager1"));
        // Releases the name and the connection even when a QVERIFY returns early; the next test
        // checks that the name is gone.
        const auto leave = qScopeGuard([&other] {
            other.unregisterService("org.freedesktop.FileManager1");
            QDBusConnection::disconnectFromBus("fm");
        });

        test::ListHost host(dir.filePath("favorites.txt"));
        host.music = {file};
        ui::TListForm form(host);
        form.open(ui::ListMode::SourceFiles);
        form.ListBox1->selectionModel()->select(
            form.model().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QSignalSpy called(&manager, &FakeFileManager::called);
        // The first entry of the music popup is the one that asks the file manager to show the
        // file.
        form.PopupSourceFiles->actions().first()->trigger();
        QVERIFY(called.wait(10000));
        QCOMPARE(manager.shown,
                 QList<QStringList>{{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}});
        // A space becomes %20 and "#" becomes %23; an unencoded "#" would start a URL fragment and
        // cut the file name short.
        QVERIFY(manager.shown[0][0].contains("a%20song%20%231.mp3"));
        // The folder-opening route stays unused when a file manager answers.
        QVERIFY(catcher.opened.isEmpty());
    }

    void withoutAFileManagerTheFolderOpens()
    {
        catcher.opened.clear();
        // Precondition: the previous test's guard released the name, so this call finds no file
        // manager.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            "org.freedesktop.FileManager1"));
        const QString file = dir.filePath("b.mp3");
        QSignalSpy caught(&catcher, &UrlCatcher::caught);
        // b.mp3 is never written; the expected URL is its folder, not the file.
        platform::showInFileManager(file);
        QVERIFY(caught.wait(10000));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(QDir(dir.path()).absolutePath())});
    }

    void searchesAndHelpGoToTheBrowser()
    {
        catcher.opened.clear();
        // The true flag appends "+lyrics", and é is percent-encoded as its two UTF-8 bytes.
        QVERIFY(openWebAddress(ui::searchUrl(QString::fromUtf16(u"Café.flac"), true)));
        // Set only around makerPage so the host and port show up in the help address; unset at
        // once so later code sees the default.
        qputenv("VELMORA_SERVICE_HOST", "help.example.test:8443");
        QVERIFY(openWebAddress(QUrl(makerPage(ui::helpPagePath("Velmora Music Player")))));
        qunsetenv("VELMORA_SERVICE_HOST");
        // Both addresses reach catcher, in the order they were opened.
        QCOMPARE(catcher.opened.size(), 2);
        QCOMPARE(catcher.opened[0].toString(QUrl::FullyEncoded),
                 QStringLiteral("https://www.google.com/search?q=Caf%C3%A9+lyrics"));
        QCOMPARE(catcher.opened[1].toString(),
                 QStringLiteral("https://help.example.test:8443/help/velmora-music-player/"));
    }
};

int main(int argc, char* argv[])
{
    // The test object runs with privateBus handed over, so the session bus it uses is the private
    // one.
    return velmora::test::runOnPrivateBus<DesktopServicesTest>(argc, argv, privateBus);
}

#include "desktop_services_test.moc"
