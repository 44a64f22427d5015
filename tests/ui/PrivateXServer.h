#pragma once
// A private X server (Xvfb) for one test program: started before the application object,
// pointed at by DISPLAY, stopped (by its own process id) at the end. No window manager runs
// on it, so the tests play the window manager's part where they need one.

#include <QSize>
#include <QString>

#include <sys/types.h>

namespace velmora::test {

class PrivateXServer
{
public:
    explicit PrivateXServer(QSize screen = QSize(1024, 768));
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool started() const { return pid_ > 0 && !display_.isEmpty(); }
    QString display() const { return display_; }

private:
    pid_t pid_ = -1;
    QString display_;
};

} // namespace velmora::test
