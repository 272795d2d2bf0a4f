// Writes the seed inputs of every fuzz target: small valid files made by the
// library itself, as the tests make them, so that the seeds follow the
// formats as they change.
//
//   cv7_fuzz_seeds OUTDIR    writes OUTDIR/<target>/<seed> for each target
//
// A target whose first input byte chooses a variant gets its seeds with
// that byte in front.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/ini_file_u.h"
#include "components/styled_listbox/image_list_files.h"
#include "concordance/concord_holder.h"
#include "fuzz/cache_texts.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/index_samples.h"
#include "fuzz/xls_seeds.h"
#include "keywords/keywords_holder.h"
#include "list_foundation/general_plot_list_unit.h"
#include "list_foundation/stats_unit.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "suite/general/enciphered_texts.h"
#include "suite/general/my_types.h"
#include "suite/general/search_word_items.h"
#include "suite/general/section_starts.h"
#include "suite/general/stream_forms.h"
#include "suite/general/string_lists.h"
#include "suite/general/useful_classes.h"
#include "suite/settings/ravelbank.h"
#include "tests/keywords/carried_rows.h"
#include "text_input/chosen_files.h"
#include "text_input/my_tag_swap_lists.h"
#include "wordlist/relationships_list.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Root of the output tree, set once by main before the makers run. Seed and the workbook entry of
// main's list read it, so a maker called before that assignment would write relative to an empty
// path.
fs::path g_out;

// Copies char by char, so a char holding \xE9 becomes the byte 0xE9 whether char is signed or not,
// and zero bytes inside a UTF-16 string are kept because the string carries its own length.
Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Puts the selector in front as byte 0, where a target strips it off before it reads the rest. A
// target that takes no selector, such as fuzz_wordlist_file, must get its bytes without this call,
// or its file would be shifted by one.
Bytes WithSelector(std::uint8_t selector, const Bytes& bytes) {
  // The braces make a vector of one element with this value; parentheses would make a vector of
  // that many zero bytes.
  Bytes out{selector};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// Writes one seed to g_out/target/name. Names must be unique within a target, since a second seed
// of the same name replaces the first. Empty bytes mean that an earlier step produced nothing, so
// the whole run stops with status 1 rather than leave a useless seed behind.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  if (bytes.empty()) {
    std::fprintf(stderr, "seed %s/%s came out empty\n", target.c_str(), name.c_str());
    std::exit(1);
  }
  // An ofstream does not create folders, so the target's folder must exist first; one that is
  // already there is no error.
  fs::create_directories(g_out / target);
  // Binary mode keeps line ends as given, which matters for seeds that mix \n and \r\n, and trunc
  // drops whatever an earlier run left under the name.
  std::ofstream out(g_out / target / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Puts a sample text into the fuzz folder for the library to read from disk. The same name may be
// used again by another maker, as "a.txt" is; the later text replaces the earlier one.
fs::path WriteText(const std::string& name, const std::string& bytes) {
  const fs::path path = fuzz::FuzzFolder() / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Counts the texts into a new word list with no tag lists (the two null pointers), built with the
// same arguments as the holder that fuzz_wordlist_file reads into. CacheSeeds calls it just for
// the file that counting leaves beside the text.
std::unique_ptr<T_WholeWordlistHolder> ComputedList(const std::vector<fs::path>& texts) {
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  for (const fs::path& t : texts) chosen.ToolAddAFile(fuzz::WideOf(t));
  auto holder = std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  holder->MakeWordlist(chosen, 0, converted);
  return holder;
}

// --- samples -------------------------------------------------------------------------------

const std::string kEnglish = "The cat sat on the mat; the end.\r\nA dog and a cat\r\nthe dog 12 don't\r\n";
// The literal is split after \xDF because a hex escape takes in every hex digit that follows:
// "\xDFe" would be read as one value, 0xDFE, too large for a char. The bytes are not valid UTF-8,
// since 0xE9 is followed by a space.
const std::string kLatin1 = "Caf\xE9 na\xEFve \xC9T\xC9 stra\xDF" "e the cat\r\n";
// The same kind of words in UTF-8, with two three-byte characters among them and no signature;
// TextSeeds puts the signature in front where it wants one.
const std::string kUtf8 = "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC na\xC3\xAFve the cat\n";
// Holds something for each markup setting to act on: a "</head>" to cut at, a body pair, "<...>"
// and "[...]" tags, a blank line between paragraphs, and "Mr." as a full stop in mid-sentence.
// Removing one of these leaves the matching selector bit with nothing to do.
const std::string kHtml =
    "<html><head><title>T</title></head>\n<body><p>The <b>cat</b> sat.</p> [note] Mr. Smith went.\r\n\r\n"
    "<p>New paragraph &amp; more.</p></body></html>\n";

// Writes the mark FE FF and then each unit high byte first: U+65E5 becomes 65 E5. The result is a
// std::string that may hold zero bytes, so it has to be passed on by length, not as a C string.
std::string Utf16BEWithMark(std::u16string_view text) {
  std::string out = "\xFE\xFF";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

// --- the list files --------------------------------------------------------------------------

void WordListSeeds() {
  // One plain ASCII text and one with single-byte accented letters, so the list has words of both
  // sorts and statistics for two texts. This holder is used again further down for the statistics
  // seed.
  auto computed = ComputedList({WriteText("a.txt", kEnglish), WriteText("b.txt", kLatin1)});
  // Added before the save so that the notes part of the file is not empty.
  computed->MainNotes().Add(u"a note");
  const fs::path lst = fuzz::FuzzFolder() / "computed.lst";
  computed->SaveToFile(fuzz::WideOf(lst), 600, 800, 96);
  Seed("fuzz_wordlist_file", "computed.lst", fuzz::FileBytes(lst));

  // A text with Japanese characters, which do not fit a single-byte code page, to get a list file
  // that differs from the first in how its words are held.
  auto utf16 = ComputedList({WriteText("u.txt", fuzz::Utf16LEWithMark(u"caf\u00e9 \u65e5\u672c the the"))});
  const fs::path lst16 = fuzz::FuzzFolder() / "utf16.lst";
  utf16->SaveToFile(fuzz::WideOf(lst16), 0, 0, 0);
  Seed("fuzz_wordlist_file", "utf16.lst", fuzz::FileBytes(lst16));

  // Detailed consistency: the lists one by one, in a zip archive, and the
  // comparison saved as a list of its own kind.
  Seed("fuzz_consistency_lists", "word_list.lst", fuzz::FileBytes(lst));
  const fs::path lists_zip = fuzz::FuzzFolder() / "lists.zip";
  // AddZipEntryFromMemory adds to an archive that exists, as the two calls below show, so one left
  // over from an earlier run has to go first. Removing a file that is not there is no error.
  fs::remove(lists_zip);
  AddZipEntryFromMemory(lists_zip, u"computed.lst", fuzz::FileBytes(lst));
  AddZipEntryFromMemory(lists_zip, u"utf16.lst", fuzz::FileBytes(lst16));
  Seed("fuzz_consistency_lists", "lists.zip", fuzz::FileBytes(lists_zip));
  auto consistency = std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, false, false);
  // Compares a list named directly with an archive of two lists, so both ways of naming lists are
  // taken. Both files must already be on disk here. A failure ends the run, because the save below
  // would have no comparison to write.
  if (!consistency->MakeDetailedConsistencyList({fuzz::WideOf(lst), fuzz::WideOf(lists_zip)})) {
    std::fprintf(stderr, "the consistency seed could not be made\n");
    std::exit(1);
  }
  const fs::path consistency_lst = fuzz::FuzzFolder() / "consistency.lst";
  consistency->SaveToFile(fuzz::WideOf(consistency_lst), 0, 0, 0);
  Seed("fuzz_wordlist_file", "consistency.lst", fuzz::FileBytes(consistency_lst));

  const fs::path stats = fuzz::FuzzFolder() / "computed.stats";
  computed->Stats().SaveToFile(fuzz::WideOf(stats));
  Seed("fuzz_stats_file", "computed.stats", fuzz::FileBytes(stats));
  // A list to which nothing is added. Its file must still have some bytes of its own, or Seed
  // would stop the run.
  auto empty = TCVStatsList::Create();
  const fs::path empty_stats = fuzz::FuzzFolder() / "empty.stats";
  empty->SaveToFile(fuzz::WideOf(empty_stats));
  Seed("fuzz_stats_file", "empty.stats", fuzz::FileBytes(empty_stats));
}

// Makes a row in which the sign of keyness decides negative: 120.5 gives false, -33.25 gives true.
// The reference frequency and the text count are fixed at 3 and 1, as no seed here depends on
// them.
TKeyword_entry_rec KeyWord(WideView w, std::int32_t freq, float keyness) {
  TKeyword_entry_rec r;
  r.w = WideString(w);
  r.freq = freq;
  r.rc_freq = 3;
  r.keyness = keyness;
  r.negative = keyness < 0;
  r.n_texts = 1;
  return r;
}

// Makes whole key-word files of three sizes (several lists filled, a single row, a database) and
// then reuses the first holder's lists for four of the list-stream seeds. That holder must
// therefore stay alive to the end of the function.
void KeyWordSeeds() {
  // The current tool is state shared by the whole program. The last line of this function selects
  // the word-list tool again, so an early return added in between would leave key words selected.
  SetCurrentTool(tool_keywords);
  auto h = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
  h->KWs()->SetCodepageAndUnicode(true, 1252);
  // The form in which words are held is set before the first row goes in.
  h->KWs()->AddKeyword(KeyWord(u"whale", 40, 120.5f));
  h->KWs()->AddKeyword(KeyWord(u"the", 2, -33.25f));
  // A negative key word beside the positive one, so that the file carries both signs.
  kwtest::AddRowFromBytes(*h->ClusterList(), kwtest::ClusterRow(u"white whale", 7));
  kwtest::AddRowFromBytes(*h->KWPlots(), kwtest::PlotRow(u"whale", 40));
  kwtest::AddRowFromBytes(*h->KWLinks(), kwtest::LinkRow(40, u"whale", {{2, 5}}));
  h->KWPlots()->words_in_file = 1234;
  Bytes bytes;
  h->SaveWholeToBytes(bytes);
  Seed("fuzz_keywords_file", "filled.kws", bytes);
  auto plain = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
  plain->KWs()->AddKeyword(KeyWord(u"cat", 3, 9.5f));
  // The buffer is used for three files in turn; clearing it before each save keeps an earlier file
  // from staying in front of the next.
  bytes.clear();
  plain->SaveWholeToBytes(bytes);
  Seed("fuzz_keywords_file", "one_row.kws", bytes);
  // A key-words database of two texts with an associate pair.
  auto database = T_WholeKeywordsHolder::Create({}, {}, {}, 2, TKeywordsHolderFlags{});
  // A reference into the holder, which must outlive it: the whole file is saved through database,
  // not through db.
  TKWDBList& db = *database->KWDBList();
  // The order matters: begin, add every text, finish with the total that the list has counted
  // itself, and only then compute the clusters from the finished rows.
  db.BeganTheDatabase();
  // Both texts get the same two key words, "whale" and "white whale", so the pair occurs together
  // in two texts out of two and there is an association to record.
  for (const WideString& name : {WideString(u"/corpus/a.txt"), WideString(u"/corpus/b.txt")}) {
    auto list = TKeyWordList::Make(nullptr, 0);
    list->SetCodepageAndUnicode(true, 1252);
    list->AddKeyword(KeyWord(u"whale", 4, 20.5f));
    list->AddKeyword(KeyWord(u"white whale", 2, 10.5f));
    TOne_text_stats_rec text;
    text.file_name = name;
    text.sttr_basis = 1000;
    db.AddToDatabase(*list, text, name);
  }
  db.FinishedTheDatabase(db.database_total_text_files);
  db.ComputeRelatedClusters();
  bytes.clear();
  database->SaveWholeToBytes(bytes);
  Seed("fuzz_keywords_file", "database.kws", bytes);

  // The list stream of each list kind the list-stream target reads.
  const auto stream_of = [](auto& list) {
    // A generic lambda, because the lists share no type named here; whatever has a SaveToStream
    // will do. It takes an lvalue, hence the dereferenced pointers in the calls below.
    TMemoryStream s;
    list.SaveToStream(s);
    return s.TakeBytes();
  };
  // The selector must agree with the kind of list in the stream. Kinds 2, 4, 5 and 6 are written
  // here and 0, 1, 3 and 7 by ListStreamSeeds, so each value from 0 to 7 has one seed.
  Seed("fuzz_list_stream", "keyword_list", WithSelector(2, stream_of(*h->KWs())));
  Seed("fuzz_list_stream", "plots", WithSelector(4, stream_of(*h->KWPlots())));
  Seed("fuzz_list_stream", "links", WithSelector(5, stream_of(*h->KWLinks())));
  Seed("fuzz_list_stream", "clusters", WithSelector(6, stream_of(*h->ClusterList())));
  SetCurrentTool(tool_wordlist);
}

void ListStreamSeeds() {
  const auto stream_of = [](auto& list) {
    TMemoryStream s;
    list.SaveToStream(s);
    return s.TakeBytes();
  };
  auto computed = ComputedList({WriteText("a.txt", kEnglish)});
  TCVWordList& wl = computed->WordList();
  // Adds a row with text before and after the word, which the counted rows do not get from a text
  // read without tag lists.
  wl.AddRow(u"BOLD", 2, 1, u"<b>", u"</b>", 0.25f);
  Seed("fuzz_list_stream", "word_list_utf16", WithSelector(0, stream_of(wl)));
  // Built by hand instead of counted, so that it can be set to single-byte storage under code page
  // 1252; the accented letter of its first row fits there in one byte.
  auto narrow = CreateList<TCVWordList>(nullptr, Byte{lt_word_list}, 0);
  narrow->SetCodepageAndUnicode(false, 1252);
  narrow->AddRow(u"caf\u00e9", 3, 1);
  narrow->AddRow(u"the", 9, 2, {}, {}, 0.5f);
  Seed("fuzz_list_stream", "word_list_bytes", WithSelector(1, stream_of(*narrow)));
  Seed("fuzz_list_stream", "stats_list", WithSelector(3, stream_of(computed->Stats())));
  // The three positions are added in ascending order and stay below the 100 given to the list.
  TGeneralPlotDataList plot(100, 4);
  for (std::int32_t p : {3, 40, 77}) {
    TGeneralPlotDataRec r;
    r.position = p;
    plot.Add(r);
  }
  Seed("fuzz_list_stream", "plot_positions", WithSelector(7, stream_of(plot)));
}

// --- texts, archives, lists of texts ----------------------------------------------------------

void TextSeeds() {
  // Keep shift_jis last: the seed for code page 932 below takes its bytes from texts.back(). The
  // names become file names, so they must differ from each other and from the seeds named further
  // down.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"english", kEnglish},
      {"latin1", kLatin1},
      {"utf8", kUtf8},
      {"utf8_signature", "\xEF\xBB\xBF" + kUtf8},
      {"utf16le", fuzz::Utf16LEWithMark(u"The caf\u00e9 \u65e5\u672c\r\nsat. Don't")},
      {"utf16be", Utf16BEWithMark(u"The caf\u00e9 \u65e5\u672c\r\nsat.")},
      {"html", kHtml},
      {"shift_jis", "\x93\xFA\x96\x7B\x8C\xEA the cat"},
  };
  // Each text under the default settings, and the markup-heavy ones under
  // every setting that acts on markup.
  for (const auto& [name, bytes] : texts) Seed("fuzz_text_pipeline", name, WithSelector(0, BytesOf(bytes)));
  // 0x72 is 0111 0010: bit 1 for tags to ignore, bit 4 for automatic markers, bit 5 for the header
  // cut and bit 6 for the body parts. Bits 2-3 are 0, which leaves code page 1252.
  Seed("fuzz_text_pipeline", "html_all_markup", WithSelector(0x72, BytesOf(kHtml)));
  // 0xF3 is 0x72 with bits 0 and 7 added: the single-byte HTML is read as UTF-16, two bytes to a
  // unit, and the short-word limits of 2 to 5 apply.
  Seed("fuzz_text_pipeline", "html_utf16_short_words", WithSelector(0xF3, BytesOf(kHtml)));
  // The code page is in bits 2-3: 0x08 gives 2 there, which is 932, and 0x0C in the next seed
  // gives 3, which is 65001.
  Seed("fuzz_text_pipeline", "shift_jis_932", WithSelector(0x08, BytesOf(texts.back().second)));
  Seed("fuzz_text_pipeline", "utf8_65001", WithSelector(0x0C, BytesOf(kUtf8)));
  // Every text one after another, each a text of its own to the workers.
  std::string joined;
  // The byte 0x1E stands between texts, with none before the first. It occurs in none of the
  // samples, UTF-16 ones included, so the eight texts stay eight pieces; a new sample that
  // contains it would be cut in two.
  for (const auto& [name, bytes] : texts) joined += (joined.empty() ? "" : "\x1E") + bytes;
  Seed("fuzz_parallel_texts", "every_kind", WithSelector(0, BytesOf(joined)));
  Seed("fuzz_parallel_texts", "every_kind_markup", WithSelector(0x72, BytesOf(joined)));
  Seed("fuzz_parallel_texts", "every_kind_utf16", WithSelector(0x41, BytesOf(joined)));
  Seed("fuzz_parallel_texts", "every_kind_concordance", WithSelector(0x80, BytesOf(joined)));
  Seed("fuzz_parallel_texts", "every_kind_concordance_markup", WithSelector(0xF2, BytesOf(joined)));
}

void ZipSeeds() {
  // Builds an archive from the entries in the order given and returns its bytes. The old file is
  // removed first because entries are added to whatever archive is already at the path.
  const auto zip_of = [](const std::string& name, const std::vector<std::pair<std::u16string, std::string>>& entries) {
    const fs::path zip = fuzz::FuzzFolder() / name;
    fs::remove(zip);
    for (const auto& [entry, bytes] : entries)
      AddZipEntryFromMemory(zip, entry, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return fuzz::FileBytes(zip);
  };
  Seed("fuzz_zip_text", "one_text.zip", zip_of("one.zip", {{u"a.txt", kEnglish}}));
  // Entry names with one and two folder levels, and two different encodings in one archive.
  Seed("fuzz_zip_text", "texts_in_folders.zip",
       zip_of("two.zip", {{u"texts/a.txt", kLatin1}, {u"texts/deeper/b.txt", "\xEF\xBB\xBF" + kUtf8}}));
  // An empty archive is its end record alone.
  Seed("fuzz_zip_text", "empty.zip", Bytes{'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

void ChosenSeeds() {
  TCVFileDetails set(false, tool_wordlist);
  // WriteText runs before the call, so each text is on disk by the time its name is added to the
  // set.
  set.ToolAddAFile(fuzz::WideOf(WriteText("a.txt", kEnglish)));
  set.ToolAddAFile(fuzz::WideOf(WriteText("b.txt", kLatin1)));
  set.Notes().Add(u"chosen for the seeds");
  const fs::path exchange = fuzz::FuzzFolder() / "set.chosen_texts";
  // The set is saved with its two texts and its note, so the exchange file has content in both
  // parts.
  set.SaveAllChosenToFile(fuzz::WideOf(exchange));
  Seed("fuzz_chosen_texts", "exchange", WithSelector(0, fuzz::FileBytes(exchange)));
  // A plain-text list of the texts the target writes beside it.
  Seed("fuzz_chosen_texts", "plain_list", WithSelector(1, BytesOf("a.txt\r\n1 May 2001\tb.txt\r\nc.zip|texts/c.txt\r\n")));
  Seed("fuzz_chosen_texts", "plain_list_utf16", WithSelector(1, BytesOf(fuzz::Utf16LEWithMark(u"a.txt\r\nb.txt\r\n"))));
}

// --- settings, word lists, stream forms, enciphered texts, caches ---------------------------------

void IniSeeds() {
  const fs::path folder = fuzz::FuzzFolder() / "ini";
  fs::create_directories(folder);
  WideString name = fuzz::WideOf(folder / "general.ini");
  // Written by the library from the settings in force, so the seed gains new keys as the settings
  // do.
  ReadWriteGeneralIni(name, kIniWrite);
  const Bytes general = fuzz::FileBytes(folder / "general.ini");
  Seed("fuzz_ini_file", "general_settings", WithSelector(1, general));
  // Packs the awkward cases into a few lines: a key before any section, a value that contains "=",
  // a "$" number, a float with an exponent, and a section and key repeated in another case.
  const std::string small = "top=1\n; comment\n[Section]\nkey = value = more\nnumber=$FF\nfloat=1.5E-7\n[section]\nKEY=dup\n";
  Seed("fuzz_ini_file", "small", WithSelector(0, BytesOf(small)));
  Seed("fuzz_ini_file", "small_utf16", WithSelector(0, BytesOf(fuzz::Utf16LEWithMark(u"[A]\r\nb=\u00e9\r\nc=-12\r\n"))));
}

void LemmaSeeds() {
  // Selector bits 0-1: lemma 0, match 1, stop 2, relation words 3.
  Seed("fuzz_lemma_lists", "lemmas", WithSelector(0, BytesOf("; lemma list\nGO -> goes, went, gone\nbe->is,are,was\ncaf\xC3\xA9 -> caf\xC3\xA9s\n")));
  // Selector 4 leaves bits 0-1 at 0, so this is still a lemma list. "Run" and "run" differ in case
  // alone, which makes the two heads one or two entries depending on how case is treated.
  Seed("fuzz_lemma_lists", "lemmas_keep_case", WithSelector(4, BytesOf("Run -> runs, Ran\n// note\nrun -> running\n")));
  // The star stands in front, behind and on both sides, then "#" and "*" each stand alone, and the
  // last line has no wildcard.
  Seed("fuzz_lemma_lists", "matches", WithSelector(1, BytesOf("*ing\nun*\n*an*\n#\n*\nexact\n")));
  Seed("fuzz_lemma_lists", "stops", WithSelector(2, BytesOf("the\r\na\r\nof\r\n<b>tag</b>\r\n")));
  Seed("fuzz_lemma_lists", "stops_utf16", WithSelector(2, BytesOf(fuzz::Utf16LEWithMark(u"the\r\n\u00df\r\n\u65e5\u672c\r\n"))));
  // 0x0B has 3 in bits 0-1, the relation words; the remaining 8 lies in the bits above the kind.
  Seed("fuzz_lemma_lists", "relations_1251", WithSelector(0x0B, BytesOf("\xEF\xF0\xE8\n\xE8\xEB\xE8\n")));
}

// Builds one stream of eight items, each a number byte followed by the item written in that form.
// Number and writer must stay paired: one wrong number would make a reader start on another form's
// bytes and lose its place for all that follows.
void StreamFormSeeds() {
  TMemoryStream s;
  // Takes the number by value so that it has an address to write from; exactly one byte goes out.
  const auto form = [&s](std::uint8_t f) { s.WriteBuffer(&f, 1); };
  form(0);
  WriteAString(s, u"caf\u00e9");
  form(1);
  WriteShortString(s, "short");
  form(2);
  WriteUnknownLengthWide(s, u"word");
  form(3);
  WriteUnknownLengthAnsi(s, "bytes");
  form(4);
  TMyStreamableStringlist lines;
  lines.Add(u"one");
  lines.Add(u"two");
  lines.SaveToStream(s);
  form(5);
  TSectionStartsList sections;
  sections.Add(u"<head>", 0);
  sections.Add(u"<p>", 120);
  sections.SaveToStream(s);
  form(6);
  TCVLongintList ints;
  ints.AddOne(5);
  ints.AddOne(-7);
  ints.SaveToStream(s);
  form(7);
  TCVActiveLongintList active;
  active.AddOne(9);
  // Set after the value is added, since index 0 refers to an entry only once the list has one.
  active.SetActiveIndex(0);
  active.SaveToStream(s);
  Seed("fuzz_stream_forms", "every_form", s.TakeBytes());
}

void SearchWordSeeds() {
  TSearchWordItems set({u'*', u'?', u'^', u'/', u'#', u'~'});
  // The slashes part four alternatives: a phrase, a word with both wildcards, a tagged word with a
  // braced list, and a lone "#".
  set.AddedSearchWords(u"in the/l?ght*/<NN1>x {y, z}/#", 4);
  TMemoryStream s;
  set.SaveToStream(s);
  Seed("fuzz_search_words", "set_stream", WithSelector(1, s.Bytes()));
  // The same syntax as a text file, one entry to a line; the second line also holds a slash, so a
  // single line can give two alternatives.
  Seed("fuzz_search_words", "word_file", WithSelector(0, BytesOf("light\nin the end/this\nl?ght* {dark}\n")));
}

// The user's tag files of the three kinds and the swap files the lists
// make of them.
void TagSeeds() {
  const std::string keep =
      "; tags to keep\r\n<b> /colour=\"red on yellow\" /description \"bold\"\r\n</b>\r\n"
      "<media*> /play media /tagstring_only\r\n<p*>, </p>, <#>\r\n";
  // A pair with a star between its tags, a single tag, and a bracketed form.
  const std::string exclude = "<head>*</head>\r\n<br/>\r\n[*]\r\n";
  // Each line writes its replacement in another way: decimal #60 for "<", hexadecimal #x3E; for
  // ">", the raw byte E9, a number in braces, and a hexadecimal number in braces.
  const std::string translate = "&lt; #60\r\n&gt; #x3E;\r\n&eacute; \xE9\r\n&amp; {38}\r\n&nbsp; {x$A0}\r\n";
  // The two low bits name the kind, numbered as in the loop below: 0x20 gives 0 (keep), 0x01 gives
  // 1 (exclude), 0x12 gives 2 (translate). The UTF-16 seed's 0x33 gives 3.
  Seed("fuzz_tag_files", "keep", WithSelector(0x20, BytesOf(keep)));
  Seed("fuzz_tag_files", "exclude", WithSelector(0x01, BytesOf(exclude)));
  Seed("fuzz_tag_files", "translate", WithSelector(0x12, BytesOf(translate)));
  Seed("fuzz_tag_files", "all_utf16",
       WithSelector(0x33, BytesOf(fuzz::Utf16LEWithMark(u"<b>\r\n</b>\r\n<head>*</head>\r\n&lt; #60\r\n"))));
  // One file with the lines of all three kinds, so each list also meets lines that were written
  // for the other two.
  const fs::path file = WriteText("tags.txt", keep + exclude + translate);
  for (std::uint8_t kind = 0; kind < 3; ++kind) {
    // Exactly one of the three tests below fills the pointer. A fourth kind needs its own test as
    // well as a higher loop limit, or the pointer would still be null when the file is read.
    std::unique_ptr<TBaseSwapList> list;
    if (kind == 0) list = std::make_unique<TTagsToKeepList>(0, 1252);
    if (kind == 1) list = std::make_unique<TTagsToDeleteList>(0, 1252);
    if (kind == 2) list = std::make_unique<TTagsToTranslateList>(0, 1252);
    list->ReadFromUserSpecifiedFile(file);
    TMemoryStream s;
    list->SaveToStream(s);
    // 0x24 leaves bits 0-1 free for the kind, giving 0x24, 0x25 and 0x26. Its bit 2 is clear in
    // the four text seeds above, which sets these saved streams apart from them.
    Seed("fuzz_tag_files", "swap_" + std::to_string(kind),
         WithSelector(static_cast<std::uint8_t>(0x24 | kind), s.Bytes()));
  }
}

// An HTML entity file and a languages file as a user may edit them.
void UserEntrySeeds() {
  // An even selector sends the bytes to the entity reader. The lines give values as a number, as a
  // character and as a two-byte UTF-8 character, and "&bad" has neither a semicolon nor a value.
  Seed("fuzz_user_entry_files", "entities",
       WithSelector(
           0, BytesOf("; entities\r\n&eacute;\t233\r\n&lt; <\r\n&Omega;\t\xCE\xA9\r\n&bad\r\n&amp;,&nbsp; 160\r\n")));
  // Both lines stand for the same character: 128512 is 0x1F600. It lies above 0xFFFF, so the
  // second line holds it as two UTF-16 units.
  Seed("fuzz_user_entry_files", "entities_utf16",
       WithSelector(2, BytesOf(fuzz::Utf16LEWithMark(u"&emoji;\t128512\r\n&x;\t\U0001F600\r\n"))));
  // An odd selector goes to the languages reader. English is among the names that target treats as
  // installed and Zulu is not, so both cases are met, each with different optional keys.
  Seed("fuzz_user_entry_files", "languages",
       WithSelector(1,
                    BytesOf("[English]\nlanguage name=English\nsort as in=1033\npreference=main language\n"
                            "Windows codepage=1252\nfont name=Tahoma\nextra ANSI symbols within a word=\\x01'\\t\n\n"
                            "[Custom Language 1]\nlanguage name=Zulu\nsort as in=1077\npreference=available language\n"
                            "custom sort string=z y x\nhyphen breaks word=1\nDos codepage=866\n")));
}

// A form settings file of every kind of control, as a form saves it.
void FormSettingsSeeds() {
  // Joins the lines into UTF-16 with the mark FF FE, low byte first, and ends each line with \r\n,
  // the last one too. An empty string in the list therefore becomes the blank line between two
  // sections.
  const auto utf16 = [](const std::vector<std::u16string>& lines) {
    Bytes out{0xFF, 0xFE};
    for (const auto& line : lines)
      for (char16_t c : line + u"\r\n") {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
      }
    return out;
  };
  Seed("fuzz_form_settings", "every_control",
       WithSelector(7, utf16({u"Automatically generated file. CAREFUL!!!",
                              u"; Delete it if you want.",
                              u"",
                              u"[Check]",
                              u"checked=0",
                              u"",
                              u"[Edit]",
                              u"text=hello",
                              u"",
                              u"[File]",
                              u"text=app_drive$texts/a.txt",
                              u"",
                              u"[ElFloat]",
                              u"text=2.5",
                              u"",
                              u"[Memo]",
                              u"[v0]=line one",
                              u"[v1]=line two",
                              u"",
                              u"[Combo]",
                              u"[v0]=b",
                              u"[v1]=a",
                              u"i=1",
                              u"",
                              u"[List]",
                              u"[v0]=x",
                              u"[c1]=y",
                              u"i=0",
                              u"",
                              u"[Ticks]",
                              u"[c0]=p",
                              u"[v1]=q",
                              u"i=1",
                              u"",
                              u"[Radio]",
                              u"i=2",
                              u"",
                              u"[Checks]",
                              u"checked0=0",
                              u"checked1=1",
                              u"",
                              u"[Spin]",
                              u"value=-7",
                              u"",
                              u"[FSpin]",
                              u"value=0.25",
                              u"",
                              u"[When]",
                              u"text=01/02/2020",
                              u"",
                              u"[Inner]",
                              u"checked=1",
                              u"",
                              u"[Colours]",
                              u"c=clRed",
                              u""})));
  // The same section as the last one above, in single bytes and with the colour as three numbers
  // instead of a name.
  Seed("fuzz_form_settings", "colours", WithSelector(0, BytesOf("[Colours]\r\nc=#10.20.30\r\n")));
}

// Concordance list streams made by a search over the sample texts, in a
// UTF-16 list (a UTF-8 text) and a single-byte one.
void ConcordanceSeeds() {
  // The first text contains Japanese characters, the second is plain ASCII; that difference is
  // what leads to the two kinds of list.
  const std::vector<std::pair<std::string, std::string>> texts = {{"utf16", kUtf8 + kEnglish},
                                                                  {"bytes", kEnglish}};
  for (const auto& [name, text] : texts) {
    TSharedChosenFilesClass chosen(false, tool_concordance);
    chosen.ToolAddAFile(fuzz::WideOf(WriteText("conc_" + name + ".txt", text)));
    T_WholeConcordHolder holder(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
    TSearchWordItems set({u'*', u'?', u'^', u'/', u'#', u'~'});
    // Three alternatives that all occur in kEnglish, which is part of both texts, so the search
    // has lines to find.
    set.AddedSearchWords(u"the/cat/a dog");
    std::int32_t converted = 0;
    holder.MakeConcordance(chosen, set, nullptr, nullptr, converted);
    TMemoryStream s;
    holder.ConcordanceList().SaveToStream(s);
    // The selector follows what the list reports about itself, not the name of the seed, so the
    // reader is told the form in which the words were really stored.
    const bool unicode = holder.ConcordanceList().OperatingInUnicode();
    Seed("fuzz_concordance_list", "lines_" + name, WithSelector(unicode ? 1 : 0, s.Bytes()));
    // The whole ".cnc" file, with every analysis.
    Bytes file;
    // This seed is left out when the holder cannot save itself; the run goes on.
    if (holder.SaveWholeToBytes(file)) Seed("fuzz_concordance_file", "cnc_" + name, file);
  }
}

void EncipheredSeeds() {
  // The key is a plain count, 0, 1, 2 and so on, and the nonce is fixed too, so every run gives
  // the same seeds and a reader that sets the same key can decipher them. SourceTextSeeds uses the
  // same pair.
  std::array<std::uint8_t, kTextDecipherKeyBytes> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  // EncipherTextBytes is given no key and relies on this shared one, so it must be set first. It
  // is cleared after the last seed so that it does not stay in force for the next maker.
  SetTextDecipherKey(key);
  const std::array<std::uint8_t, kEncipheredNonceBytes> nonce = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The empty text is a case of its own: its file still has to contain something around the text,
  // as Seed refuses empty bytes.
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"english", kEnglish}, {"utf8", kUtf8},
                                   {"empty", ""}}) {
    Bytes file;
    EncipherTextBytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), nonce, file);
    Seed("fuzz_enciphered_texts", name, file);
  }
  ClearTextDecipherKey();
}

void SourceTextSeeds() {
  // Two tags with a blank line between them; the bytes EE 80 8A are the UTF-8 form of U+E00A, a
  // private-use character, here in the middle of a line.
  const std::string tagged = "<v 1:1> In the beginning\r\n\r\n<v 1:2> and the earth\r\nkw\xEE\x80\x8A body";
  Bytes utf16 = {0xFF, 0xFE};
  // Written out by hand, low byte first after the mark FF FE. The same bytes serve twice, as they
  // are and then enciphered.
  for (char16_t c : Utf8ToUtf16(tagged)) {
    utf16.push_back(static_cast<std::uint8_t>(c & 0xFF));
    utf16.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  Seed("fuzz_source_text", "utf16_tagged", WithSelector(0x41, utf16));
  Seed("fuzz_source_text", "utf8_signature", WithSelector(1, BytesOf("\xEF\xBB\xBF" + tagged)));
  Seed("fuzz_source_text", "shift_jis", WithSelector(2, BytesOf("\x93\xFA\x96\x7B\r\na\x83\x4A <t>")));
  std::array<std::uint8_t, kTextDecipherKeyBytes> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  SetTextDecipherKey(key);
  const std::array<std::uint8_t, kEncipheredNonceBytes> nonce = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Bytes file;
  EncipherTextBytes(utf16, nonce, file);
  // 0x81 is the selector 1 with bit 7 added, here for the enciphered form of the UTF-16 text
  // seeded above.
  Seed("fuzz_source_text", "enciphered", WithSelector(0x81, file));
  ClearTextDecipherKey();
}

void CacheSeeds() {
  for (int i = 0; i < 2; ++i) {
    // Reset for each text and not just once by main, so the second cache is not made under state
    // left by the first.
    fuzz::ResetForInput();
    // Must come after the reset and before the count: it allows the count to write the cache file
    // that is read back below.
    SetMaySaveCVBufferFile(true);
    const fs::path text = WriteText(fuzz::CacheTextName(i), fuzz::CacheTextBytes(i));
    // The list itself is dropped; the call is made for the ".CVpreparsed" file beside the text.
    ComputedList({text});
    const Bytes cache = fuzz::FileBytes(fs::path(text.string() + ".CVpreparsed"));
    Seed("fuzz_preparsed_cache", "cache_" + std::to_string(i), WithSelector(static_cast<std::uint8_t>(i), cache));
    // The same cache again with bit 1 set: texts 0 and 1 get the selectors 0 and 1 above, 2 and 3
    // here.
    Seed("fuzz_preparsed_cache", "cache_sized_" + std::to_string(i),
         WithSelector(static_cast<std::uint8_t>(i | 2), cache));
  }
}

void ImageSeeds() {
  TImageList list;
  // The size of the list and of each bitmap in it agree at 16 by 16; change them together.
  list.Width = list.Height = 16;
  list.Images = {TBitmap(16, 16, 0x0000FF), TBitmap(16, 16, 0xFF0000)};
  const fs::path file = fuzz::FuzzFolder() / "ImageListMain16.res";
  SaveImageListFile(list, file);
  Seed("fuzz_image_files", "image_list", WithSelector(1, fuzz::FileBytes(file)));
  TRgbaImage small{2, 2, {0xFF000000u, 0xFFFFFFFFu, 0x80FF0000u, 0xFF00FF00u}};
  const Bytes png = EncodePng(small);
  // An icon header of 6 bytes and one entry of 16: one image, 2 by 2, 32 bits. The image therefore
  // starts at offset 22. Its length is stored low byte first with the upper two bytes fixed at 0,
  // so the PNG must stay below 65536 bytes.
  Bytes icon = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0, static_cast<std::uint8_t>(png.size()),
                static_cast<std::uint8_t>(png.size() >> 8), 0, 0, 22, 0, 0, 0};
  // The PNG has to follow directly, since the entry says that it begins at byte 22.
  icon.insert(icon.end(), png.begin(), png.end());
  Seed("fuzz_image_files", "icon_png", WithSelector(1, icon));
  Seed("fuzz_image_files", "png", WithSelector(0, png));
}

// The files of a small index, the plot data of its moving window and a
// relationships stream.
void IndexSeeds() {
  // A base name without an extension; the index files are found by adding ".types" and ".tokens"
  // to it.
  const fs::path base = fuzz::FuzzFolder() / "seed_index";
  if (!fuzz::BuildSampleIndex(base)) {
    std::fprintf(stderr, "the sample index cannot be built\n");
    std::exit(1);
  }
  const Bytes types = fuzz::FileBytes(base.string() + ".types");
  const Bytes tokens = fuzz::FileBytes(base.string() + ".tokens");
  Seed("fuzz_index_files", "types", WithSelector(0, types));
  Seed("fuzz_index_files", "tokens", WithSelector(1, tokens));
  // The same bytes as the types seed, under another selector.
  Seed("fuzz_index_files", "types_as_utf16", WithSelector(2, types));

  textsett_rec32 settings;
  GetTextSettings(settings);
  // Opened read-only once the building handler, a local of BuildSampleIndex, is gone.
  TIndexHandler index(nullptr, fuzz::WideOf(base), ifom_read_only, settings);
  // If the index does not load or gives no window, the plot seed is skipped and the relationships
  // seed below is still written.
  if (index.LoadedTheFiles()) {
    if (auto window = index.ComputeMovingWindow(3, 2, {})) {
      TMemoryStream plot;
      window->Data().SavePlotDataToStream(plot);
      Seed("fuzz_index_streams", "plotdata", WithSelector(0, plot.Bytes()));
    }
  }
  auto list = CreateList<TMutualInfoList>(nullptr, u"/corpora/c.tokens", TMutual_info_settings32{}, 1252, 1033,
                                          CurrentSignature(tool_wordlist));
  // One record serves both pairs, so they differ in their words alone; the second has an accented
  // letter.
  TMutual_info_recFeb2016 r;
  r.n_texts = 2;
  r.freq1 = 5;
  r.freq2 = 3;
  r.joint = 2;
  r.distance = 1;
  r.scores = {0.5f, 3.25f, 4.0f, 1.5f, 7.0f, 1.2f, 0.75f};
  r.type2 = 1;
  list->AddPair(r, u"cat", u"dog");
  list->AddPair(r, u"caf\u00e9", u"the");
  TMemoryStream stream;
  list->SaveToStream(stream);
  Seed("fuzz_index_streams", "relationships", WithSelector(1, stream.Bytes()));
}

}  // namespace

// Returns 2 for a wrong command line. Seeds that cannot be made end the program with 1 from inside
// the maker, leaving those already written in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  // Must be set before the first maker runs, as Seed builds its paths from it.
  g_out = argv[1];
  // The last entry is a lambda because WriteWorkbookSeeds takes the folder as an argument. It
  // captures nothing, g_out being global, and so converts to a plain function pointer. A new maker
  // has to be added here to be run.
  const std::vector<void (*)()> makers = {
      WordListSeeds, KeyWordSeeds,    ListStreamSeeds, TextSeeds,         ZipSeeds,
      ChosenSeeds,   IniSeeds,        LemmaSeeds,      StreamFormSeeds,   EncipheredSeeds,
      CacheSeeds,    SearchWordSeeds, ImageSeeds,      ConcordanceSeeds,  SourceTextSeeds,
      IndexSeeds,    TagSeeds,        UserEntrySeeds,  FormSettingsSeeds, [] { fuzz::WriteWorkbookSeeds(g_out); }};
  for (auto make : makers) {
    // The same call the targets make before an input, made here so that a maker does not depend on
    // which one ran before it.
    fuzz::ResetForInput();
    make();
  }
  return 0;
}
