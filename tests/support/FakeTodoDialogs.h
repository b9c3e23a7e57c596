#pragma once

#include "TodoDialogs.h"

#include <QString>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

// Scripted answers for the to-do window's boxes, and a record of what each box was shown with.
// An answer of std::nullopt is the user's Cancel; a box with no answer left fails the test.
class TFakeTodoDialogs : public ITodoDialogs {
public:
    struct TFileDialogShown {
        TFileDialogKind Kind;
        QString Filter;
        QString StartName;
    };
    struct TInputBoxShown {
        QString Caption;
        QString Prompt;
        QString Default;
    };

    std::deque<std::optional<QString>> FileAnswers;
    std::deque<std::optional<QString>> InputAnswers;
    std::deque<bool> ConfirmAnswers;
    std::vector<QString> Questions;

    std::vector<TFileDialogShown> FileDialogs;
    std::vector<TInputBoxShown> InputBoxes;
    std::vector<QString> Messages;
    // Runs as a notice is shown, to see what stands at that moment.
    std::function<void(const QString&)> WhenMessageShown;
    // Runs while an input box is open, before its answer: what happens behind a modal box.
    std::function<void()> WhileInputBoxShown;

    bool ExecuteFileDialog(QWidget*, TFileDialogKind kind, const QString& filter, QString& fileName) override
    {
        FileDialogs.push_back({ kind, filter, fileName });
        const std::optional<QString> answer = Next(FileAnswers);
        if (!answer)
            return false;
        fileName = *answer;
        return true;
    }

    bool InputQuery(QWidget*, const QString& caption, const QString& prompt, QString& value) override
    {
        InputBoxes.push_back({ caption, prompt, value });
        if (WhileInputBoxShown)
            std::exchange(WhileInputBoxShown, nullptr)();
        const std::optional<QString> answer = Next(InputAnswers);
        if (!answer)
            return false;
        value = *answer;
        return true;
    }

    bool Confirm(QWidget*, const QString& text) override
    {
        Questions.push_back(text);
        if (ConfirmAnswers.empty()) {
            ADD_FAILURE() << "no answer left for the question: " << text.toStdString();
            return false;
        }
        const bool answer = ConfirmAnswers.front();
        ConfirmAnswers.pop_front();
        return answer;
    }

    void ShowMessage(QWidget*, const QString& text) override
    {
        Messages.push_back(text);
        if (WhenMessageShown)
            WhenMessageShown(text);
    }

private:
    static std::optional<QString> Next(std::deque<std::optional<QString>>& answers)
    {
        if (answers.empty()) {
            ADD_FAILURE() << "a box was shown that the test has no answer for";
            return std::nullopt;
        }
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
