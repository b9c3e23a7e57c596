#pragma once

#include "DateText.h"
#include "FileDialog.h"
#include "ListSync.h"
#include "TextEncoding.h"
#include "TodoList.h"
#include "TodoServices.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QClipboard;
class QHeaderView;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QThread;
class QTimer;
class TAppMessageHook;
class TDatePicker;
class THeaderSections;
class TSpokenResult;
class TTodoListBox;
class TNoticeLine;

// The to-do window: the items of one day, the toolbar's commands, the description editor.
// Made hidden once at start-up; closing it saves the list and only hides it.
class TfrmTodo : public QWidget {
    Q_OBJECT

public:
    explicit TfrmTodo(TTodoServices services, QWidget* parent = nullptr);
    ~TfrmTodo() override;

    // Shows the window in front, as the tray does.
    void ShowTodo();
    // The closing steps: back to today, the tray summary, the stored path and the save. Shows
    // an error and gives false when one of them failed.
    bool RunClosingSteps();
    // The closing steps on the program's way out (Exit, a termination signal, the session's
    // end): the same save, and nothing waits for the user; a notice about a kept copy goes to
    // the log only. False, with the error shown, when they failed and the program stays.
    bool RunEndingSteps();
    // The session manager's request to save the program's state: stores the path and saves the
    // list, and leaves the view and the program as they are. Nothing is shown before it
    // returns: a notice, or an error, follows once the request has been answered.
    bool SaveForSession();
    // The display is gone and the program is ending: the list is saved as the window holds it,
    // with what a save that ran meanwhile brought in, touching nothing of the display.
    void SaveWithoutDisplay();

    // Controls, by the names the rest of the program and the tests use.
    QHeaderView* header = nullptr;
    QPlainTextEdit* itemtext = nullptr;
    TFileDialog opendialog;
    TFileDialog savedialog;
    QMenu* popContext = nullptr;
    QAction* popCut = nullptr;
    QAction* popCopy = nullptr;
    QAction* popPaste = nullptr;
    QAction* popDelete = nullptr;
    QList<QIcon> imgContext;
    QSplitter* splitter = nullptr;
    QWidget* panel = nullptr;
    QPushButton* butsooner = nullptr;
    TDatePicker* datetime = nullptr;
    QLabel* lblDate = nullptr;
    TTodoListBox* todobox = nullptr;
    QPushButton* butlater = nullptr;
    // The window's own menu, standing in for the title bar's menu, which belongs to the
    // window manager on Linux.
    QMenu* FSystemMenu = nullptr;
    QAction* FAlwaysOnTopItem = nullptr;
    // Tells the user what they should know without stopping them.
    TNoticeLine* FNotice = nullptr;

    // Handlers, each entered under the error guard.
    void headerSectionClick(const QString& sectionText);
    void todoboxClick();
    void todoboxCheckClick(int row);
    void todoboxDblClick();
    bool todoboxDragOver(QObject* source);
    void todoboxDragDrop(QObject* source, const QPoint& point);
    // Ctrl+Up (step -1) and Ctrl+Down (+1): the selected row dropped one row up or down.
    void todoboxMoveRow(int step);
    void datetimeChange();
    void butsoonerClick();
    void butlaterClick();
    void itemtextChange();
    void popContextPopup();
    void popCutClick();
    void popCopyClick();
    void popPasteClick();
    void popDeleteClick();

    // The view of the picked day, rebuilt from the list.
    void RefreshList();
    // Makes the selected row's item current.
    void ShowCurrentItem();
    void SetStayOnTop(bool on);

    // The list file operations; each sets the caption once it has read or written the file.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path);

    const TTodoList& Items() const { return FItems; }
    const std::string& LoadPath() const { return FLoadPath; }
    bool StayOnTop() const { return FStayOnTop; }

signals:
    // The list was read again from its file after another program changed it.
    void ListReread();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void FormCreate();
    void AddExitItem();
    void FormClose();
    // The save every way out of the window makes: the path stored for the next start, and the
    // list written there.
    void StoreAndSave();
    void AppMessage(QEvent& event);
    void PlacePanelControls();
    // Moves the window in, or makes it smaller, until its frame is wholly in the screen's
    // available area.
    void KeepOnScreen();
    // A modal box of the application's own, opened without this window, that blocks it.
    QWidget* BlockingBox() const;
    void ShowSystemMenu(QWidget* from, const QPoint& pos);
    bool RouteMenuShortcut(QKeyEvent& key);
    void MoveDays(int step);
    // Selects the row of the item with that ID, if the day shows it, and makes it current.
    void SelectItemRow(int32_t id);
    // The drop: moves the selected row of list to the row that targetRow gives once the row is
    // out of the list (-1: the end), and the day's items with it. False when nothing moved.
    bool DropSelectedRow(TTodoListBox& list, const std::function<int()>& targetRow);
    void ShowItem(const TTodoItem& item);
    void SetEditorText(const std::string& text);
    // The item the editor edits, -1 for none; the editor is read-only while there is none.
    void SetCurrentIndex(int32_t index);
    // The clipboard's plain text, if it holds any.
    std::optional<QString> ClipboardText() const;
    std::string EditorText(bool* carried = nullptr);
    // An edited text as the list keeps it, in the list's encoding; a text that encoding cannot
    // hold turns the list to UTF-8, and the user is told. A text the list file cannot carry is
    // kept in the form it carries (carried tells), and the user is told.
    std::string ListBytes(const QString& text, bool* carried = nullptr);
    void TellCarried();
    void TellKeptFile(const QString& notice);
    // The settings could not be read or written: said once, the list goes on without them.
    void TellSettingsProblem(const std::string& problem);
    void WatchListFile();

    std::unique_ptr<TListSync> MakeListSync() const;
    // The list changed: it is saved once the user pauses for a moment.
    void MarkModified();
    // Saves the list on a thread of its own, merging first what other writers changed in the
    // file; also how a change of the file on disk is looked at.
    void StartSave();
    // Waits for a save that is running and takes its result into the window.
    void FinishSave();
    // Saves at once and waits: the closing steps, Save and the way out.
    void SaveNow(const std::string& path);
    struct TSaveRun;
    void TakeSaveResult(TSaveRun& run);
    // The list a save found in the file (another writer's changes merged in) becomes the
    // window's, with the changes made while the save ran.
    void TakeSavedList(const TSaveRun& run);
    // An automatic save's error: told once, in a box while the window shows, else when it next
    // shows; the same error again is not told again until a save succeeds.
    void TellSaveError(const std::string& message);
    // Another writer's version lacks most of the list: true when the user takes the deletions.
    bool AskDeletion(const std::string& path, const std::vector<std::string>& subjects);
    QString FUnseenConflicts; // items kept in two versions, told until the window is shown
    // A list path without a folder names a file in the folder the program started in, as a
    // path: a file system mounted over that folder later (a share, an encrypted home) is seen.
    std::string FilePath(const std::string& path) const;
    std::string FStartFolder;
    void TellMergeConflicts(const TSyncResult& result);

    // The day on view as a screen reader hears it: its date, and that it has no items if so.
    QString DayHeard() const;
    // The list tells a screen reader when the day has no items.
    void TellEmptyDay();

    void CommandAdd();
    void CommandDelete();
    void CommandSave();
    void CommandLoad();
    // True when it found an item and showed it.
    bool CommandSearch();

    TTodoServices FServices;
    TDateText FDates;
    QClipboard* FClipboard = nullptr;
    std::unique_ptr<TAppMessageHook> FAppMessageHook;
    THeaderSections* FHeaderSections = nullptr;
    std::unique_ptr<TListSync> FSync;
    // The window starts in the top band (its flags say so), and the menu shows it from the start.
    bool FStayOnTop = true;
    TTodoList FItems;
    std::string FLoadPath;
    // How the list's texts are written: as the file was, so bytes nobody edited stay.
    TListEncoding FEncoding = TListEncoding::Utf8;
    bool FSettingEditor = false;
    // When a notice about a kept copy reaches the user: at once after the save, once the
    // current request has been answered, or not at all (the program is ending).
    enum class TNoticeTime { AfterSave, Queued, LogOnly };
    TNoticeTime FNoticeTime = TNoticeTime::AfterSave;
    // The list holds a change of the user's since it was last read from or written to its file.
    bool FModified = false;
    // Counts the user's changes, so that a save that ran meanwhile knows whether it wrote them all.
    uint64_t FChangeCount = 0;
    // Looks at the list file again once it has been still for a moment.
    QTimer* FRereadTimer = nullptr;
    // Saves a moment after the last change, and at the latest a few seconds after the first.
    QTimer* FSaveTimer = nullptr;
    QElapsedTimer FUnsavedSince;
    std::shared_ptr<TSaveRun> FSaveRun; // the save running on its own thread, if one is
    QThread* FSaveThread = nullptr;
    bool FSaveAgain = false; // a change or a look came while a save was running
    std::string FUnshownSaveError;
    std::string FShownSaveError;
    TSpokenResult* FSpokenResult = nullptr;
};
