/*
 * Keeps two integers in SettingsStore: the interval slider (1..10, shown in milliseconds) and the
 * threshold slider (0..20, shown as negative dB). Each move shows the new value and saves it at
 * once. The check box starts and stops the caller's loudness timer directly. While the window is
 * open, Timer1 polls the rule's left and right level texts every 100 ms. FormCreate has to run
 * after createControls, because it fills controls that createControls makes.
 */
#include "ui/TFormLoud.h"

#include "playback/loudness/SkipLoudRule.h"
#include "settings/SettingsStore.h"
#include "ui/FixedWindow.h"
#include "ui/PlayerActions.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

namespace velmora {

namespace {

// Puts a label at a fixed place inside parent; value labels pass right alignment, captions keep
// the left-aligned default.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(alignment);
    return label;
}

QSlider* makeSlider(QWidget* parent, const char* name, int min, int max, const QRect& place)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(min, max);
    slider->setTickPosition(QSlider::TicksBelow);
    // A tick interval and page step of 1 make every tick one position, and paging moves one
    // position, e.g. ten stops on TrackBar1.
    slider->setTickInterval(1);
    slider->setPageStep(1);
    slider->setGeometry(place);
    return slider;
}

// Keys under which the two slider positions are stored.
const QString kInterval = QStringLiteral("LoudInterval");
const QString kThreshold = QStringLiteral("LoudThreshold");

} // namespace

TFormLoud::TFormLoud(SettingsStore& settings, PlayerActions& actions, QTimer& timerDetectLoudness,
                     const playback::SkipLoudRule& rule, QWidget* parent)
    : QWidget(parent), settings_(settings), timerDetectLoudness_(timerDetectLoudness), rule_(rule)
{
    setObjectName(QStringLiteral("FormLoud"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Skip Loud Audio Files"));
    createControls();
    FormCreate();
    actions.addShortcutsTo(this);
}

TFormLoud::~TFormLoud() = default;

void TFormLoud::createControls()
{
    // The right edge of the 280-pixel-wide controls that start at x 12; the Close button ends
    // there.
    const int right = 12 + 280;
    Label1 = makeLabel(this, "Label1", QStringLiteral("Time Interval:"), {12, 12, 140, 18});
    Label2 =
        makeLabel(this, "Label2", QString(), {152, 12, 140, 18}, Qt::AlignRight | Qt::AlignVCenter);
    TrackBar1 = makeSlider(this, "TrackBar1", 1, 10, {12, 32, 280, 30});
    Label3 = makeLabel(this, "Label3", QStringLiteral("Threshold:"), {12, 70, 140, 18});
    Label4 =
        makeLabel(this, "Label4", QString(), {152, 70, 140, 18}, Qt::AlignRight | Qt::AlignVCenter);
    TrackBar2 = makeSlider(this, "TrackBar2", 0, 20, {12, 90, 280, 30});

    CheckBox1 = new QCheckBox(QStringLiteral("Enabled"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(12, 128, 280, 22);

    GroupBox1 = new QGroupBox(QStringLiteral("Current dB"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(12, 158, 280, 78);
    Label5 = makeLabel(GroupBox1, "Label5", QStringLiteral("Left Channel:"), {12, 24, 120, 20});
    Label6 = makeLabel(GroupBox1, "Label6", QString(), {132, 24, 136, 20},
                       Qt::AlignRight | Qt::AlignVCenter);
    Label7 = makeLabel(GroupBox1, "Label7", QStringLiteral("Right Channel:"), {12, 48, 120, 20});
    Label8 = makeLabel(GroupBox1, "Label8", QString(), {132, 48, 136, 20},
                       Qt::AlignRight | Qt::AlignVCenter);

    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(right - 90, 246, 90, 28);

    // Parented to the window, so it stops and is freed along with it.
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);

    // Sized to its contents: the margin above the first label below the Close button too,
    // and the group's margin on both sides.
    makeFixedWindow(this, QSize(2 * GroupBox1->x() + GroupBox1->width(),
                                Label1->y() + Button1->y() + Button1->height()));

    connect(TrackBar1, &QSlider::valueChanged, this, &TFormLoud::TrackBar1Change);
    connect(TrackBar2, &QSlider::valueChanged, this, &TFormLoud::TrackBar2Change);
    // clicked rather than toggled, so only the user's clicks reach CheckBox1Click; FormCreate's
    // setChecked leaves the timer as it is.
    connect(CheckBox1, &QCheckBox::clicked, this, &TFormLoud::CheckBox1Click);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    connect(Timer1, &QTimer::timeout, this, &TFormLoud::Timer1Timer);
}

void TFormLoud::FormCreate()
{
    // The sliders show the stored values; putting them there is not a change to store.
    {
        const QSignalBlocker detached(TrackBar1);
        // QSlider clamps a stored value that lies outside 1..10 to the nearest end.
        TrackBar1->setValue(settings_.readInteger(kInterval));
    }
    {
        const QSignalBlocker detached(TrackBar2);
        TrackBar2->setValue(settings_.readInteger(kThreshold));
    }
    // Called by hand, because the blocked signals skipped the handlers that normally show these
    // values.
    showInterval();
    showThreshold();
    // The box shows whether the timer was running when the window opened; nothing in this window
    // updates it later.
    CheckBox1->setChecked(timerDetectLoudness_.isActive());
    // Runs once directly so the levels appear at once instead of after the first 100 ms.
    Timer1Timer();
    Timer1->start();
}

void TFormLoud::showInterval()
{
    // Position n reads as n × 100 ms: position 10 gives "1000 msec".
    Label2->setText(QString::number(TrackBar1->value() * 100) + QStringLiteral(" msec"));
}

void TFormLoud::showThreshold()
{
    // Position 10 gives "-10 dB"; position 0 gives "-0 dB".
    Label4->setText(QStringLiteral("-") + QString::number(TrackBar2->value()) +
                    QStringLiteral(" dB"));
}

void TFormLoud::TrackBar1Change(int position)
{
    showInterval();
    // Dragging writes and saves once for every position passed.
    settings_.writeInteger(kInterval, position);
    settings_.save();
}

void TFormLoud::TrackBar2Change(int position)
{
    showThreshold();
    settings_.writeInteger(kThreshold, position);
    settings_.save();
}

void TFormLoud::CheckBox1Click(bool checked)
{
    if (checked) {
        // start() without an argument keeps whatever interval the timer already has; this window
        // never sets it.
        timerDetectLoudness_.start();
    } else {
        timerDetectLoudness_.stop();
    }
}

void TFormLoud::Timer1Timer()
{
    // Only reads the rule's texts; the numbers are worked out elsewhere.
    Label6->setText(rule_.leftText());
    Label8->setText(rule_.rightText());
}

} // namespace velmora
