#include "app/DjVoiceMenu.h"

#include "playback/MessageReporter.h"
#include "ui/PlayerActions.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QProxyStyle>
#include <QTimer>

namespace velmora {

namespace {

// With every installed voice the submenu is taller than a screen: scrolling keeps it one
// column, where the toolkit's default spreads it over the screen in many.
class ScrollingMenuStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_Menu_Scrollable) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

} // namespace

DjVoiceMenu::DjVoiceMenu(const Parts& parts, QObject* parent)
    : QObject(parent), parts_(parts),
      dj_(new voice::DjVoice(static_cast<voice::DjHost&>(*this), parts.settings, parts.dataFolder))
{
    connect(&parts_.timerVoicesInitialize, &QTimer::timeout, this, [this] {
        parts_.timerVoicesInitialize.stop();
        dj_->TimerVoicesInitializeTimer();
    });
    connect(parts_.actions.DjNone1, &QAction::triggered, this, [this] { dj_->DjNone1Click(); });
    auto* style = new ScrollingMenuStyle;
    style->setParent(parts_.actions.DJVoice1);
    parts_.actions.DJVoice1->setStyle(style);
}

// The voice goes before the audio output: it frees its stream and waits for its worker.
DjVoiceMenu::~DjVoiceMenu() = default;

void DjVoiceMenu::addVoiceItem(const QString& caption, int tag)
{
    QAction* item = parts_.actions.addVoiceEntry(caption);
    item->setData(tag);
    connect(item, &QAction::triggered, this, [this, tag] { voiceItemClicked(tag); });
}

void DjVoiceMenu::checkVoiceItem(int tag)
{
    for (QAction* item : parts_.actions.DJVoiceGroup->actions()) {
        if (item != parts_.actions.DjNone1 && item->data().toInt() == tag) {
            item->setChecked(true);
            return;
        }
    }
}

void DjVoiceMenu::checkNone()
{
    parts_.actions.DjNone1->setChecked(true);
}

QString DjVoiceMenu::currentFileName() const
{
    return parts_.currentFileName ? parts_.currentFileName() : QString();
}

void DjVoiceMenu::voiceItemClicked(int tag)
{
    try {
        dj_->DJVoiceItemClick(tag);
    } catch (const std::exception& e) {
        parts_.reporter.showError(QCoreApplication::applicationName(),
                                  QString::fromStdString(e.what()));
    }
}

} // namespace velmora
