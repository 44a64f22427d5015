#pragma once
// The UI objects as the main object builds them, on a settings file in a temporary folder.

#include "settings/SettingsStore.h"
#include "ui/ControlWindowState.h"
#include "ui/PlayerActions.h"
#include "ui/TControlForm.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace velmora::test {

// Writes settings.ini with the given "Key=Value" lines under [Settings].
inline QString writeSettingsFile(const QTemporaryDir& dir, const QStringList& lines)
{
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("[Settings]\r\n");
        for (const QString& line : lines) {
            file.write(line.toUtf8() + "\r\n");
        }
    }
    return path;
}

struct UiFixture
{
    explicit UiFixture(const QStringList& settingsLines = {})
        : settings(writeSettingsFile(dir, settingsLines)),
          form(std::make_unique<TControlForm>(actions, state, settings))
    {}

    // The settings as a fresh start would read them from the file.
    SettingsStore reloaded() const { return SettingsStore(settings.filePath()); }

    QTemporaryDir dir;
    SettingsStore settings;
    PlayerActions actions;
    ControlWindowState state;
    std::unique_ptr<TControlForm> form;
};

} // namespace velmora::test
