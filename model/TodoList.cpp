#include "TodoList.h"

#include <algorithm>

void TTodoList::Append(TTodoItem item)
{
    FItems.push_back(std::move(item));
}

void TTodoList::RemoveAt(int32_t p)
{
    FItems.erase(FItems.begin() + p);
}

int32_t TTodoList::IndexOfID(int32_t id) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].ID == id)
            return static_cast<int32_t>(i);
    return -1;
}

TTodoItem& TTodoList::CreateItem(std::string subject, std::string description)
{
    Append(TTodoItem(std::move(subject), std::move(description)));
    TTodoItem& item = FItems.back();
    item.ID = FNextID++;
    return item;
}

void TTodoList::Move(int32_t from, int32_t to)
{
    if (from == to)
        return;
    auto first = FItems.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}
