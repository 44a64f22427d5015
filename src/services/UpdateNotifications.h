#pragma once
// The update check as the program runs it: TimerChecker's ticks start the checker and watch
// for its end, the "Update Notifications" entry switches the notices on and off, and the
// notice window is made when the checker wants one. User-interface thread only.

#include "services/ServiceIdentity.h"
#include "services/TNewVer.h"
#include "services/TUpdateChecker.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QTimer;

namespace velmora::services {

class UpdateNotifications : public QObject
{
    Q_OBJECT
public:
    // UpdateNotifications1 is the checkable menu entry, checked and disabled until the check
    // has finished. Both it and the timer must outlive this object.
    UpdateNotifications(QTimer& TimerChecker, QAction* UpdateNotifications1, UpdateCheckSetup setup,
                        ServiceIdentity identity, QObject* parent = nullptr);
    ~UpdateNotifications() override;

    // The notice, while it is open.
    TNewVer* notice() const { return notice_; }

public slots:
    // First tick: start the checker. Later ticks: once it has finished, stop the timer, enable
    // the entry (unchecked when notices are off) and open the notice if one is wanted.
    void TimerCheckerTimer();
    // Qt has flipped the check mark already: write ShowUpdate 1 or 0 at once.
    void UpdateNotifications1Click(bool checked);

private:
    QTimer& timer_;
    QAction* entry_;
    UpdateCheckSetup setup_;
    ServiceIdentity identity_;
    std::unique_ptr<TUpdateChecker> checker_;
    QPointer<TNewVer> notice_;
};

} // namespace velmora::services
