#pragma once

#include <QString>
#include <string>

// The model keeps texts as bytes; widgets need QString. The conversion uses the locale's
// 8-bit encoding and happens only at the widget edge, so bytes nobody edited are never
// converted back.
QString ToQString(const std::string& bytes);
std::string ToBytes(const QString& text);
