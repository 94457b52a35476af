#include "bridge/replace_file.h"

#include "tests/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Tovek::KV9Lua;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testFolderPath("vellox-replace-file");
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A file of the given age.
    void leave(const std::string& name, std::chrono::minutes age) {
        std::ofstream(folder / name, std::ios::binary) << "left " << name;
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - age);
    }

    fs::path folder;
};

// What a killed save left beside its target goes at the next save, once no writer can still be
// busy with it; files of other names and other targets stay.
TEST_F(ReplaceFile, ASaveRemovesTheStaleTemporaryFilesOfItsTarget) {
    using std::chrono::minutes;
    const std::string killed = "game.cfg.0123456789abcdef.tmp";
    struct Left {
        std::string name;
        minutes age;
        bool removed;
    };
    const Left left[] = {
        {killed, minutes(11), true},
        {"game.cfg.fedcba9876543210.tmp", minutes(60 * 24 * 30), true},
        {"game.cfg.00000000000000ff.tmp", minutes(0), false},  // another writer's, being written
        {"game.cfg.00000000000000fe.tmp", minutes(9), false},
        {"game.cfg.0123456789abcde.tmp", minutes(60), false},    // 15 digits
        {"game.cfg.0123456789abcdefa.tmp", minutes(60), false},  // 17 digits
        {"game.cfg.0123456789abcdeg.tmp", minutes(60), false},
        {"game.cfg.0123456789abcdef.tmp.old", minutes(60), false},
        {"game.cfg.unreadable-1", minutes(60), false},
        {"other.cfg.0123456789abcdef.tmp", minutes(60), false},  // another target's
        {"xgame.cfg.0123456789abcdef.tmp", minutes(60), false},
    };
    for (const Left& file : left) leave(file.name, file.age);
    // A folder is no file of ours. (Windows' C runtime may not set a folder's time.)
    fs::create_directory(folder / "game.cfg.1111111111111111.tmp");
    std::error_code ignored;
    fs::last_write_time(folder / "game.cfg.1111111111111111.tmp",
                        fs::file_time_type::clock::now() - minutes(60), ignored);

    replaceFileContents(folder / "game.cfg", "new");

    std::vector<std::string> expected = {"game.cfg", "game.cfg.1111111111111111.tmp"};
    for (const Left& file : left) {
        if (!file.removed) expected.push_back(file.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(folder), expected);
    EXPECT_EQ(readFile(folder / "game.cfg"), "new");
}

#ifdef _WIN32
// On Windows a file that a writer holds open cannot be removed: however old it looks, it stays.
TEST_F(ReplaceFile, AnOldTemporaryFileThatIsStillOpenStays) {
    const std::string open = "game.cfg.0123456789abcdef.tmp";
    leave(open, std::chrono::minutes(60));
    std::ofstream writer(folder / open, std::ios::binary | std::ios::app);
    ASSERT_TRUE(writer.is_open());

    replaceFileContents(folder / "game.cfg", "new");

    writer << " and more";
    writer.close();
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"game.cfg", open}));
    EXPECT_EQ(readFile(folder / open), "left " + open + " and more");
}
#endif

TEST_F(ReplaceFile, ATargetWithoutAFolderPartIsCleanedBesideInTheWorkingFolder) {
    leave("game.cfg.0123456789abcdef.tmp", std::chrono::minutes(60));
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    replaceFileContents("game.cfg", "new");
    fs::current_path(before);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"game.cfg"});
}

}  // namespace
