// The themes: every shipped look readable and its own, the submenu and Ctrl+T cycling through
// all 31, the stored choice and what a bad stored value gives, menus left in the desktop look.

#include "UiFixture.h"

#include "ui/ThemeLook.h"
#include "ui/Themes.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace velmora;
using velmora::test::UiFixture;

namespace {

// Drops entry 0, "Windows", the desktop's own style, which has no ThemeLook. The remaining 30
// names are the looks ThemeLook registers, and theThirtyNamedLooksAreShipped compares the two
// lists.
QStringList namedThemes()
{
    return Themes::names().mid(1);
}

// Builds a Themes object over the fixture's own actions and settings. Any failure it reports is
// collected, so a test can assert that even a bad stored value produced no report.
struct ThemesFixture : UiFixture
{
    explicit ThemesFixture(const QStringList& lines = {})
        : UiFixture(lines), themes(actions, settings)
    {
        // The reporter is installed in the constructor body, after every member has been
        // constructed, so the lambda only appends to a failures list that already exists.
        themes.setFailureReporter([this](const QString& message) { failures << message; });
    }
    // The Theme1 menu holds 33 actions, and theme i sits at position i + 2, as the tests index it.
    // A single checked entry is what an exclusive choice should leave.
    QList<QAction*> checkedEntries() const
    {
        QList<QAction*> checked;
        // The first two menu positions are included too, so a checked non-theme entry would also
        // show up here.
        for (QAction* entry : actions.Theme1->actions()) {
            if (entry->isChecked()) {
                checked << entry;
            }
        }
        return checked;
    }
    Themes themes;
    QStringList failures;
};

} // namespace

class ThemesTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void theThirtyNamedLooksAreShipped();
    void everyTextIsLegible_data();
    void everyTextIsLegible();
    void looksFollowTheirNames_data();
    void looksFollowTheirNames();
    void noTwoLooksAreTheSame();
    void startWithoutASettingShowsTabletDarkAndWritesNothing();
    void storedChoice_data();
    void storedChoice();
    void ctrlTStepsThroughEveryThemeAndWrapsAround();
    void choosingAnEntryAppliesItAndChoosingItAgainRewritesTheSetting();
    void menusKeepTheDesktopLook();
};

void ThemesTest::init()
{
    // The application's style sheet is global and outlives each test, so every test starts again
    // from the desktop look, whose sheet is empty.
    Themes::SetStyle(QStringLiteral("Windows"));
}

void ThemesTest::theThirtyNamedLooksAreShipped()
{
    // There are 31 entries: index 0 is the desktop look, index 28 is TabletDark and index 30, the
    // last, is Windows10.
    QCOMPARE(Themes::names().size(), 31);
    QCOMPARE(Themes::names().at(0), QString("Windows"));
    QCOMPARE(Themes::names().at(28), QString("TabletDark"));
    QCOMPARE(Themes::names().at(30), QString("Windows10"));
    QStringList registered = ThemeLook::registeredNames();
    QStringList expected = namedThemes();
    // Both lists are sorted so that only their contents are compared, not the registration order.
    registered.sort();
    expected.sort();
    QCOMPARE(registered, expected);
    // An unknown name gives a null look, and SetStyle reports the failure by returning false
    // rather than applying anything.
    QVERIFY(ThemeLook::named(QStringLiteral("No Such Theme")).isNull());
    QVERIFY(!Themes::SetStyle(QStringLiteral("No Such Theme")));
}

void ThemesTest::everyTextIsLegible_data()
{
    QTest::addColumn<QString>("name");
    // One row per named look, 30 rows in all, each named after its look so a failing row is easy
    // to identify.
    for (const QString& name : namedThemes()) {
        QTest::newRow(qPrintable(name)) << name;
    }
}

// WCAG 2: at least 4.5 for normal text, for every colour pair the look draws text with.
void ThemesTest::everyTextIsLegible()
{
    QFETCH(QString, name);
    const ThemeLook look = ThemeLook::named(name);
    QVERIFY(!look.isNull());
    // Each look must list at least ten text and background pairs, so a look that declared almost
    // nothing could not pass trivially.
    QVERIFY(look.textPairs.size() >= 10);
    for (const ThemeLook::TextPair& pair : look.textPairs) {
        // The ratio is at least 1. For example, white on black gives (1 + 0.05) / (0 + 0.05) = 21,
        // and 4.5 is the floor for every pair.
        const double ratio = contrastRatio(pair.text, pair.background);
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                .arg(pair.where, pair.text.name(), pair.background.name())
                                .arg(ratio, 0, 'f', 2)));
    }
    // Every colour the style sheet names was filled in.
    QVERIFY(!look.styleSheet.contains(QLatin1Char('@')));
}

void ThemesTest::looksFollowTheirNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("hueFrom"); // of the selection colour; -1: any
    QTest::addColumn<int>("hueTo");
    QTest::newRow("TabletDark") << "TabletDark" << true << -1 << -1;
    QTest::newRow("Tablet Light") << "Tablet Light" << false << -1 << -1;
    QTest::newRow("Cyan Night") << "Cyan Night" << true << 175 << 200;
    QTest::newRow("Carbon") << "Carbon" << true << -1 << -1;
    QTest::newRow("Obsidian") << "Obsidian" << true << -1 << -1;
    QTest::newRow("Light") << "Light" << false << -1 << -1;
    QTest::newRow("Windows10") << "Windows10" << false << 200 << 215;
    QTest::newRow("Sky") << "Sky" << false << 195 << 215;
    QTest::newRow("Ruby Graphite") << "Ruby Graphite" << true << 340 << 360;
    QTest::newRow("Golden Graphite") << "Golden Graphite" << true << 35 << 55;
    QTest::newRow("Emerald Light Slate") << "Emerald Light Slate" << false << 140 << 165;
    QTest::newRow("Amethyst Kamri") << "Amethyst Kamri" << false << 260 << 290;
    QTest::newRow("Aqua Graphite") << "Aqua Graphite" << true << 180 << 200;
    QTest::newRow("Sapphire Kamri") << "Sapphire Kamri" << false << 210 << 230;
}

void ThemesTest::looksFollowTheirNames()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);
    QFETCH(int, hueFrom);
    QFETCH(int, hueTo);
    const ThemeLook look = ThemeLook::named(name);
    // A Window colour below relative luminance 0.2 counts as dark, and one at 0.2 or above counts
    // as light. The row's dark flag must match on both sides.
    const double window = relativeLuminance(look.palette.color(QPalette::Window));
    QCOMPARE(window < 0.2, dark);
    if (hueFrom >= 0) {
        // hslHue gives -1 for a grey. A look with a grey Highlight therefore fails every row that
        // has a hue range.
        const int hue = look.palette.color(QPalette::Highlight).hslHue();
        QVERIFY2(hue >= hueFrom && hue <= hueTo, qPrintable(QString::number(hue)));
    }
}

void ThemesTest::noTwoLooksAreTheSame()
{
    QStringList seen;
    for (const QString& name : namedThemes()) {
        const ThemeLook look = ThemeLook::named(name);
        // Each QColor::name() is "#rrggbb", so the key is 21 characters. Two looks collide only if
        // Window, Button and Highlight all match.
        const QString key = look.palette.color(QPalette::Window).name() +
                            look.palette.color(QPalette::Button).name() +
                            look.palette.color(QPalette::Highlight).name();
        QVERIFY2(!seen.contains(key), qPrintable(name));
        seen << key;
    }
}

void ThemesTest::startWithoutASettingShowsTabletDarkAndWritesNothing()
{
    Themes::SetStyle(QStringLiteral("TabletDark")); // as the entry point does
    ThemesFixture f;
    f.themes.build();
    // The index and the checked entry follow the look already applied, TabletDark at 28, which is
    // menu position 28 + 2 = 30.
    QCOMPARE(f.themes.currentIndex(), 28);
    QCOMPARE(f.actions.Theme1->actions().size(), 33);
    QCOMPARE(f.checkedEntries(), QList<QAction*>{f.actions.Theme1->actions().at(30)});
    QCOMPARE(f.actions.Theme1->actions().at(30)->text(), QString("TabletDark"));
    QCOMPARE(qApp->styleSheet(), ThemeLook::named(QStringLiteral("TabletDark")).styleSheet);
    // Building with no stored choice must not write the default back to the settings.
    QVERIFY(!f.reloaded().valueExists(QStringLiteral("Settings-VCL")));
}

void ThemesTest::storedChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("look"); // the look on screen afterwards
    // Valid indices 0 to 30 are taken as they are. Index 0 clears the style sheet.
    QTest::newRow("a theme") << "5" << 5 << "Auric";
    QTest::newRow("the last") << "30" << 30 << "Windows10";
    QTest::newRow("the desktop's own") << "0" << 0 << "Windows";
    // A value that does not parse as an index, such as text or a number too large to fit, falls
    // back to index 0 and applies the desktop look.
    QTest::newRow("not a number") << "dark" << 0 << "Windows";
    // Integers outside 0..30 also set the index to 0, but they leave the look applied before
    // build, TabletDark, on screen.
    QTest::newRow("past the list") << "31" << 0 << "TabletDark";
    QTest::newRow("below the list") << "-1" << 0 << "TabletDark";
    QTest::newRow("far past the list") << "99999999999" << 0 << "Windows";
}

void ThemesTest::storedChoice()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(QString, look);
    Themes::SetStyle(QStringLiteral("TabletDark"));
    ThemesFixture f({"Settings-VCL=" + stored});
    f.themes.build();
    QCOMPARE(f.themes.currentIndex(), index);
    QCOMPARE(f.checkedEntries(), QList<QAction*>{f.actions.Theme1->actions().at(index + 2)});
    // The desktop look has no ThemeLook, and its style sheet is expected to be empty.
    const QString sheet = look == "Windows" ? QString() : ThemeLook::named(look).styleSheet;
    QCOMPARE(qApp->styleSheet(), sheet);
    QVERIFY(f.failures.isEmpty());
    // Ctrl+T goes on from the index, whatever the look on screen.
    f.actions.ChangeTheme->trigger();
    // Worked example: a stored "30" steps to (30 + 1) % 31 = 0, back to the desktop look.
    QCOMPARE(f.themes.currentIndex(), (index + 1) % 31);
}

void ThemesTest::ctrlTStepsThroughEveryThemeAndWrapsAround()
{
    // With no stored choice the index starts at 28, TabletDark, so the first press lands on 29.
    ThemesFixture f;
    f.themes.build();
    f.form->show();
    f.form->activateWindow();
    // The key click goes to the form, so the form must be the active window for Ctrl+T to reach
    // its shortcut.
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QStringList visited;
    // 31 presses visit every entry once and end back on the starting one.
    for (int step = 0; step < 31; ++step) {
        QTest::keyClick(f.form.get(), Qt::Key_T, Qt::ControlModifier);
        visited << Themes::names().at(f.themes.currentIndex());
        // Each step stores the new index at once, and it is read back through a fresh load of the
        // settings.
        QCOMPARE(f.reloaded().readString(QStringLiteral("Settings-VCL")),
                 QString::number(f.themes.currentIndex()));
        QCOMPARE(f.checkedEntries().size(), 1);
        QCOMPARE(f.checkedEntries().first()->text(), visited.last());
    }
    // From TabletDark: TurquoiseGray, Windows10, then round to Windows and on to TabletDark.
    QCOMPARE(visited.at(0), QString("Turquoise Gray"));
    QCOMPARE(visited.at(1), QString("Windows10"));
    QCOMPARE(visited.at(2), QString("Windows"));
    QCOMPARE(visited.at(30), QString("TabletDark"));
    // 31 visits that, once sorted, equal all 31 names mean that no entry was skipped or repeated.
    QStringList sorted = visited;
    sorted.sort();
    QStringList all = Themes::names();
    all.sort();
    QCOMPARE(sorted, all);
    QVERIFY(f.failures.isEmpty());
}

void ThemesTest::choosingAnEntryAppliesItAndChoosingItAgainRewritesTheSetting()
{
    ThemesFixture f;
    f.themes.build();
    // entries() holds only the theme actions, so Luna is at its own index 18, without the +2
    // offset of the Theme1 menu.
    QAction* luna = f.themes.entries().at(18);
    QCOMPARE(luna->text(), QString("Luna"));
    luna->trigger();
    QCOMPARE(f.themes.currentIndex(), 18);
    QVERIFY(luna->isChecked());
    QCOMPARE(f.checkedEntries().size(), 1);
    QCOMPARE(qApp->styleSheet(), ThemeLook::named(QStringLiteral("Luna")).styleSheet);
    // Applying a look sets the form's palette as well as the application's style sheet.
    QCOMPARE(f.form->palette().color(QPalette::Window),
             ThemeLook::named(QStringLiteral("Luna")).palette.color(QPalette::Window));

    // Overwriting the stored value with 7 proves that triggering the current entry writes again
    // rather than doing nothing.
    f.settings.writeString(QStringLiteral("Settings-VCL"), QStringLiteral("7"));
    f.settings.save();
    luna->trigger(); // already current: set again, written again, still checked
    QVERIFY(luna->isChecked());
    QCOMPARE(f.reloaded().readString(QStringLiteral("Settings-VCL")), QString("18"));

    // Entry 0 is the desktop look: the style sheet is cleared and "0" is stored.
    f.themes.entries().at(0)->trigger();
    QCOMPARE(qApp->styleSheet(), QString());
    QCOMPARE(f.reloaded().readString(QStringLiteral("Settings-VCL")), QString("0"));
}

void ThemesTest::menusKeepTheDesktopLook()
{
    ThemesFixture f;
    // The desktop colours are read before build, because applying a look afterwards changes what
    // the form shows.
    const QColor desktopWindow = QApplication::palette().color(QPalette::Window);
    const QColor desktopText = QApplication::palette().color(QPalette::WindowText);
    f.themes.build();
    // ArayuzuDegistir(28) applies index 28. The form then takes TabletDark's Window colour, while
    // the menus checked below must not.
    f.themes.ArayuzuDegistir(28);
    QMenu menu;
    menu.addAction(QStringLiteral("entry"));
    // Polishing applies any style sheet to the menu before its palette is read.
    menu.ensurePolished();
    QCOMPARE(menu.palette().color(QPalette::Window), desktopWindow);
    QCOMPARE(menu.palette().color(QPalette::WindowText), desktopText);
    // The program's own popup menu keeps the desktop colours too, not just a freshly made QMenu.
    QCOMPARE(f.actions.PopupMenu1->palette().color(QPalette::Window), desktopWindow);
    QCOMPARE(f.form->palette().color(QPalette::Window),
             ThemeLook::named(QStringLiteral("TabletDark")).palette.color(QPalette::Window));
}

// QTEST_MAIN creates the application and runs every private slot, calling init before each one.
QTEST_MAIN(ThemesTest)
#include "themes_test.moc"
