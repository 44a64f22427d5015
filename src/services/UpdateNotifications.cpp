/*
 * Drives the update check from the user-interface thread. The first timer tick creates and starts
 * a TUpdateChecker, and later ticks poll it until it has finished. The results are then copied,
 * the checker is destroyed and the menu entry is enabled. The entry is unchecked when ShowUpdate
 * is 0, and a notice opens if one is wanted and none is open. Toggling the entry writes ShowUpdate
 * at once.
 */
#include "services/UpdateNotifications.h"

#include "services/TNewVer.h"
#include "services/UpdateStore.h"

#include <QAction>
#include <QTimer>

namespace velmora::services {

UpdateNotifications::UpdateNotifications(QTimer& TimerChecker, QAction* UpdateNotifications1,
                                         UpdateCheckSetup setup, ServiceIdentity identity,
                                         QObject* parent)
    : QObject(parent), timer_(TimerChecker), entry_(UpdateNotifications1), setup_(std::move(setup)),
      identity_(std::move(identity))
{
    connect(&timer_, &QTimer::timeout, this, &UpdateNotifications::TimerCheckerTimer);
    connect(entry_, &QAction::triggered, this, &UpdateNotifications::UpdateNotifications1Click);
}

UpdateNotifications::~UpdateNotifications()
{
    // A check still under way is asked to stop; its thread is waited for.
    checker_.reset();
    // The QPointer is null once the notice has closed and deleted itself. Because the notice has
    // no parent, it is deleted here.
    delete notice_.data();
}

void UpdateNotifications::TimerCheckerTimer()
{
    if (!checker_) {
        checker_ = std::make_unique<TUpdateChecker>(setup_);
        checker_->start();
        return;
    }
    if (!checker_->isCheckFinished()) {
        return;
    }
    timer_.stop();
    // finished_ turns true just before run() returns, so the thread is joined before the results
    // are read and the checker is deleted.
    checker_->wait();
    const bool wanted = checker_->noticeWanted();
    const QString version = checker_->offeredVersion();
    const QString address = checker_->downloadAddress();
    checker_.reset();

    entry_->setEnabled(true);
    // The store is reopened from the file, so it shows what the checker and the menu entry have
    // saved.
    if (UpdateStore(setup_.storePath).readInteger(QStringLiteral("ShowUpdate"), 1) == 0) {
        entry_->setChecked(false);
    }
    if (wanted && notice_.isNull()) {
        // The notice gets no parent; it deletes itself when closed.
        notice_ = new TNewVer(identity_, version, address);
    }
}

void UpdateNotifications::UpdateNotifications1Click(bool checked)
{
    UpdateStore store(setup_.storePath);
    store.writeInteger(QStringLiteral("ShowUpdate"), checked ? 1 : 0);
    store.save();
}

} // namespace velmora::services
