#pragma once
// The main of a widget test on a private session bus: the bus starts before the application
// object, so the program's D-Bus connections reach it.

#include "PrivateSessionBus.h"

#include <QApplication>
#include <QTest>

namespace velmora::test {

// Runs the QtTest object T with `bus` pointing at the private bus meanwhile; 1 when no bus
// could be started. A non-empty displayName is set as the application's.
template <typename T>
int runOnPrivateBus(int argc, char* argv[], PrivateSessionBus*& bus,
                    const QString& displayName = {})
{
    PrivateSessionBus own;
    if (!own.started()) {
        return 1;
    }
    bus = &own;
    QApplication app(argc, argv);
    if (!displayName.isEmpty()) {
        QApplication::setApplicationDisplayName(displayName);
    }
    T test;
    const int failed = QTest::qExec(&test, argc, argv);
    bus = nullptr;
    return failed;
}

} // namespace velmora::test
