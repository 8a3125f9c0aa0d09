#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/linux/xdg_dirs.h"
#include "platform/system.h"

namespace zeb {

namespace {

// A variable that is set to something; an empty value counts as unset.
std::optional<std::string> non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

Failure errno_failure() {
    return system_error_text(errno);
}

// Writes all bytes, going on after interruptions and short writes.
Failure write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno_failure();
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return std::nullopt;
}

Failure write_and_close(int fd, std::string_view bytes) {
    Failure failure = write_all(fd, bytes);
    if (::close(fd) != 0 && !failure) failure = errno_failure();
    return failure;
}

}  // namespace

// $XDG_RUNTIME_DIR belongs to the user alone (mode 0700); the shared folders come after it.
std::optional<std::filesystem::path> system_temp_dir() {
    if (auto runtime = non_empty_env("XDG_RUNTIME_DIR")) return std::filesystem::path(*runtime);
    if (auto tmp = non_empty_env("TMPDIR")) return std::filesystem::path(*tmp);
    return std::filesystem::path("/tmp");
}

Expected<std::filesystem::path> system_user_data_dir() {
    return xdg::base_dir("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

Expected<std::string> system_executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return Expected<std::string>::fail(system_error_text(error.value()));
    return Expected<std::string>::ok(path.string());
}

std::optional<std::string> system_env(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

uint32_t system_process_id() {
    return static_cast<uint32_t>(::getpid());
}

int64_t system_now_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec < 0) return 0;
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Folders we create hold the user's configuration: private to the user (0700). Folders that
// exist already keep their mode.
Failure system_create_dirs(const std::filesystem::path& dir) {
    std::filesystem::path so_far;
    for (const auto& part : dir) {
        so_far /= part;
        if (::mkdir(so_far.c_str(), 0700) == 0) continue;
        const int mkdir_error = errno;
        struct stat info {};
        if (::stat(so_far.c_str(), &info) != 0) return system_error_text(mkdir_error);
        if (!S_ISDIR(info.st_mode)) return system_error_text(ENOTDIR);
    }
    return std::nullopt;
}

// The new content goes to a temporary file in the same folder, which then replaces the file in
// one rename: a reader sees the old or the new content, never a part, and a failed write leaves
// the old file as it was.
Failure system_write_file(const std::filesystem::path& file, std::string_view bytes) {
    std::string temporary = file.string() + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno_failure();
    Failure failure;
    if (::fchmod(fd, 0644) != 0) failure = errno_failure();
    if (!failure) failure = write_all(fd, bytes);
    if (!failure && ::fsync(fd) != 0) failure = errno_failure();
    if (::close(fd) != 0 && !failure) failure = errno_failure();
    if (!failure && ::rename(temporary.c_str(), file.c_str()) != 0) failure = errno_failure();
    if (failure) ::unlink(temporary.c_str());
    return failure;
}

Failure system_remove_file(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0) return errno_failure();
    return std::nullopt;
}

// Private to the user and never through a link: in a shared temporary folder another user could
// otherwise plant a link that makes us write elsewhere. The open never waits (a planted FIFO
// would otherwise hold us before the first frame), and only a regular file of our own with a
// single name is written: not a FIFO or device, not another user's file (even a world-writable
// one), not a hard link to a file that lives elsewhere.
Failure system_append_file(const std::filesystem::path& file, std::string_view bytes) {
    int fd = ::open(file.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return errno_failure();
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        Failure failure = errno_failure();
        ::close(fd);
        return failure;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1) {
        ::close(fd);
        return system_error_text(EPERM);
    }
    return write_and_close(fd, bytes);
}

namespace {

// Moves the stream to a descriptor that closes on exec and points its old descriptor at
// `replacement`, which is what child processes inherit; keeps the stream where that fails.
std::FILE* move_stream(std::FILE* stream, int replacement, const char* mode) {
    int old_fd = ::fileno(stream);
    int moved = ::fcntl(old_fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return stream;
    std::FILE* file = ::fdopen(moved, mode);
    if (file == nullptr) {
        ::close(moved);
        return stream;
    }
    if (::dup2(replacement, old_fd) < 0) {
        std::fclose(file);
        return stream;
    }
    return file;
}

}  // namespace

// Standard streams carry bytes unchanged here already.
MessageChannel system_take_message_channel() {
    std::signal(SIGPIPE, SIG_IGN);
    MessageChannel channel{stdin, stdout};
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        channel.in = move_stream(stdin, null, "rb");
        ::close(null);
    }
    channel.out = move_stream(stdout, STDERR_FILENO, "wb");
    return channel;
}

std::string system_error_text(int code) {
    return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace zeb
