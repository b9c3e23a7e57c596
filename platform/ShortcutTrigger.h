#pragma once

#include <QKeySequence>
#include <QString>

// A key as the desktop's shortcuts format writes it: the modifiers CTRL, ALT, SHIFT and LOGO,
// then the key's XKB symbol name, joined by "+" ("CTRL+ALT+SHIFT+l"). Empty for a key the
// format has no name for here, and for anything but one key.
QString ShortcutTrigger(const QKeySequence& key);
