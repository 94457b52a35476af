#pragma once

// Replacing a file's contents so that a reader never sees it half written and a failed write
// leaves the old file whole: the text goes to a temporary file of its own beside the target,
// flushed and closed, which then takes the target's place in one rename.

#include <filesystem>
#include <string_view>

namespace Tovek::KV9Lua {

// Throws std::runtime_error when the temporary file cannot be created or written, or the rename
// fails; the text names the file and the reason. The temporary file is then gone again and the
// target as it was. Before it writes, it removes the temporary files that earlier calls for the
// same target left behind when their process was killed, once they are old enough that no
// writer can still be busy with them.
void replaceFileContents(const std::filesystem::path& target, std::string_view text);

}  // namespace Tovek::KV9Lua
