/*
 * Answers questions about tools and list types, mainly from two constant tables, kTools and
 * kListTypes, which are indexed by the number itself. A list type leads to its tool through the
 * tool column, so a list file's signature is found by going from list type to tool and from there
 * to the tool's four bytes. Numbers outside a table get a neutral answer, such as an empty text, 0
 * or 255, and raise no error. The order of the rows is therefore part of the data: moving one
 * changes what its number means.
 */
#include "suite/general/my_types.h"

#include <array>
#include <string>
#include <string_view>

namespace cv7 {

Byte current_tool_var = 0;

void SetCurrentTool(Byte tool) { current_tool_var = tool; }

namespace {

// One row of kTools, at the index of its tool number. An empty name marks a slot without a tool.
struct ToolInfo {
  std::u16string_view name;
  std::u16string_view program;
  // The fifth element is the literal's closing null and is not part of the signature.
  char sig[5];  // four ASCII bytes, first byte first on disk
};

// Slot 22 has no tool.
constexpr std::array<ToolInfo, kToolTableSize> kTools = {{
    {u"WordList", u"cv7wordlist", "CVWL"},
    {u"Concordance", u"cv7concordance", "CVCN"},
    {u"KeyWords", u"cv7keywords", "CVKW"},
    {u"CharGrams", u"cv7chargrams", "CVCG"},
    {u"Controller", u"cv7controller", "CVCT"},
    {u"Batch", u"cv7batch", "CV05"},
    {u"FileUtilities", u"cv7fileutilities", "CV06"},
    {u"Relations", u"cv7relations", "CV07"},
    {u"WebGetter", u"cv7webgetter", "CV08"},
    {u"TextConverter", u"cv7textconverter", "CV09"},
    {u"Splitter", u"cv7splitter", "CV10"},
    {u"Aligner", u"cv7aligner", "CVAL"},
    {u"Renamer", u"cv7renamer", "CV12"},
    {u"FileFinder", u"cv7filefinder", "CV13"},
    {u"CorpusBuilder", u"cv7corpusbuilder", "CV14"},
    {u"ChartMaker", u"cv7chartmaker", "CV15"},
    {u"Minimal", u"cv7minimal", "CV16"},
    {u"Compare", u"cv7compare", "CV17"},
    {u"Dictionary", u"cv7dictionary", "CV18"},
    {u"Settings", u"cv7settings", "CV19"},
    {u"Tool20", u"cv7tool20", "CV20"},
    {u"Tool21", u"cv7tool21", "CV21"},
    {u"", u"", "\0\0\0\0"},
    {u"WordListIndex", u"cv7wordlistindex", "CVWI"},
}};

// One row of kListTypes, at the index of its list type. stored is the key that
// ListTypeFromSignature32 looks for, so it must be unique, and tool is an index into kTools.
struct ListTypeInfo {
  std::u16string_view display;
  std::string_view stored;
  std::u16string_view ext;
  Byte tool;
};

// The compiler does not check the numbers at the row ends. If a row were dropped, the table would
// still compile: the later rows would move down by one and an empty row would fill the end.
constexpr std::array<ListTypeInfo, kListTypeCount> kListTypes = {{
    {u"word list", "CV7 WORD LIST", u".lst", 0},                        // 0
    {u"key words", "CV7 KEY WORDS", u".kws", 2},                        // 1
    {u"key-words database", "CV7 KEY-WORDS DATABASE", u".kdb", 2},      // 2
    {u"consistency relations", "CV7 CONSISTENCY RELATIONS", u".lst", 0},  // 3
    {u"detailed consistency", "CV7 DETAILED CONSISTENCY", u".lst", 0},  // 4
    {u"collocates", "CV7 COLLOCATES", u".cnc", 1},                      // 5
    {u"key words as word list", "CV7 KEY WORDS AS WORD LIST", u".lst", 0},          // 6
    {u"database as word list", "CV7 DATABASE AS WORD LIST", u".lst", 0},            // 7
    {u"associates as word list", "CV7 ASSOCIATES AS WORD LIST", u".lst", 0},        // 8
    {u"clumps as word list", "CV7 CLUMPS AS WORD LIST", u".lst", 0},                // 9
    {u"concordance", "CV7 CONCORDANCE", u".cnc", 1},                    // 10
    {u"key-word plot", "CV7 KEY-WORD PLOT", u".kws", 2},                // 11
    {u"concordance plot", "CV7 CONCORDANCE PLOT", u".cnc", 1},          // 12
    {u"clusters", "CV7 CLUSTERS", u".cnc", 1},                          // 13
    {u"patterns", "CV7 PATTERNS", u".cnc", 1},                          // 14
    {u"associates", "CV7 ASSOCIATES", u".kdb", 2},                      // 15
    {u"clumps", "CV7 CLUMPS", u".kdb", 2},                              // 16
    {u"file names", "CV7 FILE NAMES", u".cnc", 1},                      // 17
    {u"key-word links", "CV7 KEY-WORD LINKS", u".kws", 2},              // 18
    {u"statistics", "CV7 STATISTICS", u".stats", 0},                    // 19
    {u"timeline", "CV7 TIMELINE", u".cnc", 1},                          // 20
    {u"aligner", "CV7 ALIGNER", u".ali", 11},                           // 21
    {u"text", "CV7 TEXT", u".txt", 11},                                 // 22
    {u"word-list index", "CV7 WORD-LIST INDEX", u".tokens", 0},         // 23
    {u"key-word clusters", "CV7 KEY-WORD CLUSTERS", u".kws", 2},        // 24
    {u"no list", "CV7 NO LIST", u".dat", 4},                            // 25
    {u"list type 26", "CV7 LIST TYPE 26", u".dat", 4},                  // 26
    {u"list type 27", "CV7 LIST TYPE 27", u".dat", 4},                  // 27
    {u"relationships", "CV7 RELATIONSHIPS", u".rel", 0},                // 28
    {u"aligned text", "CV7 ALIGNED TEXT", u".ali", 11},                 // 29
    {u"list type 30", "CV7 LIST TYPE 30", u".dat", 4},                  // 30
    {u"list type 31", "CV7 LIST TYPE 31", u".dat", 4},                  // 31
    {u"list type 32", "CV7 LIST TYPE 32", u".dat", 4},                  // 32
    {u"character n-grams", "CV7 CHARACTER N-GRAMS", u".cgr", 3},        // 33
    {u"list type 34", "CV7 LIST TYPE 34", u".dat", 4},                  // 34
    {u"list type 35", "CV7 LIST TYPE 35", u".dat", 4},                  // 35
    {u"list type 36", "CV7 LIST TYPE 36", u".dat", 4},                  // 36
    {u"list type 37", "CV7 LIST TYPE 37", u".dat", 4},                  // 37
    {u"list type 38", "CV7 LIST TYPE 38", u".dat", 4},                  // 38
    {u"list type 39", "CV7 LIST TYPE 39", u".dat", 4},                  // 39
    {u"list type 40", "CV7 LIST TYPE 40", u".dat", 4},                  // 40
    {u"list type 41", "CV7 LIST TYPE 41", u".dat", 4},                  // 41
    {u"list type 42", "CV7 LIST TYPE 42", u".dat", 4},                  // 42
}};

// The range is tested first, since the cast would turn a negative number into a huge index. Number
// 22 is refused because its name is empty.
bool ValidTool(int tool) {
  return tool >= 0 && tool < kToolTableSize && !kTools[static_cast<std::size_t>(tool)].name.empty();
}
bool ValidListType(int t) { return t >= 0 && t < kListTypeCount; }

}  // namespace

WideString Tool_Name(int tool) {
  return ValidTool(tool) ? WideString(kTools[static_cast<std::size_t>(tool)].name) : WideString();
}

WideString GetShortToolFilename(int tool) {
  return ValidTool(tool) ? WideString(kTools[static_cast<std::size_t>(tool)].program) : WideString();
}

// Packs from the last byte to the first, so that the first ends up lowest: "CVWL" becomes
// 0x4C575643, which is C, V, W, L again when written lowest byte first.
std::int32_t CurrentSignature(int tool) {
  if (!ValidTool(tool)) return 0;
  const char* s = kTools[static_cast<std::size_t>(tool)].sig;
  std::uint32_t v = 0;
  // The cast to an unsigned byte keeps a negative char from spreading its sign over the higher
  // bits.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[i]);
  return static_cast<std::int32_t>(v);
}

// 0 is what CurrentSignature answers for a number without a tool, so it is turned away before the
// search. If two tools shared a signature, the lower number would win.
int ToolOfSignature(std::int32_t signature) {
  if (signature == 0) return -1;
  for (int t = 0; t < kToolTableSize; ++t)
    if (ValidTool(t) && CurrentSignature(t) == signature) return t;
  return -1;
}

namespace {

std::string SignatureText(std::int32_t signature) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto bits = static_cast<std::uint32_t>(signature);
  std::string out;
  for (int i = 0; i < 4; ++i) {
    // Takes the lowest byte first, undoing the packing in CurrentSignature, so 0x4C575643 reads
    // "CVWL".
    const auto c = static_cast<unsigned char>(bits >> (8 * i));
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // Bytes outside printable ASCII come from files of unknown kind and are shown as hex, so a
      // zero byte appears as "\x00" and cannot cut or garble the message.
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string ToolNameUtf8(int tool) {
  std::string out;
  for (char16_t c : Tool_Name(tool)) out += static_cast<char>(c);  // the names are ASCII
  // A number without a tool has no name, so 22 is reported as "number 22".
  return out.empty() ? "number " + std::to_string(tool) : out;
}

}  // namespace

// Builds a phrase without a subject. With the KeyWords signature found and tool 0 wanted it reads:
// begins with "CVKW" (the KeyWords tool's signature), not "CVWL" (the WordList tool's).
std::string ForeignSignatureReason(std::int32_t found, int wanted_tool) {
  std::string out = "begins with \"" + SignatureText(found) + "\"";
  const int owner = ToolOfSignature(found);
  out += owner >= 0 ? " (the " + ToolNameUtf8(owner) + " tool's signature)" : " (no tool's signature)";
  out += ", not \"" + SignatureText(CurrentSignature(wanted_tool)) + "\" (the " + ToolNameUtf8(wanted_tool) + " tool's)";
  return out;
}

// 255 lies beyond kTools, so handing it on to Tool_Name or CurrentSignature yields an empty text
// or 0.
Byte ToolTypeFromListType(int list_type) {
  return ValidListType(list_type) ? kListTypes[static_cast<std::size_t>(list_type)].tool : Byte{255};
}

// Lists of one tool share a signature: types 1 and 11 both give that of tool 2. It tells whose
// file it is, not which list; list_signature32 differs for each type.
std::int32_t ListFileSignature(int list_type) {
  return ValidListType(list_type) ? CurrentSignature(ToolTypeFromListType(list_type)) : 0;
}

// Maps related list types to one shared number, and leaves others as they are. The groups do not
// follow the tool column: types 2 and 15 both belong to tool 2 yet keep their own numbers, and
// type 23 stays apart from the other lists of tool 0.
Byte ListTypeToFileDataType(int list_type) {
  switch (list_type) {
    case 0: case 6: case 7: case 8: case 9: case 19:
      return 0;
    case 1: case 11: case 18: case 24:
      return 1;
    case 5: case 10: case 12: case 13: case 14:
      return 10;
    default:
      return static_cast<Byte>(list_type);
  }
}

WideString list_type_as_string(int list_type) {
  return ValidListType(list_type) ? WideString(kListTypes[static_cast<std::size_t>(list_type)].display)
                                  : WideString();
}

AnsiString list_signature32(int list_type) {
  return ValidListType(list_type) ? AnsiString(kListTypes[static_cast<std::size_t>(list_type)].stored)
                                  : AnsiString();
}

// The match is exact, case included, and -1 means that no list type has this text.
int ListTypeFromSignature32(const AnsiString& name) {
  for (int t = 0; t < kListTypeCount; ++t)
    if (kListTypes[static_cast<std::size_t>(t)].stored == name) return t;
  return -1;
}

// The fallback is the extension that the rows with only a numbered name also carry. An extension
// cannot be turned back into a list type, since types 0 and 3, for instance, both use ".lst".
WideString DefaultExtFromListType(int list_type) {
  return ValidListType(list_type) ? WideString(kListTypes[static_cast<std::size_t>(list_type)].ext)
                                  : WideString(u".dat");
}

}  // namespace cv7
