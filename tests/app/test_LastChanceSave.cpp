#include "LastChanceSave.h"
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// A program that exit()s from inside its event loop (as Qt does when the display's connection
// breaks) runs the armed save on its way out; one that ends its own way, having disarmed it,
// does not.
TEST(LastChanceSave, RunsWhenTheProgramExitsWhileArmedOnly)
{
    for (const bool disarmed : { false, true }) {
        SCOPED_TRACE(disarmed ? "disarmed" : "armed");
        TTempFolder folder;
        const std::string marker = folder / "saved";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            {
                TLastChanceSave save([&] { std::ofstream(marker) << "saved"; });
                if (!disarmed)
                    std::exit(1);
            }
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(std::filesystem::exists(marker), !disarmed);
    }
}
