/*
 * Runs the modal feedback dialog. Two MarkPanel frames act as an either-or choice between like and
 * dislike, a plain-text box takes the message and is cut back to 10000 characters on every change,
 * and a line edit takes an optional e-mail address. Send checks the message and the address, turns
 * line feeds into CR LF, builds the form fields with feedbackFields and posts them synchronously
 * through postToService. During the post the busy cursor shows and user input is held back.
 * Success accepts the dialog; failure leaves it open with the text intact.
 */
#include "services/TFeedbackForm.h"

#include "services/ServiceImages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace velmora::services {
namespace {

// Applied by the textChanged handler in the constructor, because QPlainTextEdit has no length
// limit of its own.
constexpr int kMessageLimit = 10000;
constexpr int kEmailLimit = 100;

// Runs a modal box and returns when it is dismissed. The callers write "\r\r" for a blank line, so
// "received.\r\rThank you!" shows as two paragraphs.
void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, QString text)
{
    // Carriage returns break lines in these texts; Qt breaks lines at line feeds.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

MarkPanel::MarkPanel(const QString& pictureName, const QString& caption, QWidget* parent)
    : QFrame(parent), picture_(new QLabel(this)), caption_(new QLabel(caption, this))
{
    // The object name is the picture's name, the same text used to fetch the pixmap below.
    setObjectName(pictureName);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    setLineWidth(2);
    // The pixmap is fetched once, for the device pixel ratio the panel has at construction.
    picture_->setPixmap(servicePicture(pictureName, devicePixelRatioF()));
    picture_->setAlignment(Qt::AlignCenter);
    caption_->setAlignment(Qt::AlignCenter);
    // The picture and the caption pass their clicks to the panel.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(picture_);
    layout->addWidget(caption_);
    // Gives every new panel the unmarked colours and the raised frame, so no panel starts out
    // marked.
    setMarked(false);
}

// Colours come from the application palette rather than the panel's own, so repeated toggling
// always returns to the same two looks. Marked panels use Highlight and HighlightedText with a
// sunken frame; unmarked panels use Button and WindowText with a raised frame.
void MarkPanel::setMarked(bool marked)
{
    marked_ = marked;
    QPalette p = palette();
    const QPalette app = QApplication::palette();
    p.setColor(QPalette::Window,
               marked ? app.color(QPalette::Highlight) : app.color(QPalette::Button));
    p.setColor(QPalette::WindowText,
               marked ? app.color(QPalette::HighlightedText) : app.color(QPalette::WindowText));
    setPalette(p);
    setFrameStyle(QFrame::Panel | (marked ? QFrame::Sunken : QFrame::Raised));
}

void MarkPanel::mousePressEvent(QMouseEvent* event)
{
    // The click is emitted on press, not on release, and the base class still receives the event.
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
    QFrame::mousePressEvent(event);
}

TFeedbackForm::TFeedbackForm(const ServiceIdentity& identity, ServiceEndpoint endpoint,
                             QWidget* parent)
    : QDialog(parent), identity_(identity), endpoint_(std::move(endpoint))
{
    setObjectName(QStringLiteral("TFeedbackForm"));
    setWindowTitle(identity_.ProductName + QStringLiteral(" feedback"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Closing only hides the dialog, so the object stays alive after exec() returns.
    setAttribute(Qt::WA_DeleteOnClose, false);

    Panel4 = new MarkPanel(QStringLiteral("like"), QStringLiteral("I like it!"), this);
    Panel5 = new MarkPanel(QStringLiteral("dislike"), QStringLiteral("I dislike it!"), this);
    Label1 = new QLabel(QStringLiteral("We would really appreciate your feedback."), this);
    Label2 = new QLabel(QStringLiteral("What did you like or dislike?"), this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves focus to the next widget instead of typing a tab into the message.
    Memo1->setTabChangesFocus(true);
    Label3 = new QLabel(QStringLiteral("Include my e-mail:"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setMaxLength(kEmailLimit);
    BitBtn1 = new QPushButton(QStringLiteral("Send"), this);
    // Keeps the Send button from becoming the default button, so Enter does not press it.
    BitBtn1->setAutoDefault(false);

    auto* marks = new QHBoxLayout;
    marks->addWidget(Panel4);
    marks->addWidget(Panel5);
    auto* email = new QHBoxLayout;
    email->addWidget(Label3);
    email->addWidget(Edit1, 1);
    auto* send = new QHBoxLayout;
    send->addStretch(1);
    send->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(marks);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Memo1, 1);
    layout->addLayout(email);
    layout->addLayout(send);
    resize(420, 400);
    // Pins the dialog at 420 by 400, to match the fixed-size window hint above.
    setFixedSize(size());

    connect(Panel4, &MarkPanel::clicked, this, &TFeedbackForm::Panel4Click);
    connect(Panel5, &MarkPanel::clicked, this, &TFeedbackForm::Panel5Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);
    // The message box holds at most 10000 characters.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = Memo1->toPlainText();
        if (text.size() > kMessageLimit) {
            const QSignalBlocker block(Memo1);
            Memo1->setPlainText(text.left(kMessageLimit));
            Memo1->moveCursor(QTextCursor::End);
        }
    });

    // Centres the dialog on the primary screen's full geometry; with no screen, the dialog keeps
    // Qt's default place.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
}

// At most one panel is marked, because markPanel unmarks the other one. None is returned until a
// panel has been clicked.
FeedbackMark TFeedbackForm::mark() const
{
    if (Panel4->isMarked()) {
        return FeedbackMark::Like;
    }
    return Panel5->isMarked() ? FeedbackMark::Dislike : FeedbackMark::None;
}

void TFeedbackForm::Panel4Click()
{
    markPanel(Panel4, Panel5);
}

void TFeedbackForm::Panel5Click()
{
    markPanel(Panel5, Panel4);
}

// Clicking the panel that is already marked changes nothing. A mark can therefore be switched, but
// never cleared once it is set.
void TFeedbackForm::markPanel(MarkPanel* marked, MarkPanel* other)
{
    if (marked->isMarked()) {
        return;
    }
    marked->setMarked(true);
    other->setMarked(false);
}

QString TFeedbackForm::messageText() const
{
    QString text = Memo1->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// Order of checks: an empty message beeps and returns focus to the message box. A bad e-mail
// address shows an error. An empty address is allowed.
void TFeedbackForm::BitBtn1Click()
{
    const QString message = trimBlanks(messageText());
    if (message.isEmpty()) {
        Memo1->setFocus();
        QApplication::beep();
        return;
    }
    const QString email = trimBlanks(Edit1->text());
    if (!email.isEmpty() && !isValidEmail(email)) {
        Edit1->setFocus();
        showBox(this, QMessageBox::Critical, QStringLiteral("Failure"),
                QStringLiteral("Invalid e-mail address!"));
        return;
    }
    const FormFields fields =
        feedbackFields(identity_.AppCaption, identity_.VersionText, mark(), message, email);

    // The override cursor is restored after the synchronous post returns. Excluding user input
    // keeps clicks and keys away while the window still repaints.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const std::optional<QString> reply =
        postToService(endpoint_, kPath, fields, kTimeouts, QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    // A missing reply and a reply that feedbackAccepted rejects both count as failure.
    showOutcome(reply && feedbackAccepted(*reply));
}

void TFeedbackForm::showOutcome(bool received)
{
    if (received) {
        showBox(this, QMessageBox::Information, QStringLiteral("Success"),
                QStringLiteral("Your feedback is received.\r\rThank you!"));
        // Success ends exec() with Accepted. On failure the dialog stays open, so the user can
        // send again.
        accept();
        return;
    }
    showBox(this, QMessageBox::Critical, QStringLiteral("Failure"),
            QStringLiteral("Something went wrong. Your feedback could not be delivered.\r\r"
                           "Please try again later."));
}

} // namespace velmora::services
