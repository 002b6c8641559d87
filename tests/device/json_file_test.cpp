#include "device/json_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace kavulo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using namespace std::string_literals;

std::string FileBytes(const fs::path& p) { return ReadWholeFile(p).value_or("<missing>"); }

Json::Value SampleDocument() {
  Json::Value doc;
  doc["Device"][0]["LightInfo"]["SelectItem"] = 3;
  doc["Device"][0]["LightInfo"]["Red"] = 255;
  doc["Device"][1] = Json::Value();  // explicit: jsoncpp compares a gap unequal to a read-back null
  doc["Device"][2]["KeyList"].append(Json::Value(-1));
  doc["Device"][2]["KeyList"].append(Json::Value(70000));
  doc["name"] = "宏 ทดสอบ \"quoted\"\n second line";
  doc["ratio"] = 0.25;
  doc["empty"] = Json::Value(Json::objectValue);
  doc["list"] = Json::Value(Json::arrayValue);
  doc["flag"] = true;
  return doc;
}

TEST(JsonFileTest, UnusableFilesReadAsNullAndTellWhy) {
  TempDir dir;
  const std::string valid = FormatJsonFileText(SampleDocument());
  struct Case {
    const char* name;
    std::string content;
    JsonFileStatus status;
  } cases[] = {
      {"empty", "", JsonFileStatus::Empty},
      {"zero_first", std::string("\0{\"a\": 1}", 9), JsonFileStatus::Empty},
      {"syntax", "{\"a\": 1,, }", JsonFileStatus::Unparsable},
      {"truncated", valid.substr(0, valid.size() / 2), JsonFileStatus::Unparsable},
      {"bare_number", "42", JsonFileStatus::Unparsable},
      {"bare_text", "\"text\"", JsonFileStatus::Unparsable},
      {"bare_null", "null", JsonFileStatus::Unparsable},
      {"blanks", " \r\n ", JsonFileStatus::Unparsable},
      {"too_deep", std::string(5000, '[') + std::string(5000, ']'), JsonFileStatus::Unparsable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = dir.Write(c.name, c.content);
    JsonFileStatus status = JsonFileStatus::Ok;
    Json::Value v = ReadJsonFileEx(p, &status);
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(ReadJsonFile(p).isNull());
  }
  JsonFileStatus status = JsonFileStatus::Ok;
  EXPECT_TRUE(ReadJsonFileEx(dir / "absent.json", &status).isNull());
  EXPECT_EQ(status, JsonFileStatus::Missing);
  EXPECT_TRUE(ReadJsonFileEx(dir / "absent" / "below.json", &status).isNull());
  EXPECT_EQ(status, JsonFileStatus::Missing);
  EXPECT_TRUE(ReadJsonFileEx(dir.path(), &status).isNull());
  EXPECT_EQ(status, JsonFileStatus::Unreadable);
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(ReadJsonFileEx(dir / "pipe", &status).isNull());  // must not wait for a writer
  EXPECT_EQ(status, JsonFileStatus::Unreadable);
}

TEST(JsonFileTest, MissingAndEmptyFilesTraceThePath) {
  TempDir dir;
  fs::path empty = dir.Write("empty.json", "");
  TraceCapture capture;
  ReadJsonFile(dir / "absent.json");
  ReadJsonFile(empty);
  EXPECT_TRUE(capture.Contains((dir / "absent.json").string()));
  EXPECT_TRUE(capture.Contains(empty.string()));
  EXPECT_TRUE(capture.HasLine("device: readjsonFile 错误吗：：2"));  // ENOENT
  EXPECT_TRUE(capture.HasLine("device: readjsonFile 错误吗：：0"));
}

TEST(JsonFileTest, ObjectsArraysAndCommentsRead) {
  TempDir dir;
  Json::Value v = ReadJsonFile(dir.Write("c.json", "// saved\n{\"a\": [1, 2], /* x */ \"b\": \"ß\"}\n"));
  ASSERT_TRUE(v.isObject());
  EXPECT_EQ(v["a"][1].asInt(), 2);
  EXPECT_EQ(v["b"].asString(), "ß");
  EXPECT_TRUE(ReadJsonFile(dir.Write("a.json", "[null, 1]")).isArray());
  EXPECT_EQ(ReadFileText(dir.Write("z.bin", std::string("ab\0cd", 5))), "ab");
}

// Whatever reads is written so that it reads back as the same value; comments stay where they can.
TEST(JsonFileTest, ReadableFilesWithCommentsAreWrittenSoTheyReadBack) {
  TempDir dir;
  const struct {
    const char* name;
    std::string text;
    bool comments_kept;
  } cases[] = {
      {"line_comment_bare_cr", std::string("[9// \r]", 7), false},
      {"bare_cr_between_values", "[9,// \r10]", false},
      {"bare_cr_in_object", "{\"a\": 1 // x\r, \"b\": 2}", true},
      {"line_comment_crlf", "{\"a\": 1, // note\r\n\"b\": 2}", true},
      {"block_comment", "// saved\n{\"a\": [1, 2], /* x */ \"b\": \"\xC3\x9F\"}\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json::Value read = ReadJsonFile(dir.Write(c.name, c.text));
    ASSERT_FALSE(read.isNull());
    const fs::path out = dir / (std::string(c.name) + ".out");
    ASSERT_TRUE(WriteJsonFile(out, read));
    JsonFileStatus status = JsonFileStatus::Missing;
    const Json::Value back = ReadJsonFileEx(out, &status);
    EXPECT_EQ(status, JsonFileStatus::Ok) << FileBytes(out);
    EXPECT_EQ(back, read) << FileBytes(out);
    EXPECT_EQ(FileBytes(out).find("/"s) != std::string::npos, c.comments_kept) << FileBytes(out);
  }
}

TEST(JsonFileTest, RoundTripIsByteExactWithCrLfAndEmptyLastLine) {
  TempDir dir;
  fs::path p = dir / "profile.json";
  const Json::Value doc = SampleDocument();
  ASSERT_TRUE(WriteJsonFile(p, doc));
  const std::string first = FileBytes(p);
  EXPECT_EQ(first, FormatJsonFileText(doc));
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(first.substr(first.size() - 4), "\r\n\r\n");
  for (size_t i = 0; i < first.size(); ++i)
    if (first[i] == '\n') {
      ASSERT_TRUE(i > 0 && first[i - 1] == '\r') << "bare LF at " << i;
    }
  EXPECT_NE(first.find("\n   \"flag\" : true,"), std::string::npos);  // indented form

  Json::Value back = ReadJsonFile(p);
  EXPECT_EQ(back, doc);
  ASSERT_TRUE(WriteJsonFile(p, back));
  EXPECT_EQ(FileBytes(p), first);
}

TEST(JsonFileTest, WriteReplacesAnExistingFileWhole) {
  TempDir dir;
  fs::path p = dir.Write("settings.json", std::string(10000, 'x'));
  Json::Value small;
  small["a"] = 1;
  ASSERT_TRUE(WriteJsonFile(p, small));
  EXPECT_EQ(FileBytes(p), FormatJsonFileText(small));
}

TEST(JsonFileTest, WriteBelowARegularFileFailsAndCreatesNothing) {
  TempDir dir;
  fs::path blocker = dir.Write("blocker", "not a folder");
  Json::Value v;
  v["a"] = 1;
  EXPECT_FALSE(WriteJsonFile(blocker / "x.json", v));
  EXPECT_EQ(FileBytes(blocker), "not a folder");
}

// Which files lie in the folder: a failed write must leave no temporary file behind.
size_t FileCount(const fs::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(JsonFileTest, FailedWriteLeavesTheOldFileWhole) {
  // A file size limit stops the write half-way, also for root.
  TempDir dir;
  const std::string old_text = FormatJsonFileText(SampleDocument());
  fs::path p = dir.Write("krevo_gm.config", old_text);
  Json::Value big;
  for (int i = 0; i < 2000; ++i) big["List"].append("entry number " + std::to_string(i));

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit limited = saved;
  limited.rlim_cur = 4096;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool ok = WriteJsonFile(p, big);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(FileBytes(p), old_text);
  EXPECT_EQ(FileCount(dir.path()), 1u);
}

TEST(JsonFileTest, FailedWriteInReadOnlyFolderLeavesTheOldFileWhole) {
  TempDir dir;
  fs::path folder = dir.path() / "ro";
  fs::create_directories(folder);
  fs::path p = folder / "krevo_macro.config";
  { std::ofstream(p) << "{\"MacroInfo\": []}"; }
  test::RunAsUnprivilegedUser(dir.path(), [&] {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    Json::Value v;
    v["MacroInfo"][0]["Guid"] = "2019_07_05_09_03_08_042";
    EXPECT_FALSE(WriteJsonFile(p, v));
    fs::permissions(folder, fs::perms::owner_all);
  });
  EXPECT_EQ(FileBytes(p), "{\"MacroInfo\": []}");
  EXPECT_EQ(FileCount(folder), 1u);
}

// ---- The shared document ----

std::string Tagged(const std::string& tag) {
  Json::Value doc;
  doc["tag"] = tag;
  doc["Device"][0]["Red"] = tag == "aaaa" ? 1 : 2;
  return FormatJsonFileText(doc);
}

TEST(JsonDocumentTest, AnUnchangedFileIsParsedOnceAndEveryCopyIsTheCallersOwn) {
  TempDir dir;
  const fs::path p = dir.Write("game.json", Tagged("aaaa"));
  const auto first = ReadJsonDocument(p);
  EXPECT_EQ(ReadJsonDocument(p), first);
  Json::Value copy = ReadJsonFile(p);
  copy["tag"] = "changed by the caller";
  EXPECT_EQ((*ReadJsonDocument(p))["tag"].asString(), "aaaa");
  EXPECT_EQ(ReadJsonFile(p)["tag"].asString(), "aaaa");
  // More files than are kept: each still reads as itself.
  std::vector<fs::path> many;
  for (int i = 0; i < 40; ++i) many.push_back(dir.Write("f" + std::to_string(i) + ".json", Tagged(std::to_string(i))));
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 40; ++i) EXPECT_EQ((*ReadJsonDocument(many[i]))["tag"].asString(), std::to_string(i));
}

// Each change keeps the file's size, and most land within one tick of the file system's clock,
// so the stamp alone could miss them.
void ChangeTheFile(const fs::path& p, const std::function<void(const fs::path&)>& change,
                   JsonFileStatus expected_status, const std::string& expected_tag) {
  ASSERT_EQ((*ReadJsonDocument(p))["tag"].asString(), "aaaa");
  change(p);
  JsonFileStatus status = JsonFileStatus::Ok;
  EXPECT_EQ(ReadJsonFile(p)["tag"].asString(), expected_tag);
  EXPECT_EQ((*ReadJsonDocument(p, &status))["tag"].asString(), expected_tag);
  EXPECT_EQ(status, expected_status);
}

TEST(JsonDocumentTest, EveryWayOfChangingTheFileIsSeenAtOnce) {
  const std::string changed = Tagged("bbbb");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    JsonFileStatus status;
    std::string tag;
  } cases[] = {
      {"our writer",
       [](const fs::path& p) {
         Json::Value v;
         v["tag"] = "bbbb";
         ASSERT_TRUE(WriteJsonFile(p, v));
       },
       JsonFileStatus::Ok, "bbbb"},
      {"written in place", [&](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::trunc) << changed; },
       JsonFileStatus::Ok, "bbbb"},
      {"in place, modified time put back",
       [&](const fs::path& p) {
         struct stat before {};
         ASSERT_EQ(stat(p.c_str(), &before), 0);
         std::ofstream(p, std::ios::binary | std::ios::trunc) << changed;
         const struct timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
       },
       JsonFileStatus::Ok, "bbbb"},
      {"renamed over it", [&](const fs::path& p) { ASSERT_TRUE(AtomicWriteFile(p, changed)); }, JsonFileStatus::Ok,
       "bbbb"},
      {"removed", [](const fs::path& p) { fs::remove(p); }, JsonFileStatus::Missing, ""},
      {"broken", [&](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::trunc) << "{" + changed; },
       JsonFileStatus::Unparsable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ChangeTheFile(dir.Write("game.json", Tagged("aaaa")), c.change, c.status, c.tag);
  }
}

TEST(JsonDocumentTest, ABrokenFileIsNeverKeptSoItsRepairIsRead) {
  TempDir dir;
  const fs::path p = dir.Write("game.json", "{\"tag\": ");
  JsonFileStatus status = JsonFileStatus::Ok;
  EXPECT_TRUE(ReadJsonDocument(p, &status)->isNull());
  EXPECT_EQ(status, JsonFileStatus::Unparsable);
  TraceCapture capture;
  EXPECT_TRUE(ReadJsonDocument(p, &status)->isNull());
  EXPECT_TRUE(capture.HasLine("device: readjsonFile 错误吗：：0"));  // read again, not served from memory
  { std::ofstream(p, std::ios::binary | std::ios::trunc) << "{\"tag\":\"ok\"}"; }
  EXPECT_EQ((*ReadJsonDocument(p, &status))["tag"].asString(), "ok");
  EXPECT_EQ(status, JsonFileStatus::Ok);
}

// Past the clock's coarseness the stamp alone decides: a write in place must change it even when
// the writer puts the modified time back.
TEST(JsonDocumentTest, AnOlderFileIsTrustedByItsStampAndAWriteStillChangesIt) {
  TempDir dir;
  const fs::path p = dir.Write("game.json", Tagged("aaaa"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // older than any file system's tick
  const auto first = ReadJsonDocument(p);
  EXPECT_EQ(ReadJsonDocument(p), first);
  ChangeTheFile(
      p,
      [](const fs::path& file) {
        struct stat before {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << Tagged("bbbb");
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
      },
      JsonFileStatus::Ok, "bbbb");
}

TEST(JsonDocumentTest, ReadersAlongsideAWriterSeeOneWholeVersionAndTheLastAtTheEnd) {
  TempDir dir;
  const fs::path p = dir.Write("game.json", Tagged("aaaa"));
  Json::Value a, b;
  a["tag"] = "aaaa";
  a["Device"][0]["Red"] = 1;
  b["tag"] = "bbbb";
  b["Device"][0]["Red"] = 2;
  std::atomic<bool> writing{true};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r)
    readers.emplace_back([&] {
      while (writing) {
        const auto doc = ReadJsonDocument(p);
        const std::string tag = (*doc)["tag"].asString();
        const int red = (*doc)["Device"][0]["Red"].asInt();
        if (!((tag == "aaaa" && red == 1) || (tag == "bbbb" && red == 2))) ++torn;
      }
    });
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(WriteJsonFile(p, i % 2 ? a : b));
  writing = false;
  for (auto& t : readers) t.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ((*ReadJsonDocument(p))["tag"].asString(), "aaaa");
}

}  // namespace
}  // namespace kavulo
