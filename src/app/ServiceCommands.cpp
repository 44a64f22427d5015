/*
 * Wires the feedback and about entries to modal windows and builds the update notifier. The
 * constructor connects both entries, then passes the checker timer, the update entry and a setup
 * holding the store path, version text, caption and endpoint to UpdateNotifications. This object
 * owns the notifier until it is destroyed.
 */
#include "app/ServiceCommands.h"

#include "services/TAboutBox.h"
#include "services/TFeedbackForm.h"
#include "services/UpdateNotifications.h"
#include "ui/PlayerActions.h"
#include "ui/StayOnTop.h"
#include "ui/UiImages.h"

#include <QAction>

namespace velmora {

ServiceCommands::ServiceCommands(Parts parts, services::ServiceEndpoint endpoint, QObject* parent)
    : QObject(parent), parts_(parts), endpoint_(std::move(endpoint))
{
    connect(parts_.actions.SendFeedback1, &QAction::triggered, this,
            &ServiceCommands::SendFeedback1Click);
    connect(parts_.actions.About1, &QAction::triggered, this, &ServiceCommands::About1Click);

    services::UpdateCheckSetup setup;
    setup.storePath = parts_.updateStorePath;
    setup.versionText = parts_.identity.VersionText;
    setup.appCaption = parts_.identity.AppCaption;
    // The same endpoint_ copy serves the feedback form, so feedback and update checks reach one
    // service.
    setup.endpoint = endpoint_;
    updates_ = std::make_unique<services::UpdateNotifications>(
        parts_.TimerChecker, parts_.actions.UpdateNotifications1, setup, serviceIdentity());
}

ServiceCommands::~ServiceCommands() = default;

services::ServiceIdentity ServiceCommands::serviceIdentity() const
{
    // Built anew on each call from the stored identity fields plus programIcon().
    return {parts_.identity.ProductName, parts_.identity.VersionText, parts_.identity.AppCaption,
            programIcon()};
}

void ServiceCommands::SendFeedback1Click()
{
    // A control window kept on top would hide the dialog.
    const StayOnTop::Ordinary ordinary(parts_.stayOnTop);
    // The guard is declared first so it outlives exec(): it covers the whole modal session.
    services::TFeedbackForm form(serviceIdentity(), endpoint_);
    form.exec();
}

void ServiceCommands::About1Click()
{
    const StayOnTop::Ordinary ordinary(parts_.stayOnTop);
    services::TAboutBox box(serviceIdentity(), parts_.programFolder);
    box.exec();
}

} // namespace velmora
