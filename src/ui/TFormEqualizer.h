#pragma once
// The "Equalizer" window: the three bands and the reverb, tempo, pitch and rate, the three
// effect switches and Reset. Each "Equalizer..." command makes a new one; it is shown without
// blocking and frees itself when closed.
//
// User-interface thread only.

#include <QIcon>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace velmora {

class PlayerActions;
class SettingsStore;
namespace playback {
class SoundShaping;
}

class TFormEqualizer : public QWidget
{
    Q_OBJECT
public:
    // Everything passed must outlive the window. The window hands itself to
    // actions.addShortcutsTo, so the program-wide keys work in it.
    TFormEqualizer(SettingsStore& settings, PlayerActions& actions, playback::SoundShaping& shaping,
                   QWidget* parent = nullptr);
    ~TFormEqualizer() override;

    QLabel* Label1; // "125"
    QLabel* Label2; // "1000"
    QLabel* Label3; // "8000"
    QLabel* Label4; // "Reverb"
    QSlider* TrackBar1;
    QSlider* TrackBar2;
    QSlider* TrackBar3;
    QSlider* TrackBar4;
    QLabel* LabelReverb; // 20 - TrackBar4's position
    QLabel* LabelGain1;  // the bands' gains, "+3 dB"
    QLabel* LabelGain2;
    QLabel* LabelGain3;
    QLabel* LabelTempo;      // "Tempo:"
    QLabel* LabelTempoValue; // "+20%"
    QSlider* tbTempo;
    QLabel* LabelPitch;      // "Pitch:"
    QLabel* LabelPitchValue; // "-3 semitones"
    QSlider* tbPitch;
    QLabel* LabelFrequency;      // "Frequency:"
    QLabel* LabelFrequencyValue; // "44100 Hz", empty while no rate is known
    QSlider* tbFrequency;
    QPushButton* Button3DRotation;
    QPushButton* ButtonEcho;
    QPushButton* ButtonFlanger;
    QLabel* LabelSpeed; // "Playback Speed:", hidden
    QLineEdit* Edit1;   // hidden
    QPushButton* ButtonReset;
    QPushButton* ButtonClose;
    QTimer* Timer1; // 100 ms: the effect buttons' bullets

    // ImageList1: 0 the green bullet (effect on), 1 the red bullet (off).
    static QIcon bullet(int index);

    void ResetClick();

    // The sliders' values as the window shows them beside the sliders (the caption stays).
    static QString gainText(int position);
    static QString tempoText(int percent);
    static QString pitchText(int semitones);
    static QString frequencyText(int hertz);

private:
    void createControls();
    void FormCreate();
    void connectHandlers();
    void bandChanged(int band, int position);
    void TrackBar4Change(int position);
    void tbTempoChange(int position);
    void tbPitchChange(int position);
    void tbFrequencyChange(int position);
    void Edit1Change(const QString& text);
    void Timer1Timer();
    void unfocusControls();
    void showValues();

    SettingsStore& settings_;
    PlayerActions& actions_;
    playback::SoundShaping& shaping_;
};

} // namespace velmora
