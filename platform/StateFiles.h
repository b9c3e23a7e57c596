#pragma once

#include <string>

// The file that keeps notices for the next start: $XDG_STATE_HOME/Quorvel/Listamo.notices
// (~/.local/state when unset or not absolute).
std::string PendingNoticeFile();
