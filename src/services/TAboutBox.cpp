/*
 * Builds a tool dialog whose black background shows the MatrixRain effect, with a centred panel
 * holding the logo, the icon, the product line, the OK and Info buttons and the home-page link. A
 * 50 ms timer steps the rain into an off-screen image that paintEvent copies to the window.
 * startMatrix rebuilds the rain and that image whenever the size or the screen changes. An event
 * filter on the panel's widgets turns presses into window drags, a double-click on the icon into a
 * slide that uncovers the hidden picture, and a double-click on that picture back. Info opens a
 * menu of the maker's pages and the licence file.
 */
#include "services/TAboutBox.h"

#include "platform/DesktopOpen.h"
#include "platform/MakerSite.h"
#include "services/ServiceImages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace velmora::services {
namespace {

// The dialog's client size; startMatrix derives the rain grid and the canvas from it.
constexpr int kClientWidth = 446;
constexpr int kClientHeight = 374;

QPalette blackPalette(const QPalette& base, const QColor& text = Qt::white)
{
    QPalette p = base;
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, text);
    return p;
}

} // namespace

TAboutBox::TAboutBox(const ServiceIdentity& identity, QString programFolder, QWidget* parent,
                     MatrixRain::Random random, Clock clock)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      programFolder_(std::move(programFolder)), random_(std::move(random)),
      clock_(std::move(clock)), programIcon_(identity.programIcon)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("About %1").arg(identity.ProductName));
    setPalette(blackPalette(palette()));
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without injected sources, the global generator and an elapsed timer are used; the timer is
    // held through a shared pointer, so every copy of the clock keeps it alive.
    if (!random_) {
        random_ = [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
    }
    if (!clock_) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        clock_ = [started] { return started->elapsed(); };
    }

    PanelEgg = new QFrame(this);
    PanelEgg->setFixedSize(324, 220);
    ImageEgg = new QLabel(PanelEgg);
    ImageEgg->setGeometry(0, 0, 324, 220);
    // The hidden picture is made before buildPanel because the filter loop there also installs
    // itself on PanelEgg and ImageEgg, and before loadPictures, which fills ImageEgg.
    PanelEgg->hide();
    buildPanel(identity);
    loadPictures();

    PopupMenu1 = new QMenu(this);
    Acknowledgements1 = PopupMenu1->addAction(QStringLiteral("Acknowledgements..."));
    Howtouninstall1 = PopupMenu1->addAction(QStringLiteral("How to uninstall..."));
    License1 = PopupMenu1->addAction(QStringLiteral("License..."));
    connect(Acknowledgements1, &QAction::triggered, this, &TAboutBox::Acknowledgements1Click);
    connect(Howtouninstall1, &QAction::triggered, this, &TAboutBox::Howtouninstall1Click);
    connect(License1, &QAction::triggered, this, &TAboutBox::License1Click);
    connect(PopupMenu1, &QMenu::aboutToHide, this, &TAboutBox::PopupMenu1Close);

    TimerMatrix.setInterval(50);
    TimerSlide.setInterval(5);
    connect(&TimerMatrix, &QTimer::timeout, this, &TAboutBox::TimerMatrixTimer);
    connect(&TimerSlide, &QTimer::timeout, this, &TAboutBox::TimerSlideTimer);

    resize(kClientWidth, kClientHeight);
    // Centred on the primary screen; with no screen the position is left as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
    startMatrix();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::buildPanel(const ServiceIdentity& identity)
{
    Panel1 = new QFrame(this);
    Panel1->setFixedSize(350, 291);
    Panel1->setAutoFillBackground(true);
    Panel1->setPalette(blackPalette(palette()));

    Image2 = new QLabel(Panel1);
    Image2->setAlignment(Qt::AlignCenter);
    auto* iconFrame = new QFrame(Panel1);
    iconFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    iconFrame->setFixedSize(38, 38);
    Image1 = new QLabel(iconFrame);
    Image1->setGeometry(3, 3, 32, 32);
    Label2 = new QLabel(identity.ProductName + u' ' + identity.VersionText, Panel1);
    Label2->setWordWrap(true);
    QFont big = Label2->font();
    big.setPixelSize(16);
    Label2->setFont(big);
    Label2->setPalette(blackPalette(palette()));

    BitBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
    BitBtn2 = new QPushButton(QStringLiteral("Info"), Panel1);
    // The arrow sits on the right of the caption.
    BitBtn2->setLayoutDirection(Qt::RightToLeft);
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);

    // The label shows the home-page address itself; eventFilter catches its click.
    Label5 = new QLabel(makerHomePage(), Panel1);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->setPalette(blackPalette(palette(), QColor(0x32, 0xcd, 0x32)));

    auto* identityRow = new QHBoxLayout;
    identityRow->addWidget(iconFrame, 0, Qt::AlignTop);
    identityRow->addWidget(Label2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(Image2);
    layout->addSpacing(8);
    layout->addLayout(identityRow);
    layout->addStretch(1);
    layout->addLayout(buttons);
    layout->addSpacing(8);
    layout->addWidget(Label5);

    // Presses on these drag the window; the icon and the hidden picture also take double-clicks,
    // the link label its click.
    for (QWidget* w : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Image2),
                       static_cast<QWidget*>(iconFrame), static_cast<QWidget*>(Image1),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(PanelEgg),
                       static_cast<QWidget*>(ImageEgg), static_cast<QWidget*>(Label5)}) {
        w->installEventFilter(this);
    }
}

void TAboutBox::loadPictures()
{
    // The pictures are fetched at the window's current scale, so on a 2x screen the 2x drawings
    // are used.
    const qreal ratio = devicePixelRatioF();
    Image2->setPixmap(servicePicture(QStringLiteral("logo"), ratio));
    ImageEgg->setPixmap(servicePicture(QStringLiteral("egg"), ratio));
    Image1->setPixmap(programIcon_.pixmap(QSize(32, 32), ratio));
    BitBtn2->setIcon(QIcon(servicePicture(QStringLiteral("arrow"), ratio)));
}

void TAboutBox::startMatrix()
{
    // A fresh rain for the current size: the old drops and the old canvas are dropped, so a resize
    // restarts the effect.
    rain_ = std::make_unique<MatrixRain>(size(), random_);
    // The canvas is sized in device pixels; 446 x 374 at ratio 1.5 gives 669 x 561, with the
    // logical size unchanged.
    canvas_ = QImage(size() * devicePixelRatioF(), QImage::Format_RGB32);
    canvas_.setDevicePixelRatio(devicePixelRatioF());
    canvas_.fill(Qt::black);
    PanelEgg->move((width() - PanelEgg->width()) / 2, (height() - PanelEgg->height()) / 2);
    // During a slide the timer owns the panel's x; otherwise the panel stays pushed aside while
    // the hidden picture shows, or else it is centred.
    if (!TimerSlide.isActive()) {
        const int x = PanelEgg->isVisible() ? Panel1->x() : (width() - Panel1->width()) / 2;
        Panel1->move(x, (height() - Panel1->height()) / 2);
    }
    // Kept above PanelEgg, so the picture shows only once the panel has moved off it.
    Panel1->raise();
    TimerMatrix.start();
    update();
}

void TAboutBox::TimerMatrixTimer()
{
    QPainter painter(&canvas_);
    QFont font = painter.font();
    font.setPixelSize(MatrixRain::kCellHeight);
    painter.setFont(font);
    // Each cell is filled black before its letter is drawn, so blank cells wipe the trail and a
    // new letter never lands on an old one; cell boxes are in logical pixels and the canvas's
    // ratio scales them.
    for (const MatrixRain::Cell& cell : rain_->tick()) {
        const QRect box(cell.column * MatrixRain::kCellWidth, cell.row * MatrixRain::kCellHeight,
                        MatrixRain::kCellWidth, MatrixRain::kCellHeight);
        painter.fillRect(box, Qt::black);
        if (!cell.letter.isNull()) {
            painter.setPen(cell.colour);
            painter.drawText(box, Qt::AlignCenter, QString(cell.letter));
        }
    }
    update();
}

void TAboutBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The black fill covers any part of the window the canvas does not reach.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, canvas_);
}

void TAboutBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    startMatrix();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // windowHandle exists only once the window has been created, so the screen connection is made
    // on the first show that has one, and only once.
    if (!watchingScreen_ && windowHandle() != nullptr) {
        watchingScreen_ = true;
        // Another monitor may have another scale: the pictures are drawn again for it.
        connect(windowHandle(), &QWindow::screenChanged, this, [this] {
            loadPictures();
            startMatrix();
        });
    }
}

void TAboutBox::BitBtn1Click()
{
    accept();
}

void TAboutBox::BitBtn2Click()
{
    // The click that closed the menu arrives here too: swallowed once, so the button opens and
    // closes the menu by turns.
    if (menuButton_ == BitBtn2 && clock_() - menuClosedAt_ < 100) {
        menuButton_ = nullptr;
        return;
    }
    // Opened one pixel below the button's bottom-left corner.
    PopupMenu1->popup(BitBtn2->mapToGlobal(BitBtn2->rect().bottomLeft() + QPoint(0, 1)));
}

void TAboutBox::PopupMenu1Close()
{
    menuButton_ = BitBtn2;
    menuClosedAt_ = clock_();
}

void TAboutBox::Acknowledgements1Click()
{
    openWebAddress(QUrl(makerAcknowledgementsPage()));
}

void TAboutBox::Howtouninstall1Click()
{
    openWebAddress(QUrl(makerUninstallPage()));
}

void TAboutBox::License1Click()
{
    // license.txt is looked for in the program folder; when it is missing, a modal error box takes
    // its place.
    const QString path = QDir(programFolder_).filePath(QStringLiteral("license.txt"));
    if (QFile::exists(path)) {
        openInTextEditor(path);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("License"),
                    QStringLiteral("File not found!"), QMessageBox::Ok, this);
    box.exec();
}

void TAboutBox::Label5Click()
{
    openWebAddress(QUrl(makerHomePage()));
}

void TAboutBox::Image1DblClick()
{
    if (TimerSlide.isActive()) {
        return;
    }
    PanelEgg->show();
    Panel1->raise();
    TimerSlide.start();
}

void TAboutBox::TimerSlideTimer()
{
    // Moves 5 pixels every 5 ms and stops once the panel's left edge is past the dialog's right
    // edge.
    Panel1->move(Panel1->x() + 5, Panel1->y());
    if (Panel1->x() > width()) {
        TimerSlide.stop();
    }
}

void TAboutBox::ImageEggDblClick()
{
    // Ignored during a slide, so the slide timer does not have to compete for the panel's
    // position.
    if (TimerSlide.isActive()) {
        return;
    }
    PanelEgg->hide();
    // Only x is centred again; y keeps its value.
    Panel1->move((width() - Panel1->width()) / 2, Panel1->y());
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::MouseButtonDblClick) {
        if (watched == Image1) {
            Image1DblClick();
            // Consumed, so the double-click does not reach the watched widget.
            return true;
        }
        if (watched == ImageEgg || watched == PanelEgg) {
            ImageEggDblClick();
            return true;
        }
    }
    // The link opens when the left button is released; because of the check below, its presses
    // never start a drag.
    if (watched == Label5 && type == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label5Click();
        return true;
    }
    if (watched != Label5 && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                              type == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The watched widgets report positions in their own coordinates, so the event is rebuilt
        // in the dialog's coordinates from the global position before the drag handlers get it.
        QMouseEvent mapped(type, mapFromGlobal(mouse->globalPosition()), mouse->globalPosition(),
                           mouse->button(), mouse->buttons(), mouse->modifiers());
        if (type == QEvent::MouseButtonPress) {
            mousePressEvent(&mapped);
        } else if (type == QEvent::MouseMove) {
            mouseMoveEvent(&mapped);
        } else {
            mouseReleaseEvent(&mapped);
        }
        // Consumed, so the child does not also act on the press, move or release.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::mousePressEvent(QMouseEvent* event)
{
    // Only the left or middle button starts a drag.
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        dragging_ = true;
        // Keeping the grab point's offset from the frame's top-left leaves that point under the
        // cursor while the window moves.
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
}

void TAboutBox::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_) {
        move(event->globalPosition().toPoint() - dragOffset_);
    }
}

void TAboutBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        dragging_ = false;
    }
}

} // namespace velmora::services
