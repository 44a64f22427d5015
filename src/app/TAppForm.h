#pragma once

#include <QWidget>

// The hidden main object: owns the player's objects, timers and actions and wires them.
// It is created at start and never shown.
class TAppForm : public QWidget
{
    Q_OBJECT
public:
    explicit TAppForm(QWidget* parent = nullptr);

private:
    void FormCreate();
};
