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
