#pragma once

// The Output log's file: every game that names it appends to it, so that neither a later start
// nor a second game process writing to it at the same time takes the lines of another.

#include <filesystem>
#include <memory>
#include <streambuf>
#include <string>

namespace Zo::KV9RudiVeruv {

// The file opened for appending, created when missing; null when it cannot be opened. Each
// write lands whole at the file's end, also while other processes append to it, and its line
// ends are those of the platform's text files (CR LF on Windows).
std::unique_ptr<std::streambuf> openAppendingFile(const std::filesystem::path& path);

// False when the file's last line has no line end (a write that a full disk cut short); true
// for a file that is missing or empty.
bool endsWithLineEnd(const std::filesystem::path& path);

// The line that marks where a game's lines begin: the local time and the process's id.
std::string gameStartLine();

}  // namespace Zo::KV9RudiVeruv
