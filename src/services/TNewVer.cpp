/*
 * Shows the update notice as a frameless, stay-on-top tool window at the top right of the primary
 * screen's work area. A one-shot timer shows it by growing it from a 2 by 2 dot over 100 ms. A
 * one-second timer counts down from 11, then shrinks the window back to a dot and closes it, which
 * deletes it. A third timer recolours the link while the pointer is over it. Releasing the left
 * button on the link opens linkAddress() and closes the notice, and "x" closes it at once. Left or
 * middle drags move the window and update place_, so it shrinks where it sits.
 */
#include "services/TNewVer.h"

#include "platform/DesktopOpen.h"
#include "platform/MakerSite.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVariantAnimation>

namespace velmora::services {

TNewVer::TNewVer(const ServiceIdentity& identity, const QString& offeredVersion,
                 const QString& downloadAddress, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      downloadAddress_(downloadAddress)
{
    setObjectName(QStringLiteral("TNewVer"));
    // Once closed, the widget deletes itself, so a QPointer held elsewhere turns null.
    setAttribute(Qt::WA_DeleteOnClose);
    // The notice must not take the keyboard from the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The fixed size would hold the window at 320 by 68; animate lowers the minimum so the window
    // can shrink.
    setFixedSize(kWidth, kHeight);

    Image1 = new QLabel(this);
    Image1->setGeometry(4, 4, 60, 60);
    Image1->setPixmap(identity.programIcon.pixmap(60, 60));
    Image1->setScaledContents(true);
    Label1 = new QLabel(QStringLiteral("UPDATE AVAILABLE"), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setGeometry(72, 10, 220, 20);
    Label2 = new QLabel(
        QStringLiteral("Click to download ") + identity.ProductName + u' ' + offeredVersion, this);
    QFont underlined = Label2->font();
    underlined.setUnderline(true);
    // Small enough for the product name and a version to fit the notice's width.
    underlined.setPixelSize(11);
    Label2->setFont(underlined);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setGeometry(72, 36, kWidth - 76, 20);
    // A QLabel has no click signal, so eventFilter catches the button release on Label2 instead.
    Label2->installEventFilter(this);
    Button1 = new QPushButton(QStringLiteral("x"), this);
    Button1->setGeometry(kWidth - 20, 2, 18, 18);
    Button1->setFocusPolicy(Qt::NoFocus);
    // Presses on the picture and the caption drag the window like its background.
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(Button1, &QPushButton::clicked, this, &TNewVer::Button1Click);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen, the notice is placed on an 800 by 600 area.
    place_ = placeOn(screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600));
    setGeometry(place_);

    TimerStart.setSingleShot(true);
    // The 1 ms delay moves the showing to the first pass of the event loop after construction.
    TimerStart.setInterval(1);
    TimerClose.setInterval(1000);
    TimerLinkHover.setInterval(100);
    connect(&TimerStart, &QTimer::timeout, this, &TNewVer::TimerStartTimer);
    connect(&TimerClose, &QTimer::timeout, this, &TNewVer::TimerCloseTimer);
    connect(&TimerLinkHover, &QTimer::timeout, this, &TNewVer::TimerLinkHoverTimer);
    TimerStart.start();
    TimerClose.start();
    TimerLinkHover.start();
}

// On a work area of (0, 0, 1920, 1040) the window lands at x = 1920 - 320 - 5 = 1595 and y = 5,
// with size 320 by 68.
QRect TNewVer::placeOn(const QRect& workArea)
{
    return QRect(workArea.x() + workArea.width() - kWidth - 5, workArea.y() + 5, kWidth, kHeight);
}

QString TNewVer::linkAddress() const
{
    const QUrl url(downloadAddress_, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!downloadAddress_.isEmpty() && url.isValid() && !url.host().isEmpty() &&
        (scheme == u"http" || scheme == u"https")) {
        return downloadAddress_;
    }
    return makerHomePage();
}

void TNewVer::animate(bool expanding)
{
    // An earlier animation is stopped so that two animations do not set the geometry at once.
    if (animation_ != nullptr) {
        animation_->stop();
    }
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(100);
    // For place_ (1595, 5, 320, 68) the centre is ((1595+1914)/2, (5+72)/2) = (1754, 38), and the
    // dot is the 2 by 2 square at that point.
    const QRect dot(place_.center(), QSize(2, 2));
    animation_->setStartValue(expanding ? dot : place_);
    animation_->setEndValue(expanding ? place_ : dot);
    setMinimumSize(1, 1);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setGeometry(value.toRect()); });
    connect(animation_, &QVariantAnimation::finished, this, [this, expanding] {
        if (expanding) {
            // After growing, the fixed size is put back, undoing the lowered minimum.
            setFixedSize(kWidth, kHeight);
            setGeometry(place_);
        } else {
            // Shrinking ends in close(), which deletes the notice.
            close();
        }
    });
    animation_->start();
}

void TNewVer::TimerStartTimer()
{
    // The window starts as the dot, so it does not flash at full size before the animation begins.
    setGeometry(QRect(place_.center(), QSize(2, 2)));
    show();
    animate(true);
}

// Starting at 11, the eleventh tick reaches 0, so the notice starts shrinking after about 11
// seconds. The countdown continues while the pointer hovers or drags.
void TNewVer::TimerCloseTimer()
{
    --countdown_;
    if (countdown_ > 0) {
        return;
    }
    // The timer is stopped first so that later ticks cannot start another shrink. The current
    // geometry is captured as the place to shrink into.
    TimerClose.stop();
    place_ = geometry();
    animate(false);
}

void TNewVer::TimerLinkHoverTimer()
{
    // Polled every 100 ms instead of using enter and leave events. The colour is taken from the
    // notice's own palette: Highlight while the pointer is over the link, WindowText otherwise.
    const bool over = Label2->rect().contains(Label2->mapFromGlobal(QCursor::pos()));
    QPalette p = Label2->palette();
    p.setColor(QPalette::WindowText,
               palette().color(over ? QPalette::Highlight : QPalette::WindowText));
    Label2->setPalette(p);
}

void TNewVer::Label2Click()
{
    // Errors while opening are of no concern to the user here.
    openWebAddress(QUrl(linkAddress()));
    // The notice closes whatever openWebAddress did.
    close();
}

void TNewVer::Button1Click()
{
    close();
}

bool TNewVer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2Click();
        // Returning true keeps the label from handling the release as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TNewVer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        dragging_ = true;
        // A press at global (1700, 20) with the frame's top-left at (1595, 5) gives an offset of
        // (105, 15). Moving the pointer to (1000, 300) then moves the window to (895, 285), so the
        // grab point stays under the pointer.
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void TNewVer::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_) {
        move(event->globalPosition().toPoint() - dragOffset_);
        // place_ follows the drag, so the later shrink centres on the window's new position.
        place_ = geometry();
    }
    QWidget::mouseMoveEvent(event);
}

void TNewVer::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        dragging_ = false;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace velmora::services
