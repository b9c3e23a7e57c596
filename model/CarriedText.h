#pragma once

#include "DateText.h"
#include "TodoList.h"

#include <string>

// Texts the list file cannot carry. Fields are written between double quotes as they are, so a
// text holding what reads as the end of its field would come back as another text:
//   - a date mark:  ","  a valid date text  ","  (the  ","  written after the text counted in),
//     which reads as the end of a subject and the record's date;
//   - a record end:  ","  x or nothing  "  CR LF, followed by a double quote or a Ctrl-Z (the
//     double quote written after the text counted in), which reads as the end of the record.
// Such a text is carried with a blank put between the comma and the double quote of the  ","
// that begins each of them: it then reads back exactly as it is, blank included.

// True when the list file carries the text as it is.
bool ListFileCarries(const std::string& text, const TDateText& dates);

// The text as the list file carries it: unchanged when it can be.
std::string CarriedText(std::string text, const TDateText& dates);

// Turns every subject (of an item that is written) and description into its carried form; the
// number of items that changed.
int32_t CarryTexts(TTodoList& list, const TDateText& dates);
