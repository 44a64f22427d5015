#pragma once
// The "Skip Loud Audio Files" window: the rule's interval and threshold, its switch, and the
// levels it measured last. Each "Skip Loud Audio Files..." command makes a new one; it is shown
// without blocking and frees itself when closed.
//
// User-interface thread only.

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace velmora {

class PlayerActions;
class SettingsStore;
namespace playback {
class SkipLoudRule;
}

class TFormLoud : public QWidget
{
    Q_OBJECT
public:
    // `timerDetectLoudness` is the main object's TimerDetectLoudness, which the check box
    // starts and stops; `rule` holds the levels shown. Everything must outlive the window.
    TFormLoud(SettingsStore& settings, PlayerActions& actions, QTimer& timerDetectLoudness,
              const playback::SkipLoudRule& rule, QWidget* parent = nullptr);
    ~TFormLoud() override;

    QLabel* Label1;     // "Time Interval:"
    QLabel* Label2;     // the interval, "1000 msec"
    QSlider* TrackBar1; // 1..10, tenths of a second
    QLabel* Label3;     // "Threshold:"
    QLabel* Label4;     // the threshold, "-10 dB"
    QSlider* TrackBar2; // 0..20 dB below full scale
    QCheckBox* CheckBox1;
    QGroupBox* GroupBox1; // "Current dB"
    QLabel* Label5;       // "Left Channel:"
    QLabel* Label6;       // the left level
    QLabel* Label7;       // "Right Channel:"
    QLabel* Label8;       // the right level
    QPushButton* Button1; // "Close"
    QTimer* Timer1;       // 100 ms: the levels

private:
    void createControls();
    void FormCreate();
    void TrackBar1Change(int position);
    void TrackBar2Change(int position);
    void CheckBox1Click(bool checked);
    void Timer1Timer();
    void showInterval();
    void showThreshold();

    SettingsStore& settings_;
    QTimer& timerDetectLoudness_;
    const playback::SkipLoudRule& rule_;
};

} // namespace velmora
