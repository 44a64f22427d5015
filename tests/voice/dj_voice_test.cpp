// The DJ's menu building, choices and setting, with the real speech engine and settings file.
#include "EngineTestSupport.h"
#include "settings/SettingsStore.h"
#include "voice/DjVoice.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using namespace velmora;
using velmora::voice::DjVoice;

namespace {

// The "DJ" submenu as the wiring keeps it: "None" and the voice items, one of them checked.
struct MenuHost : voice::DjHost
{
    // Captions in arrival order; addVoiceItem checks that each tag equals the count so far, so an
    // item's position is its tag.
    QStringList items;
    int checked = -1; // -1: "None"
    QString fileName;

    void addVoiceItem(const QString& caption, int tag) override
    {
        EXPECT_EQ(tag, items.size());
        items << caption;
    }
    void checkVoiceItem(int tag) override { checked = tag; }
    void checkNone() override { checked = -1; }
    QString currentFileName() const override { return fileName; }
};

// Polls every 2 ms against the steady clock and gives up with false after 20 seconds.
bool waitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Opens a fresh store on the file, so the result is what was saved to disk, not what is held in
// memory; "<absent>" means the key is missing.
QString storedDj(const QString& path)
{
    return SettingsStore(path).readString(QStringLiteral("DJ"), QStringLiteral("<absent>"));
}

class DjVoiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(out.ok()); }

    // Deletes the file, then, if a value is given, writes and saves it. With nullopt there is no
    // file and no "DJ" key. The store is opened only after seeding so that it loads the seeded
    // value.
    std::unique_ptr<DjVoice> make(const std::optional<QString>& stored)
    {
        QFile::remove(path);
        if (stored) {
            SettingsStore seed(path);
            seed.writeString(QStringLiteral("DJ"), *stored);
            EXPECT_TRUE(seed.save());
        }
        settings.emplace(path);
        return std::make_unique<DjVoice>(host, *settings);
    }

    test::WavOutput out;
    QTemporaryDir dir;
    QString path = dir.filePath("settings.ini");
    // Optional, so that each case can drop the store and open a new one on the rewritten file.
    std::optional<SettingsStore> settings;
    MenuHost host;
};

} // namespace

TEST_F(DjVoiceTest, TheMenuChecksTheStoredVoiceOnly)
{
    const struct
    {
        std::optional<QString> stored;
        int checked;
    } cases[] = {
        {QStringLiteral("1"), 1},     {QStringLiteral("0"), 0},   {std::nullopt, -1},
        {QStringLiteral("OFF"), -1},  {QStringLiteral("-1"), -1}, {QStringLiteral("100000"), -1},
        {QStringLiteral("1abc"), -1}, {QStringLiteral(""), -1},   {QStringLiteral("on"), -1},
    };
    // Every case starts from an empty menu. Both objects are released at the end of the case, the
    // DjVoice before the store it was built with.
    for (const auto& c : cases) {
        host = MenuHost{};
        auto dj = make(c.stored);
        dj->TimerVoicesInitializeTimer();
        EXPECT_GT(host.items.size(), 1) << "one item per installed voice";
        EXPECT_EQ(host.checked, c.checked) << c.stored.value_or("<absent>").toStdString();
        // With nothing checked the index falls back to 0; for example "OFF" gives checked -1 and
        // index 0.
        EXPECT_EQ(dj->chosenVoiceIndex(), std::max(c.checked, 0));
        // The voice items carry the engine's readable names in its order.
        EXPECT_EQ(host.items.first().toStdString(), dj->engine().voices().front().description);
        dj.reset();
        settings.reset();
    }
}

TEST_F(DjVoiceTest, ChoosingAVoiceStoresItAndSpeaksASample)
{
    auto dj = make(QStringLiteral("OFF"));
    dj->TimerVoicesInitializeTimer();
    host.fileName = QStringLiteral("01 - Intro.remix.mp3");
    dj->DJVoiceItemClick(2);
    EXPECT_EQ(host.checked, 2);
    EXPECT_EQ(dj->chosenVoiceIndex(), 2);
    // The stored value is the item's tag as a decimal string.
    EXPECT_EQ(storedDj(path), QStringLiteral("2")) << "saved at once";
    EXPECT_EQ(dj->engine().speakCalls(), 1u);
    ASSERT_TRUE(waitUntil([&] { return !dj->engine().reports().empty(); }));
    const auto sample = dj->engine().reports().back();
    EXPECT_TRUE(sample.completed);
    // More than 11025 frames; the test counts that as the file name being spoken.
    EXPECT_GT(sample.frames, 22050 / 2) << "the file's name is spoken";

    dj->DjNone1Click();
    EXPECT_EQ(host.checked, -1);
    EXPECT_EQ(storedDj(path), QStringLiteral("OFF"));
}

TEST_F(DjVoiceTest, TheSampleBeforeAnyFileHasNoWords)
{
    auto dj = make(std::nullopt);
    dj->TimerVoicesInitializeTimer();
    dj->DJVoiceItemClick(0);
    ASSERT_TRUE(waitUntil([&] { return !dj->engine().reports().empty(); }));
    // With no file name set, the sample stays under 2205 frames.
    EXPECT_LT(dj->engine().reports().back().frames, 22050 / 10);
}

TEST_F(DjVoiceTest, NoneLetsTheAnnouncementFinish)
{
    auto dj = make(QStringLiteral("0"));
    dj->TimerVoicesInitializeTimer();
    dj->DjAnonsYap(QStringLiteral("An announcement that is still being spoken"));
    // A nonzero stream means speaking has begun, so None arrives mid-announcement.
    ASSERT_TRUE(waitUntil([&] { return dj->engine().currentStream() != 0; }));
    dj->DjNone1Click();
    ASSERT_TRUE(waitUntil([&] { return !dj->engine().reports().empty(); }));
    EXPECT_TRUE(dj->engine().reports().back().completed);
    EXPECT_NE(dj->engine().currentStream(), 0u);
}

TEST_F(DjVoiceTest, AnIndexThatIsNoLongerAVoiceFailsTheAnnouncement)
{
    auto dj = make(QStringLiteral("0"));
    dj->TimerVoicesInitializeTimer();
    const int count = int(dj->engine().voices().size());
    // count is one past the last voice's tag.
    EXPECT_THROW(dj->DJVoiceItemClick(count), voice::SpeechError);
    EXPECT_EQ(storedDj(path), QString::number(count)) << "the choice is stored before speaking";
}
