#pragma once
// The "Play Devices" window: "System Default" and the sound server's outputs; OK plays the
// current track on the chosen one. Each "Play Devices..." command makes a new one; it is shown
// without blocking, stays open after OK and frees itself when closed.
//
// User-interface thread only; filling the list and OK block on the sound server (a few ms).

#include <QWidget>

class QComboBox;
class QPushButton;

namespace velmora {

class PlayerActions;
namespace playback {
class DeviceWatch;
}

class TFormDevices : public QWidget
{
    Q_OBJECT
public:
    // `devices` and `actions` must outlive the window.
    TFormDevices(playback::DeviceWatch& devices, PlayerActions& actions, QWidget* parent = nullptr);
    ~TFormDevices() override;

    QComboBox* ComboBox1;
    QPushButton* Button1; // "OK"
    QPushButton* Button2; // "Cancel", also Esc

    void Button1Click();

private:
    void FormCreate();

    playback::DeviceWatch& devices_;
};

} // namespace velmora
