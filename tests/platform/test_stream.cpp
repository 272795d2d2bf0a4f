/*
 * Checks byte streams in memory and on disk by writing known bytes, reading them back and
 * comparing content, size and position after each step. The memory cases settle the shared rules
 * first: seeking past the end, exact transfers, byte order, count limits and how a failure is
 * recorded. The file cases then run mixed transfer sizes through buffered writing and two ways of
 * reading. Within a test the calls share one stream, so each step depends on the position left by
 * the one before it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Builds repeatable data in which a misplaced chunk shows up. The i / 251 term keeps the sequence
// from repeating every 256 bytes: bytes 65536 apart differ because that term moves on by 261 or
// 262, which is 5 or 6 modulo 256.
Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + i / 251) & 0xFF);
  return b;
}

// Runs the writer on an empty memory stream and hands back exactly the bytes it produced, so a
// test can compare an encoding without handling positions.
Bytes Written(const std::function<void(TStream&)>& write) {
  TMemoryStream m;
  write(m);
  return m.Bytes();
}

TEST(MemoryStream, WritingPastTheEndGrowsAndAGapBecomesZeros) {
  TMemoryStream m;
  m.WriteBytes(Bytes{1, 2, 3});
  EXPECT_EQ(m.Seek(2, SeekOrigin::End), 5);  // past the end is allowed
  EXPECT_EQ(m.Size(), 3);
  std::uint8_t buf[4];
  EXPECT_EQ(m.Read(buf, 4), 0);  // nothing to read beyond the end
  // The write lands at offset 5, so the size goes from 3 to 6 and offsets 3 and 4 are the gap.
  m.WriteByte(9);
  EXPECT_EQ(m.Bytes(), (Bytes{1, 2, 3, 0, 0, 9}));
  m.SetPosition(1);
  m.WriteBytes(Bytes{7, 7});  // overwrite in the middle does not grow
  EXPECT_EQ(m.Bytes(), (Bytes{1, 7, 7, 0, 0, 9}));
  EXPECT_EQ(m.Position(), 3);
  m.SetSize(2);  // truncation pulls the position back
  EXPECT_EQ(m.Position(), 2);
  EXPECT_EQ(m.Remaining(), 0);
  // The position is 2, so this would land at -1. Beyond the end is a legal position, before the
  // start is not.
  EXPECT_THROW(m.Seek(-3, SeekOrigin::Current), EReadError);
}

TEST(Stream, ExactTransfersRaiseOnShortData) {
  TMemoryStream m(Bytes{1, 2, 3});
  std::uint8_t buf[4] = {};
  EXPECT_THROW(m.ReadBuffer(buf, 4), EReadError);
  // The position is set again before each attempt, so the test does not rely on where a failed
  // read leaves it.
  m.SetPosition(0);
  EXPECT_FALSE(m.TryReadBuffer(buf, 4));
  m.SetPosition(1);
  EXPECT_TRUE(m.TryReadBuffer(buf, 2));
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[1], 3);
  // The successful read of two bytes from offset 1 ended at offset 3, the end of the data, so
  // nothing is left for the integer.
  EXPECT_THROW(m.ReadInt32(), EReadError);
}

TEST(Stream, IntegersAndFloatsAreLittleEndian) {
  const Bytes b = Written([](TStream& s) {
    s.WriteInt32(0x01020304);
    s.WriteValue<std::int16_t>(-2);
    s.WriteValue<float>(1.0f);
    s.WriteValue<double>(-2.0);
  });
  // Low byte first: -2 is 0xFFFE and gives FE FF, 1.0f is 0x3F800000 and gives 00 00 80 3F, and
  // -2.0 is zeros up to its top byte C0. That makes 4 + 2 + 4 + 8 = 18 bytes with no padding
  // between values.
  EXPECT_EQ(b, (Bytes{0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0x00, 0x00, 0x80, 0x3F,
                      0, 0, 0, 0, 0, 0, 0x00, 0xC0}));
  TMemoryStream m(b);
  EXPECT_EQ(m.ReadInt32(), 0x01020304);
  EXPECT_EQ(m.ReadValue<std::int16_t>(), -2);
  EXPECT_EQ(m.ReadValue<float>(), 1.0f);
  EXPECT_EQ(m.ReadValue<double>(), -2.0);
}

TEST(Stream, ExtendedIsTheTenByteForm) {
  struct Case {
    long double value;
    Bytes bytes;
  };
  // Eight mantissa bytes, low first, with the leading 1 stored explicitly, then two bytes of sign
  // and exponent biased by 16383. For example -2.5 is -1.25 x 2^1: the mantissa's top byte is A0,
  // and the exponent 16384 (0x4000) with the sign bit is 0xC000, stored as 00 C0. The exact
  // comparisons need a long double with a 64-bit mantissa.
  const Case cases[] = {
      {1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {-2.5L, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
      {0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {std::numeric_limits<long double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
      {std::numeric_limits<long double>::denorm_min(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Bytes b = Written([&](TStream& s) { s.WriteExtended(c.value); });
    EXPECT_EQ(b, c.bytes) << static_cast<double>(c.value);
    TMemoryStream m(b);
    EXPECT_EQ(m.ReadExtended(), c.value);
  }
  // One third has no finite binary form, so a detour through double, with its 53 bits, would
  // change the value and fail the comparison.
  const long double third = 1.0L / 3.0L;  // all 64 mantissa bits survive
  TMemoryStream m;
  m.WriteExtended(third);
  m.SetPosition(0);
  EXPECT_EQ(m.ReadExtended(), third);
  // The exponent is all ones as for infinity, but the extra mantissa bit (C0 instead of 80) makes
  // it a NaN. It needs isnan because a NaN compares unequal even to itself.
  EXPECT_TRUE(std::isnan(TMemoryStream(Bytes{0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}).ReadExtended()));
}

TEST(Stream, CountsAreCheckedAgainstTheBytesLeft) {
  struct Case {
    std::int64_t count, element_size;
    bool fits;
  };
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  // The large pairs catch a plain multiplication: big / 2 times 4 wraps to -4 and big times big
  // wraps to 1, both of which would seem to fit in 10 bytes. An element size of 0 still limits the
  // count to the bytes left, so 1 passes and 11 does not, while a negative size is refused even
  // for a small count.
  const Case cases[] = {
      {0, 8, true},   {10, 1, true},     {5, 2, true},           {11, 1, false},
      {3, 4, false},  {-1, 1, false},    {big / 2, 4, false},    {big, big, false},
      {1, 0, true},   {11, 0, false},    {2, -1, false},
  };
  TMemoryStream m(Bytes(12));
  m.SetPosition(2);  // 10 bytes left
  // The cases share one stream, so both checks must leave the position at 2, whether they accept
  // or refuse.
  for (const Case& c : cases) {
    EXPECT_EQ(m.CountFits(c.count, c.element_size), c.fits) << c.count << " x " << c.element_size;
    if (c.fits) {
      EXPECT_NO_THROW(m.CheckCount(c.count, c.element_size));
    } else {
      EXPECT_THROW(m.CheckCount(c.count, c.element_size), EReadError);
    }
  }
}

// The first failure names the field, the offset and what went wrong; what
// fails after it (every read past a bad count does) leaves it as it was.
TEST(Stream, TheFirstFailureIsKeptWithItsFieldAndOffset) {
  struct Case {
    const char* name;
    // Sets its own position and must end in an EReadError; the loop below then inspects what the
    // stream recorded.
    std::function<void(TStream&)> damage;
    // Where the failed item starts, not where the stream stood when the fault was noticed.
    std::int64_t offset;
    const char* field;
    const char* what;
  };
  const Case cases[] = {
      {"short read",
       [](TStream& s) {
         s.SetPosition(9);
         (void)s.ReadField<std::int64_t>("total tokens");
       },
       9, "total tokens", "short read: wanted 8 bytes at offset 9, got 3"},
      {"huge count",
       [](TStream& s) {
         // Bytes 4 to 7 are 0, 1, 2, 3, read as 0x03020100 = 50462976. The count is judged after
         // it has been read, with 4 of the 12 bytes left, yet the offset reported is 4, where the
         // count begins.
         s.SetPosition(4);
         (void)s.ReadCount("count of entries", 4);
       },
       4, "count of entries", "count 50462976 exceeds the 4 bytes left"},
      {"negative count",
       [](TStream& s) {
         s.SetPosition(8);
         (void)s.ReadCount("count of words", 1);
       },
       8, "count of words", "count -1 is negative"},
      {"scope",
       [](TStream& s) {
         // ReadBuffer is given no field name here, so the name comes from the enclosing scope. The
         // failure is examined after the scope has ended, so the recorded name has to outlast it.
         const TStream::TFieldScope scope(s, "settings record");
         s.SetPosition(10);
         std::uint8_t b[5];
         s.ReadBuffer(b, 5);
       },
       10, "settings record", "short read: wanted 5 bytes at offset 10, got 2"},
      {"unnamed try",
       [](TStream& s) {
         s.SetPosition(11);
         std::uint8_t b[2];
         // TryReadBuffer reports the shortage by returning false but still records it. The throw
         // only satisfies the check common to all cases; the expected text is the stream's own,
         // not "refused".
         if (!s.TryReadBuffer(b, 2)) throw EReadError("refused");
       },
       11, "", "short read: wanted 2 bytes at offset 11, got 1"},
  };
  for (const Case& c : cases) {
    // A new stream for each case, since a recorded failure stays until it is cleared and would
    // hide the next one.
    TMemoryStream m(Bytes{1, 2, 3, 4, 0, 1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF});
    m.SetSourceName("list.lst");
    EXPECT_THROW(c.damage(m), EReadError) << c.name;
    // Later failures do not overwrite the first.
    EXPECT_FALSE(m.CountFits(100, 1, "later count")) << c.name;
    EXPECT_TRUE(m.Failed()) << c.name;
    EXPECT_EQ(m.Failure().offset, c.offset) << c.name;
    EXPECT_EQ(m.Failure().field, c.field) << c.name;
    EXPECT_EQ(m.Failure().what, c.what) << c.name;
    const std::string text = m.FailureText();
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the source name.
    EXPECT_EQ(text.rfind("list.lst: ", 0), 0U) << text;
    EXPECT_NE(text.find("at offset " + std::to_string(c.offset)), std::string::npos) << text;
    m.ClearFailure();
    EXPECT_FALSE(m.Failed());
    EXPECT_EQ(m.FailureText(), "");
  }
}

TEST(Stream, AWriteFaultIsKeptAsTheFailure) {
  // A stream whose writes raise keeps the raised reason as its failure.
  struct TFullDisk : TMemoryStream {
    std::int64_t Write(const void*, std::int64_t) override { throw EWriteError("No space left on device"); }
  } full;
  EXPECT_THROW(full.WriteInt32(7), EWriteError);
  EXPECT_EQ(full.Failure().what, "No space left on device");
  EXPECT_EQ(full.Failure().offset, 0);
  struct TNoRoom : TMemoryStream {
    // Nothing is raised here, so the exact write itself must notice that 0 of 4 bytes were taken
    // and raise with its own wording.
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
  } no_room;
  EXPECT_THROW(no_room.WriteInt32(7), EWriteError);
  EXPECT_EQ(no_room.Failure().what, "short write: wanted 4 bytes at offset 0, wrote 0");
}

TEST(Stream, CopyFromZeroTakesTheWholeSourceFromItsStart) {
  const Bytes data = Pattern(200000);
  TMemoryStream src(data);
  src.SetPosition(1234);
  TMemoryStream dst;
  // A count of 0 ignores the source position of 1234 and copies from offset 0; a nonzero count, as
  // below, starts at the current position.
  EXPECT_EQ(dst.CopyFrom(src, 0), 200000);
  EXPECT_EQ(dst.Bytes(), data);

  src.SetPosition(10);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(src, 5), 5);
  EXPECT_EQ(part.Bytes(), Bytes(data.begin() + 10, data.begin() + 15));
  src.SetPosition(src.Size() - 2);
  // Only 2 bytes are left, so asking for 3 raises instead of returning a shorter count.
  EXPECT_THROW(part.CopyFrom(src, 3), EReadError);
}

TEST(Stream, WriteZerosAndDefaultSetSize) {
  TMemoryStream m;
  m.WriteByte(1);
  m.WriteZeros(5000);
  EXPECT_EQ(m.Size(), 5001);
  // Bytes are unsigned, so a sum of 1 means that every byte apart from the leading 1 is zero.
  EXPECT_EQ(std::accumulate(m.Bytes().begin(), m.Bytes().end(), 0), 1);

  // Supplies just reading, writing and seeking, so Size, SetPosition and SetSize run as the base
  // class defines them.
  struct ReadOnlyView : TStream {  // a stream without SetSize of its own
    TMemoryStream inner{Bytes(7)};
    std::int64_t Read(void* b, std::int64_t n) override { return inner.Read(b, n); }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t o, SeekOrigin s) override { return inner.Seek(o, s); }
  } view;
  view.SetPosition(3);
  EXPECT_EQ(view.Size(), 7);  // found by seeking, position kept
  EXPECT_EQ(view.Position(), 3);
  EXPECT_THROW(view.SetSize(2), EWriteError);
  // Write takes 0 bytes, which the exact write turns into an error.
  EXPECT_THROW(view.WriteByte(1), EWriteError);
}

TEST(FileStream, MixedTransfersRoundTrip) {
  const TestFolder dir("stream");
  const fs::path file = dir / "data.bin";
  const Bytes data = Pattern(1000003);
  {
    // The inner scope destroys the stream before the file's size is checked on disk, so nothing is
    // still pending by then.
    TFileStream f(file, TFileStream::Mode::Create);
    // Small writes through the buffer, one larger than the buffer, more small.
    std::size_t at = 0;
    // These steps add up to 331082 bytes; the remaining 668921 go out in one call after the size
    // check.
    for (std::size_t step : {1u, 7u, 65536u, 3u, 200000u, 65535u}) {
      f.WriteBuffer(data.data() + at, static_cast<std::int64_t>(step));
      at += step;
    }
    EXPECT_EQ(f.Size(), static_cast<std::int64_t>(at));  // pending bytes count
    f.WriteBuffer(data.data() + at, static_cast<std::int64_t>(data.size() - at));
  }
  EXPECT_EQ(fs::file_size(file), data.size());

  // Read back with and without the read-ahead buffer.
  for (const TFileStream::Mode mode : {TFileStream::Mode::OpenRead, TFileStream::Mode::OpenReadWhole}) {
    SCOPED_TRACE(mode == TFileStream::Mode::OpenRead ? "read ahead" : "read whole");
    TFileStream f(file, mode);
    EXPECT_EQ(f.Size(), static_cast<std::int64_t>(data.size()));
    Bytes back(data.size());
    std::size_t at = 0;
    // The steps differ from those used for writing, so the boundaries of reads and writes do not
    // line up.
    for (std::size_t step : {5u, 70000u, 1u, 65536u, 300000u}) {
      f.ReadBuffer(back.data() + at, static_cast<std::int64_t>(step));
      at += step;
    }
    f.ReadBuffer(back.data() + at, static_cast<std::int64_t>(back.size() - at));
    EXPECT_EQ(back, data);
    std::uint8_t extra;
    // A plain Read at the end returns 0, where ReadBuffer would raise.
    EXPECT_EQ(f.Read(&extra, 1), 0);
    f.Seek(-3, SeekOrigin::End);  // backwards into the read buffer
    EXPECT_EQ(f.ReadByte(), data[data.size() - 3]);
    f.SetPosition(500000);
    EXPECT_EQ(f.ReadByte(), data[500000]);
    EXPECT_EQ(f.Size(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(f.Write(&extra, 1), 0);  // read only
  }
}

TEST(FileStream, OverwriteSeekPastEndAndSetSize) {
  const TestFolder dir("stream");
  const fs::path file = dir / "edit.bin";
  TFileStream f(file, TFileStream::Mode::Create);
  f.WriteBytes(Bytes{1, 2, 3, 4, 5});
  f.SetPosition(1);
  EXPECT_EQ(f.ReadByte(), 2);  // reading flushes what was written
  // The read moved the position from 1 to 2, so 9 replaces the 3. Seeking 2 past the end of 5
  // bytes then puts the 8 at offset 7, with zeros at 5 and 6.
  f.WriteByte(9);              // writing after reading lands at the position
  f.Seek(2, SeekOrigin::End);
  f.WriteByte(8);
  f.SetPosition(0);
  Bytes all(8);
  f.ReadBuffer(all.data(), 8);
  EXPECT_EQ(all, (Bytes{1, 2, 9, 4, 5, 0, 0, 8}));
  f.SetSize(3);
  EXPECT_EQ(f.Size(), 3);
  // The read of 8 bytes had left the position at 8; shrinking the file pulls it back to the new
  // end.
  EXPECT_EQ(f.Position(), 3);
  EXPECT_TRUE(f.Sync());
  // The stream is still open, so this looks at the file from outside, after Sync.
  EXPECT_EQ(fs::file_size(file), 3u);
}

TEST(FileStream, OpeningRefusesLinksAndReportsClearly) {
  const TestFolder dir("stream");
  const fs::path victim = dir / "victim.txt";
  {
    TFileStream v(victim, TFileStream::Mode::Create);
    v.WriteBytes(Bytes{'k', 'e', 'e', 'p'});
  }
  const fs::path link = dir / "planted";
  fs::create_symlink(victim, link);
  EXPECT_THROW(TFileStream(link, TFileStream::Mode::Create), EFOpenError);
  EXPECT_THROW(TFileStream(link, TFileStream::Mode::CreateNew), EFOpenError);
  EXPECT_EQ(fs::file_size(victim), 4u);  // never truncated through the link

  // CreateNew refuses an ordinary existing file too, not just a link.
  EXPECT_THROW(TFileStream(victim, TFileStream::Mode::CreateNew), EFOpenError);
  {
    TFileStream fresh(dir / "fresh.tmp", TFileStream::Mode::CreateNew);
  }
  // Compares the whole permission set: the owner may read and write, and group and others get
  // nothing.
  EXPECT_EQ(fs::status(dir / "fresh.tmp").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  try {
    TFileStream missing(dir / "missing.txt", TFileStream::Mode::OpenRead);
    // Reached only if the constructor did not raise. The try block is used instead of EXPECT_THROW
    // because the message has to be examined.
    FAIL();
  } catch (const EFOpenError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("Cannot open file \""), std::string::npos) << what;
    EXPECT_NE(what.find("missing.txt"), std::string::npos) << what;
  }
  // A POSIX system lets a directory be opened for reading, so a successful open is not enough and
  // the stream has to refuse it itself, in both reading modes.
  EXPECT_THROW(TFileStream(dir / ".", TFileStream::Mode::OpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(dir / ".", TFileStream::Mode::OpenReadWhole), EFOpenError);
}

TEST(MemoryStream, FileHelpersHonourTheCap) {
  const TestFolder dir("stream");
  const fs::path file = dir / "m.bin";
  TMemoryStream m(Pattern(1000));
  // Asserted rather than expected, because the loads below are meaningless without the file.
  ASSERT_TRUE(m.SaveToFile(file));
  TMemoryStream back;
  // The cap is inclusive: a file of 1000 bytes is refused at 999 and accepted at 1000.
  EXPECT_FALSE(back.LoadFromFile(file, 999));
  ASSERT_TRUE(back.LoadFromFile(file, 1000));
  EXPECT_EQ(back.Bytes(), m.Bytes());
  EXPECT_EQ(back.Position(), 0);
  EXPECT_FALSE(back.LoadFromFile(dir / "none"));
  EXPECT_EQ(back.Bytes(), m.Bytes());  // a failed load keeps the content
}

}  // namespace
}  // namespace cv7
