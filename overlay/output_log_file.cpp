#include "overlay/output_log_file.h"

#include <boost/format.hpp>

#include <cstddef>
#include <ctime>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace Zo::KV9RudiVeruv {

namespace {

// A stream buffer without a buffer of its own: each text goes to the file in one write, and a
// single character is a text of one.
class UnbufferedFile : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
};

#ifdef _WIN32
// A handle with the right to append only: Windows then puts every write at the file's end. Wine
// seeks to the end and then writes, so two processes could write over each other's line
// there: each write holds a lock that every writer of this kind takes, on a byte far past any
// real end of the file, which no reader of the file meets.
class AppendingFile : public UnbufferedFile {
public:
    explicit AppendingFile(HANDLE file) : m_file(file) {}
    ~AppendingFile() override { CloseHandle(m_file); }
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;

protected:
    // The text with CR LF line ends in one write. Returns how much of the text went out, a line
    // end counting once both its bytes did.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(count) + 16);
        for (std::streamsize i = 0; i < count; ++i) {
            if (text[i] == '\n') bytes += '\r';
            bytes += text[i];
        }
        DWORD written = 0;
        OVERLAPPED lockPlace{};
        lockPlace.Offset = 0xFFFFFFFF;
        lockPlace.OffsetHigh = 0x7FFFFFFF;
        const bool locked = LockFileEx(m_file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockPlace);
        WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        if (locked) UnlockFileEx(m_file, 0, 1, 0, &lockPlace);
        if (written == bytes.size()) return count;
        std::streamsize taken = 0;
        for (std::size_t out = 0; taken < count; ++taken) {
            out += text[taken] == '\n' ? 2 : 1;
            if (out > written) break;
        }
        return taken;
    }

private:
    HANDLE m_file;
};
#else
// O_APPEND puts every write at the file's end in one step.
class AppendingFile : public UnbufferedFile {
public:
    explicit AppendingFile(int file) : m_file(file) {}
    ~AppendingFile() override { close(m_file); }
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::streamsize taken = 0;
        while (taken < count) {
            const ssize_t written =
                write(m_file, text + taken, static_cast<std::size_t>(count - taken));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;
            taken += written;
        }
        return taken;
    }

private:
    int m_file;
};
#endif

}  // namespace

std::unique_ptr<std::streambuf> openAppendingFile(const std::filesystem::path& path) {
#ifdef _WIN32
    // Others may read, append and remove the file meanwhile. Reading rights are for the lock.
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
#else
    const int file = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) return nullptr;
#endif
    return std::make_unique<AppendingFile>(file);
}

bool endsWithLineEnd(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file.is_open() || file.tellg() <= 0) return true;
    file.seekg(-1, std::ios::end);
    char last = '\n';
    file.get(last);
    return last == '\n';
}

std::string gameStartLine() {
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const auto process = static_cast<unsigned long>(getpid());
#endif
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    if (const std::tm* shared = std::localtime(&now)) local = *shared;  // the thread's own
#else
    localtime_r(&now, &local);
#endif
    char time[32] = "";
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
    return (boost::format("==== 游戏启动 %1% 进程 %2% ====") % time % process).str();
}

}  // namespace Zo::KV9RudiVeruv
