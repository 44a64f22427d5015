#include "app/ServiceCommands.h"

#include "services/TFeedbackForm.h"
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
}

services::ServiceIdentity ServiceCommands::serviceIdentity() const
{
    return {parts_.identity.ProductName, parts_.identity.VersionText, parts_.identity.AppCaption,
            programIcon()};
}

void ServiceCommands::SendFeedback1Click()
{
    // A control window kept on top would hide the dialog.
    const StayOnTop::Ordinary ordinary(parts_.stayOnTop);
    services::TFeedbackForm form(serviceIdentity(), endpoint_);
    form.exec();
}

} // namespace velmora
