/*
 * Starts a dbus-daemon session bus and publishes its address to the rest of the process. The
 * constructor forks, sends the child's standard output into a pipe and execs the daemon, then
 * reads until end of file, reaps the child and parses two lines: the address, then the daemon's
 * pid. The environment variable is set only after both lines are present.
 */
#include "PrivateSessionBus.h"

#include <QByteArray>
#include <QList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

PrivateSessionBus::PrivateSessionBus()
{
    int out[2];
    if (pipe(out) != 0) {
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // The daemon forks away; its first process prints the address and the pid, then ends.
        execlp("dbus-daemon", "dbus-daemon", "--session", "--fork", "--print-address=1",
               "--print-pid=1", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    QByteArray printed;
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        printed.append(buffer, n);
    }
    close(out[0]);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    const QList<QByteArray> lines = printed.trimmed().split('\n');
    if (lines.size() < 2) {
        std::fprintf(stderr, "dbus-daemon did not start: %s\n", printed.constData());
        return;
    }
    address_ = QString::fromUtf8(lines.at(0).trimmed());
    // The daemon is not this process's child, so the destructor stops it by pid with kill and does
    // not wait for it.
    pid_ = pid_t(lines.at(1).trimmed().toLong());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
    }
}

} // namespace velmora::test
