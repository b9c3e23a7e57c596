#include "InputLengthLimit.h"

#include <QLineEdit>
#include <algorithm>

TInputLengthLimit::TInputLengthLimit(QLineEdit& edit, int limit)
    : QValidator(&edit)
    , FLimit(limit)
    , FLength(edit.text().size())
{
    // Room enough for the text as it stands; this validator keeps typing within the limit.
    edit.setMaxLength(static_cast<int>(std::max<qsizetype>(limit, FLength)));
    connect(&edit, &QLineEdit::textChanged, this, [this](const QString& text) { FLength = text.size(); });
}

QValidator::State TInputLengthLimit::validate(QString& input, int& pos) const
{
    const qsizetype room = std::max<qsizetype>(FLimit, FLength);
    if (input.size() <= room)
        return Acceptable;
    // What was just put in ends at the cursor: keep its beginning, as much as fits.
    const qsizetype excess = input.size() - room;
    if (excess > pos || input.size() - excess == FLength)
        return Invalid; // nothing of it fits: the edit is undone
    input.remove(pos - excess, excess);
    pos -= static_cast<int>(excess);
    return Acceptable;
}
