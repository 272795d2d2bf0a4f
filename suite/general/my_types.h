// Tools and list types: the current tool, tool names and signatures, and the
// table of the 43 list types (display name, stored name, default extension,
// owning tool).
#pragma once

#include <cstdint>
#include <string>

#include "platform/base_types.h"

namespace cv7 {

// Tool numbers. The tool-window registry and the chosen-file sets have slots
// 0..21; slot 23 is the word-list index, which has a signature of its own.
enum ToolNumber : Byte {
  tool_wordlist = 0,
  tool_concordance = 1,
  tool_keywords = 2,
  tool_chargrams = 3,
  tool_controller = 4,
  tool_aligner = 11,
  tool_wordlist_index = 23,
};
constexpr int kToolSlots = 22;        // tools 0..21
constexpr int kToolTableSize = 24;    // 0..23 (22 has no tool)

// The list types (one byte; the ordinal is the heading list number).
enum ListType : Byte {
  lt_word_list = 0,
  lt_key_word_list = 1,
  lt_keywords_database = 2,
  lt_detailed_consistency_relations = 3,
  lt_detailed_consistency = 4,
  lt_collocates = 5,
  lt_keywords_as_wordlist = 6,
  lt_kwdbase_as_wordlist = 7,
  lt_associates_as_wordlist = 8,
  lt_clumps_as_wordlist = 9,
  lt_concordance = 10,
  lt_keywords_plot = 11,
  lt_concordance_plot = 12,
  lt_concordance_clusters = 13,
  lt_patterns = 14,
  lt_associates = 15,
  lt_clumps = 16,
  lt_filenames = 17,
  lt_links = 18,
  lt_statistics = 19,
  lt_timeline = 20,
  lt_aligner = 21,
  lt_text = 22,
  lt_wordlist_index = 23,
  lt_keywords_clusters = 24,
  lt_no_list = 25,
  lt_relationships = 28,
  lt_aligned_text = 29,
  lt_chargrams = 33,
  lt_last = 42,
};
constexpr int kListTypeCount = 43;

// The current tool (one byte), shared by every library of the process.
extern Byte current_tool_var;
void SetCurrentTool(Byte tool);

// English name of a tool ("Concordance"); empty for a number without a tool.
// Used in section names, default folders and exchange-file names.
WideString Tool_Name(int tool);

// The program file name of a tool without folder ("cv7concordance"); empty
// for a number without a tool.
WideString GetShortToolFilename(int tool);

// The 32-bit signature written first in every saved file of a tool: four
// ASCII bytes, so a file starts with them when read as bytes ("CVWL" for the
// word list). 0 for a number without a tool.
std::int32_t CurrentSignature(int tool);
// The tool whose signature this is, or -1.
int ToolOfSignature(std::int32_t signature);
// Why a check record's signature is not the one a reader of tool
// wanted_tool takes, for the log: `begins with "CVCN" (the Concordance
// tool's signature), not "CVWL" (the WordList tool's)`. Bytes outside
// printable ASCII are shown as \xNN.
std::string ForeignSignatureReason(std::int32_t found, int wanted_tool);

// The tool a list type belongs to (the word list owns list types 0, 3, 4,
// 6-9, 19, 23, 28 ...); 255 for an out-of-range list type.
Byte ToolTypeFromListType(int list_type);

// The signature a list file of this list type begins with: that of the tool
// the list type belongs to, whatever tool is current when it is saved, so
// that the file reads wherever its kind is read. 0 for an out-of-range list
// type.
std::int32_t ListFileSignature(int list_type);

// The file kind of a list type: 0 for 0, 6-9 and 19; 1 for 1, 11, 18 and 24;
// 10 for 5, 10 and 12-14; the list type itself otherwise.
Byte ListTypeToFileDataType(int list_type);

// Display name of a list type ("word list"); empty out of range.
WideString list_type_as_string(int list_type);

// The list-type name stored in the 57-byte check record of a list file: at
// most 40 single-byte characters ("CV7 WORD LIST"); empty out of range.
AnsiString list_signature32(int list_type);
// The list type whose stored name this is, or -1.
int ListTypeFromSignature32(const AnsiString& name);

// Default extension of the files of a list type, with its dot (".lst").
WideString DefaultExtFromListType(int list_type);

}  // namespace cv7
