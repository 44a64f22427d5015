#pragma once
// The "Skip Old Audio Files" window: the limit date, how many files of the music list are
// newer, and the rule's switch, offered only once a count found a newer file. Each "Skip Old
// Audio Files..." command makes a new one; it is shown without blocking and frees itself when
// closed.
//
// User-interface thread only; the count runs on a thread of its own (NewerFileCounter).

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace velmora {

class NewerFileCounter;
class PlayerActions;
class SettingsStore;
namespace library {
class TrackSelection;
}

class TFormLimitDate : public QWidget
{
    Q_OBJECT
public:
    // Everything passed must outlive the window.
    TFormLimitDate(SettingsStore& settings, PlayerActions& actions,
                   library::TrackSelection& selection, QWidget* parent = nullptr);
    ~TFormLimitDate() override;

    QLabel* Label1; // "Change Date:"
    QDateEdit* DateTimePicker1;
    QLabel* Label2;       // "Number of Files:"
    QLabel* Label3;       // the count
    QCheckBox* CheckBox1; // "Enabled"
    QPushButton* Button1; // "Close"

    // Counts the entries of the music list newer than the picker's day and shows the count:
    // every 100 while it runs, and the total at the end.
    void BuTarihtenSonraKacDosyaMevcut();
    bool counting() const;

signals:
    // The count is complete and shown.
    void countShown(qint64 count);

private:
    void createControls();
    void FormCreate();
    void DateTimePicker1Change();
    void CheckBox1Click(bool checked);

    SettingsStore& settings_;
    library::TrackSelection& selection_;
    NewerFileCounter* counter_;
};

} // namespace velmora
