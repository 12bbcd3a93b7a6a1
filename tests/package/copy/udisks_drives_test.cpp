// SPDX-License-Identifier: GPL-3.0-or-later
// The UDisks2 client against a stand-in service (fake_udisks.py, python3-dbus) on a
// private bus daemon, reached as the system bus through DBUS_SYSTEM_BUS_ADDRESS.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "copy/udisks_drives.h"
#include "support/temp_folder.h"

namespace {

// A child process, ended and reaped when the object goes.
class CChild {
public:
    // args is taken by value, so its strings outlive the pointers in argv. argv is built before
    // the fork, so the child only calls execv and _exit. execv does not search PATH, so argv[0]
    // must be a full path.
    explicit CChild(std::vector<std::string> args) {
        // Made before the fork: the child only calls exec.
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // If the fork fails, m_pid stays negative and the destructor does nothing.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    // SIGTERM, then waitpid, so the child is reaped and leaves no zombie. This blocks until the
    // child exits.
    ~CChild() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;

private:
    pid_t m_pid = -1;
};

// Sets an environment variable for the object's life.
class CEnvironment {
public:
    // Keeps the earlier value, if any, so the destructor can restore it or unset a variable that
    // was not there before. Only the name pointer is stored, so the name must outlive the object,
    // as a string literal does.
    CEnvironment(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~CEnvironment() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }
    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A full path, because CChild runs it through execv.
constexpr const char* kPython = "/usr/bin/python3";

class UDisksOnPrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Missing tools skip the tests instead of failing them.
        if (::access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "no dbus-daemon";
        // A child Python imports both modules; a nonzero exit means one is missing.
        if (std::system((std::string(kPython) + " -c 'import dbus, gi' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "no python3-dbus or python3-gi for the stand-in service";
        const std::string address = "unix:path=" + folder.Path("bus");
        // --nofork keeps the daemon as the child itself, so CChild can end it. --address gives it
        // its own socket in the temp folder.
        daemon = std::make_unique<CChild>(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                                                   "--nopidfile", "--address=" + address});
        // Waits up to 200 × 20 ms = 4 s for the socket file to appear before starting the service.
        for (int i = 0; i < 200 && ::access(folder.Path("bus").c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The service gets the bus address, the mount point to report, and a file where it logs
        // the calls it receives; EjectUnmountsThenPowersOff reads that file.
        service = std::make_unique<CChild>(std::vector<std::string>{
            kPython, RC_FAKE_UDISKS, address, "/media/op/STICK 1", folder.Path("calls")});
        // From here the client under test reaches the private bus as its system bus.
        bus = std::make_unique<CEnvironment>("DBUS_SYSTEM_BUS_ADDRESS", address);
        // The service takes time to register, so listing is retried up to 300 × 30 ms = 9 s. The
        // first answer is kept in listed for the tests.
        for (int i = 0; i < 300 && !listed; ++i) {
            listed = UDisksRemovableDrives();
            if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        ASSERT_TRUE(listed) << "the stand-in service did not come up";
    }

    // Members go in reverse order: the variable is restored first, then the service and the daemon
    // are stopped, then the folder is removed.
    CTempFolder folder;
    std::unique_ptr<CChild> daemon, service;
    std::unique_ptr<CEnvironment> bus;
    std::optional<std::vector<RemovableDrive>> listed;
};

TEST_F(UDisksOnPrivateBus, ListsTheMountedStickNotTheFixedDisk) {
    ASSERT_EQ(listed->size(), 1u);
    const RemovableDrive& stick = listed->front();
    EXPECT_EQ(stick.mountPoint, "/media/op/STICK 1");
    EXPECT_EQ(stick.device, "/dev/sdb1");
    EXPECT_EQ(stick.label, "STICK 1");
    EXPECT_EQ(stick.fileSystem, "vfat");
    EXPECT_EQ(stick.size, 8ull << 30);
    EXPECT_EQ(stick.udisksBlock, "/org/freedesktop/UDisks2/block_devices/sdb1");
    EXPECT_EQ(stick.udisksDrive, "/org/freedesktop/UDisks2/drives/Stick");
}

TEST_F(UDisksOnPrivateBus, EjectUnmountsThenPowersOff) {
    ASSERT_EQ(listed->size(), 1u);
    const auto ejected = UDisksEject(listed->front());
    ASSERT_TRUE(ejected) << ejected.error().message;
    // The order in the log shows the unmount came before the power-off.
    EXPECT_EQ(ReadAll(folder.Path("calls")),
              "Unmount /org/freedesktop/UDisks2/block_devices/sdb1\n"
              "PowerOff /org/freedesktop/UDisks2/drives/Stick\n");
}

TEST_F(UDisksOnPrivateBus, ARefusedPowerOffCarriesTheServicesReason) {
    // A drive made by hand, not taken from the listing; the service refuses it, and its error text
    // must reach the message.
    RemovableDrive fixed;
    fixed.mountPoint = "/";
    fixed.udisksBlock = "/org/freedesktop/UDisks2/block_devices/sda1";
    fixed.udisksDrive = "/org/freedesktop/UDisks2/drives/Fixed";
    const auto ejected = UDisksEject(fixed);
    ASSERT_FALSE(ejected);
    EXPECT_NE(ejected.error().message.find("Not a removable drive"), std::string::npos) << ejected.error().message;
}

// No bus there: no answer, and the caller falls back to the mount table.
TEST(UDisksWithoutBus, GivesNoList) {
    CTempFolder folder;
    // No socket exists at that path in a fresh temp folder, so connecting fails.
    CEnvironment bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + folder.Path("none"));
    EXPECT_FALSE(UDisksRemovableDrives());
}

}  // namespace
