// Computing word lists: merged lists, the message after each text, zipped
// texts, encodings and chunking, stopping, batch lists and their names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "platform/message_bus.h"
#include "platform/zip_archive.h"
#include "suite/general/log_entries.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "tests/wordlist/test_wordlist_holder_support.h"

namespace cv7 {
namespace {

using namespace wlhtest;

// Drives T_WholeWordlistHolder from end to end: texts are written to the fixture's folder, chosen,
// and counted by MakeWordlist or MadeOneFileWordlist, and the resulting rows, statistics, notes,
// messages, log lines and saved files are compared with expected values. Settings, the batch
// folder, logging and the message recorder act on state outside the holder, so they are set up
// before the run starts. Texts meant to fail are chosen first and damaged afterwards, which moves
// the failure to the reading. The last test needs no texts and exercises the naming of per-text
// lists by itself.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const Row* FindRow(const std::vector<Row>& rows, WideView word) {
  for (const Row& r : rows)
    if (r.word == word) return &r;
  return nullptr;
}

// --- merged list, statistics and messages -----------------------------------------

TEST_F(HolderTest, MergedListOverManyTextsCountsWordsTextsAndStatistics) {
  // Counted by hand, a.txt has 6 words of 5 types, b.txt 2 and c.txt 7. THE comes twice in the
  // first and once in each of the others, so f is 4 over 3 texts; A comes twice, in c.txt alone.
  const fs::path a = Write("a.txt", "the cat sat\r\non the mat\r\n");
  const fs::path b = Write("b.txt", "The dog\r\n");
  const fs::path c = Write("c.txt", "a cat, a dog and the end");
  auto holder = ComputeFiles({a, b, c});

  const std::vector<Row> rows = RowsOf(holder->WordList());
  std::vector<WideString> words;
  for (const Row& r : rows) words.push_back(r.word);
  EXPECT_EQ(words, (std::vector<WideString>{u"A", u"AND", u"CAT", u"DOG", u"END", u"MAT", u"ON", u"SAT", u"THE"}));
  ASSERT_NE(FindRow(rows, u"THE"), nullptr);
  EXPECT_EQ(FindRow(rows, u"THE")->f, 4);
  EXPECT_EQ(FindRow(rows, u"THE")->n_files, 3);
  EXPECT_EQ(FindRow(rows, u"CAT")->n_files, 2);
  EXPECT_EQ(FindRow(rows, u"A")->f, 2);

  // Frequency order: THE first.
  ASSERT_FALSE(holder->WordList().FreqNums().empty());
  EXPECT_EQ(rows[static_cast<std::size_t>(holder->WordList().FreqNums()[0])].word, u"THE");

  TCVStatsList& stats = holder->Stats();
  ASSERT_EQ(stats.Count(), 3);
  EXPECT_EQ(stats.Entry(0)->BaseData().tokens, 6);
  EXPECT_EQ(stats.Entry(1)->BaseData().tokens, 2);
  EXPECT_EQ(stats.Entry(2)->BaseData().tokens, 7);
  EXPECT_EQ(stats.Entry(0)->BaseData().types, 5);
  EXPECT_EQ(stats.Entry(2)->BaseData().text_number, 2);
  // Tokens add up over the texts, 6 + 2 + 7 = 15, but types do not: the texts have 5, 2 and 6,
  // while the whole list has 9 because shared words count once.
  EXPECT_EQ(stats.Overall_stats.tokens, 15);
  EXPECT_EQ(stats.Overall_stats.tokens_used, 15);
  EXPECT_EQ(stats.Overall_stats.types, 9);
  EXPECT_EQ(holder->WordlistCounts[kWLCountRunningWords], 15);
  EXPECT_EQ(holder->WordlistCounts[kWLCountEntries], 9);
  // Bytes are counted with spaces, punctuation and line ends: 25 + 9 + 24 = 58 here.
  EXPECT_EQ(holder->overall_file_bytes_done, static_cast<std::int64_t>(fs::file_size(a) + fs::file_size(b) +
                                                                        fs::file_size(c)));
  // The notes start with the list type and say how many texts were used.
  ASSERT_GT(holder->MainNotes().Count(), 2);
  EXPECT_EQ(holder->MainNotes()[0], list_type_as_string(lt_word_list));
  EXPECT_NE(holder->MainNotes().Text().find(u"based on 3 files"), WideString::npos);
}

TEST_F(HolderTest, ZipOfThreeEntriesAndOnePlainTextAreFourTextsWithOneMessageEach) {
  const fs::path zip = dir_ / "set.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"one.txt", Bytes("alpha beta")));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"two.txt", Bytes("beta gamma")));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"three.txt", Bytes("gamma delta")));
  Write("plain.txt", "delta alpha");
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  // The scan looks inside the archive: its 3 entries and plain.txt make 4 texts, and the archive
  // itself is not one of them.
  ASSERT_EQ(chosen.AddedFolderContents(W(dir_), u"*.*", true, false), 4);

  TMessageRecorder recorder;
  auto holder = Compute(chosen);
  EXPECT_EQ(holder->TotalTextsToProcess(), 4);

  const std::vector<PostedMessage> messages = recorder.Messages();
  ASSERT_EQ(recorder.CountOf(kWMWordlistTextDone), 4u);
  ASSERT_EQ(kWMWordlistTextDone, 1638u);
  std::vector<WPARAM> texts;
  for (const PostedMessage& m : messages) {
    if (m.message != kWMWordlistTextDone) continue;
    EXPECT_EQ(m.window, kOwnWindow);
    texts.push_back(m.wparam);
  }
  // wparam is the text's number from 0, so these values show both that no text is reported twice
  // and that the messages come in the order of the texts.
  EXPECT_EQ(texts, (std::vector<WPARAM>{0, 1, 2, 3}));
  // The last message carries the overall number of types.
  EXPECT_EQ(messages.back().lparam, 4);

  const std::vector<Row> rows = RowsOf(holder->WordList());
  ASSERT_EQ(rows.size(), 4u);
  for (const Row& r : rows) EXPECT_EQ(r.f, 2) << r;
  std::int32_t zipped = 0;
  for (std::int32_t i = 0; i < chosen.FileCount(); ++i) {
    EXPECT_EQ(chosen.Files().Items(i).data.words, 2);
    EXPECT_EQ(chosen.Files().Items(i).data.wanted, fw_ok);
    if (chosen.Files().Items(i).data.zip_entry_number > 0) {
      EXPECT_EQ(chosen.GetFileKind(i), kind_zipped);
      ++zipped;
    }
  }
  EXPECT_EQ(zipped, 3);
}

TEST_F(HolderTest, NoChosenTextsIsNotReady) {
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  TMessageRecorder recorder;
  auto holder = Compute(chosen, false);
  EXPECT_EQ(holder->WordList().Count(), 0);
  EXPECT_EQ(recorder.CountOf(kWMWordlistTextDone), 0u);
}

TEST_F(HolderTest, AnIndexCannotBeComputedWithoutItsHandler) {
  Write("a.txt", "words");
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  ASSERT_TRUE(chosen.ToolAddAFile(W(dir_ / "a.txt")));
  auto holder = NewHolder();
  std::int32_t converted = 0;
  // The text exists and was chosen, so the input is no reason to fail: the refusal comes from
  // asking for an index of a holder that NewHolder made with null pointers.
  EXPECT_FALSE(holder->MakeWordlist(chosen, 0, converted, lt_wordlist_index));
}

// --- encodings and chunks ------------------------------------------------------------

TEST_F(HolderTest, SameCorpusGivesTheSameListInEveryEncodingAndZipped) {
  // Every character here exists in code page 1252, which the single-byte forms need. Café stands
  // twice in the first text and once in the second, in differing case, so its row must show 3 over
  // 2 texts.
  const std::vector<WideString> corpus = {u"Caf\u00e9 au lait, caf\u00e9 noir.\r\nThe na\u00efve cook.\r\n",
                                          u"NA\u00cfVE questions; the caf\u00e9 closed\r\n",
                                          u"noir the end"};
  std::vector<std::vector<Row>> lists;
  // Writes the corpus in one form, computes its list and appends the sorted rows to lists.
  const auto run = [&](const std::string& form) {
    std::vector<fs::path> files;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
      const std::string name = form + "/t" + std::to_string(i) + ".txt";
      std::string bytes;
      if (form == "plain" || form == "zipped") bytes = WideToCodePage(1252, corpus[i]);
      if (form == "utf8") bytes = "\xEF\xBB\xBF" + Utf16ToUtf8(corpus[i]);
      if (form == "utf8bare") bytes = Utf16ToUtf8(corpus[i]);
      if (form == "utf16") bytes = Utf16LE(corpus[i]);
      if (form == "zipped") {
        const fs::path zip = dir_ / "zipped.zip";
        EXPECT_TRUE(AddZipEntryFromMemory(zip, Utf8ToUtf16(name), Bytes(bytes)));
        files.push_back(fs::path(zip.string() + "|" + name));
      } else {
        files.push_back(Write(name, bytes));
      }
    }
    // UTF-8 without its signature is recognised when the run works in
    // UTF-16 (single-byte runs read unmarked text in the code page).
    textsett_rec32 ts;
    GetTextSettings(ts);
    // Assigned for every form, so the true value used for utf8bare is switched off again before
    // utf16 and zipped run. The settings must be stored before ComputeFiles makes and runs the
    // holder.
    ts.SetMustUseUnicode(form == "utf8bare");
    SetTextSettings(ts);
    auto holder = ComputeFiles(files);
    std::vector<Row> rows = RowsOf(holder->WordList());
    for (Row& r : rows) r.dispersion = 0;  // byte positions differ between encodings
    // The vectors are compared position by position, so ordering by UTF-16 code units keeps any
    // difference in the lists' own sorting out of the result.
    std::sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.word < y.word; });
    lists.push_back(rows);
  };
  // The plain form has to come first: lists[0] is the one the others are compared with.
  for (const char* form : {"plain", "utf8", "utf8bare", "utf16", "zipped"}) run(form);

  ASSERT_FALSE(lists[0].empty());
  const Row* cafe = FindRow(lists[0], u"CAF\u00c9");
  ASSERT_NE(cafe, nullptr);
  EXPECT_EQ(cafe->f, 3);
  EXPECT_EQ(cafe->n_files, 2);
  ASSERT_NE(FindRow(lists[0], u"NA\u00cfVE"), nullptr);
  for (std::size_t k = 1; k < lists.size(); ++k) EXPECT_EQ(lists[k], lists[0]) << "form " << k;
}

TEST_F(HolderTest, TextReadInManyChunksGivesTheListOfOneChunk) {
  // Over 2 MiB: the plain file is read in several chunks, a zip entry whole.
  static const char* const kWords[] = {"river", "stone", "light", "of", "the", "and", "mountain", "x",
                                       "quietly", "z\xE9ro"};
  std::string text;
  std::uint32_t seed = 11;
  int on_line = 0;
  while (text.size() < (5u << 19)) {
    seed = seed * 1103515245u + 12345u;
    // The seed is fixed and wraps at 32 bits, so each run builds the same text. The upper half
    // picks the word because the low bits of such a generator repeat after short periods.
    text += kWords[(seed >> 16) % 10];
    text += (++on_line % 11 == 0) ? "\r\n" : " ";
  }
  // If the chunk size grew beyond this text, both runs would read it in one piece and the
  // comparison would prove nothing about chunks.
  ASSERT_GT(text.size(), std::size_t{kChunkBytes});
  const fs::path plain = Write("big.txt", text);
  const fs::path zip = dir_ / "big.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"big.txt", Bytes(text)));

  auto chunked = ComputeFiles({plain});
  auto whole = ComputeFiles({fs::path(zip.string() + "|big.txt")});
  const std::vector<Row> a = RowsOf(chunked->WordList());
  const std::vector<Row> b = RowsOf(whole->WordList());
  ASSERT_EQ(a.size(), 10u);
  // Dispersion takes part in this comparison, unlike in the encodings test: both texts hold the
  // same bytes, so the words' positions must agree too.
  EXPECT_EQ(a, b);
  EXPECT_EQ(chunked->Stats().Overall_stats.tokens, whole->Stats().Overall_stats.tokens);
  EXPECT_EQ(chunked->Stats().Entry(0)->BaseData().sentences, whole->Stats().Entry(0)->BaseData().sentences);
  std::int64_t total = 0;
  for (const Row& r : a) total += r.f;
  EXPECT_EQ(total, chunked->WordlistCounts[kWLCountRunningWords]);
}

TEST_F(HolderTest, UTF8TextWithSignatureIsReadAsItIsAndLeftUntouched) {
  const std::string bytes = "\xEF\xBB\xBF" + Utf16ToUtf8(u"\u00e9t\u00e9 \u00c9T\u00c9 hiver");
  const fs::path p = Write("u8.txt", bytes);
  // With the conversion question switched on (the headless dialog answers
  // yes), the text is still read as it is and never rewritten.
  SetConvertTextFileOptions(0x0C);
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  ASSERT_TRUE(chosen.ToolAddAFile(W(p)));
  auto holder = NewHolder();
  std::int32_t converted = -1;
  ASSERT_TRUE(holder->MakeWordlist(chosen, 0, converted));
  EXPECT_EQ(converted, 0);
  EXPECT_EQ(FileBytes(p), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_EQ(chosen.GetFileKind(0), kind_utf8);
  const std::vector<Row> rows = RowsOf(holder->WordList());
  ASSERT_EQ(rows.size(), 2u);
  // ÉTÉ comes before HIVER although É has the higher code (U+00C9 against U+0048 for H), so the
  // order is alphabetical and not by code unit.
  EXPECT_EQ(rows[0].word, u"\u00c9T\u00c9");
  EXPECT_EQ(rows[0].f, 2);
}

TEST_F(HolderTest, AnUnreadableTextIsReportedAndTheRunGoesOn) {
  const fs::path good = Write("good.txt", "kept words");
  const fs::path gone = Write("gone.txt", "lost words");
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  ASSERT_TRUE(chosen.ToolAddAFile(W(gone)));
  ASSERT_TRUE(chosen.ToolAddAFile(W(good)));
  fs::remove(gone);
  std::vector<WideString> duds;
  // NewHolder passes no event for unreadable texts, so the holder is made here. The callback keeps
  // a reference to duds, which is therefore declared before the holder and outlives it.
  auto holder = std::make_unique<T_WholeWordlistHolder>(
      lt_word_list, nullptr, nullptr, false, false,
      [&duds](const TChosenFileDetailsFullRec& d) { duds.push_back(d.short_filename); });
  std::int32_t converted = 0;
  EXPECT_TRUE(holder->MakeWordlist(chosen, 0, converted));
  EXPECT_EQ(duds, std::vector<WideString>{u"gone.txt"});
  EXPECT_EQ(holder->Stats().Count(), 1);
  EXPECT_EQ(holder->WordList().Count(), 2);
  EXPECT_NE(holder->MainNotes().Text().find(u"based on 1 files"), WideString::npos);
}

// Chosen texts that cannot be read (deleted, a FIFO or a folder put in a
// text's place after it was chosen) make no list: the run answers false and
// the log names each of them. An empty text is read: beside them it makes
// an empty list.
TEST_F(HolderTest, NoReadableTextIsAFailureAndTheLogNamesEachText) {
  const fs::path gone = Write("gone.txt", "lost words");
  const fs::path fifo = Write("fifo.txt", "was a text");
  const fs::path folder = Write("folder.txt", "was a text");
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  BatchProcs.BatchRootFolder = W(out);
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  for (const fs::path& p : {gone, fifo, folder}) ASSERT_TRUE(chosen.ToolAddAFile(W(p)));
  fs::remove(gone);
  fs::remove(fifo);
  // Opening a FIFO for reading normally waits for a writer, so a run that opened it like a plain
  // file would hang here instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::remove(folder);
  fs::create_directory(folder);

  const fs::path log = Write("run.log", std::string(kLogFileFirstLine));  // a log the library made
  SetLogging(true);
  SetLogFilename(WideView(W(log)));
  // Both ways of working must refuse: 0 merges the texts into one list, 1 saves a list per text
  // into the batch folder set above. The log is read once, after both.
  for (const TBatchMode batch_mode : {TBatchMode{0}, TBatchMode{1}}) {
    auto holder = NewHolder();
    std::int32_t converted = 0;
    EXPECT_FALSE(holder->MakeWordlist(chosen, batch_mode, converted)) << int{batch_mode};
    EXPECT_EQ(holder->WordList().Count(), 0);
    EXPECT_EQ(holder->TextsRead(), 0);
  }
  const std::vector<std::uint8_t> logged = FileBytes(log);
  const std::string text(logged.begin(), logged.end());
  for (const fs::path& p : {gone, fifo, folder})
    EXPECT_NE(text.find(p.string() + " could not be read"), std::string::npos) << p << "\n" << text;
  EXPECT_NE(text.find("No chosen text could be read"), std::string::npos) << text;

  // Emptied after it was chosen (an empty file is never chosen).
  const fs::path empty = Write("empty.txt", "words");
  ASSERT_TRUE(chosen.ToolAddAFile(W(empty)));
  Write("empty.txt", "");
  auto holder = NewHolder();
  std::int32_t converted = 0;
  // The chosen set now holds four texts. One of them was read, though it gave no words, and that
  // is enough for a true answer beside three failures.
  EXPECT_TRUE(holder->MakeWordlist(chosen, 0, converted));
  EXPECT_EQ(holder->WordList().Count(), 0);
  EXPECT_EQ(holder->TextsRead(), 1);
  const std::vector<std::uint8_t> later = FileBytes(log);
  EXPECT_NE(std::string(later.begin(), later.end()).find(empty.string() + " is empty"), std::string::npos);
}

// --- lemmas in one list per text ------------------------------------------------------------

// One list per text, driven as the library interface drives it: with the
// adjusting flag the lemma list adds the forms' frequencies to their head
// and removes the forms' rows; without it the forms are joined only.
TEST_F(HolderTest, OneListPerTextAdjustsLemmaFrequenciesWhenAsked) {
  const fs::path lemmas = Write("lemmas.txt", "GO -> GOES, WENT\n");
  ASSERT_TRUE(LoadedOne(tool_wordlist, W(lemmas), kLemmaListKind, {}, {}, 1033, 0, 0));
  const fs::path text = Write("t.txt", "go goes went go away");
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  ASSERT_TRUE(chosen.ToolAddAFile(W(text)));
  // Takes the steps for one text singly: NewTree gives the counting tree, MadeOneFileWordlist
  // fills it and FinishTheList turns it into the holder's rows, so WordList is read only after the
  // last step. A fresh holder for each call keeps the two results apart.
  const auto list_of = [&](bool adjusting) {
    auto holder = std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, true, false);
    std::unique_ptr<TWordlistTree> tree = holder->NewTree({});
    Byte wanted = 0;
    Byte kind = 0;
    std::int32_t converted = 0;
    std::int32_t words = 0;
    EXPECT_TRUE(holder->MadeOneFileWordlist(0, 1, wanted, kind, converted, words, 0, false, false, nullptr, *tree,
                                            lt_word_list, chosen.GetFullFileDetails(0), 0));
    holder->FinishTheList(*tree, lt_word_list, adjusting);
    std::vector<std::pair<WideString, std::int32_t>> rows;
    for (const Row& r : RowsOf(holder->WordList())) rows.emplace_back(r.word, r.f);
    return rows;
  };
  using Rows = std::vector<std::pair<WideString, std::int32_t>>;
  // With adjusting, GO gets its own 2 plus 1 for GOES and 1 for WENT, which makes 4, and the two
  // forms have no rows left.
  EXPECT_EQ(list_of(true), (Rows{{u"AWAY", 1}, {u"GO", 4}}));
  const Rows joined = list_of(false);
  ASSERT_NE(std::find(joined.begin(), joined.end(), std::pair<WideString, std::int32_t>{u"GO", 2}), joined.end());
  // The lemma list was loaded for the tool and not for a holder, so it outlasts both holders and
  // is unloaded here to keep it out of later tests.
  UnloadOne(tool_wordlist, kLemmaListKind);
}

// --- stopping ------------------------------------------------------------------------

TEST_F(HolderTest, StopLevelThreeDuringTheRunLeavesTheListEmpty) {
  std::vector<fs::path> files;
  for (int i = 0; i < 4; ++i) files.push_back(Write("s" + std::to_string(i) + ".txt", "one two three"));
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  for (const fs::path& p : files) ASSERT_TRUE(chosen.ToolAddAFile(W(p)));

  TMessageRecorder recorder;
  // The first text's message is the signal: the user presses Escape three
  // times before the run yields again.
  static TMessageRecorder* watched = nullptr;
  // The hook's lambda captures nothing, so it reaches the recorder through this static. The static
  // is assigned on each run because the recorder is a local.
  watched = &recorder;
  SetYieldProcessProc({[](void*) {
                         if (watched->CountOf(kWMWordlistTextDone) > 0) panic_mode = 3;
                       },
                       nullptr});
  auto holder = NewHolder();
  std::int32_t converted = 0;
  EXPECT_TRUE(holder->MakeWordlist(chosen, 0, converted));  // the ready flag
  // The hook reads the recorder, so it is removed while the recorder still exists; TearDown clears
  // it too, but only after the test's locals are gone.
  SetYieldProcessProc({});
  EXPECT_EQ(holder->WordList().Count(), 0);
  EXPECT_LT(recorder.CountOf(kWMWordlistTextDone), 4u);
}

// A stop asked for before the holder is made (from another thread, as the
// run begins) is kept: the run counts no text.
TEST_F(HolderTest, AStopAskedForBeforeTheRunIsKept) {
  const fs::path a = Write("a.txt", "one two three");
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  ASSERT_TRUE(chosen.ToolAddAFile(W(a)));
  // The order matters: neither making the holder nor starting the run may reset the stop level,
  // which still has to be 2 at the end.
  StopProcessing();
  TMessageRecorder recorder;
  auto holder = NewHolder();
  std::int32_t converted = 0;
  holder->MakeWordlist(chosen, 0, converted);
  EXPECT_EQ(panic_mode.load(), 2);
  EXPECT_EQ(holder->WordList().Count(), 0);
  EXPECT_EQ(recorder.CountOf(kWMWordlistTextDone), 0u);
}

// --- batch lists -------------------------------------------------------------------------

TEST_F(HolderTest, BatchModeOneSavesOneListPerTextWithUniqueNames) {
  // Two texts share the name a.txt in different folders, so the second one chosen has to be saved
  // as a(1).lst. The lists go to a folder of their own, so the listing below holds nothing but
  // them.
  const fs::path a1 = Write("d1/a.txt", "first text");
  const fs::path a2 = Write("d2/a.txt", "second copy");
  const fs::path b = Write("d2/b.txt", "bee bee");
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  const fs::path log = dir_ / "run.log";
  Write("run.log", std::string(kLogFileFirstLine));  // a log the library made
  SetLogging(true);
  SetLogFilename(WideView(W(log)));
  BatchProcs.BatchRootFolder = W(out);

  TSharedChosenFilesClass chosen(false, tool_wordlist);
  for (const fs::path& p : {a1, a2, b}) ASSERT_TRUE(chosen.ToolAddAFile(W(p)));
  TMessageRecorder recorder;
  auto holder = NewHolder();
  std::int32_t converted = 0;
  ASSERT_TRUE(holder->MakeWordlist(chosen, 1, converted));
  EXPECT_EQ(holder->WordList().Count(), 0);  // every list went to its file
  EXPECT_EQ(recorder.CountOf(kWMWordlistTextDone), 3u);

  std::set<std::string> names;
  // Collected in a set because a folder is listed in no particular order. The exact comparison
  // also catches any extra file left beside the three lists.
  for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"a.lst", "a(1).lst", "b.lst"}));

  const auto words_of = [](const fs::path& p) {
    auto reader = NewHolder();
    EXPECT_TRUE(reader->ReadWholeFromFile(W(p), tool_wordlist)) << p;
    std::vector<WideString> words;
    for (const Row& r : RowsOf(reader->WordList())) words.push_back(r.word);
    EXPECT_EQ(reader->Stats().Count(), 1);
    return words;
  };
  EXPECT_EQ(words_of(out / "a.lst"), (std::vector<WideString>{u"FIRST", u"TEXT"}));
  EXPECT_EQ(words_of(out / "a(1).lst"), (std::vector<WideString>{u"COPY", u"SECOND"}));
  EXPECT_EQ(words_of(out / "b.lst"), (std::vector<WideString>{u"BEE"}));

  const std::vector<std::uint8_t> logged = FileBytes(log);
  const std::string text(logged.begin(), logged.end());
  EXPECT_NE(text.find("a(1).lst"), std::string::npos) << text;
  EXPECT_NE(text.find((dir_ / "d2/a.txt").string()), std::string::npos);
}

TEST(PerTextNames, LaterTextsOfTheSameNameGetANumber) {
  struct Case {
    const char16_t* source;
    const char16_t* expected;
    bool renamed;
  };
  // One TPerTextNames serves all the cases, so their order counts. The extension is dropped before
  // names are compared, so a.doc is the third claim on a.lst and becomes a(2).lst; a(1).txt then
  // finds a(1).lst taken and gets a second number. Folders, archives and drive paths play no part
  // in the name, and v1.2 loses what follows its dot.
  const Case cases[] = {
      {u"/x/a.txt", u"a.lst", false},
      {u"/y/a.txt", u"a(1).lst", true},
      {u"/z/a.doc", u"a(2).lst", true},
      {u"/w/a(1).txt", u"a(1)(1).lst", true},
      {u"/set.zip|in/b.txt", u"b.lst", false},
      {u"C:\\old\\b.txt", u"b(1).lst", true},
      {u"/v/noext", u"noext.lst", false},
      {u"/v/v1.2", u"v1.lst", false},
  };
  TPerTextNames names;
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so the check fails if Claim leaves the flag
    // unwritten.
    bool renamed = !c.renamed;
    EXPECT_EQ(names.Claim(c.source, u".lst", &renamed), c.expected) << Utf16ToUtf8(c.source);
    EXPECT_EQ(renamed, c.renamed) << Utf16ToUtf8(c.source);
  }
  names.Clear();
  EXPECT_EQ(names.Claim(u"/y/a.txt", u".lst"), u"a.lst");
}

}  // namespace
}  // namespace cv7
