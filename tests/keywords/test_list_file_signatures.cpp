// The tool signature at the head of a saved list file follows the list's
// kind, whatever tool is current at the save: every kind reads back through
// its own reader, key-word files saved in the natural order (right after a
// word list, with the word-list tool current) go into a key-words database,
// and a file refused for its signature says why in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "concordance/concord_holder.h"
#include "keywords/keywords_holder.h"
#include "keywords/kwdb_list.h"
#include "list_foundation/batch_procs.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "suite/general/log_entries.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Joins the copies with nothing between them, so a text whose words must stay apart between copies
// has to end in a space, as the callers' texts do. Zero or a negative count gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Reads in binary, so the bytes arrive unchanged and can be compared with a signature. A file that
// cannot be opened gives an empty string rather than an error, which a later size or search check
// then shows.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes the first four bytes as a number with the lowest byte first, whatever the machine's own
// byte order. A file that begins with CVWL (43 56 57 4C in hex) gives 0x4C575643. A file shorter
// than four bytes gives 0.
std::int32_t SignatureOf(const fs::path& p) {
  const std::string bytes = ReadText(p);
  if (bytes.size() < 4) return 0;
  std::uint32_t v = 0;
  // Going from byte 3 down to byte 0 leaves byte 0 lowest. The cast to unsigned char matters where
  // char is signed: a byte of 0x80 or more would otherwise widen to a negative value and set the
  // bits above it.
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)]);
  return static_cast<std::int32_t>(v);
}

// The parameter type accepts just a literal of four characters plus its closing null, and the null
// is not written. Opening for both input and output keeps the existing content, so what follows
// the signature stays as it was saved; opening for output alone would empty the file.
void OverwriteSignature(const fs::path& p, const char (&four)[5]) {
  std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
  f.write(four, 4);
}

// Fills in fixed figures that differ between key words in the word and its frequency alone. The
// single text in n_texts matches the one-text holders built by KeyWordsOf.
TKeyword_entry_rec KeyWord(WideView w, std::int32_t freq) {
  TKeyword_entry_rec r;
  r.w = WideString(w);
  r.freq = freq;
  r.rc_freq = 1;
  r.keyness = 50.0f;
  r.n_texts = 1;
  return r;
}

TOne_text_stats_rec TextRec(WideView name) {
  TOne_text_stats_rec d;
  d.file_name = WideString(name);
  d.tokens_used = 1000;
  d.sttr_basis = 1000;
  return d;
}

// Gives an empty holder, a key-word list unless told otherwise. The value 2 is the database kind
// in these tests, both when passed here and when HolderListType is compared after a read.
std::unique_ptr<T_WholeKeywordsHolder> NewKeyWordsHolder(Byte list_type = lt_key_word_list) {
  return T_WholeKeywordsHolder::Create({}, {}, {}, list_type, TKeywordsHolderFlags{});
}

// A key-words holder of one text holding these key words.
std::unique_ptr<T_WholeKeywordsHolder> KeyWordsOf(WideView text, const std::vector<WideString>& words) {
  auto h = NewKeyWordsHolder();
  h->KWs()->SetCodepageAndUnicode(true, 1252);
  for (const WideString& w : words) h->KWs()->AddKeyword(KeyWord(w, 5));
  TCVStatsList* stats = KeyWordStatsList(*h->KWs());
  // One statistics record stands for the one text of the holder and carries the name passed in as
  // text; its token count is the fixed 1000 from TextRec. The words were added before it with a
  // frequency of 5 each.
  stats->Add(std::make_unique<TStatsEntry>(TextRec(text), stats, false));
  return h;
}

// Gives each test default settings, quiet error handling and database minimums of 1, so that
// holders with one text and one or two key words are large enough to use. The settings, the
// current tool and the log name are process-wide, so TearDown has to put them back before another
// test runs.
class ListFileSignatures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The defaults come before the read into saved_db_, so TearDown puts back default database
    // settings and not whatever an earlier test left behind.
    SetAllDefaults();
    panic_mode = 0;
    Global_run_without_error_messages = true;
    GetKeywordsDatabaseSettings(saved_db_);
    // The minimums are lowered in a copy, which leaves saved_db_ untouched for TearDown.
    TKWDBSettingsRec db = saved_db_;
    db.SetMinTexts(1);
    db.SetMinAssociateTexts(1);
    db.SetMinKeyWordsPerFile(1);
    SetKeywordsDatabaseSettings(db);
  }
  void TearDown() override {
    // Runs after tests that never called LogTo as well, so these lines have to work when no log
    // was opened.
    keeping_log = false;
    SetLogFilename(fs::path());
    Global_run_without_error_messages = false;
    Global_FailureMessage.clear();
    SetKeywordsDatabaseSettings(saved_db_);
    SetAllDefaults();
    SetCurrentTool(tool_wordlist);
  }
  // Logging on, as the settings turn it on (every holder checks them).
  static void LogTo(const fs::path& log) {
    // Truncating means that a second call in the same test starts an empty log, so a later search
    // cannot match a message from the earlier part. The temporary stream closes at the end of the
    // statement, before logging is switched on for the same file.
    std::ofstream(log, std::ios::binary | std::ios::trunc) << kLogFileFirstLine;  // a log the library made
    SetLogging(true);
    // The settings' name and the log's own (two routines of one name).
    static_cast<void (*)(WideView)>(&SetLogFilename)(WideFromPath(log));
    static_cast<void (*)(const fs::path&)>(&SetLogFilename)(log);
    keeping_log = true;
  }
  // The word list of a text, computed and saved with whatever tool is
  // current.
  fs::path SavedWordList(const std::string& name, const std::string& text) {
    const fs::path txt = dir_ / (name + ".txt");
    // The temporary stream is closed when the statement ends, so the text is complete on disk
    // before MakeWordlist reads it.
    std::ofstream(txt, std::ios::binary) << text;
    TSharedChosenFilesClass chosen(false, current_tool_var);
    // The checks here are EXPECT and not ASSERT because the function returns a path, and ASSERT
    // works only in functions that return void. After a failure the path still comes back and the
    // caller goes on with it.
    EXPECT_TRUE(chosen.ToolAddAFile(WideFromPath(txt)));
    T_WholeWordlistHolder holder(lt_word_list, nullptr, nullptr, false, false);
    std::int32_t converted = 0;
    EXPECT_TRUE(holder.MakeWordlist(chosen, 0, converted));
    const fs::path lst = dir_ / (name + ".lst");
    EXPECT_TRUE(holder.SaveToFile(WideFromPath(lst), 0, 0, 0));
    return lst;
  }

  TKWDBSettingsRec saved_db_;
  // Has to stay declared before dir_, which is initialised from it; members are initialised in the
  // order of their declaration.
  TestFolder folder_{"signatures"};
  fs::path dir_ = folder_.Path();
};

// One kind of list file: how a holder of it is made and saved, and how its
// own reader reads it back (the reader's holder answers its notes).
struct Kind {
  // list_type and tool lead to the expected signature by two separate routes, ListFileSignature
  // and CurrentSignature, and the test wants the saved bytes to agree with both. The read function
  // hands over its holder through into even when reading fails.
  const char* name;
  Byte list_type;
  int tool;
  std::function<std::unique_ptr<TCorvantisholder>()> make;
  std::function<bool(WideView file, std::unique_ptr<TCorvantisholder>& into)> read;
};

std::vector<Kind> Kinds() {
  return {
      {"word list", lt_word_list, tool_wordlist,
       [] {
         auto h = std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, false, false);
         // One row is enough for the reader below to tell a list that came back from an empty
         // holder, since it asks for a count of 1.
         h->WordList().AddRow(u"WHALE", 3, 1);
         return std::unique_ptr<TCorvantisholder>(std::move(h));
       },
       [](WideView file, std::unique_ptr<TCorvantisholder>& into) {
         auto h = std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, false, false);
         const bool ok = h->ReadWholeFromFile(file, tool_wordlist) && h->WordList().Count() == 1;
         into = std::move(h);
         return ok;
       }},
      {"detailed consistency", lt_detailed_consistency, tool_wordlist,
       [] {
         // Saved without rows, so the check on reading back rests on the list type and the note
         // rather than on a count.
         return std::unique_ptr<TCorvantisholder>(
             std::make_unique<T_WholeWordlistHolder>(lt_detailed_consistency, nullptr, nullptr, false, false));
       },
       [](WideView file, std::unique_ptr<TCorvantisholder>& into) {
         // The reader starts as a plain word list on purpose: if the holder reports the detailed
         // consistency type afterwards, that type came from the file and not from the constructor.
         auto h = std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, false, false);
         const bool ok = h->ReadWholeFromFile(file, tool_wordlist) && h->HolderListType() == lt_detailed_consistency;
         into = std::move(h);
         return ok;
       }},
      {"key words", lt_key_word_list, tool_keywords,
       [] { return std::unique_ptr<TCorvantisholder>(KeyWordsOf(u"/corpus/a.txt", {u"whale", u"sea"})); },
       [](WideView file, std::unique_ptr<TCorvantisholder>& into) {
         auto h = NewKeyWordsHolder();
         const bool ok = h->ReadWholeFromFile(file, tool_keywords) && h->KWs()->Count() == 2;
         into = std::move(h);
         return ok;
       }},
      {"key-words database", 2, tool_keywords,
       [] {
         auto h = NewKeyWordsHolder(2);
         auto one = KeyWordsOf(u"/corpus/a.txt", {u"whale"});
         // A database is built in three steps that must stay in this order: begin, add each text's
         // key words, then finish with the number of texts. The total is read from the database
         // itself after the add.
         EXPECT_TRUE(h->KWDBList()->BeganTheDatabase());
         EXPECT_TRUE(h->KWDBList()->AddToDatabase(*one->KWs(), TextRec(u"/corpus/a.txt"), u"/corpus/a.kws"));
         EXPECT_TRUE(h->KWDBList()->FinishedTheDatabase(h->KWDBList()->database_total_text_files));
         return std::unique_ptr<TCorvantisholder>(std::move(h));
       },
       [](WideView file, std::unique_ptr<TCorvantisholder>& into) {
         // Created as a key-word list, so the type of 2 checked next can only be the result of
         // reading the file. The count is tested before WordOfRow, so row 0 is asked for only when
         // it exists.
         auto h = NewKeyWordsHolder();
         const bool ok = h->ReadWholeFromFile(file, tool_keywords) && h->HolderListType() == 2 &&
                         h->KWDBList()->Count() == 1 && h->KWDBList()->WordOfRow(0) == u"whale";
         into = std::move(h);
         return ok;
       }},
      {"concordance", lt_concordance, tool_concordance,
       [] {
         return std::unique_ptr<TCorvantisholder>(std::make_unique<T_WholeConcordHolder>(
             nullptr, nullptr, nullptr, lt_concordance, false, false, nullptr, nullptr));
       },
       [](WideView file, std::unique_ptr<TCorvantisholder>& into) {
         auto h = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, lt_concordance, false, false,
                                                         nullptr, nullptr);
         // Concordances go through ReadConcordanceFile, which takes no tool argument, unlike
         // ReadWholeFromFile in the other readers. The list was saved empty, so success is judged
         // by the return value and by the note.
         const bool ok = h->ReadConcordanceFile(file);
         into = std::move(h);
         return ok;
       }},
  };
}

// Five kinds saved under three current tools make 15 files. The signature must depend on the kind
// alone, so for a given kind the three files have to begin with the same four bytes.
TEST_F(ListFileSignatures, EverySavedListKindReadsBackThroughItsOwnReader) {
  for (const Kind& kind : Kinds()) {
    for (const int current : {tool_wordlist, tool_concordance, tool_keywords}) {
      SCOPED_TRACE(std::string(kind.name) + ", saved while tool " + std::to_string(current) + " is current");
      // Set before make runs, so the holder is both built and saved under the tool being tried.
      SetCurrentTool(static_cast<Byte>(current));
      std::unique_ptr<TCorvantisholder> holder = kind.make();
      // The note names the kind and travels with the file; finding it again in the holder that was
      // read back shows that the reader got past the signature to the saved notes.
      const WideString note = u"saved as " + Utf8ToUtf16(kind.name);
      holder->MainNotes().Add(note);
      const fs::path file = dir_ / (std::string(kind.name) + "_" + std::to_string(current) + ".list");
      ASSERT_TRUE(holder->SaveToFile(WideFromPath(file), 0, 0, 0));
      EXPECT_EQ(SignatureOf(file), CurrentSignature(kind.tool));
      EXPECT_EQ(SignatureOf(file), ListFileSignature(kind.list_type));
      // The readers do not look at the current tool.
      SetCurrentTool(tool_wordlist_index);
      std::unique_ptr<TCorvantisholder> back;
      ASSERT_TRUE(kind.read(WideFromPath(file), back));
      EXPECT_EQ(back->MainNotes().IndexOf(note) >= 0, true);
    }
  }
}

// Runs the whole chain from texts to word lists, to key words, to a database, and then builds the
// database a second time from a zip archive of the same key-word files. The tool is set once and
// never changed to the key-words tool.
TEST_F(ListFileSignatures, KeyWordFilesSavedRightAfterTheirWordListsMakeADatabase) {
  // The natural order: word lists made and saved, key words of each
  // computed and saved, all while the word-list tool is current.
  SetCurrentTool(tool_wordlist);
  // The reference holds 9 words 200 times over, 1800 in all, and none of them is whale. Each study
  // text holds 5 words 30 times, 150 in all, with whale 30 of them, so whale stands out strongly
  // in both.
  const fs::path reference = SavedWordList("reference", Repeat("the dog and the cat sat on a mat ", 200));
  const fs::path a = SavedWordList("a", Repeat("the whale and the sea ", 30));
  const fs::path b = SavedWordList("b", Repeat("the whale and the ship ", 30));
  CV_keywords_settings_type32 s = DefaultKeywordsSettings();
  s.SetMaxPValue(0.05f);
  s.SetMinFreq(1);
  // Floors of -1000 for log ratio and BIC are far below what such small texts give, which leaves
  // the p value of 0.05 as the limit that matters.
  s.SetMinLogRatio(-1000.0f);
  s.SetMinBIC(-1000.0f);
  s.SetMaxWanted(1000);
  SetKeywordsSettings(s);
  std::vector<WideString> kws;
  for (const fs::path& study : {a, b}) {
    auto h = NewKeyWordsHolder();
    bool zip_failure = false;
    ASSERT_TRUE(h->ComputeKWs({WideFromPath(study)}, WideFromPath(reference), u"", 0, 0, lt_key_word_list, false,
                              zip_failure));
    ASSERT_GT(h->KWs()->Count(), 0);
    // Changes a copy of the study path, so a.lst leads to a.kws beside it and the word list is not
    // overwritten.
    const fs::path out = fs::path(study).replace_extension(".kws");
    ASSERT_TRUE(h->SaveToFile(WideFromPath(out), 0, 0, 0));
    EXPECT_EQ(SignatureOf(out), CurrentSignature(tool_keywords));
    kws.push_back(WideFromPath(out));
    // The same key words as a batch archive's entry.
    const WideString archive = WideFromPath(dir_ / "batch.zip");
    // Both passes name the same archive, so the second call adds b.kws to the one that holds
    // a.kws. The cast is needed because the parameter is a pointer to a non-const string.
    ASSERT_TRUE(h->AddToZipFile(const_cast<WideString*>(&archive), WideFromPath(out.filename())));
  }

  auto db = NewKeyWordsHolder();
  ASSERT_TRUE(db->ComputeKWDatabase(kws));
  EXPECT_EQ(db->KWDBList()->database_total_text_files, 2);
  std::vector<WideString> words;
  for (std::int32_t row = 0; row < db->KWDBList()->Count(); ++row) words.push_back(db->KWDBList()->WordOfRow(row));
  // The texts have whale in lower case, while the computed words are looked up in capitals. The
  // lists built by hand with KeyWord keep the case they were given.
  EXPECT_NE(std::find(words.begin(), words.end(), u"WHALE"), words.end());

  auto zipped = NewKeyWordsHolder();
  // One archive path stands for two key-word files here: the total must be 2 and the number of
  // rows the same as from the loose files.
  ASSERT_TRUE(zipped->ComputeKWDatabase({WideFromPath(dir_ / "batch.zip")}));
  EXPECT_EQ(zipped->KWDBList()->database_total_text_files, 2);
  EXPECT_EQ(zipped->KWDBList()->Count(), db->KWDBList()->Count());
}

TEST_F(ListFileSignatures, AFileRefusedForItsSignatureSaysWhyInTheLog) {
  const fs::path log = dir_ / "log.txt";
  SetCurrentTool(tool_wordlist);
  const fs::path reference = SavedWordList("reference", Repeat("the dog and the cat ", 100));
  const fs::path study = SavedWordList("study", Repeat("the whale ", 50));
  // A word list saved, before the signature followed the kind, while the
  // concordance was current.
  OverwriteSignature(study, "CVCN");
  // Logging starts after the word lists are made and altered, so the log covers the refused
  // computation alone.
  LogTo(log);
  auto h = NewKeyWordsHolder();
  bool zip_failure = false;
  EXPECT_FALSE(h->ComputeKWs({WideFromPath(study)}, WideFromPath(reference), u"", 0, 0, lt_key_word_list, false,
                             zip_failure));
  std::string text = ReadText(log);
  EXPECT_NE(text.find(study.string() + ": not read as a list file: its check record begins with \"CVCN\" (the "
                                       "Concordance tool's signature), not \"CVWL\" (the WordList tool's)"),
            std::string::npos)
      << text;

  // The key-words database passes over, and names, a key-word file saved
  // that way while the word-list tool was current, a short file and one
  // with too few key words.
  LogTo(log);
  const fs::path old = dir_ / "old.kws";
  ASSERT_TRUE(KeyWordsOf(u"/corpus/old.txt", {u"whale"})->SaveToFile(WideFromPath(old), 0, 0, 0));
  OverwriteSignature(old, "CVWL");
  const fs::path short_file = dir_ / "short.kws";
  // Four bytes with the right signature but far fewer than the 57 of a check record, so the reason
  // logged has to be the length and not the signature.
  std::ofstream(short_file, std::ios::binary) << "CVKW";
  const fs::path few = dir_ / "few.kws";
  ASSERT_TRUE(KeyWordsOf(u"/corpus/few.txt", {u"whale"})->SaveToFile(WideFromPath(few), 0, 0, 0));
  const fs::path good = dir_ / "good.kws";
  ASSERT_TRUE(KeyWordsOf(u"/corpus/good.txt", {u"whale", u"sea"})->SaveToFile(WideFromPath(good), 0, 0, 0));
  TKWDBSettingsRec db_settings;
  GetKeywordsDatabaseSettings(db_settings);
  // SetUp put this minimum at 1. Raising it to 2 rules out few.kws with its single key word, while
  // good.kws with two just meets it.
  db_settings.SetMinKeyWordsPerFile(2);
  SetKeywordsDatabaseSettings(db_settings);
  auto db = NewKeyWordsHolder();
  // Succeeds although three of the four files are passed over: one usable file is enough, and only
  // that one is counted as a text.
  ASSERT_TRUE(db->ComputeKWDatabase({WideFromPath(old), WideFromPath(short_file), WideFromPath(few),
                                     WideFromPath(good)}));
  EXPECT_EQ(db->KWDBList()->database_total_text_files, 1);
  text = ReadText(log);
  // The file with the wrong signature is expected in two messages, one from reading it and one
  // from the database passing over it. The file that was used must not appear in the log at all.
  for (const std::string& expected :
       {old.string() + ": not read as a list file: its check record begins with \"CVWL\" (the WordList tool's "
                       "signature), not \"CVKW\" (the KeyWords tool's)",
        "passed over " + old.string() + ": not a readable key-word file",
        short_file.string() + ": not read as a list file: shorter than its 57-byte check record",
        "passed over " + few.string() + ": its key words number 1, fewer than the 2 wanted per file"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(text.find(good.string()), std::string::npos) << text;
}

}  // namespace
}  // namespace cv7
