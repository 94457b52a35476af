/*
 * Tests the pointers cache file: how the configuration chooses its location, how loads and saves
 * go through it, how failures reach the log callback, and that a save replaces the file whole. A
 * page-aligned buffer inside this program stands in for game code; the fixture points two cache
 * entries into it, and changing a byte there makes a saved cache fail its check on load. Log lines
 * gather in a global vector through recordLog. The fixture removes its folder and the default
 * cache file before and after each test, so no test sees another's file.
 */
#include "bridge/cache_file.h"

#include "bridge/cache_cipher.h"
#include "bridge/wide_path.h"
#include "tests/test_folder.h"

#include <gtest/gtest.h>

#include <boost/dll/runtime_symbol_info.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>

#include <csignal>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

using namespace Tovek::KV9Lua;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Stands in for game code: it lies inside this program's image, and tests rewrite it.
alignas(4096) uint8_t fixture[4096];

// Cleared per test; recordLog appends each line the code under test logs.
std::vector<std::string> logged;
void recordLog(const char* line) { logged.emplace_back(line); }

std::string readFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

class CacheFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pattern is rewritten per test because one test flips a byte of it.
        for (std::size_t i = 0; i < sizeof fixture; ++i) fixture[i] = static_cast<uint8_t>(i * 7);
        logged.clear();
        // The default file lies beside the program, so a file left by an earlier run would change
        // what loads.
        fs::remove(defaultCachePath());
        folder = testFolderPath("vellox-cache");
        fs::create_directories(folder);
        // Entries point at offsets 1000 and 3000 of the fixture.
        cache.set(0, reinterpret_cast<uintptr_t>(fixture + 1000));
        cache.set(1, reinterpret_cast<uintptr_t>(fixture + 3000));
    }
    void TearDown() override {
        fs::remove_all(folder);
        fs::remove(defaultCachePath());
    }

    // The path is written as UTF-8, as the configuration holds it.
    static json configWithPath(const fs::path& path) {
        return json{{"cache", {{"filePath", utf8FromPath(path)}}}};
    }

    fs::path folder;
    PointersCache cache;
};

TEST(CacheFile, ConfigSelectsTheCacheLocation) {
    const json inline_ = json::array({"iv", "ciphertext"});
    struct Case {
        json config;
        CacheLocation expected;
    };
    // A missing "cache" gives the default file; a null cache or null filePath gives no file; a
    // value wins over filePath unless it is null; invalid UTF-8 bytes in a path are dropped.
    const Case cases[] = {
        {json::object(), DefaultCacheFile{}},
        {json{{"cache", nullptr}}, NoCacheFile{}},
        {json{{"cache", {{"filePath", nullptr}}}}, NoCacheFile{}},
        {json{{"cache", {{"filePath", "x"}}}}, fs::path(u8"x")},
        {json{{"cache", {{"value", inline_}}}}, CacheLocation{std::in_place_type<json>, inline_}},
        {json{{"cache", {{"value", inline_}, {"filePath", "x"}}}},
         CacheLocation{std::in_place_type<json>, inline_}},
        {json{{"cache", {{"value", nullptr}, {"filePath", "x"}}}}, fs::path(u8"x")},
        {json{{"cache", {{"filePath", "caf\xC3\xA9/\xE2\x82\xAC.cache"}}}},
         fs::path(u8"caf\u00E9/\u20AC.cache")},
        {json{{"cache", {{"filePath", "a\xFF" "b\xC3"}}}}, fs::path(u8"ab")},  // invalid, then cut
    };
    for (const Case& c : cases) {
        // The replace handler keeps invalid UTF-8 in a config from throwing while it is dumped for
        // the trace.
        SCOPED_TRACE(c.config.dump(-1, ' ', false, json::error_handler_t::replace));
        const CacheLocation location = readCacheConfig(c.config);
        // Comparing the variant's index first keeps the get calls below from throwing on a
        // different alternative.
        ASSERT_EQ(location.index(), c.expected.index());
        if (const auto* path = std::get_if<fs::path>(&location)) {
            EXPECT_EQ(path->u8string(), std::get<fs::path>(c.expected).u8string());
        }
        if (const auto* value = std::get_if<json>(&location)) {
            EXPECT_EQ(*value, std::get<json>(c.expected));
        }
    }
}

// Each bad config must throw the same message from readCacheConfig and from a save, but only be
// logged by a load.
TEST(CacheFile, InvalidConfigsFailLoudlyOnSaveAndAreLoggedOnLoad) {
    struct Case {
        json config;
        std::string error;
    };
    const Case cases[] = {
        {json{{"cache", json::object()}}, "invalid config"},
        {json{{"cache", "text"}}, "invalid config"},
        {json{{"cache", {{"filePath", 5}}}},
         "[json.exception.type_error.302] type must be string, but is number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.dump());
        logged.clear();
        std::string error = "no error";
        try {
            readCacheConfig(c.config);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);

        error = "no error";
        try {
            // A save with a bad config throws before writing anything and logs nothing.
            savePointersCache(c.config, PointersCache(), recordLog);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(logged.empty());

        EXPECT_TRUE(loadPointersCache(c.config, recordLog).entries().empty());
        // The load logs its heading and the exception's text as two separate lines, and returns an
        // empty cache.
        EXPECT_EQ(logged, (std::vector<std::string>{"Failed to load pointers cache: ", c.error}));
    }
}

TEST(CacheFile, DefaultPathIsThisModuleWithDllCacheExtension) {
    // The tests link the plug-in's code into the program itself. A Linux program started by a
    // relative path ("bin/x", "./x") knows its own file by that path: only the canonical forms
    // compare. scripts/test starts the native tests that way too.
    const fs::path expected = fs::path(boost::dll::program_location()).replace_extension(".dll.cache");
    // Both sides are made canonical, so a program started by a relative path still compares equal.
    EXPECT_EQ(fs::weakly_canonical(defaultCachePath()), fs::weakly_canonical(expected));
}

TEST_F(CacheFileTest, MissingConfiguredFileIsLoggedAndTheSaveCreatesIt) {
    const fs::path file = folder / u8"pointers-\u00FC.dll.cache";
    const json config = configWithPath(file);

    // A configured file that is missing is an error: its empty text fails to parse and is logged.
    EXPECT_TRUE(loadPointersCache(config, recordLog).entries().empty());
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "Failed to load pointers cache: ");
    // rfind with position 0 checks that the line starts with the parse error's tag.
    EXPECT_EQ(logged[1].rfind("[json.exception.parse_error.101]", 0), 0u) << logged[1];

    savePointersCache(config, cache, recordLog);
    const std::string text = readFile(file);
    // The saved text equals its own compact dump, so it holds no added whitespace.
    EXPECT_EQ(text, json::parse(text).dump());  // compact, no final line break
    EXPECT_EQ(text.find_first_of(" \r\n"), std::string::npos);

    logged.clear();
    EXPECT_EQ(loadPointersCache(config, recordLog).entries(), cache.entries());
    EXPECT_TRUE(logged.empty());
}

// Unlike a configured path, a missing default file is no error and logs nothing.
TEST_F(CacheFileTest, MissingDefaultFileIsNoErrorAndTheSaveCreatesIt) {
    const json config = json::object();
    EXPECT_TRUE(loadPointersCache(config, recordLog).entries().empty());
    EXPECT_TRUE(logged.empty());

    savePointersCache(config, cache, recordLog);
    ASSERT_TRUE(fs::exists(defaultCachePath()));
    EXPECT_EQ(loadPointersCache(config, recordLog).entries(), cache.entries());
    EXPECT_TRUE(logged.empty());
}

TEST_F(CacheFileTest, EverySaveRewritesTheFileAndBothVersionsLoad) {
    const fs::path file = folder / "pointers.dll.cache";
    const json config = configWithPath(file);

    savePointersCache(config, cache, recordLog);
    const std::string first = readFile(file);
    savePointersCache(config, cache, recordLog);
    const std::string second = readFile(file);

    // Two saves of the same cache give different bytes, yet both load to the same entries.
    EXPECT_NE(first, second);
    for (const std::string& text : {first, second}) {
        // Each text is loaded as an inline value, so only the saved bytes are tested, not the
        // file.
        const json inlined = json{{"cache", {{"value", json::parse(text)}}}};
        EXPECT_EQ(loadPointersCache(inlined, recordLog).entries(), cache.entries());
    }
    EXPECT_TRUE(logged.empty());
}

TEST_F(CacheFileTest, ChangedGameCodeEmptiesTheCacheSilently) {
    const fs::path file = folder / "pointers.dll.cache";
    const json config = configWithPath(file);
    savePointersCache(config, cache, recordLog);

    // Changing one byte at the first entry's address makes the loaded cache empty without a log
    // line.
    fixture[1000] ^= 0x01;
    EXPECT_TRUE(loadPointersCache(config, recordLog).entries().empty());
    EXPECT_TRUE(logged.empty());
}

TEST_F(CacheFileTest, AlteredFileIsLoggedAndGivesAnEmptyCache) {
    const json file = cache.toJson();
    // The file's second element is the sealed bytes in base64url; its last byte is flipped and the
    // text encoded again.
    std::vector<uint8_t> sealed = decodeBase64Url(file[1].get<std::string>());
    sealed.back() ^= 0x01;  // inside the tag
    const json config = json{{"cache", {{"value", json::array({file[0], encodeBase64Url(sealed)})}}}};

    EXPECT_TRUE(loadPointersCache(config, recordLog).entries().empty());
    // The verification failure is logged as the heading and the filter's message.
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "Failed to load pointers cache: ",
                          "HashVerificationFilter: message hash or MAC not valid"}));
}

TEST_F(CacheFileTest, InlineValueLoadsButCannotBeSaved) {
    const json config = json{{"cache", {{"value", cache.toJson()}}}};
    EXPECT_EQ(loadPointersCache(config, recordLog).entries(), cache.entries());
    EXPECT_TRUE(logged.empty());

    std::string error = "no error";
    try {
        savePointersCache(config, cache, recordLog);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    // An inline value has no path, so a save throws rather than writing anywhere.
    EXPECT_EQ(error, "serialization of PointersCache with no path provided is not implemented yet");
}

TEST_F(CacheFileTest, NoFileConfigsNeitherReadNorWrite) {
    // Both configs that mean "no file" must neither read nor write.
    for (const json& config : {json{{"cache", nullptr}}, json{{"cache", {{"filePath", nullptr}}}}}) {
        SCOPED_TRACE(config.dump());
        EXPECT_TRUE(loadPointersCache(config, recordLog).entries().empty());
        EXPECT_NO_THROW(savePointersCache(config, cache, recordLog));
    }
    EXPECT_TRUE(logged.empty());
    // The save under a no-file config must not fall back to the default file.
    EXPECT_FALSE(fs::exists(defaultCachePath()));
}

// The files in the folder, by name.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(utf8FromPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

#ifdef __linux__
// Writes past the given size fail (EFBIG) while it lives, as they would on a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of ending the
    // process; the earlier handler is kept for the destructor.
    explicit FileSizeLimit(rlim_t bytes) : m_signal(std::signal(SIGXFSZ, SIG_IGN)) {
        // Only the soft limit is lowered; the saved limits are restored on destruction, before the
        // signal handler.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_signal)(int);
};
#endif

#ifdef _WIN32
// Another program's handle on the file, as an editor, a virus scanner or a second game holds it.
std::shared_ptr<void> holdOpen(const fs::path& file, DWORD share) {
    // Opens the existing file for reading with the given share mode, as another program's handle
    // would.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    // CloseHandle runs when the last owner lets go, after the save under test.
    return std::shared_ptr<void>(handle, CloseHandle);
}
#endif

// A save that cannot write the file says so in two lines and leaves the old file as it was.
TEST_F(CacheFileTest, ASaveReplacesTheWholeFileOrSaysWhyItLeftTheOldOne) {
    const fs::path file = folder / "pointers.dll.cache";
    const std::string old = "the old file";
    const auto oldFile = [&] { std::ofstream(file, std::ios::binary) << old; };
    struct Case {
        const char* what;
        fs::path target;
        // Sets the folder up; what it returns is held while the save runs.
        std::function<std::shared_ptr<void>()> arrange;
        // Compared as a prefix, since the system's own wording follows it.
        std::string reason;  // the start of the logged reason, empty when the save succeeds
    };
    // The held-open cases exist only on Windows, where another program's handle can stop a
    // replace.
    const std::vector<Case> cases = {
        {"no file yet", file, [] { return nullptr; }, ""},
        {"an old file", file, [&] { oldFile(); return nullptr; }, ""},
        {"a folder in the file's place", file,
         [&] { fs::create_directories(file / "inside"); return nullptr; },
         "cannot replace " + utf8FromPath(file) + ": "},
        {"a folder that does not exist", folder / "missing" / "pointers.dll.cache",
         [] { return nullptr; },
         "cannot create " + utf8FromPath(folder / "missing" / "pointers.dll.cache") + "."},
#ifdef _WIN32
        {"a file held open for reading, sharing reading", file,
         [&] { oldFile(); return holdOpen(file, FILE_SHARE_READ); },
         "cannot replace " + utf8FromPath(file) + ": "},
        {"a file held open for reading, sharing reading and writing", file,
         [&] { oldFile(); return holdOpen(file, FILE_SHARE_READ | FILE_SHARE_WRITE); },
         "cannot replace " + utf8FromPath(file) + ": "},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so one case's file or folder cannot sway the next.
        fs::remove_all(folder);
        fs::create_directories(folder);
        logged.clear();
        // The lambda's scope holds the arranged state only while the save runs and releases it
        // before the checks read the file; the folder is listed after arranging, so it holds what
        // arrange made.
        const auto beforeFiles = [&] {
            const std::shared_ptr<void> held = c.arrange();
            const auto files = filesIn(folder);
            EXPECT_NO_THROW(savePointersCache(configWithPath(c.target), cache, recordLog));
            return files;
        }();
        if (c.reason.empty()) {
            EXPECT_TRUE(logged.empty());
            // A good save leaves the file alone beside nothing, so no temporary file stays.
            EXPECT_EQ(filesIn(folder), std::vector<std::string>{"pointers.dll.cache"});
            EXPECT_EQ(loadPointersCache(configWithPath(c.target), recordLog).entries(),
                      cache.entries());
        } else {
            ASSERT_EQ(logged.size(), 2u);
            EXPECT_EQ(logged[0], "Failed to save pointers cache: ");
            EXPECT_EQ(logged[1].substr(0, c.reason.size()), c.reason) << logged[1];
            EXPECT_EQ(filesIn(folder), beforeFiles);  // nothing left behind, nothing taken away
            // Only a case with a regular file in place has old text to compare.
            if (fs::is_regular_file(c.target)) EXPECT_EQ(readFile(c.target), old);
        }
    }
}

#ifdef __linux__
TEST_F(CacheFileTest, AWriteThatFailsIsLoggedAndLeavesTheOldFile) {
    const fs::path file = folder / "pointers.dll.cache";
    const std::string old = "the old file";
    std::ofstream(file, std::ios::binary) << old;
    {
        // Sixteen bytes is far less than the cache's text, so the write fails part-way.
        const FileSizeLimit full(16);  // the cache's text is far longer
        EXPECT_NO_THROW(savePointersCache(configWithPath(file), cache, recordLog));
    }
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "Failed to save pointers cache: ");
    const std::string reason = "cannot write " + utf8FromPath(file) + ".";
    EXPECT_EQ(logged[1].substr(0, reason.size()), reason);
    // The failed write names the temporary ".tmp" file, while the target keeps its old bytes.
    EXPECT_NE(logged[1].find(".tmp: File too large"), std::string::npos) << logged[1];
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"pointers.dll.cache"});
}
#endif

TEST_F(CacheFileTest, AReaderNeverSeesAHalfWrittenFile) {
    const fs::path file = folder / "pointers.dll.cache";
    const json config = configWithPath(file);
    savePointersCache(config, cache, recordLog);
    std::atomic<bool> saving{true};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    // Reads over and over while the saves run; a text that is not valid JSON counts as torn.
    std::thread reader([&] {
        while (saving) {
            {
                // On Windows an open can fail at the instant of the rename; that is no read.
                std::ifstream stream(file, std::ios::binary);
                if (stream.is_open()) {
                    ++reads;
                    const std::string text{std::istreambuf_iterator<char>(stream), {}};
                    if (!json::accept(text)) ++torn;
                }
            }
            // While it reads, Windows lets no rename replace the file: a start-up reads once.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::string error;
    try {
        constexpr int kSaves = 200;
        // The loop stops at the first torn read, since one is enough to fail the test.
        for (int save = 0; save < kSaves && torn == 0; ++save) savePointersCache(config, cache, recordLog);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    // Clearing the flag before the join lets the reader's loop end.
    saving = false;
    reader.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // With no read at all the test would prove nothing.
    EXPECT_GT(reads, 0);
    // No temporary file stays after two hundred saves.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"pointers.dll.cache"});
}

}  // namespace
