#pragma once
// The feedback window: a like/dislike mark, a message and an optional e-mail address, sent to
// the maker's web service. Shown modally by "Send Feedback..."; user-interface thread only.
// While the message is on its way the window shows the busy cursor and keeps repainting, but
// takes no input.

#include "services/FeedbackRules.h"
#include "services/FormPost.h"
#include "services/ServiceIdentity.h"

#include <QDialog>
#include <QFrame>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora::services {

// A mark panel: a picture and a caption that act as one button.
class MarkPanel : public QFrame
{
    Q_OBJECT
public:
    MarkPanel(const QString& pictureName, const QString& caption, QWidget* parent);
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    QLabel* picture() const { return picture_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* picture_;
    QLabel* caption_;
    bool marked_ = false;
};

class TFeedbackForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr PostTimeouts kTimeouts{3000, 3000};
    static inline const QString kPath = QStringLiteral("/php/feedback.php");

    TFeedbackForm(const ServiceIdentity& identity, ServiceEndpoint endpoint,
                  QWidget* parent = nullptr);

    FeedbackMark mark() const;

    MarkPanel* Panel4;
    MarkPanel* Panel5;
    QLabel* Label1;
    QLabel* Label2;
    QPlainTextEdit* Memo1;
    QLabel* Label3;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;

public slots:
    void Panel4Click();
    void Panel5Click();
    void BitBtn1Click();

private:
    void markPanel(MarkPanel* marked, MarkPanel* other);
    // Message text with its lines joined by CR LF, as the service has always received it.
    QString messageText() const;
    void showOutcome(bool received);

    ServiceIdentity identity_;
    ServiceEndpoint endpoint_;
};

} // namespace velmora::services
