#pragma once
// The maker's services as the program offers them: "Send Feedback..." and "About..." open
// their windows modally, TimerChecker runs the update check and "Update Notifications"
// switches its notices. User-interface thread only.

#include "app/VersionData.h"
#include "services/FormPost.h"
#include "services/ServiceIdentity.h"

#include <QObject>

#include <memory>

class QTimer;

namespace velmora {

class PlayerActions;
class StayOnTop;
namespace services {
class UpdateNotifications;
}

class ServiceCommands : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        PlayerActions& actions;
        StayOnTop& stayOnTop;
        const AppIdentity& identity;
        QTimer& TimerChecker;
        QString programFolder;   // holds license.txt
        QString updateStorePath; // the update checker's own store
    };

    // endpoint: the maker's service (tests point it at a loopback server).
    explicit ServiceCommands(
        Parts parts, services::ServiceEndpoint endpoint = services::ServiceEndpoint::maker(),
        QObject* parent = nullptr);
    ~ServiceCommands() override;

    services::UpdateNotifications& updates() { return *updates_; }

    services::ServiceIdentity serviceIdentity() const;

public slots:
    // Opens the feedback window as a modal dialog; it is gone when it closes.
    void SendFeedback1Click();
    // Opens the about box as a modal dialog; it is gone when it closes.
    void About1Click();

private:
    Parts parts_;
    services::ServiceEndpoint endpoint_;
    std::unique_ptr<services::UpdateNotifications> updates_;
};

} // namespace velmora
