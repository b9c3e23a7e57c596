/*
 * Converts between the model's bytes and QString in two pairs of functions, one fixed to the
 * system encoding and one that branches on a list's encoding.
 */
#include "Text8.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString ToQString(const std::string& bytes)
{
    QStringDecoder decode(QStringConverter::System);
    return decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ToBytes(const QString& text)
{
    QStringEncoder encode(QStringConverter::System);
    const QByteArray bytes = encode(text);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString ToQString(const std::string& bytes, TListEncoding encoding)
{
    if (encoding == TListEncoding::Utf8)
        return ToQString(bytes);
    // Windows-1252 goes through UTF-8, which is what fromStdString reads.
    return QString::fromStdString(Windows1252ToUtf8(bytes));
}

bool ToBytes(const QString& text, TListEncoding encoding, std::string& bytes)
{
    const std::string utf8 = text.toStdString();
    if (encoding == TListEncoding::Windows1252 && Utf8ToWindows1252(utf8, bytes))
        return true;
    // Also replaces whatever a failed conversion may have left in bytes.
    bytes = utf8;
    return encoding == TListEncoding::Utf8;
}
