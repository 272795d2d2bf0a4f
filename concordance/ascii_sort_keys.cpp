#include "concordance/ascii_sort_keys.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/locales.h"

namespace cv7 {

namespace {

constexpr std::size_t kAscii = 128;

// Flags that change how a character is weighed in a way no table of single
// characters can follow: digit runs are read as numbers.
constexpr std::uint32_t kFlagsNeverTabled = SORT_DIGITSASNUMBERS;

WideString Text(std::initializer_list<char16_t> units) { return WideString(units); }

}  // namespace

const TAsciiSortKeys* TAsciiSortKeys::For(LCID lcid, std::uint32_t flags) {
  lcid = ResolveLCID(lcid);
  // The collator keeps only these bits: other bits must not make a second
  // table for the same order.
  flags &= NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS | SORT_STRINGSORT;
  const std::uint64_t key = (std::uint64_t(lcid) << 32) | flags;
  // Kept until the process ends, as the collators are.
  struct Registry {
    std::mutex mutex;
    std::map<std::uint64_t, std::unique_ptr<TAsciiSortKeys>> tables;
  };
  static Registry* const registry = new Registry();
  std::lock_guard<std::mutex> lock(registry->mutex);
  auto it = registry->tables.find(key);
  if (it == registry->tables.end())
    it = registry->tables.emplace(key, std::make_unique<TAsciiSortKeys>(lcid, flags)).first;
  return it->second->Usable() ? it->second.get() : nullptr;
}

bool TAsciiSortKeys::CodePageKeepsAscii(std::uint16_t code_page) {
  struct Registry {
    std::mutex mutex;
    std::map<std::uint16_t, bool> keeps;
  };
  static Registry* const registry = new Registry();
  std::lock_guard<std::mutex> lock(registry->mutex);
  const auto found = registry->keeps.find(code_page);
  if (found != registry->keeps.end()) return found->second;
  std::string bytes(kAscii, '\0');
  std::iota(bytes.begin(), bytes.end(), '\0');
  const WideString units = CodePageToWide(code_page, bytes);
  bool keeps = units.size() == kAscii;
  for (std::size_t i = 0; keeps && i < kAscii; ++i) keeps = units[i] == static_cast<char16_t>(i);
  registry->keeps.emplace(code_page, keeps);
  return keeps;
}

TAsciiSortKeys::TAsciiSortKeys(LCID lcid, std::uint32_t flags) {
  usable_ = (flags & kFlagsNeverTabled) == 0 && Learn(lcid, flags) && Check(lcid, flags);
}

bool TAsciiSortKeys::Learn(LCID lcid, std::uint32_t flags) {
  const LocaleCollator& collator = CollatorFor(lcid, flags);
  const auto compare = [&](const WideString& a, const WideString& b) { return collator.Compare(a, b); };
  std::vector<char16_t> regular;
  std::vector<char16_t> variable;
  for (char16_t c = 0; c < kAscii; ++c) {
    if (compare(Text({c}), WideString()) == 0) continue;  // ignored at every level
    // A variable character leaves the letters after it to decide: before
    // "a" it still sorts after "b" alone, and before "b" before "a" alone,
    // whatever letters are tried. A character with a weight of its own
    // decides by that weight first.
    const bool letters_decide =
        compare(Text({c, u'b'}), Text({u'a'})) > 0 && compare(Text({c, u'a'}), Text({u'b'})) < 0 &&
        compare(Text({c, u'y'}), Text({u'x'})) > 0 && compare(Text({c, u'x'}), Text({u'y'})) < 0;
    (letters_decide ? variable : regular).push_back(c);
  }
  const auto by_collator = [&](char16_t a, char16_t b) { return compare(Text({a}), Text({b})) < 0; };
  std::stable_sort(regular.begin(), regular.end(), by_collator);
  std::stable_sort(variable.begin(), variable.end(), by_collator);
  // Neighbours in the collator's order share a primary weight when the
  // letters after them decide between them, as for a variable character.
  unsigned primary = 2;
  unsigned inner = 2;
  for (std::size_t i = 0; i < regular.size(); ++i) {
    const char16_t c = regular[i];
    if (i > 0) {
      const char16_t before = regular[i - 1];
      const bool same_class =
          compare(Text({before, u'b'}), Text({c, u'a'})) > 0 && compare(Text({before, u'a'}), Text({c, u'b'})) < 0;
      if (!same_class) {
        ++primary;
        inner = 2;
      } else if (compare(Text({before}), Text({c})) != 0) {
        ++inner;
      }
    }
    if (primary >= kAboveVariables || inner >= kAboveVariables) return false;
    primary_[c] = static_cast<std::uint8_t>(primary);
    inner_[c] = static_cast<std::uint8_t>(inner);
    variable_[c] = kAboveVariables;
  }
  unsigned rank = 2;
  for (std::size_t i = 0; i < variable.size(); ++i) {
    if (i > 0 && compare(Text({variable[i - 1]}), Text({variable[i]})) != 0) ++rank;
    if (rank >= kAboveVariables) return false;
    variable_[variable[i]] = static_cast<std::uint8_t>(rank);
  }
  any_variable_ = !variable.empty();
  return true;
}

bool TAsciiSortKeys::Check(LCID lcid, std::uint32_t flags) const {
  const LocaleCollator& collator = CollatorFor(lcid, flags);
  std::vector<WideString> texts(1);
  for (char16_t a = 0; a < kAscii; ++a) {
    texts.push_back(Text({a}));
    for (char16_t b = 0; b < kAscii; ++b) texts.push_back(Text({a, b}));
  }
  std::vector<std::string> keys(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) AppendKey(texts[i], keys[i]);
  std::vector<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  // Neighbours agreeing everywhere is agreement on the whole order: the
  // collator's order is transitive.
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::size_t a = order[i - 1];
    const std::size_t b = order[i];
    const int expected = keys[a] == keys[b] ? 0 : -1;
    if (collator.Compare(texts[a], texts[b]) != expected) return false;
  }
  return true;
}

template <class Unit>
bool TAsciiSortKeys::Append(const Unit* units, std::size_t n, std::string& out) const {
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<std::uint32_t>(units[i]) >= kAscii) return false;
  const auto at = [&](std::size_t i) { return static_cast<std::size_t>(units[i]); };
  for (std::size_t i = 0; i < n; ++i)
    if (primary_[at(i)] != kIgnored) out.push_back(static_cast<char>(primary_[at(i)]));
  out.push_back(static_cast<char>(kRunEnd));
  for (std::size_t i = 0; i < n; ++i)
    if (primary_[at(i)] != kIgnored) out.push_back(static_cast<char>(inner_[at(i)]));
  if (!any_variable_) return true;
  out.push_back(static_cast<char>(kRunEnd));
  for (std::size_t i = 0; i < n; ++i)
    if (variable_[at(i)] != kIgnored) out.push_back(static_cast<char>(variable_[at(i)]));
  return true;
}

bool TAsciiSortKeys::AppendKey(WideView text, std::string& out) const { return Append(text.data(), text.size(), out); }

bool TAsciiSortKeys::AppendKey(std::string_view bytes, std::string& out) const {
  return Append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
}

}  // namespace cv7
