/*
 * Builds the control window: panels of sliders and buttons, a small source popup and window-only
 * keys, each forwarding to the shared PlayerActions entries, so the tray menu's handlers serve
 * them too. ControlWindowState drives the visible buttons, the favourite caption, the title and
 * the hint through followState. FormResize places each control from computeControlLayout and gives
 * all buttons one font size; minimumClientSize searches the smallest client size where every
 * caption fits. Start placement comes from the settings and is redone once the desktop adds a
 * frame; later moves snap to the work area and are saved.
 */
#include "ui/TControlForm.h"

#include "settings/SettingsStore.h"
#include "ui/ControlLayout.h"
#include "ui/ControlWindowState.h"
#include "ui/PaintBox.h"
#include "ui/PlayerActions.h"
#include "ui/UiImages.h"
#include "ui/WindowGeometry.h"
#include "ui/X11Desktop.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace velmora {
namespace {

// Where no window frame is known yet (before the desktop decorated the window, or with no
// window manager at all): the usual thickness of a sizing frame at 96 pixels per inch.
constexpr int kDefaultFrameThickness = 4;

QWidget* makePanel(QWidget* parent, const char* name)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

QPushButton* makeButton(QWidget* panel, const char* name, const QString& caption, Picture image)
{
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(picture(image));
    return button;
}

// Range 0..maximum with a page step of 1, so a click in the groove moves the slider by one.
QSlider* makeSlider(QWidget* panel, const char* name, int maximum)
{
    auto* slider = new QSlider(Qt::Horizontal, panel);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(0, maximum);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setPageStep(1);
    return slider;
}

// Ending the program (QApplication::quit) closes every window; that close is not the user's
// command. The application's Quit event comes before those closes.
class QuitWatcher : public QObject
{
public:
    // The filter watches the application object and never consumes an event; it only sets the
    // caller's flag, which must outlive the watcher.
    QuitWatcher(bool& ending, QObject* parent) : QObject(parent), ending_(ending)
    {
        qApp->installEventFilter(this);
    }
    ~QuitWatcher() override
    {
        if (qApp) {
            qApp->removeEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the application's own Quit counts; Quit events sent to other objects are ignored.
        if (event->type() == QEvent::Quit && watched == qApp) {
            ending_ = true;
        }
        return false;
    }

private:
    bool& ending_;
};

// A layout too small for a control yields negative sizes; they are clamped to 0, so a width of -3
// places the widget with width 0.
void place(QWidget* widget, const QRect& rect)
{
    widget->setGeometry(rect.x(), rect.y(), std::max(0, rect.width()), std::max(0, rect.height()));
}

} // namespace

// The flags give a title bar with system menu, minimise and close boxes but no maximise box. The
// three references must outlive the window. The order below matters: the controls exist before the
// actions and connections use them, and followState applies the state once before any change
// signal arrives.
TControlForm::TControlForm(PlayerActions& actions, ControlWindowState& state,
                           SettingsStore& settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      actions_(actions), state_(state), settings_(settings)
{
    setObjectName(QStringLiteral("ControlForm"));
    setWindowIcon(programIcon());
    QFont designed(QStringLiteral("Tahoma"));
    designed.setPointSize(8);
    setFont(designed);
    setAcceptDrops(true);
    // Only a click focuses the window; Tab does not.
    setFocusPolicy(Qt::ClickFocus);

    createControls();
    createActions();
    connectCommands();
    followState();

    // Every control reports its keys, wheel, pointer and right button here.
    for (QWidget* child : findChildren<QWidget*>()) {
        // Controls created after this loop get no filter.
        if (child != PopupMenu1 && !PopupMenu1->isAncestorOf(child)) {
            child->installEventFilter(this);
        }
    }
    // Sets programEnding_ when the application quits, so closeEvent can tell the end of the
    // program from the user's close.
    new QuitWatcher(programEnding_, this);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The snap distance follows the primary screen's logical DPI; without a screen the member
        // keeps its initial value.
        snapBuffer_ = snapBufferFor(int(screen->logicalDotsPerInch()));
    }
    // built_ gates the size search in changeEvent: the FontChange from setFont above arrives
    // before any button exists.
    built_ = true;
    // The minimum is set before the resize, so the designed size is raised if the captions need
    // more room.
    updateMinimumSize();
    resize(kDesignedClientSize);
    // moveEvent compares against lastSize_ to tell a plain move from one that comes with a resize.
    lastSize_ = size();
}

TControlForm::~TControlForm() = default;

void TControlForm::createControls()
{
    Panel1 = makePanel(this, "Panel1");
    // TrackBar2 (0..8) is the slider that volumeStep moves.
    TrackBar2 = makeSlider(Panel1, "TrackBar2", 8);
    TrackBar1 = makeSlider(Panel1, "TrackBar1", 50);

    Panel2 = makePanel(this, "Panel2");
    Button1 = makeButton(Panel2, "Button1", QStringLiteral("&Play"), Picture::Play);
    Button2 = makeButton(Panel2, "Button2", QStringLiteral("Pa&use"), Picture::Pause);
    Button3 = makeButton(Panel2, "Button3", QStringLiteral("&Stop"), Picture::Stop);
    Button7 = makeButton(Panel2, "Button7", QStringLiteral("< Pre&vious"), Picture::Previous);

    Panel3 = makePanel(this, "Panel3");
    Button4 = makeButton(Panel3, "Button4", QStringLiteral("&Rewind"), Picture::FastBackward);
    Button5 = makeButton(Panel3, "Button5", QStringLiteral("F&orward"), Picture::Fast);
    Button6 = makeButton(Panel3, "Button6", QStringLiteral("&Next >"), Picture::Next);

    Panel4 = makePanel(this, "Panel4");
    ButtonFav =
        makeButton(Panel4, "ButtonFav", PlayerActions::addToFavoritesCaption(), Picture::Star);
    ButtonSel = makeButton(Panel4, "ButtonSel", QStringLiteral("Open"), Picture::Folder);

    // Whether PaintFrame is hidden is the visualizer state that visualizerShown reads.
    PaintFrame = new PaintBox(this);
    PaintFrame->setObjectName(QStringLiteral("PaintFrame"));
    PaintFrame->hide();

    // ButtonSel's own popup; its two entries forward to the tray menu's SelectSource1 and
    // SelectFiles1.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    SelectDirectory1 = PopupMenu1->addAction(QStringLiteral("Select Directory..."));
    SelectDirectory1->setObjectName(QStringLiteral("SelectDirectory1"));
    SelectFiles1 = PopupMenu1->addAction(QStringLiteral("Select Files..."));
    SelectFiles1->setObjectName(QStringLiteral("SelectFiles1"));

    TimerVolume = new QTimer(this);
    TimerVolume->setObjectName(QStringLiteral("TimerVolume"));
    // Ticks every 100 ms from construction on.
    TimerVolume->setInterval(100);
    TimerVolume->start();
}

void TControlForm::createActions()
{
    // Window-context actions owned by and added to this window, so their keys act only while it is
    // active; where a program-wide action carries the same key, ShortcutPriority lets these win.
    auto own = [this](const char* name, const QString& caption, const QKeySequence& key) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    PlayPause1 = own("PlayPause1", QStringLiteral("Play / Pause"), QKeySequence(Qt::Key_Space));
    NumPlus =
        own("NumPlus", QStringLiteral("NumPlus"), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    NumMinus = own("NumMinus", QStringLiteral("NumMinus"),
                   QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
    NumMultiply = own("NumMultiply", QStringLiteral("NumMultiply"),
                      QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk));
    EscKey = own("EscKey", QStringLiteral("EscKey"), QKeySequence(Qt::Key_Escape));

    // Space clicks whichever of Play and Pause the state names; None leaves the key without
    // effect.
    connect(PlayPause1, &QAction::triggered, this, [this] {
        switch (state_.playPauseTarget()) {
        case ControlWindowState::Button::Play:
            Button1->click();
            break;
        case ControlWindowState::Button::Pause:
            Button2->click();
            break;
        case ControlWindowState::Button::None:
            break;
        }
    });
    // Unlike Space, numpad * clicks Pause for any answer other than Play, None included.
    connect(NumMultiply, &QAction::triggered, this, [this] {
        if (state_.toggleTarget() == ControlWindowState::Button::Play) {
            Button1->click();
        } else {
            Button2->click();
        }
    });
    connect(NumPlus, &QAction::triggered, this, [this] { volumeStep(+1); });
    connect(NumMinus, &QAction::triggered, this, [this] { volumeStep(-1); });
    // Esc only hides the window, so closeEvent and closeCommand are not involved.
    connect(EscKey, &QAction::triggered, this, &QWidget::hide);

    // The program-wide keys are added here too, so they still work while this is the only visible
    // window.
    actions_.addShortcutsTo(this);
}

void TControlForm::connectCommands()
{
    // Each button clicks through to its tray entry, so the handler connected to the entry's
    // triggered() serves both.
    const std::pair<QPushButton*, QAction*> commands[] = {
        {Button1, actions_.Play1},   {Button2, actions_.Pause1},
        {Button3, actions_.Stop1},   {Button7, actions_.Previous1},
        {Button4, actions_.Rewind1}, {Button5, actions_.FastForward1},
        {Button6, actions_.Next1},   {ButtonFav, actions_.AddtoFavorites1},
    };
    for (const auto& [button, action] : commands) {
        // A named copy: clang before 16 cannot capture a structured binding.
        connect(button, &QPushButton::clicked, action, [target = action] { target->trigger(); });
    }
    connect(ButtonSel, &QPushButton::clicked, this, &TControlForm::ButtonSelClick);
    connect(SelectDirectory1, &QAction::triggered, actions_.SelectSource1,
            [this] { actions_.SelectSource1->trigger(); });
    connect(SelectFiles1, &QAction::triggered, actions_.SelectFiles1,
            [this] { actions_.SelectFiles1->trigger(); });
    // Records the source popup as the last menu closed, with its button, and starts timing from
    // its close.
    connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
        lastPopupButton_ = ButtonSel;
        lastPopupMenu_ = PopupMenu1;
        sincePopupClosed_.start();
    });

    // CtrlUp and CtrlDown are served here, stepping the slider by one.
    connect(actions_.CtrlUp, &QAction::triggered, this, [this] { volumeStep(+1); });
    connect(actions_.CtrlDown, &QAction::triggered, this, [this] { volumeStep(-1); });
    // Snapping follows the entry's check mark, also when the start-up sets it from the settings.
    screenSnap_ = actions_.ScreenSnap1->isChecked();
    // toggled tracks every change of the check mark, including applySettings; triggered fires only
    // on the user's choice and also beeps and saves.
    connect(actions_.ScreenSnap1, &QAction::toggled, this, &TControlForm::setScreenSnap);
    connect(actions_.ScreenSnap1, &QAction::triggered, this, &TControlForm::ScreenSnap1Click);

    // The tray menu opening or the program becoming active leaves no button focused.
    connect(actions_.PopupMenu1, &QMenu::aboutToShow, this, &TControlForm::clearFocusedControl);
    // Activation by any window of the program clears the focused control.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState appState) {
                if (appState == Qt::ApplicationActive) {
                    clearFocusedControl();
                }
            });
    // Every state change runs followState again.
    connect(&state_, &ControlWindowState::changed, this, &TControlForm::followState);
}

void TControlForm::followState()
{
    // Button1 and Button2 share one place (FormResize puts both at layout.button1), so their
    // visibility decides which one the user sees.
    Button1->setVisible(state_.playVisible());
    Button2->setVisible(state_.pauseVisible());
    // Comparing first skips the relayout when only other parts of the state changed.
    if (ButtonFav->text() != state_.favoriteCaption()) {
        ButtonFav->setText(state_.favoriteCaption());
        // The longer "Remove from &Favorites" must fit too: the font is measured again.
        if (!visualizerShown()) {
            // While the visualizer is shown the panels are hidden and FormResize would only resize
            // the frame, so the relayout waits.
            FormResize();
        }
    }
    setWindowTitle(state_.caption());
    ButtonSel->setToolTip(state_.sourceHint());
}

void TControlForm::showForm()
{
    // show() alone leaves a minimised window iconic, so that state is cleared first; raise and
    // activate then bring it to the front with the keys.
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    raise();
    activateWindow();
}

void TControlForm::FormResize()
{
    // PaintFrame always fills the client area; while it is shown only its new size is reported and
    // the hidden panels are not placed.
    PaintFrame->setGeometry(rect());
    if (visualizerShown()) {
        emit paintFrameResized(PaintFrame->size());
        return;
    }
    const ControlLayout layout = computeControlLayout(size());
    place(Panel1, layout.panel1);
    place(Panel2, layout.panel2);
    place(Panel3, layout.panel3);
    place(Panel4, layout.panel4);
    place(TrackBar2, layout.trackBar2);
    place(TrackBar1, layout.trackBar1);
    place(Button1, layout.button1);
    // Pause occupies Play's place; followState shows one of the two.
    place(Button2, layout.button1);
    place(Button3, layout.button3);
    place(Button7, layout.button7);
    place(Button4, layout.button4);
    place(Button5, layout.button5);
    place(Button6, layout.button6);
    place(ButtonFav, layout.buttonFav);
    place(ButtonSel, layout.buttonSel);

    pictureSize_ = layout.pictureSize;
    const QList<QPushButton*> all{Button1, Button2, Button3,   Button4,  Button5,
                                  Button6, Button7, ButtonFav, ButtonSel};
    for (QPushButton* button : all) {
        // Icons are square, one side pictureSize_ pixels.
        button->setIconSize(QSize(pictureSize_, pictureSize_));
    }
    // Play and Pause are left out of the measure: their captions are the shortest.
    int points = 64;
    for (const QPushButton* button :
         {Button3, Button4, Button5, Button6, Button7, ButtonFav, ButtonSel}) {
        // Measured against the button's current size, which was set by place above.
        points = std::min(points, GetButtonMaxFontSize(button, pictureSize_));
    }
    for (QPushButton* button : all) {
        QFont sized = button->font();
        sized.setPointSize(points);
        button->setFont(sized);
    }
}

// Whether every caption and picture fits the rectangle the layout gives its button at this client
// size, using the designed 8-point font and the style's own padding.
bool TControlForm::captionsFitAt(QSize client) const
{
    const ControlLayout layout = computeControlLayout(client);
    const int picture = layout.pictureSize;
    auto fits = [picture](const QPushButton* button, const QString& caption, const QRect& place) {
        QFont font = button->font();
        font.setPointSize(8);
        const QSize text = QFontMetrics(font).size(Qt::TextShowMnemonic, caption);
        // The style's padding and frame around icon and text; without a text in the option,
        // so that no style-wide minimum button width counts.
        QStyleOptionButton option;
        option.initFrom(button);
        option.icon = button->icon();
        option.iconSize = QSize(picture, picture);
        // Text width plus the picture plus a 4-pixel gap, by the taller of text and picture: a 40
        // x 13 text with a 16-pixel picture gives 60 x 16 before the style adds its margins.
        const QSize contents(text.width() + picture + 4, std::max(text.height(), picture));
        const QSize needed =
            button->style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, button);
        return needed.width() <= place.width() && needed.height() <= place.height();
    };
    // Button2 is tested against Play's rectangle because it shares it.
    const std::pair<const QPushButton*, QRect> buttons[] = {
        {Button1, layout.button1}, {Button2, layout.button1},     {Button3, layout.button3},
        {Button7, layout.button7}, {Button4, layout.button4},     {Button5, layout.button5},
        {Button6, layout.button6}, {ButtonSel, layout.buttonSel},
    };
    for (const auto& [button, place] : buttons) {
        if (!fits(button, button->text(), place)) {
            return false;
        }
    }
    // ButtonFav is tested with both captions, so switching between them never needs a larger
    // window.
    for (const QString& caption :
         {PlayerActions::addToFavoritesCaption(), PlayerActions::removeFromFavoritesCaption()}) {
        if (!fits(ButtonFav, caption, layout.buttonFav)) {
            return false;
        }
    }
    // Finally TrackBar1 must keep a positive width.
    return layout.trackBar1.width() > 0;
}

QSize TControlForm::minimumClientSize() const
{
    // Width and height are searched one after the other: the rows depend on the height
    // alone, the widths on the width and, through the margin, a little on the height.
    constexpr int kLimit = 4000;
    // First the smallest width at an ample height of 4000.
    int width = 1;
    while (width < kLimit && !captionsFitAt(QSize(width, kLimit))) {
        ++width;
    }
    // Then the smallest height at that width.
    int height = 1;
    while (height < kLimit && !captionsFitAt(QSize(width, height))) {
        ++height;
    }
    // Then the width again, since a lower height can raise the width needed through the margin.
    // Each search stops at 4000, which is returned if nothing fits; every step lays out the whole
    // window once.
    while (width < kLimit && !captionsFitAt(QSize(width, height))) {
        ++width;
    }
    return QSize(width, height);
}

void TControlForm::updateMinimumSize()
{
    // The widget's minimum size is its client size, the same measure the search uses.
    setMinimumSize(minimumClientSize());
}

int TControlForm::GetButtonMaxFontSize(const QPushButton* button, int imageSize) const
{
    // The answer depends on the button's current size, so the button must be placed first.
    return maxFontSizeFor(button->font(), button->text(), imageSize, button->size());
}

void TControlForm::setVisualizerShown(bool shown)
{
    // The visualizer frame replaces the panels; FormResize then either reports the frame's size or
    // places the controls.
    PaintFrame->setVisible(shown);
    for (QWidget* panel : {Panel1, Panel2, Panel3, Panel4}) {
        panel->setVisible(!shown);
    }
    FormResize();
}

bool TControlForm::visualizerShown() const
{
    // isHidden looks only at PaintFrame's own hide, so the answer holds while the whole window is
    // hidden too.
    return !PaintFrame->isHidden();
}

void TControlForm::volumeStep(int delta)
{
    // QSlider clamps to its range: at 8, a step of +1 stays 8, and no change is reported.
    TrackBar2->setValue(TrackBar2->value() + delta);
}

void TControlForm::ScreenSnap1Click()
{
    // Runs only on the user's choice; the flag is also set by the toggled connection, and the new
    // state is saved at once as ON or OFF.
    QApplication::beep();
    const bool on = actions_.ScreenSnap1->isChecked();
    setScreenSnap(on);
    settings_.writeString(QStringLiteral("ScreenSnap"),
                          on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    settings_.save();
}

void TControlForm::setScreenSnap(bool on)
{
    screenSnap_ = on;
}

void TControlForm::setTopMost(bool topMost)
{
    // Unchanged band: nothing to do, so repeated calls from the timer cost nothing.
    if (topMost == topMost_) {
        return;
    }
    topMost_ = topMost;
    // Changing a shown widget's flags would hide it; the window handle changes in place.
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowStaysOnTopHint, topMost);
    // overrideWindowFlags updates the widget's record without recreating the window; the handle
    // then takes the flags directly.
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle()) {
        window->setFlags(flags);
        // New flags on the window handle can rewrite the title-bar hints, so the no-maximise hint
        // is applied again.
        x11::noMaximizeButton(winId());
    }
}

void TControlForm::clearFocusedControl()
{
    // Focus moves from a control to the window itself, leaving no control holding it.
    QWidget* focused = focusWidget();
    if (focused && focused != this) {
        setFocus(Qt::OtherFocusReason);
    }
}

QMargins TControlForm::knownFrameMargins() const
{
    // All zero before the desktop has decorated the window. A frame of (96,70)-(503,395) around a
    // client of (100,100)-(499,391) gives margins 4, 30, 4, 4.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

int TControlForm::frameThickness() const
{
    const QMargins margins = knownFrameMargins();
    // Known frame: its left side is taken as the thickness. Otherwise the default scales with DPI:
    // at 144 dpi, 4 * 144 / 96 = 6.
    if (!margins.isNull()) {
        return margins.left();
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? int(screen->logicalDotsPerInch()) : 96;
    return kDefaultFrameThickness * dpi / 96;
}

void TControlForm::resizeOuter(QSize outer)
{
    const QMargins margins = knownFrameMargins();
    // Before decoration the margins are zero, so the outer size is used as the client size.
    resize(outer.width() - margins.left() - margins.right(),
           outer.height() - margins.top() - margins.bottom());
}

void TControlForm::placeAtStart()
{
    applyPlacement();
    // The desktop adds its frame once the window is shown; the outer size and the corner
    // are then worked out again with the real frame.
    placementPending_ = knownFrameMargins().isNull();
}

void TControlForm::applyPlacement()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen nothing is placed.
    if (!screen) {
        return;
    }
    const QMargins margins = knownFrameMargins();
    const QSize designedOuter(kDesignedClientSize.width() + margins.left() + margins.right(),
                              kDesignedClientSize.height() + margins.top() + margins.bottom());
    QList<QRect> screens;
    for (const QScreen* each : QGuiApplication::screens()) {
        screens << each->geometry();
    }
    // startPlacement chooses the frame and the maximised state from the settings, the designed
    // outer size, the primary screen, its work area, the frame thickness and every screen's
    // rectangle.
    const StartPlacement placement =
        startPlacement(settings_, designedOuter, screen->size(), screen->availableGeometry(),
                       frameThickness(), screens);
    // Saving and snapping are held off while placing, then restored to their previous values
    // rather than cleared, so a call made while they are already held off keeps them held.
    const bool wasSuppressed = suppressGeometrySave_;
    suppressGeometrySave_ = true;
    const bool wasSnapping = snapping_;
    snapping_ = true; // a restored place is not snapped
    move(placement.frame.topLeft());
    resizeOuter(placement.frame.size());
    snapping_ = wasSnapping;
    suppressGeometrySave_ = wasSuppressed;
    // Maximised after the move and resize, so the restored rectangle becomes the normal geometry.
    if (placement.maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TControlForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Recorded on every resize for moveEvent's size comparison.
    lastSize_ = size();
    FormResize();
    // The first resize after decoration redoes the placement with the real frame; this event's
    // geometry is not saved.
    if (placementPending_ && !knownFrameMargins().isNull()) {
        placementPending_ = false;
        applyPlacement();
        return;
    }
    if (geometrySaveEnabled_ && !suppressGeometrySave_) {
        // Saves the frame and maximised state unless saving is off or held off during placement.
        saveWindowGeometry(settings_, frameGeometry(), isMaximized());
    }
}

void TControlForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The first move after decoration may come before any resize; the placement is redone here
    // too.
    if (placementPending_ && !knownFrameMargins().isNull()) {
        placementPending_ = false;
        applyPlacement();
        return;
    }
    // Snaps only a move by the user: not during placement or its own snap (snapping_), not when
    // the size differs from the last resize event, and not while maximised or hidden.
    if (screenSnap_ && !snapping_ && size() == lastSize_ && !isMaximized() && isVisible()) {
        QScreen* where = screen();
        if (where) {
            const QRect frame = frameGeometry();
            const QRect snapped = snapToWorkArea(frame, where->availableGeometry(), snapBuffer_);
            if (snapped != frame) {
                // The move below enters moveEvent again; snapping_ keeps it from snapping a second
                // time.
                snapping_ = true;
                move(snapped.topLeft());
                snapping_ = false;
            }
        }
    }
    if (geometrySaveEnabled_ && !suppressGeometrySave_) {
        // A move saves only the frame's corner.
        saveWindowPosition(settings_, frameGeometry().topLeft());
    }
}

void TControlForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // No taskbar button; the title bar without a maximise box. Both before the desktop maps
    // the window, and the title-bar hint again once Qt has written its own.
    x11::skipTaskbar(winId());
    x11::noMaximizeButton(winId());
    QTimer::singleShot(0, this, [this] { x11::noMaximizeButton(winId()); });
    // A newly shown window comes to the front of the stacking order.
    raise();
}

void TControlForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (built_ && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)) {
        // Another theme may pad its buttons differently.
        updateMinimumSize();
    }
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Minimising hides the window instead; it comes back unminimised at the same place.
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        });
    }
}

void TControlForm::closeEvent(QCloseEvent* event)
{
    // The close is always accepted and the window goes away; only a close that is not part of
    // quitting emits closeCommand.
    event->accept();
    if (!programEnding_) {
        emit closeCommand();
    }
}

bool TControlForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // Qt focuses the first control on activation; the window keeps the keys instead.
        QTimer::singleShot(0, this, &TControlForm::clearFocusedControl);
    }
    return QWidget::event(event);
}

} // namespace velmora
