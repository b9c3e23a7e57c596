#include "MessageWindow.h"
#include "QtNotifyArea.h"

#include <QCoreApplication>
#include <QPixmap>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

NOTIFYICONDATA Record(QObject* window, const char* tip)
{
    NOTIFYICONDATA data;
    data.cbSize = 88;
    data.hWnd = window;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = 1025;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    data.hIcon = QIcon(pixmap);
    std::strncpy(data.szTip, tip, sizeof(data.szTip) - 1);
    return data;
}

class QtNotifyAreaTest : public ::testing::Test {
protected:
    std::vector<TMessage> received;
    TMessageWindow window { [this](const TMessage& message) {
        received.push_back(message);
        return 0;
    } };
    TQtNotifyArea area;
};

TEST_F(QtNotifyAreaTest, AddShowsModifyUpdatesDeleteHides)
{
    EXPECT_FALSE(area.Shell_NotifyIcon(NIM_MODIFY, Record(&window, "early")));
    EXPECT_FALSE(area.Shell_NotifyIcon(NIM_DELETE, Record(&window, "early")));

    const NOTIFYICONDATA added = Record(&window, "first");
    EXPECT_TRUE(area.Shell_NotifyIcon(NIM_ADD, added));
    EXPECT_FALSE(area.Shell_NotifyIcon(NIM_ADD, added));
    EXPECT_TRUE(area.SystemTrayIcon().isVisible());
    EXPECT_EQ(area.SystemTrayIcon().toolTip(), "first");
    EXPECT_EQ(area.SystemTrayIcon().icon().cacheKey(), added.hIcon.cacheKey());

    EXPECT_TRUE(area.Shell_NotifyIcon(NIM_MODIFY, Record(&window, "To do:\n1) second")));
    EXPECT_EQ(area.SystemTrayIcon().toolTip(), "To do:\n1) second");

    EXPECT_TRUE(area.Shell_NotifyIcon(NIM_DELETE, added));
    EXPECT_FALSE(area.SystemTrayIcon().isVisible());
}

TEST_F(QtNotifyAreaTest, ATipCutInsideACharacterShowsNoBrokenCharacter)
{
    // "ä" is two bytes in UTF-8; the cut kept only the first.
    ASSERT_TRUE(area.Shell_NotifyIcon(NIM_ADD, Record(&window, "Eink\xC3")));
    EXPECT_EQ(area.SystemTrayIcon().toolTip(), "Eink");
    ASSERT_TRUE(area.Shell_NotifyIcon(NIM_MODIFY, Record(&window, "Eink\xC3\xA4ufe")));
    EXPECT_EQ(area.SystemTrayIcon().toolTip(), QString::fromUtf8("Einkäufe"));
}

TEST_F(QtNotifyAreaTest, ClicksArePostedToTheRecordsWindowAsItsCallbackMessage)
{
    ASSERT_TRUE(area.Shell_NotifyIcon(NIM_ADD, Record(&window, "tip")));
    const std::vector<std::pair<QSystemTrayIcon::ActivationReason, int64_t>> cases {
        { QSystemTrayIcon::Trigger, 514 },
        { QSystemTrayIcon::DoubleClick, 515 },
        { QSystemTrayIcon::Context, 517 },
        { QSystemTrayIcon::MiddleClick, 520 },
    };
    for (const auto& [reason, mouse] : cases)
        emit area.SystemTrayIcon().activated(reason);
    emit area.SystemTrayIcon().activated(QSystemTrayIcon::Unknown);
    EXPECT_TRUE(received.empty()) << "delivered before the queue was handled";
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(received.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(received[i].Msg, 1025u);
        EXPECT_EQ(received[i].WParam, 0u);
        EXPECT_EQ(received[i].LParam, cases[i].second);
    }

    received.clear();
    ASSERT_TRUE(area.Shell_NotifyIcon(NIM_DELETE, Record(&window, "tip")));
    emit area.SystemTrayIcon().activated(QSystemTrayIcon::Trigger);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(received.empty());
}

} // namespace
