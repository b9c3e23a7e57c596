#pragma once

#include "DatePicker.h"
#include "DateText.h"
#include "FakeSettingsStore.h"
#include "FakeTodoDialogs.h"
#include "FileBytes.h"
#include "Guard.h"
#include "NoticeLine.h"
#include "TempFolder.h"
#include "TodoListBox.h"
#include "todo.h"

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A to-do window on a fixed clock (Thursday 14 March 2024, 09:30), a fake settings store whose
// load path names todo.txt in a temporary folder, scripted dialogs, and recorded error boxes
// and tray tooltips. Nothing touches the user's settings, files or desktop.
class TodoWindowTest : public testing::Test {
public:
    // The header line and records of a list file, each record as "subject","date","description","x or not".
    static std::string ListFile(const std::vector<std::vector<std::string>>& records)
    {
        std::string text = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";
        for (const auto& r : records)
            text += "\"" + r.at(0) + "\",\"" + r.at(1) + "\",\"" + r.at(2) + "\",\"" + r.at(3) + "\"\r\n";
        return text;
    }

protected:
    static constexpr TDateTime kNineThirty = 9.5 / 24;

    TodoWindowTest()
    {
        Now = EncodeDate(2024, 3, 14) + kNineThirty;
        Settings->Values["Load Path"] = ListPath;
        SetErrorBox([this](const std::string& message) { Errors.push_back(message); });
    }
    ~TodoWindowTest() override
    {
        Form.reset();
        SetErrorBox(nullptr);
    }

    // Writes todo.txt (unless content is empty) and makes the window, shown, as the tray would.
    TfrmTodo& Make(const std::string& content = {})
    {
        if (!content.empty())
            WriteBytes(ListPath, content);
        TTodoServices services;
        services.Clock = [this] { return Now; };
        services.DateFormat = DateFormat;
        services.Stores = FakeStoreFactory(Settings);
        services.Dialogs = RealDialogs ? RealDialogs : Dialogs;
        services.SetTrayToolTip = [this](const std::string& tip) { ToolTips.push_back(tip); };
        services.ListWatcher = Watcher;
        services.VersionsFolder = Folder / "state";
        services.Exit = [this] { ++Exits; };
        services.OtherDateFormats = OtherDateFormats;
        services.NoticeFile = NoticeFile;
        Form = std::make_unique<TfrmTodo>(std::move(services));
        Form->show();
        QApplication::processEvents();
        return *Form;
    }

    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < Form->todobox->count(); ++i)
            rows.push_back(Form->todobox->RowText(i).toStdString());
        return rows;
    }

    std::vector<std::string> Subjects() const
    {
        std::vector<std::string> subjects;
        for (const TTodoItem& item : Form->Items().Items())
            subjects.push_back(item.Subject);
        return subjects;
    }

    const TTodoItem& ItemNamed(const std::string& subject) const
    {
        for (const TTodoItem& item : Form->Items().Items())
            if (item.Subject == subject)
                return item;
        throw std::runtime_error("no item " + subject);
    }

    // The notices the window's notice line shows; none while it is hidden.
    std::vector<std::string> Notices() const
    {
        std::vector<std::string> notices;
        if (Form->FNotice->isVisible())
            for (const QString& notice : Form->FNotice->Shown())
                notices.push_back(notice.toStdString());
        return notices;
    }

    std::string Editor() const { return Form->itemtext->toPlainText().toStdString(); }
    std::string PickedDay() const
    {
        return TDateText({}, [this] { return Now; }).Format(Form->datetime->DateTime());
    }
    std::string DayOf(TDateTime value) const
    {
        return TDateText({}, [this] { return Now; }).Format(value);
    }
    // The point in the middle of a row, in the list's rows area.
    static QPoint RowPoint(int row) { return QPoint(20, row * TTodoListBox::kRowHeight + 7); }

    TTempFolder Folder;
    std::string ListPath = Folder / "todo.txt";
    TDateTime Now = 0;
    TDateFormat DateFormat; // the locale's: m/d/yy unless a test says otherwise
    std::vector<TDateFormat> OtherDateFormats;
    std::string NoticeFile = Folder / "state/notices";
    std::shared_ptr<TFakeSettings> Settings = std::make_shared<TFakeSettings>();
    std::shared_ptr<TFakeTodoDialogs> Dialogs = std::make_shared<TFakeTodoDialogs>();
    std::shared_ptr<ITodoDialogs> RealDialogs; // set: the window's boxes are the program's own
    std::shared_ptr<IFileWatcher> Watcher; // none: the list file is not watched
    std::vector<std::string> Errors;
    std::vector<std::string> ToolTips;
    int Exits = 0; // the program's way out asked for
    std::unique_ptr<TfrmTodo> Form;
};
