#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/os/file_lock.h"
#include "platform/os/single_instance.h"
#include "tests/platform/os/child_process.h"
#include "tests/support/temp_dir.h"

namespace platform::os {
namespace {

using tessera::test::ChildProcess;
using tessera::test::readFileBytes;
using tessera::test::TempDir;

TEST(FileLock, SecondHolderIsRefusedAndTheFileIsNeverCut) {
    TempDir temp;
    const std::string path = temp.write("game.log", "running game's lines\r\n");
    FileLock first, second;
    ASSERT_EQ(first.tryAcquire(path), FileLock::Result::Acquired);
    EXPECT_EQ(second.tryAcquire(path), FileLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(readFileBytes(path), "running game's lines\r\n");
    first.release();
    EXPECT_EQ(second.tryAcquire(path), FileLock::Result::Acquired);
    EXPECT_EQ(FileLock().tryAcquire(temp.file("no/folder/x.lock")), FileLock::Result::Unavailable);
}

// A lock file that means nothing without its holder goes with the lock; a file opened before
// it went is never locked again, so two holders never share a name.
TEST(FileLock, ReleaseAndRemoveLeavesNoFileAndTheNextHolderLocksAFreshOne) {
    TempDir temp;
    const std::string path = temp.file("game.lock");
    FileLock first, next;
    ASSERT_EQ(first.tryAcquire(path), FileLock::Result::Acquired);
    first.releaseAndRemove();
    EXPECT_FALSE(first.held());
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    first.releaseAndRemove();  // nothing held: nothing removed
    ASSERT_EQ(next.tryAcquire(path), FileLock::Result::Acquired);
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(FileLock().tryAcquire(path), FileLock::Result::HeldElsewhere);
    next.release();
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
}

TEST(SingleInstance, ReleaseRemovesTheLockAndTheSocket) {
    TempDir temp;
    setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
    {
        SingleInstance instance;
        ASSERT_EQ(instance.acquire("PELLAM_MSW_WINDOW_CLASS_game"), SingleInstance::Result::First);
        EXPECT_EQ(access(temp.file("PELLAM_MSW_WINDOW_CLASS_game.lock").c_str(), F_OK), 0);
    }
    for (const char* left :
         {"PELLAM_MSW_WINDOW_CLASS_game.lock", "PELLAM_MSW_WINDOW_CLASS_game.sock"})
        EXPECT_NE(access(temp.file(left).c_str(), F_OK), 0) << left;
    SingleInstance again;
    EXPECT_EQ(again.acquire("PELLAM_MSW_WINDOW_CLASS_game"), SingleInstance::Result::First);
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(SingleInstance, HolderInAnotherProcessRefusesAndReceivesTheRaiseRequest) {
    TempDir temp;
    setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
    ChildProcess holder([](int in, int out) {
        SingleInstance instance;
        if (instance.acquire("PELLAM_MSW_WINDOW_CLASS_game") != SingleInstance::Result::First)
            return 1;
        const char ready = instance.takeRaiseRequests() ? 'x' : 'L';  // nothing pending yet
        if (!ChildProcess::writeByte(out, ready) || ChildProcess::readByte(in) != 'S') return 2;
        const char raised = instance.takeRaiseRequests() ? 'R' : 'N';
        return ChildProcess::writeByte(out, raised) && ChildProcess::readByte(in) == 'Q' ? 0 : 3;
    });
    ASSERT_EQ(holder.read(), 'L');
    SingleInstance second;
    EXPECT_EQ(second.acquire("PELLAM_MSW_WINDOW_CLASS_game"),
              SingleInstance::Result::AlreadyRunning);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.holderProcess(), holder.pid());
    // The request is complete once acquire returns: the holder's next look finds it.
    holder.write('S');
    EXPECT_EQ(holder.read(), 'R');
    holder.write('Q');
    EXPECT_EQ(holder.wait(), 0);
    // The lock ended with the holder's process; a socket file it left does not matter.
    EXPECT_EQ(second.acquire("PELLAM_MSW_WINDOW_CLASS_game"), SingleInstance::Result::First);
    EXPECT_FALSE(second.takeRaiseRequests());
    unsetenv("XDG_RUNTIME_DIR");
}

// The holder writes its process id into the lock for people to read, but a second start asks
// the kernel which process holds the lock: whatever the file says (a crashed run's id, which
// may be another program's now, or nothing yet) names no one.
TEST(SingleInstance, SecondStartNamesTheProcessThatHoldsTheLockWhateverTheFileSays) {
    TempDir temp;
    setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
    ChildProcess holder([](int in, int out) {
        SingleInstance instance;
        if (instance.acquire("game") != SingleInstance::Result::First) return 1;
        return ChildProcess::writeByte(out, 'L') && ChildProcess::readByte(in) == 'Q' ? 0 : 2;
    });
    ASSERT_EQ(holder.read(), 'L');
    EXPECT_EQ(readFileBytes(temp.file("game.lock")), std::to_string(holder.pid()) + "\n");
    for (const char* content : {"4321\n", "", "43a1\n", "99999999999\n"}) {
        SCOPED_TRACE(content);
        std::ofstream(temp.file("game.lock"), std::ios::binary | std::ios::trunc) << content;
        SingleInstance second;
        EXPECT_EQ(second.acquire("game"), SingleInstance::Result::AlreadyRunning);
        EXPECT_EQ(second.holderProcess(), holder.pid());
    }
    holder.write('Q');
    EXPECT_EQ(holder.wait(), 0);
    unsetenv("XDG_RUNTIME_DIR");
}

// A second acquire in the holding process never opens the lock file (closing it would drop the
// process's lock): it names this process, and the lock still holds against other processes.
TEST(SingleInstance, ASecondAcquireInTheHoldingProcessNamesItAndKeepsTheLock) {
    TempDir temp;
    setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
    SingleInstance first, second;
    ASSERT_EQ(first.acquire("game"), SingleInstance::Result::First);
    EXPECT_EQ(second.acquire("game"), SingleInstance::Result::AlreadyRunning);
    EXPECT_EQ(second.holderProcess(), getpid());
    EXPECT_TRUE(first.takeRaiseRequests());
    const pid_t self = getpid();
    ChildProcess other([self](int, int) {
        SingleInstance instance;
        return instance.acquire("game") == SingleInstance::Result::AlreadyRunning &&
                       instance.holderProcess() == self
                   ? 0
                   : 1;
    });
    EXPECT_EQ(other.wait(), 0);
    first.release();
    EXPECT_EQ(second.acquire("game"), SingleInstance::Result::First);
    unsetenv("XDG_RUNTIME_DIR");
}

// A child that the holder forks without a new program (SDL's message box) shares none of the
// lock: once the holder dies under the box, the next start runs although the box still shows.
TEST(SingleInstance, AChildForkedByTheHolderNeverKeepsTheLock) {
    TempDir temp;
    setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
    ChildProcess holder([](int in, int out) {
        SingleInstance instance;
        if (instance.acquire("game") != SingleInstance::Result::First) return 1;
        const pid_t box = fork();
        if (box < 0) return 2;
        if (box == 0) _exit(ChildProcess::readByte(in) == 'Q' ? 0 : 3);
        const std::string id = std::to_string(box) + "\n";
        if (write(out, id.data(), id.size()) != static_cast<ssize_t>(id.size())) return 4;
        // Killed under the box: nothing is released, the files stay.
        raise(SIGKILL);
        return 5;
    });
    std::string id;
    for (char c = holder.read(); c != 0 && c != '\n'; c = holder.read()) id += c;
    ASSERT_EQ(holder.wait(), -1);
    ASSERT_EQ(access(temp.file("game.lock").c_str(), F_OK), 0);
    const pid_t box = static_cast<pid_t>(std::atoi(id.c_str()));
    ASSERT_GT(box, 0);
    EXPECT_EQ(kill(box, 0), 0) << "the box child should still run";
    SingleInstance next;
    EXPECT_EQ(next.acquire("game"), SingleInstance::Result::First);
    holder.write('Q');
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(SingleInstance, NamesStayInsideThePrivateRuntimeFolder) {
    TempDir temp;
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", temp.path().c_str(), 1);
    const std::string folder = temp.path() + "/tessera-" + std::to_string(getuid());
    EXPECT_EQ(runtimeFolder(), folder);
    struct stat status {};
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    SingleInstance instance;
    EXPECT_EQ(instance.acquire("../escape/name"), SingleInstance::Result::First);
    EXPECT_EQ(access((folder + "/.._escape_name.lock").c_str(), F_OK), 0);
    instance.release();
    unsetenv("TMPDIR");
}

}  // namespace
}  // namespace platform::os
