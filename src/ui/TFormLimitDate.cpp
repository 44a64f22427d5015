/*
 * Builds the window's controls, then FormCreate restores the stored date and starts
 * NewerFileCounter counting the music-list paths newer than that day. From then on the counter's
 * signals drive the window: firstFound enables the check box, progress and finished write the
 * count into Label3, and finished also emits countShown. Picking another date switches the rule
 * off, unticks the box, stores and saves the date, and counts again. Ticking the box switches the
 * rule on and calls CalanSarkiEskiyseDegistir.
 */
#include "ui/TFormLimitDate.h"

#include "library/TrackSelection.h"
#include "settings/SettingsStore.h"
#include "ui/FixedWindow.h"
#include "ui/NewerFileCounter.h"
#include "ui/PlayerActions.h"
#include "ui/SecondaryWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace velmora {

namespace {

// Settings key of the limit date: FormCreate reads it and DateTimePicker1Change writes it.
const QString kLimitDate = QStringLiteral("LimitDateValue");

// The locale's short date format, with the year in full: a two-digit year typed into the
// picker would otherwise land in the 1900s.
QString pickerFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // A format such as "M/d/yy" becomes "M/d/yyyy"; one that already has "yyyy" is left untouched.
    if (!format.contains(QLatin1String("yyyy"))) {
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    return format;
}

} // namespace

TFormLimitDate::TFormLimitDate(SettingsStore& settings, PlayerActions& actions,
                               library::TrackSelection& selection, QWidget* parent)
    : QWidget(parent), settings_(settings), selection_(selection),
      counter_(new NewerFileCounter(this))
{
    setObjectName(QStringLiteral("FormLimitDate"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Skip Old Audio Files"));
    createControls();
    FormCreate();
    // Runs after createControls, which has already fixed the window's size.
    centreOnScreen(this);
    actions.addShortcutsTo(this);
}

TFormLimitDate::~TFormLimitDate() = default;

void TFormLimitDate::createControls()
{
    // Wide enough for the whole caption in the title bar; the controls take the width.
    const int width = std::max(224, captionFitWidth(this));
    // The controls sit 12 pixels in from each side: a width of 224 gives them 200 pixels.
    const int inner = width - 24;
    Label1 = new QLabel(QStringLiteral("Change Date:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 12, inner, 18);
    // 2000-01-01 is what the picker shows when no date has been stored.
    DateTimePicker1 = new QDateEdit(QDate(2000, 1, 1), this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(pickerFormat());
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setGeometry(12, 32, inner, 26);
    Label2 = new QLabel(QStringLiteral("Number of Files:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(12, 68, 120, 18);
    Label3 = new QLabel(QStringLiteral("0"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // Starts where Label2 ends (12 + 120 = 132) and fills the rest of the inner width.
    Label3->setGeometry(132, 68, inner - 120, 18);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    CheckBox1 = new QCheckBox(QStringLiteral("Enabled"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(12, 94, inner, 22);
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(12 + inner - 90, 124, 90, 28);

    // FormResize: a margin as wide as Label1's offset right of and below the Close button.
    makeFixedWindow(this, QSize(Label1->x() + Button1->x() + Button1->width(),
                                Label1->y() + Button1->y() + Button1->height()));

    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &TFormLimitDate::DateTimePicker1Change);
    connect(CheckBox1, &QCheckBox::toggled, this, &TFormLimitDate::CheckBox1Click);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    // Undoes the disabling done at the start of each count in BuTarihtenSonraKacDosyaMevcut.
    connect(counter_, &NewerFileCounter::firstFound, this, [this] { CheckBox1->setEnabled(true); });
    connect(counter_, &NewerFileCounter::progress, this,
            [this](qint64 n) { Label3->setText(QString::number(n)); });
    connect(counter_, &NewerFileCounter::finished, this, [this](qint64 n) {
        Label3->setText(QString::number(n));
        emit countShown(n);
    });
}

void TFormLimitDate::FormCreate()
{
    // Ticking the box tests the current file again.
    if (selection_.skipOldRule().SkipOldEnabled()) {
        CheckBox1->setChecked(true);
    }
    if (settings_.valueExists(kLimitDate)) {
        // Blocked so that restoring the date does not run DateTimePicker1Change, which would
        // switch the rule off and write the date back.
        const QSignalBlocker detached(DateTimePicker1);
        DateTimePicker1->setDate(settings_.readDate(kLimitDate, DateTimePicker1->date()));
    }
    // The first count uses the restored date, or 2000-01-01 when none is stored.
    BuTarihtenSonraKacDosyaMevcut();
}

void TFormLimitDate::BuTarihtenSonraKacDosyaMevcut()
{
    CheckBox1->setEnabled(false);
    // The picked day becomes its first moment in local time, so files from that day itself count
    // as newer.
    counter_->start(selection_.musicList().paths(), DateTimePicker1->date().startOfDay());
}

bool TFormLimitDate::counting() const
{
    return counter_->running();
}

void TFormLimitDate::DateTimePicker1Change()
{
    selection_.skipOldRule().setSkipOldEnabled(false);
    // toggled fires on this change as well, so CheckBox1Click also runs with false.
    CheckBox1->setChecked(false);
    settings_.writeDate(kLimitDate, DateTimePicker1->date());
    settings_.save();
    BuTarihtenSonraKacDosyaMevcut();
}

void TFormLimitDate::CheckBox1Click(bool checked)
{
    // toggled also fires for setChecked, so FormCreate's ticking at opening and
    // DateTimePicker1Change's unticking both reach this handler.
    selection_.skipOldRule().setSkipOldEnabled(checked);
    if (checked) {
        selection_.CalanSarkiEskiyseDegistir();
    }
}

} // namespace velmora
