#pragma once

#include "DateText.h"
#include "TodoList.h"

#include <ostream>
#include <string>
#include <vector>

// An item as the list file's tests look at it: the day as its date text.
struct TShownItem {
    std::string Subject;
    std::string Description;
    std::string Day;
    bool Completed = false;

    bool operator==(const TShownItem&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TShownItem& item)
{
    return out << "{[" << item.Subject << "] [" << item.Description << "] " << item.Day
               << (item.Completed ? " x}" : "}");
}

inline std::vector<TShownItem> ShownItems(const TTodoList& list, const TDateText& dates)
{
    std::vector<TShownItem> items;
    for (const TTodoItem& item : list.Items())
        items.push_back({ item.Subject, item.Description, dates.Format(item.StartDate), item.Completed });
    return items;
}
