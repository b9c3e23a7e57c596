#pragma once

#include <QValidator>

class QLineEdit;

// The input box's limit as the user meets it: typing and pasting stop at the limit, while a
// longer text the box was opened with stays whole until the user changes it, and may then only
// get shorter (QLineEdit's own maximum length would cut that text at once). A paste that does
// not fit keeps what fits, as far as the text may grow.
class TInputLengthLimit : public QValidator {
public:
    TInputLengthLimit(QLineEdit& edit, int limit);

    State validate(QString& input, int& pos) const override;

private:
    int FLimit;
    qsizetype FLength; // the edit's length before the change being validated
};
