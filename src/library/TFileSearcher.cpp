#include "library/TFileSearcher.h"

#include "library/FileFormats.h"
#include "library/FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace velmora::library {
namespace {

struct PendingFolder
{
    QByteArray bytes; // what the file system is asked for
    QString text;     // what goes into the list
};

class DirCloser
{
public:
    explicit DirCloser(DIR* dir) : dir_(dir) {}
    ~DirCloser() { closedir(dir_); }
    DirCloser(const DirCloser&) = delete;
    DirCloser& operator=(const DirCloser&) = delete;

private:
    DIR* dir_;
};

// Lists folders from an explicit stack rather than by recursion, one open descriptor at a
// time, so neither the call depth nor the descriptors in use grow with the depth of the tree.
class FolderWalk
{
public:
    FolderWalk(QStringList& out, const std::atomic<bool>* cancel) : out_(out), cancel_(cancel) {}

    void run(const QString& folder)
    {
        pending_.push_back({encodeFileName(folder), folder});
        while (!pending_.empty()) {
            if (cancel_ && cancel_->load(std::memory_order_relaxed))
                return;
            PendingFolder next = std::move(pending_.back());
            pending_.pop_back();
            SearchFolder(next);
        }
    }

private:
    // One folder: files go to the list, subfolders to the stack.
    void SearchFolder(const PendingFolder& folder)
    {
        const int fd =
            ::open(folder.bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !visited_.insert({st.st_dev, st.st_ino}).second) {
            ::close(fd);
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        DirCloser closer(dir);

        const bool hasDelimiter = folder.bytes.endsWith('/');
        QByteArray prefixBytes = folder.bytes;
        QString prefixText = folder.text;
        if (!hasDelimiter) {
            prefixBytes += '/';
            prefixText += u'/';
        }
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            const QByteArrayView nameView(name, qsizetype(std::strlen(name)));
            unsigned char type = entry->d_type;
            if (type == DT_LNK || type == DT_UNKNOWN) {
                // Only here is a stat needed: follow the link, or learn what the entry is.
                struct stat target;
                if (::fstatat(::dirfd(dir), name, &target, 0) != 0)
                    continue; // dangling link or vanished entry
                type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : 0;
            }
            if (type == DT_DIR) {
                pending_.push_back({QByteArray(prefixBytes).append(nameView),
                                    prefixText + decodeFileName(nameView)});
            } else if (type == DT_REG && isSupportedName(nameView)) {
                // Pipes and devices are left out even with an audio name: opening one would
                // block the player.
                out_.append(prefixText + decodeFileName(nameView));
            }
        }
    }

    QStringList& out_;
    const std::atomic<bool>* cancel_;
    std::vector<PendingFolder> pending_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

} // namespace

QStringList searchAudioFiles(const QString& folder, const std::atomic<bool>* cancel)
{
    QStringList out;
    if (folder.isEmpty())
        return out;
    FolderWalk(out, cancel).run(folder);
    return out;
}

TFileSearcher::TFileSearcher(QString folder, quint64 generation, QLocale locale, QObject* parent)
    : QThread(parent), folder_(std::move(folder)), generation_(generation),
      locale_(std::move(locale))
{}

void TFileSearcher::run()
{
    emit searchStarted(generation_, folder_);
    QStringList found = searchAudioFiles(folder_, &cancelled_);
    if (cancelled_.load(std::memory_order_relaxed))
        return;
    MusicList list = MusicList::fromUnordered(std::move(found), locale_);
    if (cancelled_.load(std::memory_order_relaxed))
        return;
    emit searchFinished(generation_, list);
}

} // namespace velmora::library
