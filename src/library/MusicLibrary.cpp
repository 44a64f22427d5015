/*
 * Fills the music list from a scanned folder, from picked files or from dropped items, and stores
 * the chosen folder as SourceDirectory. Each scan runs on a TFileSearcher thread tagged with a
 * number from generation_. activeGeneration_ holds the number whose results may land; picking
 * files or starting a new scan moves it on, so the slots drop older results. searchers_ tracks the
 * live threads through QPointer; each is removed and deleted when its thread finishes.
 */
#include "library/MusicLibrary.h"

#include "library/FileFormats.h"
#include "library/FileNames.h"
#include "library/TFileSearcher.h"
#include "library/TrackSelection.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <sys/stat.h>

namespace velmora::library {
namespace {

const QString kSourceDirectory = QStringLiteral("SourceDirectory");

// Trims the way the folder test wants: spaces and control characters at both ends.
bool blank(const QString& text)
{
    // Every character at or below U+0020 counts as blank, so "" and " \t" are blank and " a" is
    // not.
    for (QChar c : text) {
        if (c.unicode() > 0x20)
            return false;
    }
    return true;
}

bool isFolder(const QString& path)
{
    struct stat st;
    // The path goes through encodeFileName so non-UTF-8 names stat correctly; stat follows links,
    // so a link to a folder counts as a folder.
    return ::stat(encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

MusicLibrary::MusicLibrary(LibraryHost& host, SettingsStore& settings, TrackSelection& selection,
                           QLocale locale, QObject* parent)
    : QObject(parent), host_(host), settings_(settings), selection_(selection),
      locale_(std::move(locale))
{}

MusicLibrary::~MusicLibrary()
{
    cancelSearches();
    // The finished handler that would delete these is bound to this object, so the destructor
    // deletes them itself; a null QPointer means deleteLater already ran.
    for (const QPointer<TFileSearcher>& searcher : std::as_const(searchers_)) {
        if (searcher) {
            searcher->wait();
            delete searcher.data();
        }
    }
}

const QString& MusicLibrary::sourceDirectory() const
{
    return selection_.sourceDirectory();
}

void MusicLibrary::startStoredSource()
{
    const QString stored = settings_.readString(kSourceDirectory, QString());
    // Set even when nothing is stored, so the picker then starts with no folder.
    lastChosenFolder_ = stored;
    if (stored.isEmpty())
        return;
    selection_.setSourceDirectory(stored);
    host_.setSourceButtonHint(stored, true);
    startSearch(stored);
}

void MusicLibrary::AddMyFolder(const QString& dir)
{
    if (blank(dir))
        return;
    // Only one slash goes: "/music/" becomes "/music", "/music//" becomes "/music/", and "/" stays
    // "/".
    QString folder = dir;
    // The one trailing delimiter goes, except from the root, which would become nothing.
    if (folder.endsWith(u'/') && folder.size() > 1)
        folder.chop(1);
    lastChosenFolder_ = folder;
    selection_.setSourceDirectory(folder);
    // Stored and saved before the scan starts, so a restart rescans this folder even if the scan
    // never ends.
    settings_.writeString(kSourceDirectory, folder);
    settings_.save();
    selection_.resetHistory();
    host_.setSourceButtonHint(folder, true);
    startSearch(folder);
}

void MusicLibrary::DosyalariAc(const QStringList& Dosyalar)
{
    if (Dosyalar.isEmpty())
        return;
    // A scan still running belongs to a source chosen earlier: its result must not land.
    ++generation_;
    // A zero activeGeneration_ never matches a scan's nonzero number, so a pending
    // onSearchFinished is ignored even if it was already queued.
    activeGeneration_ = 0;
    cancelSearches();
    selection_.setSourceDirectory(QString());
    settings_.writeString(kSourceDirectory, QString());
    settings_.save();
    selection_.resetHistory();
    host_.setSourceButtonHint(QString(), false);
    selection_.replaceMusicList(MusicList::fromUnordered(Dosyalar, locale_));
    emit musicListReplaced();
    selection_.SiradakiSarkiCal(-1);
}

void MusicLibrary::folderChosen(const QString& folder)
{
    if (folder.isEmpty())
        return;
    lastChosenFolder_ = folder;
    AddMyFolder(folder);
}

void MusicLibrary::itemsDropped(const QStringList& paths)
{
    QString folder;
    QStringList files;
    // A later folder overwrites an earlier one; once any folder is found, the supported files are
    // not opened.
    for (const QString& path : paths) {
        if (isFolder(path))
            folder = path;
        else if (Destekleniyormu(path))
            files.append(path);
    }
    if (!folder.isEmpty())
        AddMyFolder(folder);
    else if (!files.isEmpty())
        DosyalariAc(files);
}

void MusicLibrary::startSearch(const QString& folder)
{
    cancelSearches();
    // Shares the counter with DosyalariAc, so no number is ever handed out twice.
    const quint64 generation = ++generation_;
    activeGeneration_ = generation;
    auto* searcher = new TFileSearcher(folder, generation, locale_);
    connect(searcher, &TFileSearcher::searchStarted, this, &MusicLibrary::onSearchStarted);
    connect(searcher, &TFileSearcher::searchFinished, this, &MusicLibrary::onSearchFinished);
    connect(searcher, &QThread::finished, this, [this, searcher] {
        searchers_.removeAll(QPointer<TFileSearcher>(searcher));
        searcher->deleteLater();
    });
    // Appended last, which finishSearchWithin relies on to find the newest scan.
    searchers_.append(searcher);
    searcher->start();
}

bool MusicLibrary::finishSearchWithin(int limitMs)
{
    if (activeGeneration_ == 0 || searchers_.isEmpty())
        return false;
    const QPointer<TFileSearcher> searcher = searchers_.last();
    // A null pointer means that thread already finished and was deleted.
    if (!searcher || !searcher->wait(QDeadlineTimer(limitMs)))
        return false;
    // The scan thread posted its signals to this object; deliver them before anything else.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // onSearchFinished zeroes activeGeneration_ only for the awaited scan, so true means its list
    // was swapped in.
    return activeGeneration_ == 0;
}

void MusicLibrary::cancelSearches()
{
    for (const QPointer<TFileSearcher>& searcher : std::as_const(searchers_)) {
        if (searcher)
            searcher->cancel();
    }
}

void MusicLibrary::onSearchStarted(quint64 generation, const QString& folder)
{
    if (generation != activeGeneration_)
        return;
    if (host_.playNotificationsOn())
        host_.showBalloon("Searching music files... (" + folder + ")");
}

void MusicLibrary::onSearchFinished(quint64 generation, const MusicList& list)
{
    if (generation != activeGeneration_)
        return;
    // Zeroed before the swap, so a duplicate delivery cannot replace the list a second time.
    activeGeneration_ = 0;
    // The history restarts with the list it indexes: tracks chosen while the scan ran came
    // from the old list.
    selection_.replaceMusicList(list);
    emit musicListReplaced();
    host_.armTimerPlay();
}

} // namespace velmora::library
