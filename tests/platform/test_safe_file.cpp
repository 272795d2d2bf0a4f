/*
 * Checks that a file is replaced whole or not at all. New content goes to a temporary file or
 * private folder beside the target and takes the target's name at the commit; until then, and
 * after any failure, the old file must stay and nothing may be left over. The same promise is
 * tested for a single writer, for a batch and for a writer that needs a file name of its own. The
 * rest covers the helpers below them: capped reading, writing to descriptors through
 * interruptions, and the choice of private temporary and state folders.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/log_sink.h"
#include "platform/safe_file.h"
#include "platform/safe_file_batch.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "tests/support/platform_log_lines.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test its own folder and the means to look at it from outside: content, permission
// bits and the full list of names.
class SafeFileTest : public testing::Test {
 protected:
  static void Put(const fs::path& p, const std::string& text) { WriteTestFile(p, text); }
  static std::string Get(const fs::path& p) { return ReadTestFileText(p); }
  // Sorted, because a directory is listed in no fixed order. Tests compare the whole list, so a
  // temporary file left behind shows up as an extra name.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t Mode(const fs::path& p) {
    struct stat st{};
    ::lstat(p.c_str(), &st);
    // Drops the file type and keeps the permission, set-id and sticky bits. The lstat above judges
    // a link itself, and as st starts zeroed, a missing file reads as mode 0.
    return st.st_mode & 07777;
  }
  TestFolder folder_{"safe"};
  // Must stay below folder_: members are initialised in the order they are declared, and this one
  // asks folder_ for its path.
  fs::path dir_ = folder_.Path();
};

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A writer that cannot make its file says why before the save fails: the
// target's name and the system's text.
TEST_F(SafeFileTest, AWriterThatCannotMakeItsFileLogsWhy) {
  std::vector<std::string> lines;
  const LogSink previous = SetLogSink([&lines](WideView line) { lines.push_back(Utf16ToUtf8(line)); });
  const fs::path target = dir_ / "no such folder" / "list.lst";
  {
    // The writer is made, asked, committed and destroyed while the sink listens, so the single
    // line expected below also means that neither the failed commit nor the destructor logs again.
    TSafeFileWriter w(target);
    EXPECT_FALSE(w.Ok());
    EXPECT_FALSE(w.Commit());
  }
  // The sink refers to the local lines, so it has to come off before the test ends.
  SetLogSink(previous);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(target.string() + ": cannot be written: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("No such file or directory"), std::string::npos) << lines[0];
}

TEST_F(SafeFileTest, CommitReplacesAndKeepsThePermissions) {
  const fs::path target = dir_ / "list.txt";
  Put(target, "old");
  ::chmod(target.c_str(), 0640);
  {
    TSafeFileWriter w(target);
    ASSERT_TRUE(w.Ok());
    EXPECT_EQ(w.TempPath().parent_path(), dir_);
    EXPECT_EQ(Mode(w.TempPath()), 0600u);  // private while being written
    w.Stream().WriteBytes(B("new content"));
    EXPECT_EQ(Get(target), "old");  // untouched until the commit
    EXPECT_TRUE(w.Commit());
    EXPECT_FALSE(w.Commit());  // once only
  }
  EXPECT_EQ(Get(target), "new content");
  EXPECT_EQ(Mode(target), 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"list.txt"});

  // The mask can only be read by setting another, so it is set and put straight back. A new file
  // must get 0644 less the mask: 0644 under 022, 0600 under 077.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_TRUE(ReplaceFileContents(dir_ / "new.txt", B("x")));
  EXPECT_EQ(Mode(dir_ / "new.txt"), 0644u & ~mask);
}

TEST_F(SafeFileTest, EveryNameUpToTheLongestASystemTakesCanBeReplaced) {
  // The temporary name beside a target must itself be a legal name: a
  // target of 255 bytes is legal, and so is one whose last characters take
  // several bytes each.
  struct Case {
    std::string stem;
    std::size_t length;  // bytes of the whole name
  };
  // Two bytes here and three in the next one, so a name shortened to a number of bytes could be
  // cut inside a character.
  const std::string e_acute = "\xC3\xA9";
  const std::string euro = "\xE2\x82\xAC";
  const Case cases[] = {{"a", 1},   {"a", 200}, {"a", 232},     {"a", 233},  {"a", 234},
                        {"a", 254}, {"a", 255}, {e_acute, 254}, {euro, 255}, {"a" + euro, 253}};
  for (const Case& c : cases) {
    std::string name;
    while (name.size() + c.stem.size() <= c.length) name += c.stem;
    // Fills what whole stems leave over. For "a" and the euro sign, four bytes together, 63
    // repeats make 252 bytes and one z brings the name to 253.
    name.append(c.length - name.size(), 'z');
    ASSERT_EQ(name.size(), c.length);
    const fs::path target = dir_ / name;
    Put(target, "old");
    EXPECT_TRUE(ReplaceFileContents(target, B("new"))) << c.length;
    EXPECT_EQ(Get(target), "new") << c.length;
    EXPECT_EQ(Names(), std::vector<std::string>{name}) << c.length;  // no temporary left behind
    fs::remove(target);
    EXPECT_TRUE(ReplaceFileContents(target, B("fresh"))) << c.length;  // a new file of that name too
    EXPECT_EQ(Get(target), "fresh") << c.length;
    fs::remove(target);
  }
}

TEST_F(SafeFileTest, AbandonedOrFailedReplacementsKeepTheOldFile) {
  const fs::path target = dir_ / "keep.txt";
  Put(target, "precious");
  {
    TSafeFileWriter w(target);
    w.Stream().WriteBytes(B("half"));
  }  // never committed
  // A writer can give up in two ways, by returning false or by throwing. Both must come back as a
  // plain false, with the bytes already written thrown away.
  EXPECT_FALSE(ReplaceFileWith(target, [](TStream& s) {
    s.WriteBytes(B("partial"));
    return false;
  }));
  EXPECT_FALSE(ReplaceFileWith(target, [](TStream& s) -> bool {
    s.WriteBytes(B("partial"));
    throw EWriteError("disk full");
  }));
  EXPECT_EQ(Get(target), "precious");
  EXPECT_EQ(Names(), std::vector<std::string>{"keep.txt"});  // no temporary file left

  fs::create_directory(dir_ / "folder");  // renaming a file over a folder fails
  EXPECT_FALSE(ReplaceFileContents(dir_ / "folder", B("x")));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "keep.txt"}));

  // A writer that could not make its file still has a stream, but writing to it throws, so bytes
  // are not lost in silence by a caller who skipped Ok().
  TSafeFileWriter nowhere(dir_ / "no" / "such" / "folder.txt");
  EXPECT_FALSE(nowhere.Ok());
  EXPECT_THROW(nowhere.Stream().WriteByte(1), EWriteError);
  EXPECT_FALSE(nowhere.Commit());
}

TEST_F(SafeFileTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  const fs::path elsewhere = dir_ / "elsewhere.txt";
  Put(elsewhere, "not yours");
  fs::create_symlink(elsewhere, dir_ / "link.txt");
  // The new file takes the name of the link itself, so the file the link led to keeps its bytes.
  ASSERT_TRUE(ReplaceFileContents(dir_ / "link.txt", B("mine")));
  EXPECT_EQ(Get(elsewhere), "not yours");
  EXPECT_TRUE(IsRegularFileNoFollow(dir_ / "link.txt"));
  EXPECT_EQ(Get(dir_ / "link.txt"), "mine");
}

TEST_F(SafeFileTest, BatchPutsEveryFileInPlaceAtTheCommit) {
  const fs::path sub = dir_ / "sub";
  fs::create_directories(sub);
  Put(dir_ / "a.txt", "old a");
  ::chmod((dir_ / "a.txt").c_str(), 0640);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  TSafeFileBatch batch;
  ASSERT_TRUE(batch.Add(dir_ / "a.txt", B("new a")));
  // An empty buffer is a file like any other: it is pending, it is committed and it exists
  // afterwards with no content.
  ASSERT_TRUE(batch.Add(dir_ / "b.txt", B("")));
  ASSERT_TRUE(batch.Add(sub / "c.txt", B("new c")));
  EXPECT_EQ(batch.Pending(), 3u);
  EXPECT_EQ(Get(dir_ / "a.txt"), "old a");  // untouched until the commit
  EXPECT_FALSE(fs::exists(dir_ / "b.txt"));
  EXPECT_EQ(batch.Commit(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(batch.Pending(), 0u);
  EXPECT_EQ(Get(dir_ / "a.txt"), "new a");
  EXPECT_EQ(Mode(dir_ / "a.txt"), 0640u);
  EXPECT_EQ(Get(dir_ / "b.txt"), "");
  EXPECT_EQ(Mode(dir_ / "b.txt"), 0644u & ~mask);
  EXPECT_EQ(Get(sub / "c.txt"), "new c");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "sub"}));

  // The batch serves again, and the same target twice ends with the later bytes.
  ASSERT_TRUE(batch.Add(dir_ / "a.txt", B("first")));
  ASSERT_TRUE(batch.Add(dir_ / "a.txt", B("second")));
  // Results go by entry, not by target: two entries for one file give two results, and the first
  // counts as done although the second replaced it.
  EXPECT_EQ(batch.Commit(), (std::vector<bool>{true, true}));
  EXPECT_EQ(Get(dir_ / "a.txt"), "second");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "sub"}));
  // The commit before emptied the batch, so there is nothing to report, not even a failure.
  EXPECT_TRUE(batch.Commit().empty());
}

TEST_F(SafeFileTest, ABatchFileThatFailsHoldsNoOtherBack) {
  Put(dir_ / "a.txt", "old a");
  Put(dir_ / "c.txt", "old c");
  fs::create_directories(dir_ / "b.txt" / "inside");  // no file can be renamed over it
  {
    TSafeFileBatch batch;
    EXPECT_FALSE(batch.Add(dir_ / "missing" / "x.txt", B("x")));  // no such folder
    // Two dots name a folder, never a file that could be put there, so the entry is refused at
    // once.
    EXPECT_FALSE(batch.Add(dir_ / "..", B("x")));
    ASSERT_TRUE(batch.Add(dir_ / "a.txt", B("new a")));
    ASSERT_TRUE(batch.Add(dir_ / "b.txt", B("new b")));
    ASSERT_TRUE(batch.Add(dir_ / "c.txt", B("new c")));
    // The two refused entries take no place in the result: five were tried, three were accepted,
    // and the answers follow the order of those three. The failure in the middle does not stop the
    // one after it.
    EXPECT_EQ(batch.Commit(), (std::vector<bool>{true, false, true}));
  }
  EXPECT_EQ(Get(dir_ / "a.txt"), "new a");
  EXPECT_TRUE(fs::is_directory(dir_ / "b.txt" / "inside"));
  EXPECT_EQ(Get(dir_ / "c.txt"), "new c");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

  {
    TSafeFileBatch abandoned;  // never committed: the old files stay
    ASSERT_TRUE(abandoned.Add(dir_ / "a.txt", B("lost")));
    ASSERT_TRUE(abandoned.Add(dir_ / "d.txt", B("lost")));
    // The three names from before and one temporary file for each of the two entries make five.
    EXPECT_EQ(Names().size(), 5u);  // two temporary files beside the targets
  }
  EXPECT_EQ(Get(dir_ / "a.txt"), "new a");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(SafeFileTest, ReadWholeFileHonoursTheCap) {
  Put(dir_ / "ten", "0123456789");
  Bytes out;
  EXPECT_TRUE(ReadWholeFile(dir_ / "ten", out, 10));
  EXPECT_EQ(out, B("0123456789"));
  // The cap is the largest size still accepted: ten bytes pass at 10 and fail at 9. The buffer
  // held ten bytes from the read before, so the next check shows that a refusal empties it.
  EXPECT_FALSE(ReadWholeFile(dir_ / "ten", out, 9));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(ReadWholeFile(dir_, out, 100));
  EXPECT_FALSE(ReadWholeFile(dir_ / "missing", out, 100));
  Put(dir_ / "empty", "");
  // An empty file fits even a cap of 0. Only the return value tells it from a failed read, since
  // the buffer is empty in both cases.
  EXPECT_TRUE(ReadWholeFile(dir_ / "empty", out, 0));
  EXPECT_TRUE(out.empty());
}

TEST_F(SafeFileTest, IsRegularFileNoFollow) {
  Put(dir_ / "file", "x");
  // Leads to a regular file, yet the answer expected is false: the name itself is judged, not
  // where it points.
  fs::create_symlink(dir_ / "file", dir_ / "link");
  fs::create_directory(dir_ / "dir");
  const std::pair<const char*, bool> cases[] = {
      {"file", true}, {"link", false}, {"dir", false}, {"missing", false}};
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(IsRegularFileNoFollow(dir_ / name), expected) << name;
}

// ---- private folders -------------------------------------------------------

class EnvOverride {
 public:
  // Sets the variable, or removes it when value is nullopt, and remembers what was there. The old
  // value is copied because the pointer from getenv may not outlast the change.
  EnvOverride(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  // A variable that did not exist before is removed again, not left behind as an empty one.
  ~EnvOverride() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Not copied, so the name must live as long as the override; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// --- replacing a file through a named file of the writer's own ---------------------

TEST_F(SafeFileTest, NamedFileReplacesTheTargetKeepingItsMode) {
  const fs::path target = dir_ / "run.zip";
  Put(target, "old");
  ::chmod(target.c_str(), 0640);
  fs::path given;
  EXPECT_EQ(ReplaceFileFromNamedFile(target,
                                     [&](const fs::path& file) {
                                       // The path is kept for the checks below, which look only at
                                       // its parts, since the folder it lay in is gone by then.
                                       given = file;
                                       Put(file, "new");
                                       return true;
                                     }),
            TNamedFileReplacement::Replaced);
  EXPECT_EQ(Get(target), "new");
  EXPECT_EQ(Mode(target), 0640u);
  // The writer worked in a private folder beside the target, gone now.
  EXPECT_EQ(given.filename(), "run.zip");
  EXPECT_EQ(given.parent_path().parent_path(), dir_);
  EXPECT_TRUE(given.parent_path().filename().string().starts_with(kNamedFileWorkFolderPrefix));
  EXPECT_EQ(Names(), std::vector<std::string>{"run.zip"});
}

TEST_F(SafeFileTest, NamedFileForANewTargetKeepsTheWritersMode) {
  const fs::path target = dir_ / "new.zip";
  EXPECT_EQ(ReplaceFileFromNamedFile(target,
                                     [&](const fs::path& file) {
                                       Put(file, "made");
                                       ::chmod(file.c_str(), 0604);
                                       return true;
                                     }),
            TNamedFileReplacement::Replaced);
  EXPECT_EQ(Get(target), "made");
  // 0604 is neither the 0600 of a private file nor the 0644 of an ordinary one, so it can be told
  // that the mode came from the writer's own file.
  EXPECT_EQ(Mode(target), 0604u);
}

// Whatever goes wrong, the old file stays as it was and nothing is left over.
TEST_F(SafeFileTest, FailedNamedFileLeavesTheTargetAlone) {
  struct Case {
    const char* what;
    std::function<bool(const fs::path&)> write;
  };
  const Case cases[] = {
      {"the writer fails",
       [&](const fs::path& f) {
         Put(f, "half");
         return false;
       }},
      {"the writer throws",
       [&](const fs::path& f) -> bool {
         Put(f, "half");
         throw std::runtime_error("x");
       }},
      {"no file made", [](const fs::path&) { return true; }},
      {"a link made",
       [&](const fs::path& f) {
         // The link leads to a real file with content, and is refused all the same.
         Put(dir_ / "elsewhere", "x");
         fs::create_symlink(dir_ / "elsewhere", f);
         return true;
       }},
      {"a folder made", [](const fs::path& f) { return fs::create_directory(f); }},
  };
  // In the last three cases the writer returns true and the result is still WriteFailed: what lies
  // at the given path is checked too, not just the writer's word.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = dir_ / "run.zip";
    Put(target, "old");
    EXPECT_EQ(ReplaceFileFromNamedFile(target, c.write), TNamedFileReplacement::WriteFailed);
    EXPECT_EQ(Get(target), "old");
    // Only the link case makes this file; elsewhere the call does nothing. It goes first so that
    // the list below shows leftovers of the replacement alone.
    fs::remove(dir_ / "elsewhere");
    EXPECT_EQ(Names(), std::vector<std::string>{"run.zip"});
  }
}

TEST_F(SafeFileTest, NamedFileReportsWhereItFailed) {
  // Still false after the first three targets: a missing folder and the two dot names are turned
  // down before the writer runs. Only the last target gets as far as the rename.
  bool called = false;
  const auto write = [&](const fs::path& f) {
    called = true;
    Put(f, "x");
    return true;
  };
  EXPECT_EQ(ReplaceFileFromNamedFile(dir_ / "no such folder" / "a.zip", write), TNamedFileReplacement::NoWorkFolder);
  EXPECT_FALSE(called);
  for (const char* name : {".", ".."}) {
    EXPECT_EQ(ReplaceFileFromNamedFile(dir_ / name, write), TNamedFileReplacement::WriteFailed) << name;
    EXPECT_FALSE(called);
  }
  fs::create_directories(dir_ / "in the way" / "inner");  // a folder that is not empty cannot be renamed over
  EXPECT_EQ(ReplaceFileFromNamedFile(dir_ / "in the way", write), TNamedFileReplacement::NotPutInPlace);
  EXPECT_TRUE(fs::is_directory(dir_ / "in the way" / "inner"));
  EXPECT_EQ(Names(), std::vector<std::string>{"in the way"});
}

TEST_F(SafeFileTest, AWriterThatThrowsHasItsReasonLoggedWithTheFile) {
  struct Case {
    const char* what;
    std::function<bool(const fs::path& target)> save;
    // The text expected after the file's name: what() of the exception, or a fixed phrase for the
    // thrown int, which has no text.
    const char* reason;
  };
  const Case cases[] = {
      {"a stream writer raises",
       [](const fs::path& target) {
         return ReplaceFileWith(target, [](TStream& s) -> bool {
           s.WriteBytes(B("partial"));
           throw EWriteError("disk full");
         });
       },
       "disk full"},
      {"a stream writer throws something of its own",
       [](const fs::path& target) { return ReplaceFileWith(target, [](TStream&) -> bool { throw 7; }); },
       "unknown exception"},
      {"a named-file writer throws",
       [](const fs::path& target) {
         return ReplaceFileFromNamedFile(target, [](const fs::path&) -> bool {
                  throw std::runtime_error("archiver refused");
                }) == TNamedFileReplacement::Replaced;
       },
       "archiver refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = dir_ / "kept.txt";
    Put(target, "old");
    // A new one for each case, made before the save, so the comparison below demands exactly one
    // line per failure.
    TPlatformLogLines log;
    EXPECT_FALSE(c.save(target));
    EXPECT_EQ(Get(target), "old");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{target.string() + ": writing its new content: " + c.reason});
  }
}

// --- writing whole buffers to a descriptor --------------------------------------------

TEST_F(SafeFileTest, WriteAllAtWritesAtTheOffsetWithoutMovingTheDescriptor) {
  const fs::path file = dir_ / "f";
  Put(file, "0123456789");
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const Bytes ab = {'a', 'b'};
  // Traced: this makes 0123ab6789. WriteAll then starts at 0, because the descriptor did not move,
  // and gives ab23ab6789. The write at 12 leaves bytes 10 and 11 as zeros and ends the file at 14
  // bytes.
  EXPECT_TRUE(WriteAllAt(fd, ab, 4));
  EXPECT_TRUE(WriteAll(fd, ab));        // still at the start
  EXPECT_TRUE(WriteAllAt(fd, ab, 12));  // past the end: a gap of zeros
  EXPECT_TRUE(SyncDescriptor(fd));
  ::close(fd);
  // The length is given because the literal holds zero bytes, where a string made without it would
  // end.
  EXPECT_EQ(Get(file), std::string("ab23ab6789\0\0ab", 14));
  EXPECT_FALSE(WriteAll(-1, ab));
  EXPECT_FALSE(WriteAllAt(-1, ab, 0));
  EXPECT_TRUE(WriteAll(-1, {}));  // nothing to write
  EXPECT_FALSE(SyncDescriptor(-1));
}

// A signal handler receives only the signal's number, so the read end of the pipe reaches it
// through this global, which must be set before the signal is sent.
int g_drain_fd = -1;
// Empties the pipe while the writer is interrupted, so its next try has room.
extern "C" void DrainPipe(int) {
  const int saved_errno = errno;  // the interrupted code reads errno after us
  char buffer[4096];
  // The read end is non-blocking, so the read that finds the pipe empty fails and ends the loop;
  // on a blocking one the handler would hang. That failing read also changes errno, hence the
  // copy.
  while (::read(g_drain_fd, buffer, sizeof buffer) > 0) {
  }
  errno = saved_errno;
}

// True when thread tid sleeps in write(2) (Linux tells it in the thread's syscall file).
bool SleepsInWrite(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  // The file begins with the number of the call the thread is blocked in. For a thread that is
  // running it holds a word instead, the extraction fails and the answer is false.
  return static_cast<bool>(in >> number) && number == SYS_write;
}

// A signal that reaches the writer before any byte went makes write(2) fail
// with EINTR; the write is tried again, not given up.
TEST(WriteAll, GoesOnAfterASignalInterruptsTheWrite) {
  {
    // Tries the file on this thread first: where it gives no number, the loop that waits for the
    // writer to sleep would never end.
    std::ifstream probe("/proc/self/task/" + std::to_string(::gettid()) + "/syscall");
    long number = -1;
    if (!(probe >> number)) GTEST_SKIP() << "the system does not tell which call a thread sleeps in";
  }
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // A full pipe: the next write sleeps until someone reads.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::vector<char> junk(4096, 'j');
  // Filling works on a non-blocking write end, where a full pipe gives an error and ends the loop.
  // Afterwards the write end blocks again, so the writer really sleeps, and the read end stops
  // blocking for the sake of DrainPipe.
  while (::write(fds[1], junk.data(), junk.size()) > 0) {
  }
  ::fcntl(fds[1], F_SETFL, 0);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  g_drain_fd = fds[0];
  struct sigaction drain{}, previous{};
  drain.sa_handler = DrainPipe;  // no SA_RESTART: the sleeping write fails with EINTR
  sigemptyset(&drain.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &drain, &previous), 0);

  const Bytes sent = {'w', 'h', 'o', 'l', 'e'};
  // Zero until the writer has started. The main thread waits for the id and then for the sleep in
  // write, because a signal sent earlier would interrupt nothing.
  std::atomic<pid_t> writer_tid{0};
  // Needs no atomic: it is read only after the join, which comes after the thread's last store.
  bool written = false;
  std::thread writer([&] {
    writer_tid = ::gettid();
    written = WriteAll(fds[1], sent);
  });
  while (writer_tid == 0 || !SleepsInWrite(writer_tid)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::pthread_kill(writer.native_handle(), SIGUSR1);
  // The handler ran on the writer's own thread and emptied the pipe, so a second try has room for
  // all five bytes and the thread can end.
  writer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_TRUE(written);
  // Larger than the five bytes sent, so junk still in the pipe or a text written twice would show
  // up as extra bytes.
  Bytes received(16);
  const ssize_t n = ::read(fds[0], received.data(), received.size());
  // A failed read returns -1, which must not be turned into a size; it becomes an empty buffer,
  // and the comparison fails.
  received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(received, sent);
  ::close(fds[0]);
  ::close(fds[1]);
}

class PrivateFolderTest : public SafeFileTest {
 protected:
  void TearDown() override {
    // An empty path makes the next call choose its folder afresh. The one chosen here lies inside
    // this test's folder and must not carry over. The overrides are locals of the test body, so
    // the environment is already restored at this point.
    SetPrivateTempFolderForTesting({});
    SetPrivateStateFolderForTesting({});
    SafeFileTest::TearDown();
  }
};

TEST_F(PrivateFolderTest, RuntimeFolderIsPreferred) {
  // The runtime folder exists beforehand and is closed to others, as the XDG rules ask; only cv7
  // inside it is left for the call to make.
  fs::create_directory(dir_ / "run");
  ::chmod((dir_ / "run").c_str(), 0700);
  EnvOverride runtime("XDG_RUNTIME_DIR", (dir_ / "run").string());
  SetPrivateTempFolderForTesting({});
  EXPECT_EQ(PrivateTempFolder(), dir_ / "run" / "cv7");
  EXPECT_EQ(Mode(PrivateTempFolder()), 0700u);
}

TEST_F(PrivateFolderTest, UnsafeExistingFoldersAreTightenedOrAvoided) {
  // Without a runtime folder the choice falls to TMPDIR, set next to this test's folder, where the
  // usual name holds the effective user id.
  EnvOverride runtime("XDG_RUNTIME_DIR", std::nullopt);
  EnvOverride tmpdir("TMPDIR", dir_.string());
  const fs::path usual = dir_ / ("cv7-" + std::to_string(::geteuid()));

  fs::create_directory(usual);
  ::chmod(usual.c_str(), 0777);  // ours but open to everyone: tightened
  SetPrivateTempFolderForTesting({});
  EXPECT_EQ(PrivateTempFolder(), usual);
  EXPECT_EQ(Mode(usual), 0700u);

  fs::remove(usual);
  fs::create_directory(dir_ / "decoy");
  fs::create_symlink(dir_ / "decoy", usual);  // a planted link is never used
  SetPrivateTempFolderForTesting({});
  const fs::path chosen = PrivateTempFolder();
  EXPECT_NE(chosen, usual);
  EXPECT_EQ(chosen.parent_path(), dir_);
  // symlink_status does not follow links, so a link to a folder would not pass for a folder here.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(chosen)));
  EXPECT_EQ(Mode(chosen), 0700u);

  // The slash becomes an underscore in the name, so both folders lie directly in the chosen one,
  // and asking twice with the same text gives two different folders.
  const fs::path a = MakePrivateTempSubfolder("batch/");
  const fs::path b = MakePrivateTempSubfolder("batch/");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), chosen);
  EXPECT_EQ(a.filename().string().rfind("batch_", 0), 0u);
  EXPECT_EQ(Mode(a), 0700u);
}

TEST_F(PrivateFolderTest, StateFolderFollowsXdgStateHome) {
  // Unlike the runtime folder above, state does not exist yet, so both it and cv7 have to be made
  // on the way.
  EnvOverride state("XDG_STATE_HOME", (dir_ / "state").string());
  SetPrivateStateFolderForTesting({});
  EXPECT_EQ(PrivateStateFolder(), dir_ / "state" / "cv7");
  EXPECT_EQ(Mode(PrivateStateFolder()), 0700u);
}

}  // namespace
}  // namespace cv7
