#pragma once

#include "DateText.h"
#include "TodoList.h"

#include <cstdint>
#include <string>
#include <vector>

// What the to-do window shows of the list, kept apart from any widget.

// Positions, in list order, of the items that fall on the day: same day means the same date
// text, so whatever the short date format leaves out (the time, the century) plays no part.
std::vector<int32_t> ItemsOfDay(const TTodoList& list, const TDateText& dates, TDateTime day);

// Position of the first open item whose Subject, or else Description, holds the text, ignoring
// the case of A..Z only; -1 when there is none. An empty text is found nowhere.
int32_t FindOpenItem(const TTodoList& list, const std::string& text);

// The tray tooltip for the day: "To do:" and a numbered line for each of the day's first three
// open items, each line after a line feed; "You have nothing left to do" when there is none.
std::string DaySummary(const TTodoList& list, const TDateText& dates, TDateTime day);

// Puts the items with these IDs, in this order, into the places they hold between them; every
// other item keeps its place. IDs that no item carries are passed over.
void ArrangeItems(TTodoList& list, const std::vector<int32_t>& ids);
