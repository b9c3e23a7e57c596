// How long the window's event loop stalls while the list is saved automatically, with a list of
// a million items and someone typing: the longest gap between ticks of a 1 ms timer while a
// save runs, beside the longest gap while the same typing goes on with no save running.
//
//   listamo_autosave_stall <folder>    (the folder gets todo.txt; prints one JSON line)

#include "BenchLists.h"
#include "ListFile.h"
#include "QtSettingsStore.h"
#include "QtTodoDialogs.h"
#include "todo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int64_t ModifiedNs(const std::string& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return 0;
    return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: listamo_autosave_stall <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string path = folder + "/todo.txt";
    SaveToFile(MakeList(1000000), path, BenchDates());
    if (::chdir(folder.c_str()) != 0)
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TTodoServices services;
    services.Clock = [] { return BenchDay() + 0.5; };
    services.Stores = QtSettingsStoreFactory();
    services.Dialogs = std::make_shared<TQtTodoDialogs>();
    services.VersionsFolder = folder + "/state";
    TfrmTodo todo(std::move(services));
    todo.show();
    todo.headerSectionClick(QStringLiteral("Add"));
    todo.itemtext->setFocus();

    // Phases: typing with no save due (the first save waits for a pause, or five seconds), then
    // typing on while the save that can wait no longer runs.
    constexpr qint64 kBaselineEndMs = 3500;
    constexpr qint64 kEndMs = 11000;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 baselineGap = 0;
    qint64 saveGap = 0;
    const int64_t before = ModifiedNs(path);
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 gap = now - last;
        last = now;
        if (now < kBaselineEndMs)
            baselineGap = std::max(baselineGap, gap);
        else
            saveGap = std::max(saveGap, gap);
        if (now >= kEndMs)
            app.quit();
    });
    QTimer typing;
    typing.setInterval(30);
    QObject::connect(&typing, &QTimer::timeout, [&] { QTest::keyClick(todo.itemtext, Qt::Key_A); });
    tick.start();
    typing.start();
    app.exec();
    const bool saved = ModifiedNs(path) != before;
    std::printf("{\"baseline_ms\": %lld, \"stall_ms\": %lld, \"saved\": %s}\n",
        static_cast<long long>(baselineGap), static_cast<long long>(saveGap), saved ? "true" : "false");
    return saved ? 0 : 1;
}
