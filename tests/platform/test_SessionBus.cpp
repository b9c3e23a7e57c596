#include "SessionBus.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening socket at path, as a user's session bus has, closed with the test.
class TSocketFile {
public:
    explicit TSocketFile(const std::string& path)
        : FSocket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~TSocketFile() { ::close(FSocket); }
    TSocketFile(const TSocketFile&) = delete;
    TSocketFile& operator=(const TSocketFile&) = delete;

private:
    int FSocket;
};

} // namespace

// The environment's bus stands; without one only the user's running bus is taken, and where none
// runs the address reaches nothing, so that no bus is launched for the program.
TEST(SessionBusAddress, TakesOnlyABusThatRuns)
{
    TTempFolder withBus, withoutBus, withFile;
    const TSocketFile bus(withBus / "bus");
    ::close(::open((withFile / "bus").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));

    EXPECT_EQ(
        SessionBusAddress("unix:path=/run/user/1000/bus", withoutBus.Path()), "unix:path=/run/user/1000/bus");
    EXPECT_EQ(SessionBusAddress("", withBus.Path()), "unix:path=" + (withBus / "bus"));
    EXPECT_EQ(SessionBusAddress("", withoutBus.Path()), "disabled:");
    EXPECT_EQ(SessionBusAddress("", withFile.Path()), "disabled:"); // a plain file is no bus
    EXPECT_EQ(SessionBusAddress("", ""), "disabled:");
}
