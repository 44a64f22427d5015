/*
 * Builds the fixed-size "Play Devices" window: a non-editable list with "System Default" first,
 * then the names from DeviceWatch::ListWaveOutDeviceList, plus OK and Cancel buttons. The list is
 * filled before the window is centred. OK passes the current index and text to
 * DeviceWatch::chooseDevice. Cancel and Esc close the window, and closing deletes it.
 */
#include "ui/TFormDevices.h"

#include "playback/DeviceWatch.h"
#include "ui/FixedWindow.h"
#include "ui/PlayerActions.h"
#include "ui/SecondaryWindow.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

namespace velmora {

TFormDevices::TFormDevices(playback::DeviceWatch& devices, PlayerActions& actions, QWidget* parent)
    : QWidget(parent), devices_(devices)
{
    setObjectName(QStringLiteral("FormDevices"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Play Devices"));

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setGeometry(12, 12, 320, 26);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(146, 50, 90, 28);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(242, 50, 90, 28);
    closeOnEscape(this);
    makeFixedWindow(this, QSize(344, 90));

    connect(Button1, &QPushButton::clicked, this, &TFormDevices::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);

    FormCreate();
    centreOnScreen(this);
    actions.addShortcutsTo(this);
}

TFormDevices::~TFormDevices() = default;

void TFormDevices::FormCreate()
{
    ComboBox1->addItem(QStringLiteral("System Default"));
    ComboBox1->addItems(playback::DeviceWatch::ListWaveOutDeviceList());
    // The list always opens on "System Default", not on the device last chosen.
    ComboBox1->setCurrentIndex(0);
}

void TFormDevices::Button1Click()
{
    // The index counts the "System Default" entry, so 0 is the default and the first listed device
    // arrives as 1.
    devices_.chooseDevice(ComboBox1->currentIndex(), ComboBox1->currentText());
}

} // namespace velmora
