#include "TodoWindowFixture.h"

#include <QElapsedTimer>

// Typing that never pauses long enough for the save is saved all the same, within a bounded
// time: a crash after minutes of steady typing loses only the last few seconds of it.

class SteadyTyping : public TodoWindowTest { };

// A key every 200 ms, for up to 10 s: the file holds some of what was typed while the typing
// still goes on.
TEST_F(SteadyTyping, IsSavedBeforeItStops)
{
    const std::string start = ListFile({ { "A", "3/14/24", "a", "" } });
    TfrmTodo& form = Make(start);
    QElapsedTimer typing;
    typing.start();
    bool saved = false;
    while (!saved && typing.elapsed() < 10000) {
        QTest::keyClicks(form.itemtext, "x");
        QTest::qWait(200);
        saved = ReadBytes(ListPath).find('x') != std::string::npos; // only typing brings an x
    }
    EXPECT_TRUE(saved) << "nothing saved after " << typing.elapsed() << " ms of steady typing";
    EXPECT_TRUE(Errors.empty());
}
