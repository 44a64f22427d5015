#pragma once
// A private D-Bus session bus for one test program: started before the application object,
// pointed at by DBUS_SESSION_BUS_ADDRESS, stopped (by its own process id) at the end.

#include <QString>

#include <sys/types.h>

namespace velmora::test {

class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool started() const { return pid_ > 0 && !address_.isEmpty(); }
    QString address() const { return address_; }

private:
    pid_t pid_ = -1;
    QString address_;
};

} // namespace velmora::test
