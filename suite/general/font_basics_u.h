// The installed font families, one sorted list per character set.
//
// The character sets are the fifteen the suite offers for text fonts, each
// known by its platform character-set number. On Linux a font family belongs
// to a character set when fontconfig says that one of its faces covers every
// language that stands for that set:
//
//   index  set                    number  fontconfig languages
//   0      Vietnamese             163     vi
//   1      Korean Johab           130     ko
//   2      Korean Hangeul         129     ko
//   3      Chinese Big 5          136     zh-tw
//   4      Chinese GB 2312        134     zh-cn
//   5      Japanese Shift-JIS     128     ja
//   6      Arabic                 178     ar
//   7      Greek                  161     el
//   8      Cyrillic               204     ru, uk, bg
//   9      Eastern European       238     pl, cs, hu
//   10     Baltic                 186     lt, lv, et
//   11     Turkish                162     tr
//   12     Hebrew                 177     he
//   13     Thai                   222     th
//   14     Western European       0       fr, de
//
// A family that covers none of these sets (symbol and emoji fonts, fonts of
// other scripts) goes to Western European, as any unlisted character set
// does. Families whose name starts with '@' (vertical variants) are skipped.
// Names are kept whole. Each list is sorted by the system locale's collation,
// ignoring case (ties by code units), without duplicates.
//
// The lists are built once, from fontconfig, on the first query or by
// InitialiseFontLists at load, and are cheap to query afterwards.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

constexpr int kCharsetCount = 15;
constexpr int kWesternEuropeanCharsetIndex = 14;

struct charset_info {
  WideString nome;                // "Greek symbols"
  std::vector<WideString> fonts;  // sorted family names
  Byte n = 0;                     // the platform's character-set number
  bool installed = false;         // at least one family was found
};

using TCharsetTable = std::array<charset_info, kCharsetCount>;

// One installed font family as a font source reports it: its name and the
// fontconfig language tags (lower case, "zh-tw") that it covers. Only the
// tags named in the table above matter.
struct TInstalledFontFace {
  WideString family;
  std::vector<std::string> languages;
};

using TFontFaceSource = std::function<std::vector<TInstalledFontFace>()>;

// The table with its names and numbers and empty lists.
TCharsetTable EmptyCharsetTable();
// The index in the table of a character-set number; Western European (14)
// for any number not listed.
int CharsetIndex(int charset_number);
// The fontconfig languages that stand for the set at an index (empty outside
// 0..14).
std::span<const char* const> CharsetLanguages(int index);

// The table filled from the given faces (the same family may come several
// times, with different languages).
TCharsetTable BuildFontLists(const std::vector<TInstalledFontFace>& faces);

// The installed families as fontconfig lists them (each with the languages
// of the table that one of its faces covers). Empty when fontconfig cannot
// be initialised.
std::vector<TInstalledFontFace> FontconfigFontFaces();

// --- the process-wide lists ---------------------------------------------------
// Builds the lists from fontconfig unless they exist. Never throws; a
// failure leaves empty lists.
void InitialiseFontLists();
// Replaces the font source (empty: fontconfig again) and drops the lists, so
// the next query builds them from that source.
void SetFontFaceSource(TFontFaceSource source);
// The lists, built on first use. The reference stays valid until
// FinaliseFontLists or SetFontFaceSource.
const TCharsetTable& InstalledFontLists();
// The sorted families of a character-set number (unlisted numbers: Western
// European).
const std::vector<WideString>& FontsOfCharset(int charset_number);
// Frees the lists; logs "quit font_stuff, " when logging is on.
void FinaliseFontLists();

}  // namespace cv7
