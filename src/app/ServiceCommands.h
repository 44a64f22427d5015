#pragma once
// The maker's services as the program offers them: "Send Feedback..." opens the feedback
// window modally. User-interface thread only.

#include "app/VersionData.h"
#include "services/FormPost.h"
#include "services/ServiceIdentity.h"

#include <QObject>

namespace velmora {

class PlayerActions;
class StayOnTop;

class ServiceCommands : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        PlayerActions& actions;
        StayOnTop& stayOnTop;
        const AppIdentity& identity;
    };

    // endpoint: the maker's service (tests point it at a loopback server).
    explicit ServiceCommands(
        Parts parts, services::ServiceEndpoint endpoint = services::ServiceEndpoint::maker(),
        QObject* parent = nullptr);

    services::ServiceIdentity serviceIdentity() const;

public slots:
    // Opens the feedback window as a modal dialog; it is gone when it closes.
    void SendFeedback1Click();

private:
    Parts parts_;
    services::ServiceEndpoint endpoint_;
};

} // namespace velmora
