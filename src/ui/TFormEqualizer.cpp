#include "ui/TFormEqualizer.h"

#include "playback/Equalizer.h"
#include "playback/SoundShaping.h"
#include "settings/SettingsStore.h"
#include "ui/FixedWindow.h"
#include "ui/PlayerActions.h"
#include "ui/SecondaryWindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace velmora {

namespace {

// A vertical slider whose top is its lowest position but whose amount grows upwards: the
// style fills the groove from the bottom to the handle, so a band at -15 dB or the reverb at
// "off" shows an empty groove rather than a full one.
class UpwardSlider : public QSlider
{
public:
    using QSlider::QSlider;

protected:
    // The slider is drawn inverted, so the style would fill the groove from the top. Flipping
    // upsideDown and mirroring the position within the range keeps the handle in place. For
    // example, in 0..30, position 5 is drawn as 25 on a flipped slider: the same pixel, but now
    // filled from the bottom.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        if (tickPosition() != NoTicks) {
            option.subControls |= QStyle::SC_SliderTickmarks;
        }
        // Mirrored twice: the handle stays where it is, the filled end moves to the bottom.
        option.upsideDown = !option.upsideDown;
        option.sliderPosition = option.minimum + option.maximum - option.sliderPosition;
        option.sliderValue = option.minimum + option.maximum - option.sliderValue;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    }
};

// Settings keys for the three bands, indexed by bandChanged's band number 0 to 2.
const QString kBandKeys[3] = {QStringLiteral("Equalizer1"), QStringLiteral("Equalizer2"),
                              QStringLiteral("Equalizer3")};

QSlider* makeSlider(QWidget* parent, const char* name, Qt::Orientation orientation, int min,
                    int max, int value, int tick)
{
    // Only vertical sliders get the upward fill; horizontal ones stay plain QSlider.
    auto* slider = orientation == Qt::Vertical ? new UpwardSlider(orientation, parent)
                                               : new QSlider(orientation, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(min, max);
    slider->setValue(value);
    slider->setTickInterval(tick);
    slider->setTickPosition(orientation == Qt::Vertical ? QSlider::TicksBothSides
                                                        : QSlider::TicksBelow);
    if (orientation == Qt::Vertical) {
        // The top is position 0: +15 dB on a band, full reverb on the reverb slider.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
    }
    return slider;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(alignment);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QRect& place)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    return button;
}

} // namespace

// A 16-pixel transparent icon holding a filled circle: green for index 0 (effect on), red for any
// other index. The outline is the same colour, darkened.
QIcon TFormEqualizer::bullet(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = index == 0 ? QColor(0x2e, 0xb8, 0x3c) : QColor(0xd8, 0x2c, 0x2c);
    painter.setPen(colour.darker(140));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    return QIcon(pixmap);
}

TFormEqualizer::TFormEqualizer(SettingsStore& settings, PlayerActions& actions,
                               playback::SoundShaping& shaping, QWidget* parent)
    : QWidget(parent), settings_(settings), actions_(actions), shaping_(shaping)
{
    setObjectName(QStringLiteral("FormEqualizer"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The order matters. The controls must exist before they are connected, and the handlers must
    // be connected before FormCreate, so that stored band values reach the settings and the
    // equalizer through them.
    createControls();
    connectHandlers();
    FormCreate();
    actions_.addShortcutsTo(this);
}

TFormEqualizer::~TFormEqualizer() = default;

void TFormEqualizer::createControls()
{
    Label1 = makeLabel(this, "Label1", QStringLiteral("125"), {8, 8, 44, 18}, Qt::AlignCenter);
    Label2 = makeLabel(this, "Label2", QStringLiteral("1000"), {56, 8, 44, 18}, Qt::AlignCenter);
    Label3 = makeLabel(this, "Label3", QStringLiteral("8000"), {104, 8, 44, 18}, Qt::AlignCenter);
    Label4 = makeLabel(this, "Label4", QStringLiteral("Reverb"), {152, 8, 52, 18}, Qt::AlignCenter);
    // Band sliders run 0..30 and start at the middle, 15. The reverb slider runs 0..20 and starts
    // at 20, which its label shows as 20 minus 20, that is 0.
    TrackBar1 = makeSlider(this, "TrackBar1", Qt::Vertical, 0, 30, 15, 5);
    TrackBar2 = makeSlider(this, "TrackBar2", Qt::Vertical, 0, 30, 15, 5);
    TrackBar3 = makeSlider(this, "TrackBar3", Qt::Vertical, 0, 30, 15, 5);
    TrackBar4 = makeSlider(this, "TrackBar4", Qt::Vertical, 0, 20, 20, 5);
    TrackBar1->setGeometry(14, 30, 32, 170);
    TrackBar2->setGeometry(62, 30, 32, 170);
    TrackBar3->setGeometry(110, 30, 32, 170);
    TrackBar4->setGeometry(162, 30, 32, 170);
    LabelReverb =
        makeLabel(this, "LabelReverb", QStringLiteral("0"), {152, 204, 52, 18}, Qt::AlignCenter);

    LabelGain1 = makeLabel(this, "LabelGain1", QString(), {4, 204, 52, 18}, Qt::AlignCenter);
    LabelGain2 = makeLabel(this, "LabelGain2", QString(), {52, 204, 52, 18}, Qt::AlignCenter);
    LabelGain3 = makeLabel(this, "LabelGain3", QString(), {100, 204, 52, 18}, Qt::AlignCenter);

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    LabelTempo = makeLabel(this, "LabelTempo", QStringLiteral("Tempo:"), {224, 8, 90, 18});
    LabelTempoValue = makeLabel(this, "LabelTempoValue", QString(), {314, 8, 110, 18}, right);
    // The tempo slider counts in 10% steps, so -20..20 means -200% to +200%. Pitch counts whole
    // semitones.
    tbTempo = makeSlider(this, "tbTempo", Qt::Horizontal, -20, 20, 0, 4);
    tbTempo->setGeometry(224, 28, 200, 30);
    LabelPitch = makeLabel(this, "LabelPitch", QStringLiteral("Pitch:"), {224, 66, 90, 18});
    LabelPitchValue = makeLabel(this, "LabelPitchValue", QString(), {314, 66, 110, 18}, right);
    tbPitch = makeSlider(this, "tbPitch", Qt::Horizontal, -50, 50, 0, 10);
    tbPitch->setGeometry(224, 86, 200, 30);
    LabelFrequency =
        makeLabel(this, "LabelFrequency", QStringLiteral("Frequency:"), {224, 124, 90, 18});
    LabelFrequencyValue =
        makeLabel(this, "LabelFrequencyValue", QString(), {314, 124, 110, 18}, right);
    // The frequency slider counts 100 Hz units, so 1920 stands for 192000 Hz.
    tbFrequency = makeSlider(this, "tbFrequency", Qt::Horizontal, 0, 1920, 0, 194);
    tbFrequency->setGeometry(224, 144, 200, 30);

    LabelSpeed =
        makeLabel(this, "LabelSpeed", QStringLiteral("Playback Speed:"), {224, 182, 110, 22});
    // The playback-speed edit starts at "1" and is hidden with its label. A change to its text
    // still reaches Edit1Change.
    Edit1 = new QLineEdit(QStringLiteral("1"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(338, 182, 86, 22);
    LabelSpeed->hide();
    Edit1->hide();

    Button3DRotation =
        makeButton(this, "Button3DRotation", QStringLiteral("3D Rotation"), {8, 232, 110, 28});
    ButtonEcho = makeButton(this, "ButtonEcho", QStringLiteral("Echo"), {124, 232, 90, 28});
    ButtonFlanger =
        makeButton(this, "ButtonFlanger", QStringLiteral("Flanger"), {220, 232, 96, 28});
    // Clicking them must leave no control with the focus.
    for (QPushButton* b : {Button3DRotation, ButtonEcho, ButtonFlanger}) {
        // Without focus, these buttons never take the keys away from the window.
        b->setFocusPolicy(Qt::NoFocus);
    }
    ButtonReset = makeButton(this, "ButtonReset", QStringLiteral("Reset"), {8, 272, 90, 28});
    ButtonClose = makeButton(this, "ButtonClose", QStringLiteral("Close"), {334, 272, 90, 28});

    closeOnEscape(this);

    Timer1 = new QTimer(this);
    // The timer is only started at the end of FormCreate.
    Timer1->setInterval(100);
    makeFixedWindow(this, QSize(432, 308));
}

void TFormEqualizer::connectHandlers()
{
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int v) { bandChanged(0, v); });
    connect(TrackBar2, &QSlider::valueChanged, this, [this](int v) { bandChanged(1, v); });
    connect(TrackBar3, &QSlider::valueChanged, this, [this](int v) { bandChanged(2, v); });
    connect(TrackBar4, &QSlider::valueChanged, this, &TFormEqualizer::TrackBar4Change);
    connect(tbTempo, &QSlider::valueChanged, this, &TFormEqualizer::tbTempoChange);
    connect(tbPitch, &QSlider::valueChanged, this, &TFormEqualizer::tbPitchChange);
    connect(tbFrequency, &QSlider::valueChanged, this, &TFormEqualizer::tbFrequencyChange);
    connect(Edit1, &QLineEdit::textChanged, this, &TFormEqualizer::Edit1Change);
    connect(Button3DRotation, &QPushButton::clicked, actions_.Rotate1, &QAction::trigger);
    connect(ButtonEcho, &QPushButton::clicked, actions_.Echo1, &QAction::trigger);
    connect(ButtonFlanger, &QPushButton::clicked, actions_.Flanger1, &QAction::trigger);
    connect(ButtonReset, &QPushButton::clicked, this, &TFormEqualizer::ResetClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(Timer1, &QTimer::timeout, this, &TFormEqualizer::Timer1Timer);
}

void TFormEqualizer::FormCreate()
{
    // A slider moved to its stored place writes the same value back, as a user's move would.
    TrackBar1->setValue(settings_.readInteger(kBandKeys[0]));
    // QSlider signals only on a real change, so a stored value equal to the starting place (15, or
    // 20 for reverb) causes no write and no equalizer update.
    TrackBar2->setValue(settings_.readInteger(kBandKeys[1]));
    TrackBar3->setValue(settings_.readInteger(kBandKeys[2]));
    TrackBar4->setValue(settings_.readInteger(QStringLiteral("Equalizer4")));
    // Set here directly, because TrackBar4 emits nothing when the stored value equals its starting
    // 20.
    LabelReverb->setText(QString::number(20 - TrackBar4->value()));
    {
        // With signals blocked, loading the text neither writes the settings back nor calls
        // BassKapatAc.
        const QSignalBlocker detached(Edit1);
        Edit1->setText(settings_.readString(QStringLiteral("PlaybackSpeed")));
    }
    // Opening the window shows tempo, pitch and rate; it does not change them. (Moving the
    // rate slider to a 22050 Hz file's place would otherwise play it at 22000 Hz.)
    const playback::TempoState& tempo = shaping_.tempo();
    {
        const QSignalBlocker detached(tbTempo);
        // PlaybackTempo is a percentage and is rounded to the nearest 10% step. For example, 47
        // gives position 5, shown as +50%.
        tbTempo->setValue(int(std::nearbyint(tempo.PlaybackTempo / 10.0)));
    }
    {
        const QSignalBlocker detached(tbPitch);
        tbPitch->setValue(tempo.PlaybackPitch);
    }
    // With no rate available, the frequency slider keeps its place, and its label stays empty
    // while that place is 0.
    if (shaping_.channelRate()) {
        const QSignalBlocker detached(tbFrequency);
        // Hertz to slider units: 44100 Hz becomes 441.
        tbFrequency->setValue(tempo.PlaybackFrequency / 100);
    }
    setWindowTitle(QStringLiteral("Equalizer"));
    showValues();
    // Called once at once, so the bullets appear without waiting for the first 100 ms tick.
    Timer1Timer();
    Timer1->start();
}

void TFormEqualizer::bandChanged(int band, int position)
{
    // The value is written, shown and saved before EqualizerGuncelle runs.
    settings_.writeInteger(kBandKeys[band], position);
    showValues();
    settings_.save();
    shaping_.EqualizerGuncelle();
}

void TFormEqualizer::TrackBar4Change(int position)
{
    settings_.writeInteger(QStringLiteral("Equalizer4"), position);
    LabelReverb->setText(QString::number(20 - position));
    settings_.save();
    shaping_.EqualizerGuncelle();
}

void TFormEqualizer::tbTempoChange(int position)
{
    // For example, position -3 sets -30. Tempo, pitch and frequency live only in TempoState, and
    // none of the three handlers writes them to the settings.
    shaping_.tempo().PlaybackTempo = position * 10;
    showValues();
    shaping_.BassTempoDegistir();
}

void TFormEqualizer::tbPitchChange(int position)
{
    shaping_.tempo().PlaybackPitch = position;
    showValues();
    shaping_.BassTempoDegistir();
}

void TFormEqualizer::tbFrequencyChange(int position)
{
    shaping_.tempo().PlaybackFrequency = position * 100;
    showValues();
    shaping_.BassTempoDegistir();
}

void TFormEqualizer::Edit1Change(const QString& text)
{
    // Every edit, including each keystroke while typing, writes, saves and calls BassKapatAc.
    settings_.writeString(QStringLiteral("PlaybackSpeed"), text);
    settings_.save();
    shaping_.BassKapatAc();
}

void TFormEqualizer::Timer1Timer()
{
    const std::pair<QPushButton*, QAction*> buttons[] = {
        {Button3DRotation, actions_.Rotate1},
        {ButtonEcho, actions_.Echo1},
        {ButtonFlanger, actions_.Flanger1},
    };
    // The two icons are built once, on the first call, and then shared.
    static const QIcon on = bullet(0);
    static const QIcon off = bullet(1);
    for (const auto& [button, action] : buttons) {
        // Kept as a property so that a test can read which image shows.
        const int image = action->isChecked() ? 0 : 1;
        // The "bullet" property acts as a cache, so the icon is set only when it changes. On the
        // first run the property is unset and differs from both 0 and 1, so every button gets an
        // icon.
        if (button->property("bullet") != QVariant(image)) {
            button->setProperty("bullet", image);
            button->setIcon(image == 0 ? on : off);
        }
    }
}

void TFormEqualizer::ResetClick()
{
    // Band and reverb sliders go back through their own handlers; only the sliders that actually
    // move emit and save.
    TrackBar1->setValue(15);
    TrackBar2->setValue(15);
    TrackBar3->setValue(15);
    TrackBar4->setValue(20);
    // Tested first, so an edit box already at "1" causes no needless BassKapatAc.
    if (Edit1->text() != QLatin1String("1")) {
        Edit1->setText(QStringLiteral("1"));
    }
    for (QAction* effect : {actions_.Rotate1, actions_.Echo1, actions_.Flanger1}) {
        if (effect->isChecked()) {
            // Triggering a checked action unchecks it, so only the effects that are on are
            // switched off.
            effect->trigger();
        }
    }
    // Tempo and pitch back to 0 and the rate back to the file's own, even where a slider
    // already stood at the place that stands for them.
    playback::TempoState& tempo = shaping_.tempo();
    {
        const QSignalBlocker detached(tbTempo);
        tbTempo->setValue(0);
    }
    {
        const QSignalBlocker detached(tbPitch);
        tbPitch->setValue(0);
    }
    tempo.PlaybackTempo = 0;
    tempo.PlaybackPitch = 0;
    if (const auto rate = shaping_.channelRate()) {
        const QSignalBlocker detached(tbFrequency);
        tbFrequency->setValue(*rate / 100);
        tempo.PlaybackFrequency = *rate;
    }
    // With the sliders' signals blocked above, BassTempoDegistir runs once for all three fields
    // instead of once for each slider.
    shaping_.BassTempoDegistir();
    showValues();
    unfocusControls();
}

QString TFormEqualizer::gainText(int position)
{
    // The decibel value is cut toward zero by int(). Only positive values get a "+": "+3 dB", "0
    // dB", "-7 dB".
    const int db = int(playback::bandGainDb(position));
    return (db > 0 ? QStringLiteral("+%1 dB") : QStringLiteral("%1 dB")).arg(db);
}

QString TFormEqualizer::tempoText(int percent)
{
    // 30 gives "+30%", 0 gives "0%", -50 gives "-50%".
    return (percent > 0 ? QStringLiteral("+%1%") : QStringLiteral("%1%")).arg(percent);
}

QString TFormEqualizer::pitchText(int semitones)
{
    // The singular is used only for 1 and -1, so 0 gives "0 semitones" and -1 gives "-1 semitone".
    const QString unit =
        std::abs(semitones) == 1 ? QStringLiteral("semitone") : QStringLiteral("semitones");
    return (semitones > 0 ? QStringLiteral("+%1 %2") : QStringLiteral("%1 %2"))
        .arg(semitones)
        .arg(unit);
}

QString TFormEqualizer::frequencyText(int hertz)
{
    // 0 stands for a rate not known yet (no track open).
    return hertz > 0 ? QStringLiteral("%1 Hz").arg(hertz) : QString();
}

void TFormEqualizer::showValues()
{
    // The labels follow the slider positions, scaled, and not TempoState itself.
    LabelGain1->setText(gainText(TrackBar1->value()));
    LabelGain2->setText(gainText(TrackBar2->value()));
    LabelGain3->setText(gainText(TrackBar3->value()));
    LabelTempoValue->setText(tempoText(tbTempo->value() * 10));
    LabelPitchValue->setText(pitchText(tbPitch->value()));
    LabelFrequencyValue->setText(frequencyText(tbFrequency->value() * 100));
}

void TFormEqualizer::unfocusControls()
{
    // Clears the focus of whichever control in this window last held it; without one, nothing
    // happens.
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
}

} // namespace velmora
