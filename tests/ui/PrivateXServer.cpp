/*
 * Starts Xvfb on a free display and points DISPLAY at it. The child hands the write end of a pipe
 * to Xvfb through -displayfd, and the parent reads the display number up to the newline. A failed
 * fork or an empty read leaves started() false; in the second case the server is terminated and
 * reaped first.
 */
#include "PrivateXServer.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

PrivateXServer::PrivateXServer(QSize screen)
{
    int ready[2];
    if (pipe(ready) != 0) {
        return;
    }
    const std::string size =
        std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
    const std::string fd = std::to_string(ready[1]);
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        // Xvfb picks a free display number and writes it to the descriptor.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must close its write end, or the read would never see end of file if Xvfb ended
    // without writing.
    close(ready[1]);
    if (child < 0) {
        close(ready[0]);
        return;
    }
    pid_ = child;
    QByteArray number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') {
        number.append(c);
    }
    close(ready[0]);
    if (number.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(number);
    qputenv("DISPLAY", display_.toLatin1());
}

PrivateXServer::~PrivateXServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

} // namespace velmora::test
