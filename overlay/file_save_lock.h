#pragma once

// Saves of one file by several game processes take turns, so that none replaces bytes it has
// not judged: each save holds `<file>.lock`, which no other process can hold at the same time.
// The system lets go of it when the process ends, also when it is killed, and the lock file is
// gone once nobody holds it.

#include <filesystem>

namespace Zo::KV9RudiVeruv {

class FileSaveLock {
public:
    // Waits while another process holds it. Throws std::runtime_error, naming the lock file and
    // the reason, when it cannot be made or stays held for seconds.
    explicit FileSaveLock(const std::filesystem::path& file);
    ~FileSaveLock();
    FileSaveLock(const FileSaveLock&) = delete;
    FileSaveLock& operator=(const FileSaveLock&) = delete;

private:
    std::filesystem::path m_path;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_descriptor = -1;
#endif
};

}  // namespace Zo::KV9RudiVeruv
