#pragma once

#include "TodoList.h"

#include <string>
#include <string_view>

// The encoding of a list's texts. Lists are UTF-8 unless their bytes are not: then they come
// from a system that wrote Windows-1252, and they are read and written in it, so bytes nobody
// edited stay as they were.
enum class TListEncoding { Utf8, Windows1252 };

bool IsUtf8(std::string_view bytes);

// Every byte has a character: the five that Windows-1252 leaves out stand for the control
// characters of the same number, so any bytes come back from Utf8ToWindows1252 unchanged.
std::string Windows1252ToUtf8(std::string_view bytes);
// False when the text holds a character Windows-1252 has no byte for (or is not UTF-8).
bool Utf8ToWindows1252(std::string_view utf8, std::string& bytes);

// Windows-1252 when a subject or description of the items from position from on is not UTF-8.
TListEncoding EncodingOf(const TTodoList& list, int32_t from = 0);
// Every subject and description of the items from position from up to to (-1: the end), from
// Windows-1252 to UTF-8.
void ConvertToUtf8(TTodoList& list, int32_t from = 0, int32_t to = -1);

// The encoding of a list once the items from position from on were read from a file, the ones
// before being in `before`. Where the two differ and neither part is plain ASCII, which reads
// the same in both, the Windows-1252 part goes over to UTF-8, so every text shows as itself.
TListEncoding EncodingAfterLoad(TTodoList& list, int32_t from, TListEncoding before);
