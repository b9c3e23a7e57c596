#pragma once

#include "TextEncoding.h"

#include <QString>
#include <string>

// The model keeps texts as bytes; widgets need QString. The conversion uses the locale's
// 8-bit encoding and happens only at the widget edge, so bytes nobody edited are never
// converted back.
QString ToQString(const std::string& bytes);
std::string ToBytes(const QString& text);

// The same for a list's texts, in the list's encoding. ToBytes gives false when the encoding
// has no bytes for a character of the text; bytes is then the text in UTF-8.
QString ToQString(const std::string& bytes, TListEncoding encoding);
bool ToBytes(const QString& text, TListEncoding encoding, std::string& bytes);
