// Threads: run() (Execute) is the scan thread; FolderWalk adds helper threads that share one
// stack of folders under one mutex (see below). Nothing here touches user-interface state.
#include "library/TFileSearcher.h"

#include "library/FileFormats.h"
#include "library/FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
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

// prefix + name in one allocation; names in plain ASCII without line breaks (nearly all) skip
// the decoder.
QString joinName(const QString& prefix, QByteArrayView name)
{
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r' || c == '\n')
            return prefix + decodeFileName(name);
    }
    QString joined(prefix.size() + name.size(), Qt::Uninitialized);
    QChar* out = joined.data();
    std::memcpy(out, prefix.constData(), std::size_t(prefix.size()) * sizeof(QChar));
    out += prefix.size();
    for (char c : name)
        *out++ = QLatin1Char(c);
    return joined;
}

// File systems made up by the kernel hold no music, and /proc leads back to every other one
// through each process's "root" and "cwd"; a walk never enters them. devtmpfs reports tmpfs's
// magic number, so its mounts are taken from the mount table by name.
constexpr long kPseudoMagics[] = {
    0x9fa0,     // proc
    0x62656572, // sysfs
    0x27e0eb,   // cgroup
    0x63677270, // cgroup2
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x73636673, // securityfs
    0x6165676c, // pstore
    0xcafe4a11, // bpf
};

std::set<dev_t> devtmpfsMounts()
{
    std::set<dev_t> devices;
    FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (!table)
        return devices;
    char line[4096];
    while (std::fgets(line, sizeof line, table)) {
        unsigned major = 0;
        unsigned minor = 0;
        const char* dash = std::strstr(line, " - ");
        if (dash && std::strncmp(dash + 3, "devtmpfs ", 9) == 0 &&
            std::sscanf(line, "%*s %*s %u:%u", &major, &minor) == 2)
            devices.insert(makedev(major, minor));
    }
    std::fclose(table);
    return devices;
}

// Folders wait on a shared stack rather than in a recursion, so neither the call depth nor the
// descriptors in use grow with the depth of the tree (one open folder per thread). Several
// threads take folders from the stack; each keeps the files it finds, joined at the end. The
// lock guards the stack, the visited set and the count of busy threads, and is never held
// while the file system is asked.
class FolderWalk
{
public:
    explicit FolderWalk(const std::atomic<bool>* cancel) : cancel_(cancel) {}

    QStringList run(const QString& folder)
    {
        devtmpfs_ = devtmpfsMounts();
        pending_.push_back({encodeFileName(folder), folder});
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        std::vector<QStringList> found(threads);
        {
            std::vector<std::jthread> workers;
            for (unsigned t = 1; t < threads; ++t)
                workers.emplace_back([this, &found, t] { work(found[t]); });
            work(found[0]);
        }
        QStringList all = std::move(found[0]);
        for (unsigned t = 1; t < threads; ++t)
            all += found[t];
        return all;
    }

private:
    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    void work(QStringList& out)
    {
        std::vector<PendingFolder> subfolders;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !pending_.empty() || busy_ == 0; });
            if (pending_.empty() || cancelled()) {
                pending_.clear();
                wake_.notify_all();
                return;
            }
            PendingFolder folder = std::move(pending_.back());
            pending_.pop_back();
            ++busy_;
            lock.unlock();
            SearchFolder(folder, out, subfolders);
            lock.lock();
            --busy_;
            for (PendingFolder& sub : subfolders)
                pending_.push_back(std::move(sub));
            subfolders.clear();
            wake_.notify_all();
        }
    }

    bool isPseudoFileSystem(int fd, const struct stat& st) const
    {
        struct statfs fs;
        if (::fstatfs(fd, &fs) == 0 && std::find(std::begin(kPseudoMagics), std::end(kPseudoMagics),
                                                 long(fs.f_type)) != std::end(kPseudoMagics))
            return true;
        return devtmpfs_.count(st.st_dev) != 0;
    }

    bool firstVisit(const struct stat& st)
    {
        std::lock_guard lock(mutex_);
        return visited_.insert({st.st_dev, st.st_ino}).second;
    }

    // One folder: files go to the list, subfolders to the stack.
    void SearchFolder(const PendingFolder& folder, QStringList& out,
                      std::vector<PendingFolder>& subfolders)
    {
        const int fd =
            ::open(folder.bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        struct stat st;
        if (::fstat(fd, &st) != 0 || isPseudoFileSystem(fd, st) || !firstVisit(st)) {
            ::close(fd);
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        DirCloser closer(dir);

        QByteArray prefixBytes = folder.bytes;
        QString prefixText = folder.text;
        if (!prefixBytes.endsWith('/')) {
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
                subfolders.push_back(
                    {QByteArray(prefixBytes).append(nameView), joinName(prefixText, nameView)});
            } else if (type == DT_REG && isSupportedName(nameView)) {
                // Pipes and devices are left out even with an audio name: opening one would
                // block the player.
                out.append(joinName(prefixText, nameView));
            }
        }
    }

    const std::atomic<bool>* cancel_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<PendingFolder> pending_;
    std::set<std::pair<dev_t, ino_t>> visited_;
    std::set<dev_t> devtmpfs_; // read before the threads start, then only read
    int busy_ = 0;
};

} // namespace

QStringList searchAudioFiles(const QString& folder, const std::atomic<bool>* cancel)
{
    if (folder.isEmpty())
        return {};
    return FolderWalk(cancel).run(folder);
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
