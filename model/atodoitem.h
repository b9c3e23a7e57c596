#pragma once

#include <cstdint>
#include <string>

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// One to-do item. Texts are bytes, kept exactly as read or typed.
class TTodoItem {
public:
    TTodoItem(std::string subject, std::string description)
        : Subject(std::move(subject))
        , Description(std::move(description))
    {
    }

    int32_t ID = 0;
    std::string Subject;
    std::string Description;
    bool Completed = false;
    TDateTime StartDate = 0;
};
