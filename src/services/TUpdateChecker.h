#pragma once
// The update check: once per start, on a thread of its own, it counts the start, asks the
// maker's service which version is current (rationed per day) and decides whether a notice is
// wanted.
//
// Threads: run() is the checker's thread; it touches no window and only writes its results
// and the update store. The user-interface thread reads the results only after finished() has
// turned true (released by the checker, acquired by the reader), so no lock is needed. The
// store is not used by the user-interface thread until then either. Destroying the checker
// asks a running check to stop and waits for it.

#include "services/FormPost.h"

#include <QDate>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

namespace velmora::services {

struct UpdateCheckSetup
{
    QString storePath;
    QString versionText; // the running version, "%d.%d"
    QString appCaption;
    ServiceEndpoint endpoint;
    QString machineIdPath = QStringLiteral("/etc/machine-id");
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    PostTimeouts timeouts{10000, 10000};
};

class TUpdateChecker : public QThread
{
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/php/check2.php");

    explicit TUpdateChecker(UpdateCheckSetup setup, QObject* parent = nullptr);
    ~TUpdateChecker() override;

    // The four results. The last three are valid once finished() is true.
    bool isCheckFinished() const { return finished_.load(std::memory_order_acquire); }
    bool noticeWanted() const { return noticeWanted_; }
    QString offeredVersion() const { return offeredVersion_; }
    QString downloadAddress() const { return downloadAddress_; }

    // The request fields of a check; exposed for the tests of their order and content.
    static FormFields requestFields(const UpdateCheckSetup& setup, int howMany);

protected:
    void run() override;

private:
    void check();

    UpdateCheckSetup setup_;
    std::atomic<bool> finished_{false};
    bool noticeWanted_ = false;
    QString offeredVersion_;
    QString downloadAddress_;
};

} // namespace velmora::services
