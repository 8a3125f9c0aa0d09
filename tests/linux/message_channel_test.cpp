#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/system.h"

namespace zeb {
namespace {

// Reads everything until the writers are gone.
std::string drain(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
}

// In a child process standing in for the host: takes the channel, answers on it, and starts a
// helper process that prints to its standard output, the way a web view's helper might.
TEST(MessageChannel, ChildProcessesCannotWriteIntoTheChannel) {
    int in[2], out[2], err[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    pid_t host = ::fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        auto channel = system_take_message_channel();
        char request[4];
        bool read = std::fread(request, 1, sizeof request, channel.in) == sizeof request;
        int helper = std::system("echo helper-noise");
        bool wrote = std::fwrite("\x02\x00\x00\x00{}", 1, 6, channel.out) == 6 &&
                     std::fflush(channel.out) == 0;
        std::_Exit(read && helper == 0 && wrote ? 0 : 1);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ASSERT_EQ(::write(in[1], "ping", 4), 4);
    ::close(in[1]);
    std::string frames = drain(out[0]);
    std::string errors = drain(err[0]);
    int status = 0;
    ::waitpid(host, &status, 0);

    EXPECT_EQ(frames, std::string("\x02\x00\x00\x00{}", 6));
    EXPECT_NE(errors.find("helper-noise"), std::string::npos);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zeb
