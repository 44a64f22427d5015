#pragma once
// The about box: product name and version, the maker's links, the licence text, falling
// characters on its black background and a hidden picture. Shown modally by "About...";
// user-interface thread only.

#include "services/MatrixRain.h"
#include "services/ServiceIdentity.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;

namespace velmora::services {

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    // Milliseconds from any fixed start; the tests hand in their own clock.
    using Clock = std::function<qint64()>;

    // programFolder holds license.txt. random drives the falling characters.
    TAboutBox(const ServiceIdentity& identity, QString programFolder, QWidget* parent = nullptr,
              MatrixRain::Random random = {}, Clock clock = {});
    ~TAboutBox() override;

    QFrame* Panel1;
    QLabel* Image2; // the maker's logo
    QLabel* Image1; // the program's icon
    QLabel* Label2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QLabel* Label5;
    QFrame* PanelEgg;
    QLabel* ImageEgg;
    QMenu* PopupMenu1;
    QAction* Acknowledgements1;
    QAction* Howtouninstall1;
    QAction* License1;

    QTimer TimerMatrix; // 50 ms: one step of the falling characters
    QTimer TimerSlide;  // 5 ms: Panel1 slides off the hidden picture

    // What the falling characters have drawn so far, window-sized.
    const QImage& canvas() const { return canvas_; }
    const MatrixRain* rain() const { return rain_.get(); }
    bool sliding() const { return TimerSlide.isActive(); }

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void Acknowledgements1Click();
    void Howtouninstall1Click();
    void License1Click();
    void Label5Click();
    void Image1DblClick();
    void ImageEggDblClick();
    void TimerMatrixTimer();
    void TimerSlideTimer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel(const ServiceIdentity& identity);
    void startMatrix();
    void loadPictures();
    void PopupMenu1Close();

    QString programFolder_;
    MatrixRain::Random random_;
    Clock clock_;
    std::unique_ptr<MatrixRain> rain_;
    QImage canvas_;
    QIcon programIcon_;
    // The re-click rule of "Info": the button whose menu closed last, and when.
    QPointer<QPushButton> menuButton_;
    qint64 menuClosedAt_ = 0;
    bool dragging_ = false;
    QPoint dragOffset_;
    bool watchingScreen_ = false;
};

} // namespace velmora::services
