#pragma once
// The update notice: a small borderless window at the top-right corner of the work area that
// offers the download of another version and closes itself after about eleven seconds.
// User-interface thread only.

#include "services/ServiceIdentity.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace velmora::services {

class TNewVer : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 68;

    // Places itself, sets its texts and starts its timers; it shows itself on the first tick.
    // downloadAddress may be empty or of any scheme: only http and https addresses are opened,
    // anything else opens the maker's home page. Deletes itself when closed.
    TNewVer(const ServiceIdentity& identity, const QString& offeredVersion,
            const QString& downloadAddress, QWidget* parent = nullptr);

    // Where the notice sits on a work area.
    static QRect placeOn(const QRect& workArea);
    // The address the link opens.
    QString linkAddress() const;

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;

    QTimer TimerStart;     // 1 ms, once: expand and show
    QTimer TimerClose;     // 1000 ms: the countdown from 11
    QTimer TimerLinkHover; // 100 ms: the link's colour under the pointer

public slots:
    void TimerStartTimer();
    void TimerCloseTimer();
    void TimerLinkHoverTimer();
    void Label2Click();
    void Button1Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Grows from (or shrinks to) the centre of the window's place over 100 ms.
    void animate(bool expanding);

    QString downloadAddress_;
    QRect place_;
    int countdown_ = 11;
    QVariantAnimation* animation_ = nullptr;
    bool dragging_ = false;
    QPoint dragOffset_;
};

} // namespace velmora::services
