#include "ShortcutTrigger.h"

#include <gtest/gtest.h>

// The settings' key names as the desktop's shortcuts format writes them.
TEST(ShortcutTrigger, WritesTheKeyInTheShortcutsFormat)
{
    const struct {
        const char* setting;
        const char* trigger;
    } cases[] = {
        { "Ctrl+Alt+Shift+L", "CTRL+ALT+SHIFT+l" },
        { "Meta+F9", "LOGO+F9" },
        { "Shift+Meta+F35", "SHIFT+LOGO+F35" },
        { "Alt+7", "ALT+7" },
        { "Ctrl+Space", "CTRL+space" },
        { "Ctrl+Alt+Home", "CTRL+ALT+Home" },
        { "Pause", "Pause" },
        // No name here, and not one key: nothing to ask the desktop for.
        { "Ctrl+Alt+Left", "" },
        { "Ctrl+A, Ctrl+B", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutTrigger(QKeySequence(QString::fromLatin1(c.setting), QKeySequence::PortableText))
                      .toStdString(),
            c.trigger)
            << c.setting;
}
