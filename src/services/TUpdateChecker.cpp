/*
 * Runs one update check on its own thread. check() opens the update store, counts this start,
 * takes the stored download address, and stops early when notices are off or the daily ration is
 * used up. Otherwise it posts the request, parses the reply and writes the reply's version and
 * address back to the store before deciding on noticeWanted_. run() sets finished_ last, so
 * readers that see it true also see the results.
 */
#include "services/TUpdateChecker.h"

#include "services/UpdateReply.h"
#include "services/UpdateStore.h"

#include <QLocale>

#include <algorithm>

namespace velmora::services {

TUpdateChecker::TUpdateChecker(UpdateCheckSetup setup, QObject* parent)
    : QThread(parent), setup_(std::move(setup))
{}

TUpdateChecker::~TUpdateChecker()
{
    requestInterruption();
    // Blocks until run() has returned, so the thread never outlives the fields it writes.
    wait();
}

FormFields TUpdateChecker::requestFields(const UpdateCheckSetup& setup, int howMany)
{
    // The order of these fields is fixed. guid is empty when no valid machine id can be read.
    return {{QStringLiteral("cmd"), QStringLiteral("check")},
            {QStringLiteral("appname"), setup.appCaption},
            {QStringLiteral("version"), setup.versionText},
            {QStringLiteral("os"), operatingSystemText()},
            {QStringLiteral("local"), localeNameText()},
            {QStringLiteral("guid"), appSpecificMachineId(setup.machineIdPath)},
            {QStringLiteral("howmany"), QString::number(howMany)}};
}

void TUpdateChecker::run()
{
    try {
        check();
    } catch (...) {
        // Whatever goes wrong ends the check without a notice; the user is not told.
        noticeWanted_ = false;
    }
    // The release store comes after every result is written, which pairs with the acquire in
    // isCheckFinished().
    finished_.store(true, std::memory_order_release);
}

void TUpdateChecker::check()
{
    UpdateStore store(setup_.storePath);
    const QString lastDate = store.readString(QStringLiteral("LastUpdateCheck"));
    int count = store.readInteger(QStringLiteral("LastUpdateCheckCount"), 0);

    // This start is counted whether or not a request follows.
    int howMany = std::max(0, store.readInteger(QStringLiteral("HowMany"), 0));
    if (store.readString(QStringLiteral("InstalledVersion")) != setup_.versionText) {
        // Stored HowMany 7 with InstalledVersion "2.3" while running "2.4" restarts the count at
        // 0, then 1 is written. A negative stored count is clamped to 0.
        howMany = 0;
    }
    ++howMany;
    store.writeInteger(QStringLiteral("HowMany"), howMany);
    store.writeString(QStringLiteral("InstalledVersion"), setup_.versionText);
    store.save();

    downloadAddress_ = revealAddress(store.readString(QStringLiteral("CurrentURL")));

    // With notices switched off, the start is still counted, but no request is made.
    if (store.readInteger(QStringLiteral("ShowUpdate"), 1) == 0) {
        return;
    }
    // The date is compared as a locale short-format string, so a change of locale makes the stored
    // date differ and restarts the day's count.
    const QString today = QLocale().toString(setup_.today(), QLocale::ShortFormat);
    // At most five valid replies are fetched per day.
    if (lastDate == today && count > 4) {
        return;
    }

    const std::optional<QString> text =
        postToService(setup_.endpoint, kPath, requestFields(setup_, howMany), setup_.timeouts);
    if (!text) {
        return;
    }
    const UpdateReply reply = parseUpdateReply(*text);
    if (!reply.valid) {
        return;
    }

    // A stored date from yesterday gives a count of 1; the same day with a count of 3 gives 4.
    count = lastDate != today ? 1 : count + 1;
    store.writeString(QStringLiteral("LastUpdateCheck"), today);
    store.writeInteger(QStringLiteral("LastUpdateCheckCount"), count);
    offeredVersion_ = reply.version;
    downloadAddress_ = reply.url;
    store.writeString(QStringLiteral("CurrentVersion"), reply.version);
    store.writeString(QStringLiteral("CurrentURL"), obscureAddress(reply.url));
    store.save();

    // If a same-day count of 4 is raised to 5, the fifth valid reply of that day updates the store
    // but wants no notice.
    noticeWanted_ = reply.version != setup_.versionText && versionReadsAsNumber(reply.version) &&
                    (lastDate != today || count < 5);
}

} // namespace velmora::services
