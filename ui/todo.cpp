#include "todo.h"

#include "AboutForm.h"
#include "AppMessageHook.h"
#include "CarriedText.h"
#include "DatePicker.h"
#include "DateTimeParts.h"
#include "DayView.h"
#include "DesktopLook.h"
#include "FileDateFormat.h"
#include "Guard.h"
#include "HeaderSections.h"
#include "ListFile.h"
#include "LoadPath.h"
#include "NoticeLine.h"
#include "PendingNotices.h"
#include "PlaceholderSelection.h"
#include "ScreenFit.h"
#include "SpokenResult.h"
#include "StrParser.h"
#include "SysCommandEvent.h"
#include "Text8.h"
#include "TodoKeys.h"
#include "TodoListBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

namespace {
// Sizes in pixels, as the window was laid out at 96 dots per inch. The smallest size is the
// client area that the designed smallest outer size leaves; the window manager draws the frame.
constexpr QPoint kDesignedPlace(472, 392);
constexpr QSize kDesignedClientSize(339, 205);
constexpr QSize kSmallestClientSize(339, 175);
constexpr int kHeaderHeight = 25;
constexpr int kPanelHeight = 96;
constexpr int kSplitterWidth = 5;
constexpr int kEditorMinHeight = 20;
constexpr int kListHeight = 97;
constexpr int kListRightGap = 119;
constexpr int kIdmAlwaysOnTop = static_cast<int>(IDM_ALWAYS_ON_TOP);
// How long the list file has to stay still after a change before it is read again, so that a
// file written in pieces is read once, whole.
constexpr int kRereadDelayMs = 300;
// A change is saved once the user has paused this long, and at the latest this long after the
// first change that is not saved yet (someone who never pauses still has it saved).
constexpr int kSaveDelayMs = 1000;
constexpr qint64 kLongestUnsavedMs = 5000;

const char* const kAllFilesFilter = "All files (*.*)|*.*";
const char* const kNewSubject = "<<new>>";
const char* const kNewDescription = "<<extra>";

constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;

// The image list, by index; each image is drawn at 16 pixels and at 32, for screens of two
// device pixels to the pixel.
const char* const kImageNames[] = {
    "cut",
    "copy",
    "paste",
    "cross",
    "plus",
    "minus",
    "notepad",
    "folder",
    "flame",
};

// The designed fonts, grown where the desktop's font is larger; the layout grows with them.
QFont WindowFont()
{
    return TDesktopLook::Grown(QFont(QStringLiteral("MS Sans Serif"), 8));
}

QFont ListFont()
{
    return TDesktopLook::Grown(QFont(QStringLiteral("Courier New"), 9));
}

int Grown(int designed)
{
    return TDesktopLook::Grown(designed);
}

// Something is at the path that a load reads or refuses: a file of any kind but a folder, or a
// link that leads nowhere but back to itself. A FIFO or a device is told at once, not taken for
// a missing list.
bool FileExists(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (path.empty())
        return false;
    if (ec)
        return ec == std::errc::too_many_symbolic_link_levels;
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool FileHasContent(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size > 0;
}

std::string PathOf(const QString& fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

// The first row of the day's list whose item matches; -1 when none does.
int RowWhere(
    const TTodoListBox& list, const TTodoList& items, const std::function<bool(const TTodoItem&)>& matches)
{
    for (int row = 0; row < list.count(); ++row) {
        const int32_t p = items.IndexOfID(list.RowID(row));
        if (p >= 0 && matches(items.Item(p)))
            return row;
    }
    return -1;
}

QString KeptFileNotice(const std::string& path, const TKeptFile& kept)
{
    const QString text = kept.Reason == TKeepReason::PartlyRead
        ? QStringLiteral("\"%1\" could not be read completely, so its original was kept as \"%2\" before it "
                         "was saved over.")
        : QStringLiteral(
            "\"%1\" was changed by another program since it was last read or saved here, so that "
            "version was kept as \"%2\" before it was saved over.");
    return text.arg(ToQString(path), ToQString(kept.Backup));
}
} // namespace

TfrmTodo::TfrmTodo(TTodoServices services, QWidget* parent)
    : QWidget(parent, kWindowFlags)
    , opendialog(*services.Dialogs, TFileDialogKind::Open)
    , savedialog(*services.Dialogs, TFileDialogKind::Save)
    , FServices(std::move(services))
    , FDates(FServices.DateFormat, FServices.Clock)
    , FSync(std::make_unique<TListSync>(FDates, FServices.VersionsFolder))
{
    std::error_code unknown; // a start folder removed already: a relative path then fails to open
    FStartFolder = std::filesystem::current_path(unknown).string();
    CreateControls();
    SetErrorBoxOwner(this);
    FormCreate();
    AddExitItem();
}

void TfrmTodo::AddExitItem()
{
    // The tray's Exit, also in reach of a keyboard, which cannot reach every tray.
    if (!FServices.Exit)
        return;
    FSystemMenu->addSeparator();
    QAction* exit = FSystemMenu->addAction(QStringLiteral("E&xit"));
    connect(exit, &QAction::triggered, this, [this] {
        // Once the menu has closed: the way out closes and ends everything, the menu too.
        QMetaObject::invokeMethod(
            this, [this] { Guard([&] { FServices.Exit(); }); }, Qt::QueuedConnection);
    });
}

// One save running on a thread of its own: what it was given and what it found.
struct TfrmTodo::TSaveRun {
    TTodoList Saved;
    uint64_t ChangeCount = 0;
    bool OwnChanges = false;
    std::string Path;
    TSyncResult Result;
    std::optional<std::string> Error;
};

TfrmTodo::~TfrmTodo()
{
    if (FServices.ListWatcher)
        FServices.ListWatcher->OnChange = nullptr;
    if (FSaveThread != nullptr) {
        FSaveThread->disconnect(this);
        FSaveThread->wait();
    }
}

void TfrmTodo::CreateControls()
{
    setWindowTitle(QStringLiteral("Listamo"));
    setFont(WindowFont());
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/listamo-16.xpm"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/listamo-32.xpm"), QSize(32, 32));
    setWindowIcon(icon);
    for (const char* name : kImageNames) {
        QIcon image;
        image.addFile(QStringLiteral(":/icons/%1.xpm").arg(QLatin1String(name)), QSize(16, 16));
        image.addFile(QStringLiteral(":/icons/%1-32.xpm").arg(QLatin1String(name)), QSize(32, 32));
        imgContext << image;
    }

    header = new QHeaderView(Qt::Horizontal, this);
    FHeaderSections = new THeaderSections(imgContext, header);
    header->setModel(FHeaderSections);
    header->setFixedHeight(Grown(kHeaderHeight));
    header->setFocusPolicy(Qt::NoFocus);
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(Grown(THeaderSections::Sections[0].MinWidth));
    header->setMaximumSectionSize(Grown(THeaderSections::Sections[4].MaxWidth));
    for (int i = 0; i < static_cast<int>(THeaderSections::Sections.size()); ++i) {
        const THeaderSection& s = THeaderSections::Sections[static_cast<size_t>(i)];
        header->resizeSection(i, Grown(s.Width));
        header->setSectionResizeMode(
            i, s.MinWidth == s.MaxWidth ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    // The header knows one smallest and one largest width for all its sections; each section's
    // own bounds are kept here.
    connect(header, &QHeaderView::sectionResized, this, [this](int i, int, int size) {
        const THeaderSection& s = THeaderSections::Sections[static_cast<size_t>(i)];
        const int bounded = std::clamp(size, Grown(s.MinWidth), Grown(s.MaxWidth));
        if (bounded != size)
            header->resizeSection(i, bounded);
    });
    connect(header, &QHeaderView::sectionClicked, this, [this](int i) {
        headerSectionClick(FHeaderSections->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
    });

    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(kSplitterWidth);
    splitter->setChildrenCollapsible(false);

    panel = new QWidget(splitter);
    panel->setMinimumHeight(Grown(kPanelHeight));
    lblDate = new QLabel(QStringLiteral("Due Date: "), panel);
    lblDate->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    butsooner = new QPushButton(QStringLiteral("Sooner"), panel);
    datetime = new TDatePicker(FServices.DateFormat, panel);
    lblDate->setBuddy(datetime); // the picker's name for a screen reader
    // Navy, unless the desktop's palette would make it unreadable (navy on black).
    QPalette navy = datetime->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        navy.setColor(group, QPalette::Text,
            TDesktopLook::Readable(QColor(0, 0, 128), navy.color(group, QPalette::Base),
                navy.color(group, QPalette::Text), TDesktopLook::kLeastContrast));
    datetime->setPalette(navy);
    todobox = new TTodoListBox(panel);
    todobox->setFont(ListFont());
    todobox->setAccessibleName(QStringLiteral("Items of the day"));
    butlater = new QPushButton(QStringLiteral("Later"), panel);

    itemtext = new QPlainTextEdit(splitter);
    itemtext->setFont(ListFont());
    itemtext->setAccessibleName(QStringLiteral("Description"));
    itemtext->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    itemtext->setTabChangesFocus(false);
    itemtext->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    itemtext->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    itemtext->setMinimumHeight(Grown(kEditorMinHeight));
    // The selection is not shown while the editor has no focus.
    QPalette hidden = itemtext->palette();
    hidden.setColor(
        QPalette::Inactive, QPalette::Highlight, hidden.color(QPalette::Inactive, QPalette::Base));
    hidden.setColor(
        QPalette::Inactive, QPalette::HighlightedText, hidden.color(QPalette::Inactive, QPalette::Text));
    itemtext->setPalette(hidden);

    splitter->addWidget(panel);
    splitter->addWidget(itemtext);
    // Only the editor takes a change of the window's height.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ Grown(kPanelHeight),
        Grown(kDesignedClientSize.height()) - Grown(kHeaderHeight) - Grown(kPanelHeight) - kSplitterWidth });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(splitter, 1);
    FNotice = new TNoticeLine(this);
    layout->addWidget(FNotice);

    // As the window is laid out, top left to bottom: the list, the date beside it, Sooner and
    // Later below the date, then the editor under them all.
    setTabOrder(todobox, datetime);
    setTabOrder(datetime, butsooner);
    setTabOrder(butsooner, butlater);
    setTabOrder(butlater, itemtext);
    setTabOrder(itemtext, FNotice); // there while it has notices, reached by Ctrl+Tab

    popContext = new QMenu(this);
    const auto addMenuItem = [this](int image, const char* caption, QKeySequence shortcut) {
        QAction* action = popContext->addAction(imgContext.value(image), QString::fromLatin1(caption));
        action->setShortcut(shortcut);
        // The editor hands these keys to the menu itself (see eventFilter).
        action->setShortcutContext(Qt::WidgetShortcut);
        return action;
    };
    popCut = addMenuItem(0, "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X));
    popCopy = addMenuItem(1, "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    popPaste = addMenuItem(2, "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    popDelete = addMenuItem(3, "&Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    FSystemMenu = new QMenu(this);

    itemtext->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(itemtext, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        popContextPopup();
        popContext->exec(itemtext->viewport()->mapToGlobal(pos));
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { ShowSystemMenu(header, pos); });
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!panel->childAt(pos))
            ShowSystemMenu(panel, pos);
    });

    todobox->OnClick = [this] { todoboxClick(); };
    todobox->OnCheckClick = [this](int row) { todoboxCheckClick(row); };
    todobox->OnDblClick = [this] { todoboxDblClick(); };
    todobox->OnDragOver = [this](QObject* source) { return todoboxDragOver(source); };
    todobox->OnDragDrop = [this](QObject* source, const QPoint& point) { todoboxDragDrop(source, point); };
    datetime->OnChange = [this] { datetimeChange(); };
    connect(butsooner, &QPushButton::clicked, this, [this] { butsoonerClick(); });
    connect(butlater, &QPushButton::clicked, this, [this] { butlaterClick(); });
    connect(itemtext, &QPlainTextEdit::textChanged, this, [this] { itemtextChange(); });
    connect(popCut, &QAction::triggered, this, [this] { popCutClick(); });
    connect(popCopy, &QAction::triggered, this, [this] { popCopyClick(); });
    connect(popPaste, &QAction::triggered, this, [this] { popPasteClick(); });
    connect(popDelete, &QAction::triggered, this, [this] { popDeleteClick(); });

    panel->installEventFilter(this);
    itemtext->installEventFilter(this);

    setMinimumSize(TDesktopLook::Grown(kSmallestClientSize));
    resize(TDesktopLook::Grown(kDesignedClientSize));
    move(kDesignedPlace);
    PlacePanelControls();

    // The keyboard's window menu opens below the toolbar strip, whose right click opens it.
    new TTodoKeys(*this, [this] { ShowSystemMenu(header, QPoint(0, header->height())); });
    FSpokenResult = new TSpokenResult(*this);
    new TPlaceholderSelection(*itemtext, QString::fromLatin1(kNewDescription));

    FRereadTimer = new QTimer(this);
    FRereadTimer->setSingleShot(true);
    FRereadTimer->setInterval(kRereadDelayMs);
    connect(FRereadTimer, &QTimer::timeout, this, [this] { StartSave(); });
    FSaveTimer = new QTimer(this);
    FSaveTimer->setSingleShot(true);
    FSaveTimer->setInterval(kSaveDelayMs);
    connect(FSaveTimer, &QTimer::timeout, this, [this] { StartSave(); });
    if (FServices.ListWatcher)
        FServices.ListWatcher->OnChange = [this] { FRereadTimer->start(kRereadDelayMs); };
}

void TfrmTodo::FormCreate()
{
    Guard([&] {
        FClipboard = QGuiApplication::clipboard();
        todobox->setSelectionMode(QAbstractItemView::SingleSelection);
        FItems = TTodoList();
        SetCurrentIndex(-1);
        FAppMessageHook = std::make_unique<TAppMessageHook>([this](QEvent& event) { AppMessage(event); });
        FSystemMenu->addSeparator();
        FAlwaysOnTopItem = FSystemMenu->addAction(QStringLiteral("Always on &Top"));
        FAlwaysOnTopItem->setData(kIdmAlwaysOnTop);
        // Checkable, so a screen reader hears its state either way.
        FAlwaysOnTopItem->setCheckable(true);
        FAlwaysOnTopItem->setChecked(FStayOnTop);
        connect(FAlwaysOnTopItem, &QAction::triggered, this, [this] {
            // The mark follows the state, which only the command's handling changes.
            FAlwaysOnTopItem->setChecked(FStayOnTop);
            QCoreApplication::postEvent(this, new TSysCommandEvent(IDM_ALWAYS_ON_TOP));
        });
        datetime->SetDateTime(FDates.Now());
        for (const std::string& notice : TakeNotices(FServices.NoticeFile))
            FNotice->Tell(QString::fromUtf8(notice));
        std::string problem;
        FLoadPath = ReadLoadPath(FServices.Stores, &problem);
        TellSettingsProblem(problem);
        FSync = MakeListSync();
        if (FileExists(FilePath(FLoadPath))) {
            LoadFromFile(FLoadPath);
            RefreshList();
        } else if (!FLoadPath.empty()) {
            // No file yet: one that appears later (a share mounted after login, a sync tool's
            // first copy) is merged with what the user adds meanwhile, never written over.
            FSync->Loaded(FilePath(FLoadPath), FItems, true);
        }
        WatchListFile();
    });
}

void TfrmTodo::ShowTodo()
{
    // A minimised window stays iconic through show() and raise(), and off the taskbar the
    // user has no other way back to it. Maximised or full screen, it comes back as it was.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // A box opened from the tray while the window was hidden blocks the window once it shows,
    // and must not stay behind it, out of reach: it goes with the window and in front of it.
    QWidget* box = BlockingBox();
    if (box == nullptr)
        return;
    if (QWindow* handle = box->windowHandle()) {
        handle->setTransientParent(windowHandle());
        // Window managers keep a window that stays on top above every other, its boxes too.
        const Qt::WindowFlags flags = box->windowFlags() | (windowFlags() & Qt::WindowStaysOnTopHint);
        box->overrideWindowFlags(flags);
        handle->setFlags(flags);
    }
    box->raise();
}

QWidget* TfrmTodo::BlockingBox() const
{
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr || box == this || !box->isVisible() || box->parentWidget() != nullptr)
        return nullptr;
    return box;
}

void TfrmTodo::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window manager may give the keyboard to this window while a box blocks it, as it does
    // to a window it has just mapped: the box takes it, as the user can only answer the box.
    // So does a click on this window while a box over it is open: keys would go nowhere.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    QWidget* box = QApplication::activeModalWidget();
    if (box != nullptr && box != this && box->isVisible()) {
        box->raise();
        box->activateWindow();
    }
}

bool TfrmTodo::RunClosingSteps()
{
    return Guard([&] { FormClose(); });
}

bool TfrmTodo::RunEndingSteps()
{
    QScopedValueRollback ending(FNoticeTime, TNoticeTime::LogOnly);
    return RunClosingSteps();
}

bool TfrmTodo::SaveForSession()
{
    // Inside the session manager's request nothing may wait for the user, not even an error box.
    QScopedValueRollback later(FNoticeTime, TNoticeTime::Queued);
    return Guard([&] { StoreAndSave(); },
        [this](const std::string& message) {
            QMetaObject::invokeMethod(
                this, [message] { ShowError(message); }, Qt::QueuedConnection);
        });
}

void TfrmTodo::SaveWithoutDisplay()
{
    try {
        if (FSaveThread != nullptr) {
            FSaveThread->wait();
            const std::shared_ptr<TSaveRun> run = std::move(FSaveRun);
            if (run && !run->Error && run->Result.List)
                TakeSavedList(*run);
        }
        if (FModified && !FLoadPath.empty()) {
            const TSyncResult result = FSync->Save(FilePath(FLoadPath), FItems, true, false);
            // Another writer's version that lacks most of the list: no one is there to ask, so
            // the items stay.
            if (!result.WouldDelete.empty()) {
                FSync->AnswerDeletion(false);
                FSync->Save(FilePath(FLoadPath), FItems, true, false);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "listamo: %s\n", error.what());
    }
}

void TfrmTodo::FormClose()
{
    datetime->SetDateTime(CombineDateTime(DateOf(FDates.Now()), TimeOf(datetime->DateTime())));
    RefreshList();
    const std::string summary = DaySummary(FItems, FDates, datetime->DateTime());
    if (FServices.SetTrayToolTip)
        FServices.SetTrayToolTip(FUnseenConflicts.isEmpty()
                ? (FEncoding == TListEncoding::Utf8 ? summary : Windows1252ToUtf8(summary))
                : FUnseenConflicts.toStdString());
    StoreAndSave();
}

void TfrmTodo::StoreAndSave()
{
    if (FLoadPath.empty())
        return;
    std::string problem;
    StoreLoadPath(FServices.Stores, FLoadPath, &problem);
    TellSettingsProblem(problem);
    SaveNow(FLoadPath);
}

void TfrmTodo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Each showing starts in the editor, where the day's work is typed, and takes the keyboard:
    // the user has just asked for the window.
    itemtext->setFocus(Qt::ActiveWindowFocusReason);
    activateWindow();
    KeepOnScreen();
    // Items kept in two versions are on view in the notice line now.
    FUnseenConflicts.clear();
    // A screen reader hears where the window opens: the day, and the item the editor edits.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Guard([&] {
                const int row = todobox->SelectedRow();
                FSpokenResult->Say(
                    row >= 0 ? QStringLiteral("%1: %2").arg(DayHeard(), todobox->RowText(row)) : DayHeard());
            });
        },
        Qt::QueuedConnection);
    // An automatic save failed while the window was hidden: told now, once.
    if (!FUnshownSaveError.empty())
        QMetaObject::invokeMethod(
            this, [this] { Guard([&] { TellSaveError(std::exchange(FUnshownSaveError, {})); }); },
            Qt::QueuedConnection);
}

void TfrmTodo::KeepOnScreen()
{
    const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (screen == nullptr)
        screen = this->screen();
    if (screen == nullptr)
        return;
    const QRect inner = geometry();
    QRect outer = frameGeometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
        outer.bottom() - inner.bottom());
    if (frame.isNull()) {
        // Not framed by the window manager yet: its place is where the frame's top left corner
        // will go, and the frame is reckoned as a title bar and thin borders.
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        frame = QMargins(border, titleBar + border, border, border);
        outer = QRect(pos(), size().grownBy(frame));
    }
    const QSize smallest = minimumSize().grownBy(frame);
    const QRect fitted = FitOnScreen(outer, screen->availableGeometry(), smallest);
    if (fitted == outer)
        return;
    resize(fitted.size().shrunkBy(frame));
    move(fitted.topLeft());
}

void TfrmTodo::closeEvent(QCloseEvent* event)
{
    if (RunClosingSteps())
        event->accept();
    else
        event->ignore();
}

void TfrmTodo::AppMessage(QEvent& event)
{
    if (event.type() != TSysCommandEvent::EventType())
        return;
    Guard([&] {
        const auto& message = static_cast<const TSysCommandEvent&>(event);
        if (message.Msg == WM_SYSCOMMAND && message.WParam == IDM_ALWAYS_ON_TOP)
            SetStayOnTop(!FStayOnTop);
    });
}

void TfrmTodo::SetStayOnTop(bool on)
{
    FStayOnTop = on;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (QWindow* window = windowHandle()) {
        // Told to the window system in place. Setting the widget's flags would make the window
        // anew and hide it, and the window manager would forget what it keeps for the window,
        // such as its place and its being off the taskbar.
        overrideWindowFlags(flags);
        window->setFlags(flags);
    } else {
        setWindowFlags(flags); // taken at the first showing
    }
    if (FAlwaysOnTopItem)
        FAlwaysOnTopItem->setChecked(on);
}

void TfrmTodo::ShowSystemMenu(QWidget* from, const QPoint& pos)
{
    FSystemMenu->popup(from->mapToGlobal(pos));
}

void TfrmTodo::PlacePanelControls()
{
    const int w = panel->width();
    todobox->setGeometry(0, -1, w - Grown(kListRightGap), Grown(kListHeight));
    lblDate->setGeometry(w - Grown(111), 0, Grown(107), Grown(13));
    datetime->setGeometry(w - Grown(115), Grown(16), Grown(112), Grown(21));
    butsooner->setGeometry(w - Grown(115), Grown(70), Grown(53), Grown(25));
    butlater->setGeometry(w - Grown(59), Grown(70), Grown(53), Grown(25));
}

bool TfrmTodo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel && event->type() == QEvent::Resize) {
        PlacePanelControls();
    } else if (watched == itemtext
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        // The menu's shortcuts go to the menu first and never reach the editor, whose own
        // bindings for the same keys would otherwise win.
        auto& key = static_cast<QKeyEvent&>(*event);
        const QKeySequence pressed(key.keyCombination().key() | (key.modifiers() & ~Qt::KeypadModifier));
        for (QAction* item : { popCut, popCopy, popPaste, popDelete }) {
            if (item->shortcut() != pressed)
                continue;
            if (event->type() == QEvent::KeyPress) {
                popContextPopup();
                if (item->isEnabled())
                    item->trigger();
            }
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Day view

void TfrmTodo::RefreshList()
{
    const bool hadFocus = todobox->hasFocus();
    todobox->clear();
    todobox->hide(); // rebuilt out of sight, drawn once
    for (int32_t p : ItemsOfDay(FItems, FDates, datetime->DateTime())) {
        const TTodoItem& item = FItems.Item(p);
        todobox->AddRow(ToQString(item.Subject, FEncoding), item.ID, item.Completed);
    }
    todobox->SetDayText(ToQString(FDates.Format(datetime->DateTime())));
    TellEmptyDay();
    todobox->show();
    if (hadFocus)
        todobox->setFocus();
    if (todobox->count() == 0) {
        SetEditorText({});
        SetCurrentIndex(-1);
        return;
    }
    todobox->SelectRow(0);
    SetCurrentIndex(FItems.IndexOfID(todobox->RowID(0)));
    if (FItems.FCurrentIndex == -1)
        return;
    ShowItem(FItems.Item(FItems.FCurrentIndex));
}

void TfrmTodo::ShowCurrentItem()
{
    const int row = todobox->SelectedRow();
    if (row < 0)
        return;
    SetCurrentIndex(FItems.IndexOfID(todobox->RowID(row)));
    if (FItems.FCurrentIndex == -1)
        return;
    TTodoItem& item = FItems.Item(FItems.FCurrentIndex);
    ShowItem(item);
    item.Completed = todobox->Checked(row);
}

void TfrmTodo::ShowItem(const TTodoItem& item)
{
    SetEditorText(item.Description);
    todobox->SetHint(ToQString(ReplaceAll("\t", "   ", item.Description), FEncoding));
}

void TfrmTodo::SetCurrentIndex(int32_t index)
{
    FItems.FCurrentIndex = index;
    // With no item to take it, nothing typed is accepted and then lost; the editor keeps its
    // place in the focus order.
    itemtext->setReadOnly(index == -1);
}

void TfrmTodo::SetEditorText(const std::string& text)
{
    // What the program puts into the editor is not an edit of the item.
    QScopedValueRollback byProgram(FSettingEditor, true);
    itemtext->setPlainText(ToQString(text, FEncoding));
}

std::string TfrmTodo::EditorText(bool* carried)
{
    // The raw text keeps no-break spaces. Its paragraph breaks (Enter, a pasted CR or LF) and
    // line breaks (Shift+Enter) are all the description's CR LF, which other tools read as lines.
    QString text = itemtext->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return ListBytes(text, carried);
}

void TfrmTodo::todoboxClick()
{
    Guard([&] { ShowCurrentItem(); });
}

void TfrmTodo::todoboxCheckClick(int row)
{
    // The user's tick reaches the item at once, so no later refresh or save can lose it.
    Guard([&] {
        const int32_t p = FItems.IndexOfID(todobox->RowID(row));
        if (p >= 0) {
            FItems.Item(p).Completed = todobox->Checked(row);
            MarkModified();
        }
        // Orca 43 does not speak a list row's changed tick.
        FSpokenResult->Say(QStringLiteral("%1 %2").arg(todobox->RowText(row),
            todobox->Checked(row) ? QStringLiteral("checked") : QStringLiteral("not checked")));
    });
}

void TfrmTodo::datetimeChange()
{
    Guard([&] {
        RefreshList();
        // A typed date is heard whole once typing ends, as Sooner's and Later's days are.
        if (datetime->Typed())
            FSpokenResult->Say(DayHeard());
    });
}

void TfrmTodo::butsoonerClick()
{
    Guard([&] { MoveDays(-1); });
}

void TfrmTodo::butlaterClick()
{
    Guard([&] { MoveDays(+1); });
}

void TfrmTodo::MoveDays(int step)
{
    // After a drop the list has rows but no selection: the view moves, as on an empty day.
    const int row = todobox->SelectedRow();
    if (todobox->count() > 0 && row >= 0) {
        const int32_t id = todobox->RowID(row);
        SetCurrentIndex(FItems.IndexOfID(id));
        if (FItems.FCurrentIndex == -1)
            return;
        TTodoItem& moved = FItems.Item(FItems.FCurrentIndex);
        moved.StartDate += step;
        MarkModified();
        // The view follows the item to its new day, where it stays selected and current: the
        // next Sooner or Later moves the same item again.
        datetime->SetDateTime(CombineDateTime(DateOf(moved.StartDate), TimeOf(datetime->DateTime())));
        RefreshList();
        SelectItemRow(id);
        FSpokenResult->Say(
            QStringLiteral("%1 moved to %2")
                .arg(todobox->SelectedRow() >= 0 ? todobox->RowText(todobox->SelectedRow()) : QString(),
                    ToQString(FDates.Format(datetime->DateTime()))));
        return;
    }
    datetime->SetDateTime(datetime->DateTime() + step);
    RefreshList();
    FSpokenResult->Say(DayHeard());
}

void TfrmTodo::SelectItemRow(int32_t id)
{
    const int row = RowWhere(*todobox, FItems, [id](const TTodoItem& item) { return item.ID == id; });
    if (row < 0)
        return;
    todobox->SelectRow(row);
    ShowCurrentItem();
}

// Life cycle's list file steps

std::string TfrmTodo::FilePath(const std::string& path) const
{
    if (path.empty() || path.front() == '/')
        return path;
    return (std::filesystem::path(FStartFolder) / path).lexically_normal().string();
}

void TfrmTodo::LoadFromFile(const std::string& shownPath)
{
    const std::string path = FilePath(shownPath);
    FinishSave(); // the list's file record is the save's while it runs
    // Read apart first: what the file held is the version later saves merge with.
    TTodoList read;
    read.FNextID = FItems.FNextID;
    const int32_t before = FItems.Count();
    const auto take = [&](bool complete) {
        if (FItems.Count() == 0) {
            const int32_t current = FItems.FCurrentIndex;
            FItems = read;
            FItems.FCurrentIndex = current;
        } else {
            for (const TTodoItem& item : read.Items())
                FItems.Append(item);
            FItems.FNextID = read.FNextID;
        }
        FEncoding = EncodingAfterLoad(FItems, before, FEncoding);
        FSync->Loaded(path, read, complete);
    };
    TLoadResult result = TLoadResult::NoFile;
    TFileDateFormat taken;
    try {
        // The dates of the whole file in the one format it was written in.
        TDateFormatCandidates formats { std::nullopt, FServices.DateFormat, FServices.OtherDateFormats };
        TDateFormat stored;
        if (DateFormatFromText(ReadSavedDateFormat(FServices.Stores, path), stored))
            formats.Stored = stored;
        result = LoadInFileDateFormat(read, path, formats, FServices.Clock, taken);
        if (!taken.AlsoReads.empty())
            FNotice->Tell(
                QStringLiteral("The dates of \"%1\" also read as other days in %2; they were read as %3.")
                    .arg(ToQString(path), QString::fromStdString(DateFormatText(taken.AlsoReads.front())),
                        QString::fromStdString(DateFormatText(taken.Format))));
    } catch (...) {
        take(false);
        throw;
    }
    switch (result) {
    case TLoadResult::NoFile:
        take(true);
        break;
    case TLoadResult::NoSubject:
    case TLoadResult::NoHeader:
        // A file with bytes in it never shows as an empty list without a word.
        if (FileHasContent(path))
            FNotice->Tell(QStringLiteral("Nothing in \"%1\" reads as a list: it has no header line with a "
                                         "SUBJECT column. The file is copied aside before the list is saved "
                                         "over it.")
                              .arg(ToQString(path)));
        if (result == TLoadResult::NoSubject) {
            take(!FileHasContent(path));
            break;
        }
        [[fallthrough]];
    case TLoadResult::PartlyLoaded:
        // Bytes that are there were not read: keep them before saving over them.
        take(false);
        setWindowTitle(QStringLiteral("To do: ") + ToQString(shownPath));
        break;
    case TLoadResult::Loaded:
        take(true);
        setWindowTitle(QStringLiteral("To do: ") + ToQString(shownPath));
        break;
    }
}

void TfrmTodo::SaveToFile(const std::string& path)
{
    SaveNow(path);
}

std::unique_ptr<TListSync> TfrmTodo::MakeListSync() const
{
    // Another writer's version is read as a load reads: the whole file in the one date format
    // it was written in.
    TDateFormatCandidates formats { std::nullopt, FServices.DateFormat, FServices.OtherDateFormats };
    TDateFormat stored;
    if (DateFormatFromText(ReadSavedDateFormat(FServices.Stores, FLoadPath), stored))
        formats.Stored = stored;
    return std::make_unique<TListSync>(FDates, FServices.VersionsFolder,
        [formats, clock = FServices.Clock](TTodoList& list, const std::string& path) {
            TFileDateFormat taken;
            return LoadInFileDateFormat(list, path, formats, clock, taken);
        });
}

void TfrmTodo::MarkModified()
{
    FModified = true;
    ++FChangeCount;
    if (!FSaveTimer->isActive())
        FUnsavedSince.start();
    // Each change moves the save on, unless the first unsaved one has waited long enough.
    if (!FSaveTimer->isActive() || FUnsavedSince.elapsed() < kLongestUnsavedMs)
        FSaveTimer->start();
}

void TfrmTodo::StartSave()
{
    if (FSaveThread != nullptr) {
        FSaveAgain = true;
        return;
    }
    // A box of ours is open: its handler goes on with the list as it is once the box closes,
    // and the save follows after that.
    if (QWidget* box = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(box))
            connect(dialog, &QDialog::finished, FSaveTimer, qOverload<>(&QTimer::start),
                Qt::SingleShotConnection);
        return;
    }
    if (FLoadPath.empty())
        return;
    FSaveTimer->stop();
    auto run = std::make_shared<TSaveRun>();
    run->Saved = FItems; // shares the items until the window changes them
    run->ChangeCount = FChangeCount;
    run->OwnChanges = FModified;
    run->Path = FLoadPath;
    FSaveRun = run;
    TListSync* sync = FSync.get();
    FSaveThread = QThread::create([run, sync, file = FilePath(run->Path)] {
        try {
            run->Result = sync->Save(file, run->Saved, run->OwnChanges);
        } catch (const std::exception& error) {
            run->Error = error.what();
        } catch (...) {
            run->Error = "A call to an OS function failed";
        }
    });
    // The window owns the thread, so that a thread finished just before the window goes (its
    // deleteLater not yet run) goes with it.
    FSaveThread->setParent(this);
    FSaveThread->setObjectName(QStringLiteral("listamo-save"));
    connect(FSaveThread, &QThread::finished, this, [this] { FinishSave(); });
    FSaveThread->start(QThread::LowPriority);
}

void TfrmTodo::FinishSave()
{
    if (FSaveThread == nullptr)
        return;
    FSaveThread->disconnect(this);
    FSaveThread->wait();
    FSaveThread->deleteLater();
    FSaveThread = nullptr;
    const std::shared_ptr<TSaveRun> run = std::move(FSaveRun);
    Guard([&] {
        if (run->Error)
            TellSaveError(*run->Error);
        else
            TakeSaveResult(*run);
    });
    if (std::exchange(FSaveAgain, false) || (FModified && !FSaveTimer->isActive()))
        FSaveTimer->start();
}

void TfrmTodo::SaveNow(const std::string& path)
{
    if (path.empty())
        return;
    FinishSave();
    FSaveTimer->stop();
    TSaveRun run;
    run.Saved = FItems;
    run.ChangeCount = FChangeCount;
    run.OwnChanges = true;
    run.Path = path;
    // A text read from a file of another tool may hold what the file cannot carry.
    if (CarryTexts(FItems, FDates) > 0) {
        TellCarried();
        RefreshList();
    }
    run.Saved = FItems;
    run.Result = FSync->Save(FilePath(path), FItems, true, false);
    if (!run.Result.WouldDelete.empty()) {
        // Asked only where the user is there to answer; on the way out the items stay.
        FSync->AnswerDeletion(
            FNoticeTime == TNoticeTime::AfterSave && AskDeletion(path, run.Result.WouldDelete));
        run.Result = FSync->Save(FilePath(path), FItems, true, false);
    }
    TakeSaveResult(run);
    FUnshownSaveError.clear();
    setWindowTitle(QStringLiteral("To do: ") + ToQString(path));
}

void TfrmTodo::TakeSaveResult(TSaveRun& run)
{
    FShownSaveError.clear();
    FUnshownSaveError.clear();
    const bool caughtUp = FChangeCount == run.ChangeCount;
    if (run.Result.List) {
        // The file held changes of another writer: the window shows the merged list, with the
        // day, the selected item and the description being typed where they were.
        const int selectedRow = todobox->SelectedRow();
        const int32_t selectedID = selectedRow >= 0 ? todobox->RowID(selectedRow) : -1;
        const int32_t currentID = FItems.FCurrentIndex >= 0 ? FItems.Item(FItems.FCurrentIndex).ID : -1;
        const int cursor = itemtext->textCursor().position();
        TakeSavedList(run);
        RefreshList();
        const int row = selectedID >= 0 ? RowWhere(*todobox, FItems,
                            [selectedID](const TTodoItem& item) { return item.ID == selectedID; })
                                        : -1;
        if (row >= 0) {
            todobox->SelectRow(row);
            ShowCurrentItem();
            if (selectedID == currentID) {
                QTextCursor place = itemtext->textCursor();
                place.setPosition(std::min(cursor, itemtext->document()->characterCount() - 1));
                itemtext->setTextCursor(place);
            }
        }
        emit ListReread();
    }
    for (const std::string& notice : run.Result.Notices)
        FNotice->Tell(ToQString(notice));
    if (run.Result.Waiting) {
        // Another program is writing the file: looked at again once it may have finished.
        FRereadTimer->start(run.Result.RetryMs);
        return;
    }
    if (!run.Result.WouldDelete.empty()) {
        FSync->AnswerDeletion(AskDeletion(run.Path, run.Result.WouldDelete));
        FRereadTimer->start(0);
        return;
    }
    if (caughtUp && (run.OwnChanges || run.Result.List))
        FModified = false;
    if (run.Result.Written)
        setWindowTitle(QStringLiteral("To do: ") + ToQString(run.Path));
    // The file holds the list in this format now, written or already as it would be written:
    // the next start reads its dates also when the locale has changed by then.
    if (run.Result.Written || run.OwnChanges) {
        std::string problem;
        StoreSavedDateFormat(FServices.Stores, run.Path, DateFormatText(FDates.DateFormat()), &problem);
        TellSettingsProblem(problem);
    }
    TellMergeConflicts(run.Result);
    if (!run.Result.ReadError.empty())
        ShowError(run.Result.ReadError);
    // Told once the save is written: nothing waits for the user before it.
    if (run.Result.Kept.Reason != TKeepReason::None)
        TellKeptFile(KeptFileNotice(run.Path, run.Result.Kept));
}

bool TfrmTodo::AskDeletion(const std::string& path, const std::vector<std::string>& subjects)
{
    constexpr size_t kNamed = 5;
    QString names;
    for (size_t i = 0; i < subjects.size() && i < kNamed; ++i)
        names += (i ? QStringLiteral(", ") : QString()) + ToQString(subjects[i], FEncoding);
    if (subjects.size() > kNamed)
        names += QStringLiteral(" and %1 more").arg(subjects.size() - kNamed);
    return FServices.Dialogs->Confirm(this,
        QStringLiteral("Another version of \"%1\" lacks %2 of the %3 items of the list here: %4.\n\n"
                       "Delete them here too? No keeps them in the list and writes them back.")
            .arg(ToQString(path))
            .arg(subjects.size())
            .arg(FItems.Count())
            .arg(names));
}

void TfrmTodo::TakeSavedList(const TSaveRun& run)
{
    if (FChangeCount == run.ChangeCount) {
        FItems = *run.Result.List;
        return;
    }
    // Changed while the save ran: both kept, each item known by its ID.
    TRenamedIDs renamed;
    FItems = MergeIntoList(run.Saved, FItems, *run.Result.List, &renamed);
    FSync->RenameIDs(renamed);
}

void TfrmTodo::TellSaveError(const std::string& message)
{
    if (message == FShownSaveError)
        return;
    if (isVisible()) {
        FShownSaveError = message;
        FUnshownSaveError.clear();
        ShowError(message);
    } else {
        FUnshownSaveError = message;
    }
}

void TfrmTodo::TellMergeConflicts(const TSyncResult& result)
{
    if (result.Conflicts == 0)
        return;
    std::string names;
    for (const std::string& subject : result.ConflictSubjects) {
        if (names.find(subject) != std::string::npos)
            continue;
        names += names.empty() ? "" : ", ";
        names += subject;
    }
    const QString notice
        = QStringLiteral("Changed here and elsewhere, kept in two versions: %1").arg(ToQString(names));
    // Told where the user looks: the notice line (which also writes it to the error output) and
    // the tray's tooltip until the window is next shown, and at the next start when found on
    // the way out.
    FNotice->Tell(notice);
    FUnseenConflicts = notice;
    if (FServices.SetTrayToolTip)
        FServices.SetTrayToolTip(notice.toStdString());
    if (FNoticeTime == TNoticeTime::LogOnly)
        KeepNotice(FServices.NoticeFile, notice.toStdString());
    setWindowTitle(QStringLiteral("To do: ") + ToQString(FLoadPath) + QStringLiteral(" (look at: ")
        + ToQString(names) + QLatin1Char(')'));
}

void TfrmTodo::TellKeptFile(const QString& notice)
{
    switch (FNoticeTime) {
    case TNoticeTime::AfterSave:
        FServices.Dialogs->ShowMessage(this, notice);
        break;
    case TNoticeTime::Queued:
        QMetaObject::invokeMethod(
            this, [this, notice] { FServices.Dialogs->ShowMessage(this, notice); }, Qt::QueuedConnection);
        break;
    case TNoticeTime::LogOnly:
        std::fprintf(stderr, "listamo: %s\n", notice.toLocal8Bit().constData());
        KeepNotice(FServices.NoticeFile, notice.toStdString()); // told at the next start
        break;
    }
}

std::string TfrmTodo::ListBytes(const QString& text, bool* carried)
{
    std::string bytes;
    if (!ToBytes(text, FEncoding, bytes)) {
        // Nothing is lost: the whole list goes over to UTF-8, which holds every character.
        ConvertToUtf8(FItems);
        FEncoding = TListEncoding::Utf8;
        FNotice->Tell(QStringLiteral("A character typed has no place in the Windows-1252 encoding the list "
                                     "was in: the list is saved in UTF-8 from now on."));
    }
    std::string kept = CarriedText(bytes, FDates);
    if (carried)
        *carried = kept != bytes;
    if (kept != bytes)
        TellCarried();
    return kept;
}

void TfrmTodo::TellCarried()
{
    FNotice->Tell(
        QStringLiteral("A text held \",\" where the list file would end its field there: a blank was put "
                       "after the comma (\", \") so that it reads back as it is shown."));
}

void TfrmTodo::TellSettingsProblem(const std::string& problem)
{
    if (!problem.empty())
        FNotice->TellOnce(QStringLiteral("settings"),
            QStringLiteral("The settings cannot be stored (%1); the list is still read and saved as usual.")
                .arg(ToQString(problem)));
}

void TfrmTodo::WatchListFile()
{
    if (FServices.ListWatcher)
        FServices.ListWatcher->Watch(FilePath(FLoadPath));
}

// Toolbar

void TfrmTodo::headerSectionClick(const QString& sectionText)
{
    Guard([&] {
        if (sectionText == QLatin1String("Add")) {
            CommandAdd();
        } else if (sectionText == QLatin1String("Delete")) {
            CommandDelete();
        } else if (sectionText == QLatin1String("Save")) {
            CommandSave();
        } else if (sectionText == QLatin1String("Load")) {
            CommandLoad();
        } else if (sectionText == QLatin1String("Search")) {
            if (CommandSearch())
                return;
        } else if (sectionText == QLatin1String("About")) {
            ShowAboutBox(this);
        }
        if (todobox->SelectedRow() >= 0)
            ShowCurrentItem();
    });
}

void TfrmTodo::CommandAdd()
{
    // The new item belongs to the day on view, at the current time of day.
    TTodoItem& item = FItems.CreateItem(kNewSubject, kNewDescription);
    item.StartDate = CombineDateTime(DateOf(datetime->DateTime()), TimeOf(FDates.Now()));
    todobox->AddRow(QString::fromLatin1(kNewSubject), item.ID, false);
    todobox->SelectRow(todobox->count() - 1);
    TellEmptyDay();
    MarkModified();
    // The focus stays where it was (the editor, say, where the description is typed next).
    FSpokenResult->Say(QStringLiteral("New item added on %1; F2 renames it")
                           .arg(ToQString(FDates.Format(datetime->DateTime()))));
}

void TfrmTodo::CommandDelete()
{
    int p = todobox->SelectedRow();
    if (p < 0)
        return;
    const int32_t id = todobox->RowID(p);
    const QString subject = todobox->RowText(p);
    todobox->RemoveRow(p);
    if (p == todobox->count())
        --p;
    if (todobox->count() == 0)
        SetEditorText({});
    todobox->SelectRow(p);
    const int32_t position = FItems.IndexOfID(id);
    if (position >= 0) {
        FItems.RemoveAt(position);
        MarkModified();
    }
    SetCurrentIndex(-1);
    TellEmptyDay();
    FSpokenResult->Say(todobox->count() == 0 ? QStringLiteral("%1 deleted; %2").arg(subject, DayHeard())
                                             : QStringLiteral("%1 deleted").arg(subject));
}

QString TfrmTodo::DayHeard() const
{
    const QString day = ToQString(FDates.Format(datetime->DateTime()));
    return todobox->count() == 0 ? QStringLiteral("%1, no items").arg(day) : day;
}

void TfrmTodo::TellEmptyDay()
{
    // An empty list is otherwise read as a bare "list".
    FSpokenResult->SetOwnDescription(*todobox,
        todobox->count() == 0
            ? QStringLiteral("No items on %1").arg(ToQString(FDates.Format(datetime->DateTime())))
            : QString());
}

void TfrmTodo::CommandSave()
{
    savedialog.Filter = QString::fromLatin1(kAllFilesFilter);
    if (!savedialog.Execute(this) || savedialog.FileName.isEmpty())
        return;
    const std::string path = PathOf(savedialog.FileName);
    SaveToFile(path);
    FLoadPath = path;
    WatchListFile();
}

void TfrmTodo::CommandLoad()
{
    opendialog.Filter = QString::fromLatin1(kAllFilesFilter);
    if (!opendialog.Execute(this) || opendialog.FileName.isEmpty())
        return;
    const std::string path = PathOf(opendialog.FileName);
    // Loading adds the file's items to the list, so items it held before are the list's own
    // change to that file; so is all of it when the load fails and the path stays as it was.
    const bool added = FItems.Count() > 0;
    MarkModified();
    LoadFromFile(path);
    FModified = added;
    FLoadPath = path;
    WatchListFile();
    RefreshList();
}

bool TfrmTodo::CommandSearch()
{
    QString text;
    if (!FServices.Dialogs->InputQuery(this, QStringLiteral("Search"),
            QStringLiteral("Enter text to find in the name or description..."), text))
        text.clear();
    std::string bytes;
    ToBytes(text, FEncoding, bytes); // a text the list cannot hold finds nothing
    const int32_t hit = FindOpenItem(FItems, bytes);
    if (hit < 0) {
        // Said in a box, which a screen reader reads out as it takes the focus.
        if (!text.isEmpty())
            FServices.Dialogs->ShowMessage(this, QStringLiteral("No open item holds %1.").arg(text));
        return false;
    }
    const int32_t id = FItems.Item(hit).ID;
    datetime->SetDateTime(FItems.Item(hit).StartDate);
    RefreshList();
    // The day's first row need not be the item found: select that one and show it. The focus
    // goes to it, so a screen reader speaks the item found and its day.
    SelectItemRow(id);
    todobox->setFocus(Qt::OtherFocusReason);
    return true;
}

// Item editing

void TfrmTodo::todoboxDblClick()
{
    Guard([&] {
        const int row = todobox->SelectedRow();
        if (row < 0)
            return;
        const int32_t id = todobox->RowID(row);
        SetCurrentIndex(FItems.IndexOfID(id));
        if (FItems.FCurrentIndex == -1)
            return;
        const TTodoItem before = FItems.Item(FItems.FCurrentIndex);
        const QString shown = ToQString(before.Subject, FEncoding);
        QString text = shown;
        const bool edited = FServices.Dialogs->InputQuery(
                                this, QStringLiteral("Rewrite"), QStringLiteral("Rename away..."), text)
            && text != shown;
        // A name cleared to nothing keeps the one it had: an item without a name is not saved,
        // and its description would go with it unseen. Delete is the way to remove an item.
        if (edited && text.isEmpty()) {
            FNotice->Tell(QStringLiteral("A name cannot be empty: \"%1\" keeps its name.").arg(shown));
            return;
        }
        // A name the user left as it was keeps its bytes.
        if (!edited)
            return;
        // The input box is modal, but another writer's version may have been merged in meanwhile:
        // rows moved, or the item went. The item is found by its ID; the typed name is never lost.
        const std::string result = ListBytes(text);
        int32_t p = FItems.IndexOfID(id);
        if (p < 0) {
            TTodoItem& kept = FItems.CreateItem(result, before.Description);
            kept.Completed = before.Completed;
            kept.StartDate = before.StartDate;
            p = FItems.Count() - 1;
            RefreshList();
        }
        FItems.Item(p).Subject = result;
        const int32_t itemID = FItems.Item(p).ID;
        const int shownRow
            = RowWhere(*todobox, FItems, [itemID](const TTodoItem& item) { return item.ID == itemID; });
        if (shownRow >= 0)
            todobox->SetRowText(shownRow, ToQString(result, FEncoding));
        MarkModified();
    });
}

void TfrmTodo::itemtextChange()
{
    // Every change the user makes reaches the current item at once, typed or not.
    if (FSettingEditor)
        return;
    Guard([&] {
        if (FItems.FCurrentIndex != -1) {
            bool carried = false;
            TTodoItem& item = FItems.Item(FItems.FCurrentIndex);
            item.Description = EditorText(&carried);
            if (carried) {
                // The editor shows what the file will hold, the cursor where it was.
                const int cursor = itemtext->textCursor().position();
                SetEditorText(item.Description);
                QTextCursor moved = itemtext->textCursor();
                moved.setPosition(
                    std::min(cursor + 1, static_cast<int>(itemtext->document()->characterCount() - 1)));
                itemtext->setTextCursor(moved);
            }
            MarkModified();
        }
    });
}

void TfrmTodo::popContextPopup()
{
    Guard([&] {
        const bool selected = itemtext->textCursor().hasSelection();
        const bool editable = !itemtext->isReadOnly();
        popCut->setEnabled(selected && editable);
        popCopy->setEnabled(selected);
        popDelete->setEnabled(selected && editable);
        popPaste->setEnabled(editable && ClipboardText().has_value());
    });
}

std::optional<QString> TfrmTodo::ClipboardText() const
{
    // Plain text only: Qt offers file links and the like as text too.
    const QMimeData* clip = FClipboard ? FClipboard->mimeData() : nullptr;
    if (clip == nullptr || !clip->hasFormat(QStringLiteral("text/plain")))
        return std::nullopt;
    return clip->text();
}

void TfrmTodo::popCutClick()
{
    Guard([&] {
        popCopyClick();
        popDeleteClick();
    });
}

void TfrmTodo::popCopyClick()
{
    Guard([&] { itemtext->copy(); });
}

void TfrmTodo::popPasteClick()
{
    Guard([&] {
        if (const std::optional<QString> text = ClipboardText())
            itemtext->insertPlainText(*text);
    });
}

void TfrmTodo::popDeleteClick()
{
    Guard([&] {
        QTextCursor cursor = itemtext->textCursor();
        cursor.removeSelectedText();
        itemtext->setTextCursor(cursor);
    });
}

bool TfrmTodo::todoboxDragOver(QObject* source)
{
    return qobject_cast<const TTodoListBox*>(source) != nullptr;
}

void TfrmTodo::todoboxDragDrop(QObject* source, const QPoint& point)
{
    Guard([&] {
        if (auto* list = qobject_cast<TTodoListBox*>(source))
            DropSelectedRow(*list, [&] { return todobox->RowAt(point); });
    });
}

void TfrmTodo::todoboxMoveRow(int step)
{
    Guard([&] {
        const int row = todobox->SelectedRow();
        const int target = row + step;
        if (row < 0 || target < 0 || target >= todobox->count())
            return;
        // Dropped on the row above or below.
        DropSelectedRow(*todobox, [target] { return target; });
    });
}

bool TfrmTodo::DropSelectedRow(TTodoListBox& list, const std::function<int()>& targetRow)
{
    int32_t movedID = -1;
    for (int i = 0; i < list.count(); ++i) {
        if (list.SelectedRow() != i)
            continue;
        const QString text = list.RowText(i);
        const int32_t id = list.RowID(i);
        const int32_t p = FItems.IndexOfID(id);
        if (p < 0)
            continue;
        list.RemoveRow(i);
        int target = targetRow();
        if (target < 0)
            target = todobox->count();
        todobox->InsertRow(target, text, id);
        todobox->SetChecked(target, FItems.Item(p).Completed);
        movedID = id;
    }
    if (movedID < 0)
        return false;
    // The list keeps the order the user gave the day's rows; other days' items keep their places.
    std::vector<int32_t> ids;
    for (int row = 0; row < todobox->count(); ++row)
        ids.push_back(todobox->RowID(row));
    ArrangeItems(FItems, ids);
    MarkModified();
    // The moved row stays selected and current, so that the next move or Sooner or Later
    // takes the same item; the list with the focus tells a screen reader its new place.
    SelectItemRow(movedID);
    return true;
}
