// The in-memory file system against the real one: the same files give the readers the
// same lines, names, sizes and contents, whatever the case of the names asked for.
#include "platform/memory_file_system.h"
#include "platform/dos_text.h"
#include "platform/real_file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qm::platform {
namespace {

using BothTrees = TempDir;

// Drains the reader to its end, so a bytes_read() taken afterwards counts the whole input. The
// lines are copied into the vector because `line` is filled again by each next().
std::vector<TextLine> all_lines(TextLineReader* reader) {
  std::vector<TextLine> lines;
  TextLine line;
  while (reader->next(&line))
    lines.push_back(line);
  return lines;
}

// Compares the text and both flags, so two readers that cut or end a line differently fail even
// where the texts agree. The size check comes first because it leaves this helper before the loop
// could index past the end of `b`; the calling test carries on.
void expect_same(const std::vector<TextLine>& a, const std::vector<TextLine>& b,
                 const std::string& where) {
  ASSERT_EQ(a.size(), b.size()) << where;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].text, b[i].text) << where << " line " << i;
    EXPECT_EQ(a[i].ended, b[i].ended) << where << " line " << i;
    EXPECT_EQ(a[i].cut, b[i].cut) << where << " line " << i;
  }
}

// One reader goes from memory to disk and back, so neither kind of open may keep
// anything of the other.
TEST_F(BothTrees, LinesAreTheSameAtEveryBufferSize) {
  // The byte order mark stands in a literal of its own before "AAA": a hex escape takes every hex
  // digit after it, so joined up the letters would become part of the last escape. The last input
  // gives its length, 7, because a plain literal would end at the NUL after its first byte.
  const std::string inputs[] = {
      "",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF"
      "AAA 1 R x\r\nBBB 2\n",
      "abcdefgh\r\r\nij\r",
      "ab\r\n\x1a tail\r\n",
      "a\x1a\r\n\x1a\r\nb\x1a\r\n\x1a",
      std::string("\xb3\0\xff\r\n\r\r", 7),
  };
  RealFileSystem real;
  MemoryFileSystem memory;
  for (const std::string& bytes : inputs) {
    put("NET/SUBS.INF", bytes);
    memory.put("NET/SUBS.INF", bytes);
    // The limits 0 and 3 are shorter than the eight letters of "abcdefgh", while 100 is longer
    // than any line here, so both cut and whole lines are compared.
    for (size_t keep : {0, 3, 100}) {
      // A buffer of 1 parts every CR from its LF, and size + 1 takes the whole input at once. The
      // + 1 also gives the empty input one round, with a buffer of 1.
      for (size_t buffer = 1; buffer <= bytes.size() + 1; ++buffer) {
        const std::string where = testing::PrintToString(bytes) + " keep " + std::to_string(keep) +
                                  " buffer " + std::to_string(buffer);
        TextLineReader reader(keep, buffer);
        ASSERT_TRUE(memory.open_lines("net/subs.inf", &reader)) << where;
        const std::vector<TextLine> first = all_lines(&reader);
        // Taken before the reader is opened again: the comparison after the disk pass holds only
        // if each open starts the count anew.
        const uint64_t first_read = reader.bytes_read();
        ASSERT_TRUE(real.open_lines("net/subs.inf", &reader)) << where;
        const std::vector<TextLine> on_disk = all_lines(&reader);
        EXPECT_EQ(first_read, reader.bytes_read()) << where;
        ASSERT_TRUE(memory.open_lines("NET/SUBS.INF", &reader)) << where;
        expect_same(first, on_disk, where);
        // The reader is now back on the memory file, and is drained here, after its disk lines
        // were stored.
        expect_same(all_lines(&reader), on_disk, where);
      }
    }
  }
  TextLineReader reader(10);
  EXPECT_FALSE(memory.open_lines("NET/SUB_.INF", &reader));
  EXPECT_FALSE(real.open_lines("NET/SUB_.INF", &reader));
}

TEST_F(BothTrees, NamesSizesAndContentsAreTheSame) {
  RealFileSystem real;
  MemoryFileSystem memory;
  const std::pair<const char*, const char*> files[] = {
      {"CONFIG.DAT", "config"},     {"NET/BBSLIST.NET", "12345"},  {"NET/bbslist.1", "1"},
      {"NET/BBSLIST.20", ""},       {"NET/Old/BBSLIST.9", "nine"}, {"NET/subs.inf", "S 1\r\n"},
      {"data/networks.json", "{}"},
  };
  for (const auto& [path, bytes] : files) {
    put(path, bytes);
    memory.put(path, bytes);
  }
  real.forget_directories();  // made behind its back

  // Beside spellings in other cases, the list asks for a directory with and without its slash, and
  // for BBSLIST.2, which is missing though its name begins that of BBSLIST.20.
  const char* const paths[] = {"config.dat",         "CONFIG.DAT",   "net/bbslist.net",
                               "NET/BBSLIST.1",      "Net/Subs.Inf", "NET/old/bbslist.9",
                               "DATA/NETWORKS.JSON", "NET",          "NET/",
                               "NET/BBSLIST.2",      "missing"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(memory.file_exists(path), real.file_exists(path));
    // Both start from the same odd value, so on a failed call the two systems must also agree on
    // what they leave in the size.
    uint64_t real_size = 99, memory_size = 99;
    EXPECT_EQ(memory.file_size(path, &memory_size), real.file_size(path, &real_size));
    EXPECT_EQ(memory_size, real_size);
    std::string real_bytes, memory_bytes, real_error, memory_error;
    EXPECT_EQ(memory.read_file(path, &memory_bytes, &memory_error),
              real.read_file(path, &real_bytes, &real_error));
    EXPECT_EQ(memory_bytes, real_bytes);
    if (real_error != "Is a directory") {  // the memory has no directories to open
      EXPECT_EQ(memory_error, real_error);
    }
  }

  const std::pair<const char*, const char*> searches[] = {
      {"NET/", "BBSLIST.*"}, {"net", "bbslist.?"}, {"NET/OLD/", "*"},
      {"", "*.dat"},         {"NET/", "*.INF"},    {"nowhere/", "*"},
  };
  for (const auto& [dir, pattern] : searches) {
    SCOPED_TRACE(std::string(dir) + " " + pattern);
    std::vector<std::string> real_found, memory_found;
    for (const DirEntry& e : real.find_files(dir, pattern))
      real_found.push_back(e.name + " " + std::to_string(e.size));
    for (const DirEntry& e : memory.find_files(dir, pattern))
      memory_found.push_back(e.name + " " + std::to_string(e.size));
    // The vectors are compared in order, so both systems must return the same sequence as well as
    // the same spelling and sizes.
    EXPECT_EQ(memory_found, real_found);
  }

  // Appends land in the file found whatever the case asked for, byte for byte.
  for (FileSystem* tree : {static_cast<FileSystem*>(&real), static_cast<FileSystem*>(&memory)}) {
    // This append makes the file, which is not among those put above. Were the second spelling not
    // matched to it, "@2" would land elsewhere and the read would miss it.
    ASSERT_TRUE(tree->append_file("NET/NODELIST.TXT", "@1\r\n"));
    ASSERT_TRUE(tree->append_file("net/nodelist.txt", "@2\r\n"));
    std::string text;
    ASSERT_TRUE(tree->read_file("Net/NodeList.Txt", &text));
    EXPECT_EQ(text, "@1\r\n@2\r\n");
  }
}

// The changes a run makes leave the same files in memory as on disk: the double the
// in-process tests of the commit and the dry run stand on.
TEST_F(BothTrees, ChangesLeaveTheSameFiles) {
  RealFileSystem real;
  MemoryFileSystem memory;
  const std::pair<const char*, const char*> files[] = {
      {"NET/SUBS.INF", "AAA 1\r\nBBB 2\r\n"},
      {"NET/SUB_.INF", "AAA 1\r\n"},
      {"NET/SUBS.LST", "old list"},
      {"NET/SUBS_.LST", "new list"},
      {"NET/P100.NET", "packets"},
  };
  for (const auto& [path, bytes] : files) {
    put(path, bytes);
    memory.put(path, bytes);
  }
  // The files were put on disk without going through `real`, so whatever it remembers of the
  // directories is dropped before the steps run.
  real.forget_directories();
  // The empty piece in the middle must not end the write: the pieces join to "one two".
  const std::vector<std::string> pieces = {"one ", "", "two"};
  struct Step {
    const char* what;
    std::function<bool(FileSystem&)> act;
  };
  // The steps build on each other, so their order matters. SUBS_.LST is first renamed while
  // SUBS.LST exists; then SUBS.LST moves away and the replace takes its name. The bounded copy's 7
  // bytes are exactly the first line of SUBS.INF, and 99 is beyond its 14. The truncate cuts
  // "packetsone two" to "pack".
  const Step steps[] = {
      {"write", [](FileSystem& fs) { return fs.write_file("NET/NEW.DAT", "new"); }},
      {"write pieces", [&](FileSystem& fs) { return fs.write_file("net/new.dat", pieces); }},
      {"append pieces", [&](FileSystem& fs) { return fs.append_file("NET/P100.NET", pieces); }},
      {"rename onto a file",
       [](FileSystem& fs) { return fs.rename_file("NET/SUBS_.LST", "NET/SUBS.LST"); }},
      {"rename", [](FileSystem& fs) { return fs.rename_file("NET/SUBS.LST", "NET/SUB_.LST"); }},
      {"replace", [](FileSystem& fs) { return fs.replace_file("NET/SUBS_.LST", "NET/SUBS.LST"); }},
      {"rename a missing file", [](FileSystem& fs) { return fs.rename_file("NET/GONE", "NET/X"); }},
      {"bounded copy",
       [](FileSystem& fs) { return fs.copy_file("NET/SUBS.INF", "NET/COPY.INF", 7); }},
      {"copy too long",
       [](FileSystem& fs) { return fs.copy_file("NET/SUBS.INF", "NET/C2.INF", 99); }},
      {"truncate", [](FileSystem& fs) { return fs.truncate_file("NET/P100.NET", 4); }},
      {"semaphore",
       [](FileSystem& fs) {
         return fs.create_new_file("NET/network1.bsy", "pid") == CreateResult::kCreated;
       }},
      {"semaphore again",
       [](FileSystem& fs) {
         // True here means the second creation was refused, which needs the file from the step
         // before; the remove that follows takes it away.
         return fs.create_new_file("NET/network1.bsy", "pid") == CreateResult::kExists;
       }},
      {"remove", [](FileSystem& fs) { return fs.remove_file("net/network1.bsy"); }},
      {"remove a missing file", [](FileSystem& fs) { return fs.remove_file("NET/NEVER.DAT"); }},
      {"front cut",
       [](FileSystem& fs) {
         // SUB_.INF holds "AAA 1\r\n", the first 7 bytes of SUBS.INF, so the cut leaves "BBB
         // 2\r\n".
         return fs.front_cut()->cut("NET/SUBS.INF", "NET/SUB_.INF", "NET/SUBS_INF.TMP") ==
                FrontCut::Result::kCut;
       }},
      {"log lines",
       [](FileSystem& fs) {
         // The stream is destroyed when the lambda returns, before the loop below reads the log
         // back.
         std::unique_ptr<AppendFile> log = fs.open_append("QUILMARK.LOG", nullptr);
         return log != nullptr && log->write("one\r\n") && log->write("two\r\n");
       }},
      {"folder", [](FileSystem& fs) { return fs.make_directory("out") && fs.is_directory("out"); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The results are compared with each other and not with a fixed value, so a step that both
    // systems refuse passes too.
    EXPECT_EQ(step.act(memory), step.act(real));
    // Listing after each step pins a difference to the step that made it. The empty name is the
    // top directory, where the log lands; "NET/" keeps its slash because the file name is appended
    // directly.
    for (const char* dir : {"NET/", ""}) {
      std::vector<std::string> real_files, memory_files;
      for (const DirEntry& e : real.find_files(dir, "*")) {
        std::string bytes;
        real.read_file(dir + e.name, &bytes);
        real_files.push_back(e.name + ": " + bytes);
      }
      for (const DirEntry& e : memory.find_files(dir, "*")) {
        std::string bytes;
        memory.read_file(dir + e.name, &bytes);
        memory_files.push_back(e.name + ": " + bytes);
      }
      EXPECT_EQ(memory_files, real_files) << dir;
    }
  }
}

}  // namespace
}  // namespace qm::platform
