#include "overlay/file_save_lock.h"

#include "bridge/wide_path.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <thread>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Zo::KV9RudiVeruv {

using Tovek::KV9Lua::utf8FromPath;
namespace fs = std::filesystem;

namespace {

fs::path lockPathOf(const fs::path& file) {
    fs::path lock = file;
    lock += ".lock";
    return lock;
}

[[noreturn]] void throwLockError(const fs::path& lock, const std::error_code& error) {
    throw std::runtime_error("cannot lock " + utf8FromPath(lock) + ": " + error.message());
}

}  // namespace

#ifdef _WIN32

// Opened sharing nothing, so that a second opener fails until the holder closes it; deleted on
// that close.
FileSaveLock::FileSaveLock(const fs::path& file) : m_path(lockPathOf(file)) {
    constexpr int kAttempts = 1000;
    constexpr std::chrono::milliseconds kPause{5};
    for (int attempt = 1;; ++attempt) {
        m_handle = CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                               nullptr);
        if (m_handle != INVALID_HANDLE_VALUE) return;
        const DWORD error = GetLastError();
        // Access is denied to a lock file whose deletion is pending, but also where no file may
        // be made at all: only a lock file that is there is held.
        const bool held = error == ERROR_SHARING_VIOLATION ||
                          (error == ERROR_ACCESS_DENIED &&
                           GetFileAttributesW(m_path.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!held || attempt == kAttempts) {
            throwLockError(m_path,
                           std::error_code(static_cast<int>(error), std::system_category()));
        }
        std::this_thread::sleep_for(kPause);
    }
}

FileSaveLock::~FileSaveLock() { CloseHandle(m_handle); }

#else

// flock() on a file that the holder removes before it lets go: a waiter that then gets the lock
// of the removed file tries again on the path's new one.
FileSaveLock::FileSaveLock(const fs::path& file) : m_path(lockPathOf(file)) {
    for (;;) {
        m_descriptor = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_descriptor < 0) {
            throwLockError(m_path, std::error_code(errno, std::generic_category()));
        }
        if (::flock(m_descriptor, LOCK_EX) != 0) {
            const int error = errno;
            ::close(m_descriptor);
            throwLockError(m_path, std::error_code(error, std::generic_category()));
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(m_descriptor, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            return;
        }
        ::close(m_descriptor);
    }
}

FileSaveLock::~FileSaveLock() {
    ::unlink(m_path.c_str());
    ::close(m_descriptor);
}

#endif

}  // namespace Zo::KV9RudiVeruv
