#pragma once
// Suspend and resume of the machine, as logind announces them on the system bus.

#include <QDBusConnection>
#include <QObject>

namespace velmora {

// Listens for org.freedesktop.login1.Manager's PrepareForSleep signal. Without the bus (no
// system bus, a container) it stays silent. Lives on the user-interface thread.
class SleepWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SleepWatcher(QObject* parent = nullptr);
    // Listens on the given connection instead of the system bus (tests use a private bus).
    SleepWatcher(const QDBusConnection& bus, QObject* parent);

    bool isListening() const { return listening_; }

signals:
    // true: the machine is about to suspend; false: it has resumed.
    void prepareForSleep(bool suspending);

private slots:
    void onPrepareForSleep(bool start);

private:
    bool listening_ = false;
};

} // namespace velmora
