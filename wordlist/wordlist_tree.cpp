// The word-counting tree: storage of the word types, statistics, text mode,
// the user filter binding and the walk that turns word types into rows.
// The tokeniser and the buffer processor are in wordlist_tokeniser.cpp.
#include "wordlist/wordlist_tree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "list_foundation/general_trees.h"
#include "platform/code_pages.h"
#include "platform/locales.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

using namespace wordlist_hash;

namespace {

inline bool SameUnits(const char16_t* stored, std::span<const char16_t> units) {
  return units.empty() || std::memcmp(stored, units.data(), units.size() * sizeof(char16_t)) == 0;
}

// Adds one value to a (count, running mean, running sum of squared
// deviations) triple; the stored values are single precision.
void AddToTriple(std::int32_t& count, float& mean, float& sum_sq, double x) {
  const double n = count;
  const double n1 = n + 1.0;
  const double d = x - static_cast<double>(mean);
  sum_sq = static_cast<float>(static_cast<double>(sum_sq) + d * d * n / n1);
  mean = static_cast<float>((n * static_cast<double>(mean) + x) / n1);
  count = count + 1;
}

// Adds a step to the record's triple of its unit: 0 a closed type/token
// chunk (the value its types), else a unit of `value` words.
void AddStepTo(TOne_text_stats_rec& r, std::int32_t unit, std::int32_t value) {
  switch (unit) {
    case 0:
      AddToTriple(r.sttr_chunks, r.sttr_mean, r.sttr_sd, value);
      break;
    case unit_sentence:
      AddToTriple(r.sentences, r.sentence_mean, r.sentence_sd, value);
      break;
    case unit_paragraph:
      AddToTriple(r.paragraphs, r.paragraph_mean, r.paragraph_sd, value);
      break;
    case unit_heading:
      AddToTriple(r.headings, r.heading_mean, r.heading_sd, value);
      break;
    case unit_section:
      AddToTriple(r.sections, r.section_mean, r.section_sd, value);
      break;
    default:
      break;
  }
}

// From this many records the walk order is sorted by digits of its
// numbers (a comparison sort is as fast below it).
constexpr std::size_t kRadixSortFrom = 4096;

// Sorts entries by their numbers (lead), keeping the order of equal ones:
// least significant digit first, 11 bits a pass, leaving out the passes of
// a digit that is the same in every entry.
template <typename Order>
void SortByLead(Order& entries) {
  constexpr unsigned kBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  constexpr unsigned kPasses = (64 + kBits - 1) / kBits;
  using Entry = typename Order::value_type;
  const std::size_t n = entries.size();
  auto digit = [](const Entry& e, unsigned pass) {
    return static_cast<std::size_t>(e.lead >> (pass * kBits)) & (kBuckets - 1);
  };
  std::vector<std::array<std::uint32_t, kBuckets>> counts(kPasses);
  for (const Entry& e : entries)
    for (unsigned pass = 0; pass < kPasses; ++pass) ++counts[pass][digit(e, pass)];
  // Written in full by the first pass that moves anything, before it is read.
  std::vector<Entry, TLargeArrayAllocator<Entry, true>> other(n);
  Entry* from = entries.data();
  Entry* to = other.data();
  for (unsigned pass = 0; pass < kPasses; ++pass) {
    std::array<std::uint32_t, kBuckets>& starts = counts[pass];
    if (starts[digit(from[0], pass)] == n) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& c : starts) sum += std::exchange(c, sum);
    for (std::size_t i = 0; i < n; ++i) to[starts[digit(from[i], pass)]++] = from[i];
    std::swap(from, to);
  }
  if (from != entries.data()) std::copy(from, from + n, entries.data());
}

// The word type whose placing fails next (tests), counted down by each
// placing while above 0.
std::atomic<std::int64_t> g_fail_placing{0};

WideString BytesToWide(std::uint16_t code_page, WideView byte_units) {
  std::string bytes(byte_units.size(), '\0');
  for (std::size_t i = 0; i < byte_units.size(); ++i) bytes[i] = static_cast<char>(byte_units[i] & 0xFF);
  return CodePageToWide(code_page, bytes);
}

}  // namespace

void FailWordTypePlacingForTests(std::int64_t n) { g_fail_placing.store(n, std::memory_order_relaxed); }

// --- TWordlistParentTree ------------------------------------------------------------------

TWordlistParentTree::TWordlistParentTree(IWordlistTreeHost& holder, const TOne_text_stats_rec& overall_stats)
    : fOverall_Stats(overall_stats), WLH(holder) {
  fOverall_Stats.sttr_chunks = 0;
  fLCID = holder.TextSettings().LocaleId();
  slots_.assign(1024, Slot{});
  mask_ = slots_.size() - 1;
}

TWordlistParentTree::~TWordlistParentTree() = default;

void TWordlistParentTree::SetUnicode(bool value) {
  const bool was_unicode = using_Unicode == 1;
  using_Unicode = value ? 1 : 0;
  // The records' short words are packed for the text mode's tokens.
  if (was_unicode != value)
    for (std::size_t i = 0; i < nodes_.size(); ++i) nodes_[i].rec.units = ShortUnitsOf(keys_[i]);
}

ShortWord TWordlistParentTree::ShortUnitsOf(const TWordlistTypeKey& key) const {
  if (key.prefix_len != 0 || key.suffix_len != 0 || key.w_len == 0) return {};
  const char16_t* w = key_store_.data() + key.key;
  if (using_Unicode == 1)
    return key.w_len <= kPackedWordUnits ? WithLength(PackShort(w, key.w_len), key.w_len, false) : ShortWord{};
  return key.w_len <= kPackedWordBytes ? WithLength(PackShortBytes(w, key.w_len), key.w_len, true) : ShortWord{};
}

// The hash of a key. Empty prefix and suffix add nothing, so a word
// without them hashes the same through HashWord. (Keys that hash alike are
// still told apart by their texts.)
std::uint64_t TWordlistParentTree::HashKey(std::span<const char16_t> w, std::span<const char16_t> prefix,
                                           std::span<const char16_t> suffix) {
  std::uint64_t h = HashUnits(kHashSeed, w.data(), w.size());
  if (!prefix.empty() || !suffix.empty()) {
    h = HashUnits(h, prefix.data(), prefix.size());
    h = HashUnits(h, suffix.data(), suffix.size());
  }
  return FinalMix(h);
}

std::int64_t TWordlistParentTree::Lookup(std::uint64_t hash, std::span<const char16_t> w,
                                         std::span<const char16_t> prefix,
                                         std::span<const char16_t> suffix) const {
  const auto low = static_cast<std::uint32_t>(hash);
  for (std::size_t s = static_cast<std::size_t>(hash >> 20) & mask_;; s = (s + 1) & mask_) {
    const Slot& slot = slots_[s];
    if (slot.index_plus_1 == 0) return -1;
    if (slot.hash_low != low) continue;
    const TWordlistTypeKey& rec = keys_[slot.index_plus_1 - 1];
    if (rec.hash != hash || rec.w_len != w.size() || rec.prefix_len != prefix.size() ||
        rec.suffix_len != suffix.size())
      continue;
    const char16_t* k = key_store_.data() + rec.key;
    if (SameUnits(k, w) && SameUnits(k + w.size(), prefix) && SameUnits(k + w.size() + prefix.size(), suffix))
      return static_cast<std::int64_t>(slot.index_plus_1 - 1);
  }
}



TWordlistParentTree::Slot TWordlistParentTree::MakeSlot(std::size_t index) const {
  Slot slot;
  slot.index_plus_1 = static_cast<std::uint32_t>(index + 1);
  slot.hash_low = static_cast<std::uint32_t>(keys_[index].hash);
  return slot;
}

void TWordlistParentTree::Grow() { FillLookups(slots_.size() * 2); }

void TWordlistParentTree::RebuildLookups() const {
  std::size_t places = 1024;
  while ((nodes_.size() + 1) * 2 > places) places *= 2;
  FillLookups(places);
}

void TWordlistParentTree::DropLookups() {
  decltype(slots_)().swap(slots_);
  mask_ = 0;
}

void TWordlistParentTree::FillLookups(std::size_t places) const {
  decltype(slots_) bigger(places);
  const std::size_t mask = bigger.size() - 1;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const std::uint64_t hash = keys_[i].hash;
    std::size_t s = static_cast<std::size_t>(hash >> 20) & mask;
    while (bigger[s].index_plus_1 != 0) s = (s + 1) & mask;
    bigger[s] = MakeSlot(i);
  }
  slots_.swap(bigger);
  mask_ = mask;
}

std::size_t TWordlistParentTree::Insert(std::uint64_t hash, std::span<const char16_t> w,
                                        std::span<const char16_t> prefix, std::span<const char16_t> suffix,
                                        bool seed) {
  ReserveOneMore();
  TWordlistTypeKey rec;
  rec.key = key_store_.size();
  rec.w_len = static_cast<std::uint32_t>(w.size());
  rec.prefix_len = static_cast<std::uint32_t>(prefix.size());
  rec.suffix_len = static_cast<std::uint32_t>(suffix.size());
  rec.hash = hash;
  rec.seed = seed;
  key_store_.append(w.begin(), w.end());
  key_store_.append(prefix.begin(), prefix.end());
  key_store_.append(suffix.begin(), suffix.end());
  if (seed) ++seed_count_;
  return PlaceRecord(rec);
}

void TWordlistParentTree::ReserveOneMore() {
  // Runs for every new type: the message is made only when it is needed.
  if (nodes_.size() >= 0xFFFFFFF0u) AssertionFailure("too many word types");
  if ((nodes_.size() + 1) * 2 > slots_.size()) Grow();
}

template <typename FillKey>
std::size_t TWordlistParentTree::PlaceType(std::uint64_t hash, const ShortWord& units, FillKey fill_key) {
  const std::size_t index = nodes_.size();
  const auto d = static_cast<std::size_t>(divisions_ > kInlineDivisions ? divisions_ : 0);
  // The record, its key and its division counts grow together or not at
  // all: a type with a line but no counts would be read past the counts'
  // end by the walk.
  try {
    const bool seed = fill_key(keys_.AppendUnset());
    // The new line reads as zero (counts and inline divisions); only the
    // packed word is set.
    nodes_.AppendZeroed().rec.units = units;
    if (!seed && g_fail_placing.load(std::memory_order_relaxed) > 0 && g_fail_placing.fetch_sub(1) == 1)
      throw std::bad_alloc();
    if (d > 0) division_store_.resize((index + 1) * d);
  } catch (...) {
    keys_.resize(index);
    nodes_.resize(index);
    if (d > 0) division_store_.resize(index * d);
    throw;
  }
  std::size_t s = static_cast<std::size_t>(hash >> 20) & mask_;
  while (slots_[s].index_plus_1 != 0) s = (s + 1) & mask_;
  slots_[s] = Slot{static_cast<std::uint32_t>(index + 1), static_cast<std::uint32_t>(hash)};
  return index;
}

std::size_t TWordlistParentTree::PlaceRecord(const TWordlistTypeKey& rec) {
  return PlaceType(rec.hash, ShortUnitsOf(rec), [&rec](TWordlistTypeKey& key) {
    key = rec;
    return rec.seed;
  });
}

std::size_t TWordlistParentTree::PlaceWord(std::uint64_t hash, std::size_t key, std::size_t n, const ShortWord& units) {
  // Set field by field where it lies: a record made on the stack and
  // copied whole would be read back before its parts were stored.
  return PlaceType(hash, units, [&](TWordlistTypeKey& k) {
    k.key = key;
    k.hash = hash;
    k.w_len = static_cast<std::uint32_t>(n);
    k.prefix_len = 0;
    k.suffix_len = 0;
    k.seed = false;
    return false;
  });
}

template <typename U>
std::size_t TWordlistParentTree::InsertWord(std::uint64_t hash, const U* w, std::size_t n) {
  if constexpr (sizeof(U) == sizeof(char16_t)) {
    return Insert(hash, {w, n}, {}, {}, false);
  } else {
    ReserveOneMore();
    const std::size_t key = key_store_.size();
    key_store_.append(w, w + n);  // each byte becomes the unit of its value
    TWordlistTypeKey rec;
    rec.key = key;
    rec.w_len = static_cast<std::uint32_t>(n);
    return PlaceWord(hash, key, n, ShortUnitsOf(rec));
  }
}

template <typename U>
std::size_t TWordlistParentTree::InsertShortWord(std::uint64_t hash, const U* w, std::size_t n,
                                                 const ShortWord& packed) {
  ReserveOneMore();
  const std::size_t key = key_store_.size();
  key_store_.append(w, w + n);  // a byte becomes the unit of its value
  return PlaceWord(hash, key, n, packed);
}

template std::size_t TWordlistParentTree::InsertWord<char16_t>(std::uint64_t, const char16_t*, std::size_t);
template std::size_t TWordlistParentTree::InsertWord<std::uint8_t>(std::uint64_t, const std::uint8_t*, std::size_t);
template std::size_t TWordlistParentTree::InsertShortWord<char16_t>(std::uint64_t, const char16_t*, std::size_t,
                                                                    const ShortWord&);
template std::size_t TWordlistParentTree::InsertShortWord<std::uint8_t>(std::uint64_t, const std::uint8_t*, std::size_t,
                                                                        const ShortWord&);

void TWordlistParentTree::SetDivisions(std::int32_t divisions) {
  divisions_ = std::max(divisions, 1);
  division_store_.clear();
  if (divisions_ > kInlineDivisions)
    division_store_.resize(nodes_.size() * static_cast<std::size_t>(divisions_));
  for (TWordlistTypeLine& line : nodes_) line.divisions.fill(0);
}

void TWordlistParentTree::Clear() {
  decltype(nodes_)().swap(nodes_);
  decltype(keys_)().swap(keys_);
  decltype(key_store_)().swap(key_store_);
  decltype(division_store_)().swap(division_store_);
  seed_count_ = 0;
  slots_.assign(1024, Slot{});
  mask_ = slots_.size() - 1;
}

void TWordlistParentTree::ClearKeepingMemory() {
  nodes_.clear();
  keys_.clear();
  key_store_.clear();
  division_store_.clear();
  seed_count_ = 0;
  // A table grown for a large text is not zeroed whole for every small one.
  constexpr std::size_t kKeptPlaces = std::size_t{1} << 14;
  slots_.assign(std::min(std::max<std::size_t>(slots_.size(), 1024), kKeptPlaces), Slot{});
  mask_ = slots_.size() - 1;
}

void TWordlistParentTree::Seed_Tree() {
  EnsureLookups();
  if (using_Unicode == 1)
    Seed_TreeW();
  else
    Seed_TreeA();
}

void TWordlistParentTree::Seed_TreeA() {
  for (const char* key : Seed_WordsA) {
    std::u16string units;
    for (const char* p = key; *p != 0; ++p) units.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    const std::span<const char16_t> s(units.data(), units.size());
    const std::uint64_t h = HashKey(s, s, s);
    if (Lookup(h, s, s, s) < 0) Insert(h, s, s, s, true);
  }
}

void TWordlistParentTree::Seed_TreeW() {
  for (const char16_t* key : Seed_WordsW) {
    const WideView v(key);
    const std::span<const char16_t> s(v.data(), v.size());
    const std::uint64_t h = HashKey(s, s, s);
    if (Lookup(h, s, s, s) < 0) Insert(h, s, s, s, true);
  }
}

const Wordlist_tree_rec* TWordlistParentTree::Find(WideView w, WideView prefix, WideView suffix) const {
  EnsureLookups();
  const std::span<const char16_t> a(w.data(), w.size()), b(prefix.data(), prefix.size()),
      c(suffix.data(), suffix.size());
  const std::int64_t i = Lookup(HashKey(a, b, c), a, b, c);
  return i < 0 ? nullptr : &nodes_[static_cast<std::size_t>(i)].rec;
}

WideView TWordlistParentTree::W(const Wordlist_tree_rec& rec) const { return WordAt(IndexOf(rec)); }
WideView TWordlistParentTree::Prefix(const Wordlist_tree_rec& rec) const { return PrefixAt(IndexOf(rec)); }
WideView TWordlistParentTree::Suffix(const Wordlist_tree_rec& rec) const { return SuffixAt(IndexOf(rec)); }

std::span<const std::int32_t> TWordlistParentTree::DivisionFreqs(const Wordlist_tree_rec& rec) const {
  return {DivisionsAt(IndexOf(rec)), static_cast<std::size_t>(divisions_)};
}

TWordlistParentTree::TWalkOrder TWordlistParentTree::WalkOrder() const {
  // Binary code-unit order of word, then prefix, then suffix (a text that
  // is the start of another comes first). The first units of the word, as
  // one number with zeros after a shorter word, decide most comparisons
  // without reading the key store: a smaller number always means an earlier
  // key, and equal numbers fall back to the texts. When every unit fits in a
  // byte (always in single-byte mode) the number holds eight units, else
  // four.
  const bool byte_units =
      using_Unicode != 1 || std::all_of(key_store_.begin(), key_store_.end(), [](char16_t c) { return c < 0x100; });
  const std::size_t lead_units = byte_units ? 8 : 4;
  const unsigned unit_bits = byte_units ? 8 : 16;
  TWalkOrder entries;
  entries.reserve(nodes_.size());
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const WideView w = WordAt(i);
    std::uint64_t lead = 0;
    for (std::size_t k = 0; k < lead_units; ++k) lead = (lead << unit_bits) | (k < w.size() ? std::uint64_t{w[k]} : 0);
    entries.push_back({lead, static_cast<std::uint32_t>(i)});
  }
  auto before = [this](const TWalkEntry& x, const TWalkEntry& y) {
    if (x.lead != y.lead) return x.lead < y.lead;
    if (const int c = WordAt(x.index).compare(WordAt(y.index)); c != 0) return c < 0;
    if (const int c = PrefixAt(x.index).compare(PrefixAt(y.index)); c != 0) return c < 0;
    return SuffixAt(x.index).compare(SuffixAt(y.index)) < 0;
  };
  if (entries.size() < kRadixSortFrom) {
    std::sort(entries.begin(), entries.end(), before);
    return entries;
  }
  // A large vocabulary: the numbers alone put nearly every entry in place,
  // without a comparison; the runs of one number are then sorted by their
  // texts.
  SortByLead(entries);
  for (auto run = entries.begin(); run != entries.end();) {
    const std::uint64_t lead = run->lead;
    auto end = run + 1;
    while (end != entries.end() && end->lead == lead) ++end;
    if (end - run > 1) std::sort(run, end, before);
    run = end;
  }
  return entries;
}

std::vector<const Wordlist_tree_rec*> TWordlistParentTree::InOrder() const {
  const TWalkOrder entries = WalkOrder();
  std::vector<const Wordlist_tree_rec*> order;
  order.reserve(entries.size());
  for (const TWalkEntry& e : entries) order.push_back(&nodes_[e.index].rec);
  return order;
}

void TWordlistParentTree::RekeyAll(const std::function<WideString(WideView)>& convert) {
  decltype(nodes_) old_nodes;
  old_nodes.swap(nodes_);
  decltype(keys_) old_types;
  old_types.swap(keys_);
  decltype(key_store_) old_keys;
  old_keys.swap(key_store_);
  decltype(division_store_) old_divisions;
  old_divisions.swap(division_store_);
  const std::int32_t old_seed_count = std::exchange(seed_count_, 0);
  // A failure part-way gives the tree back as it was, in its old units.
  try {
    slots_.assign(1024, Slot{});
    mask_ = slots_.size() - 1;
    RekeyInto(old_nodes, old_types, old_keys, old_divisions, convert);
  } catch (...) {
    nodes_.swap(old_nodes);
    keys_.swap(old_types);
    key_store_.swap(old_keys);
    division_store_.swap(old_divisions);
    seed_count_ = old_seed_count;
    DropLookups();
    throw;
  }
}

void TWordlistParentTree::RekeyInto(const TGrowingArray<TWordlistTypeLine>& old_nodes,
                                    const TGrowingArray<TWordlistTypeKey>& old_types,
                                    const TGrowingArray<char16_t>& old_keys,
                                    const TGrowingArray<std::int32_t>& old_divisions,
                                    const std::function<WideString(WideView)>& convert) {
  const auto d = static_cast<std::size_t>(divisions_);
  for (std::size_t i = 0; i < old_nodes.size(); ++i) {
    const Wordlist_tree_rec& old = old_nodes[i].rec;
    const TWordlistTypeKey& old_key = old_types[i];
    const char16_t* k = old_keys.data() + old_key.key;
    const WideString w = convert(WideView(k, old_key.w_len));
    const WideString p = convert(WideView(k + old_key.w_len, old_key.prefix_len));
    const WideString s = convert(WideView(k + old_key.w_len + old_key.prefix_len, old_key.suffix_len));
    const std::span<const char16_t> ws(w.data(), w.size()), ps(p.data(), p.size()), ss(s.data(), s.size());
    const std::uint64_t h = HashKey(ws, ps, ss);
    const std::int64_t found = Lookup(h, ws, ps, ss);
    std::size_t index;
    if (found < 0) {
      index = Insert(h, ws, ps, ss, old_key.seed);
      Wordlist_tree_rec& rec = nodes_[index].rec;
      rec.file_number = old.file_number;
      rec.run_w = old.run_w;
      rec.n_files = old.n_files;
      rec.f = old.f;
    } else {
      // Two byte texts that the code page turns into the same text: one
      // word type from now on.
      index = static_cast<std::size_t>(found);
      Wordlist_tree_rec& rec = nodes_[index].rec;
      rec.f += old.f;
      rec.n_files = std::max(rec.n_files, old.n_files);
      rec.file_number = std::max(rec.file_number, old.file_number);
      rec.run_w = std::max(rec.run_w, old.run_w);
    }
    const std::int32_t* from =
        divisions_ <= kInlineDivisions ? old_nodes[i].divisions.data() : old_divisions.data() + i * d;
    std::int32_t* to = DivisionsAt(index);
    for (std::size_t j = 0; j < d; ++j) to[j] += from[j];
  }
}

void TWordlistParentTree::CloseTypeTokenChunk() {
  const std::int32_t types = Clearables.valid_type_token_ratio_types;
  AddStepTo(ftemp_stats, 0, types);
  AddStepTo(fOverall_Stats, 0, types);
  if (keep_overall_steps) overall_steps.push_back({0, types});
  Clearables.token_counter = 0;
  Clearables.valid_type_token_ratio_types = 0;
  Clearables.run_ws_atTokenStart = WLH.RunningWords();
}

void TWordlistParentTree::SetChunkTypes(std::span<const std::int32_t> closed, std::int32_t open) {
  TOne_text_stats_rec& t = ftemp_stats;
  t.sttr_chunks = 0;
  t.sttr_mean = 0;
  t.sttr_sd = 0;
  std::size_t chunk = 0;
  for (TOverallStep& step : overall_steps) {
    if (step.unit != 0) continue;
    step.value = chunk < closed.size() ? closed[chunk] : 0;
    ++chunk;
    AddStepTo(t, 0, step.value);
  }
  Clearables.valid_type_token_ratio_types = open;
}

void TWordlistParentTree::AddUnitLength(std::int32_t words, TTextUnit unit) {
  if (words <= 0) return;
  if (keep_overall_steps) overall_steps.push_back({unit, words});
  AddStepTo(ftemp_stats, unit, words);
  AddStepTo(fOverall_Stats, unit, words);
}

void TWordlistParentTree::TakeOverallStep(const TOverallStep& step) {
  AddStepTo(fOverall_Stats, step.unit, step.value);
}

// --- TWordlistTree ------------------------------------------------------------------------

TWordlistTree::TWordlistTree(IWordlistTreeHost& holder, std::vector<std::int64_t> divisions,
                             const TOne_text_stats_rec& overall_stats)
    : TWordlistParentTree(holder, overall_stats), byte_divisions(std::move(divisions)) {
  if (byte_divisions.empty()) byte_divisions.push_back(0);
  SetDivisions(static_cast<std::int32_t>(byte_divisions.size()));
  has_affixes = false;
  const wordlist_settings_rec& ws = holder.WordlistSettings();
  wordlist_is_case_sensitive = ws.CaseSensitive();
  if (GetUseUserFilter(0)) {
    const std::filesystem::path file(GetUserDLLFileName());
    std::error_code ec;
    if (!file.empty() && std::filesystem::exists(file, ec)) {
      canUserFilter = user_filter_.Load(file);
    } else {
      AddToLogFile(std::string_view("User word filter not used: the library file was not found"));
    }
  }
  fcontinuous_stoplist_processing = holder.UsingStopList() && GetContinuousStopListProcessing();
  ftemp_stats.sttr_basis = ws.TypeTokenBasis();
  temp_codepage = TextCodePage();
}

TWordlistTree::~TWordlistTree() {
  user_filter_.Close();
  canUserFilter = false;
}

void TWordlistTree::BindUserFilter(TWordlistChangeWordFn fn) {
  user_filter_.Bind(fn);
  canUserFilter = user_filter_.Bound();
}

std::uint16_t TWordlistTree::TextCodePage() const {
  std::uint16_t cp = WLH.TextSettings().CodePage();
  if (cp == 0) cp = AnsiCodePageFromLCID(fLCID);
  return ResolveCodePage(cp);
}

void TWordlistTree::SetUnicode(bool value) {
  WLH.SetTextMode(value);
  TWordlistParentTree::SetUnicode(value);
}

void TWordlistTree::ConvertToUnicode(bool is_unicode) {
  if (!is_unicode || using_Unicode == 1) return;
  if (WLH.HasIndexHandler()) {
    WLH.IndexConvertToUnicode();
  } else {
    // A text turns out to be UTF-16 before it counts anything: the earlier
    // texts' records, converted, are what a failure of this text goes back
    // to. After words of it were counted its own could not be told apart.
    const bool text_untouched = text_mark_.active && kept_lines_.empty() && nodes_.size() == text_mark_.nodes;
    temp_codepage = TextCodePage();
    const auto cp = static_cast<std::uint16_t>(temp_codepage);
    RekeyAll([cp](WideView bytes) { return bytes.empty() ? WideString() : BytesToWide(cp, bytes); });
    if (text_untouched) {
      text_mark_.nodes = nodes_.size();
      text_mark_.keys = keys_.size();
      text_mark_.key_store = key_store_.size();
      text_mark_.division_store = division_store_.size();
      text_mark_.seed_count = seed_count_;
    } else if (text_mark_.active) {
      text_mark_.lost = true;
    }
  }
  SetUnicode(true);
}

void TWordlistTree::BeginText() {
  KeepText();
  // The copy comes first: it may fail, and the mark is set only once whole.
  text_mark_.overall = fOverall_Stats;
  text_mark_.nodes = nodes_.size();
  text_mark_.keys = keys_.size();
  text_mark_.key_store = key_store_.size();
  text_mark_.division_store = division_store_.size();
  text_mark_.seed_count = seed_count_;
  text_mark_.has_affixes = has_affixes;
  // The text's tokens lie at or after its first byte: none of them reaches
  // a division before that byte's.
  const std::int32_t first = CorrectDivision(byte_divisions, file_bytes_done);
  text_mark_.first_division = first > 0 && first < divisions_ ? static_cast<std::uint32_t>(first) : 0;
  text_mark_.lost = false;
  text_mark_.active = true;
}

void TWordlistTree::KeepText() noexcept {
  text_mark_.active = false;
  kept_lines_.clear();
}

std::size_t TWordlistTree::UndoBytes() const noexcept {
  return kept_lines_.capacity() * sizeof(TKeptLine) + kept_divisions_.capacity() * sizeof(std::int32_t);
}

std::int32_t* TWordlistTree::KeptLineSpace(std::size_t n) {
  // The counts' store only grows (doubling), so a text's first meetings
  // append without zeroing anything.
  const std::size_t at = kept_lines_.size() * n;
  if (at + n > kept_divisions_.size()) kept_divisions_.resize(std::max(2 * kept_divisions_.size(), at + n + 1024));
  return kept_divisions_.data() + at;
}

void TWordlistTree::KeepUnchangedLineAside(std::size_t index) {
  if (!text_mark_.active) return;
  // MergeText made room for a line of each of the text's types and their
  // counts: keeping one copies, and allocates nothing.
  const Wordlist_tree_rec& rec = nodes_[index].rec;
  const std::size_t from = text_mark_.first_division;
  const std::size_t n = static_cast<std::size_t>(divisions_) - from;
  std::copy_n(DivisionsAt(index) + from, n, kept_divisions_.data() + kept_lines_.size() * n);
  kept_lines_.push_back({static_cast<std::uint32_t>(index), rec.file_number, rec.run_w, rec.n_files, rec.f});
}

void TWordlistTree::KeepLineAside(std::size_t index) {
  if (!text_mark_.active) return;
  Wordlist_tree_rec& rec = nodes_[index].rec;
  std::int32_t* row = DivisionsAt(index);
  const std::uint8_t division = Clearables.division_num;
  const bool in_division = division < divisions_ && division != kNoDivision;
  const std::size_t from = text_mark_.first_division;
  const std::size_t n = static_cast<std::size_t>(divisions_) - from;
  try {
    std::int32_t* kept = KeptLineSpace(n);
    for (std::size_t k = 0; k < n; ++k) kept[k] = row[from + k];
    if (in_division && division >= from) --kept[division - from];
    kept_lines_.push_back({static_cast<std::uint32_t>(index), rec.file_number, rec.run_w, rec.n_files, rec.f - 1});
  } catch (...) {
    --rec.f;
    if (in_division) --row[division];
    throw;
  }
}

// Only ever shrinks its arrays and swaps them out, which allocates nothing.
bool TWordlistTree::UndoText() noexcept {  // NOLINT(bugprone-exception-escape)
  if (!text_mark_.active) return true;
  open_token_.open = false;
  if (text_mark_.lost) {
    // Everything goes, without allocating (this runs when memory ran out);
    // the look-ups are made again by the next count.
    decltype(nodes_)().swap(nodes_);
    decltype(keys_)().swap(keys_);
    decltype(key_store_)().swap(key_store_);
    decltype(division_store_)().swap(division_store_);
    seed_count_ = 0;
    DropLookups();
    KeepText();
    return false;
  }
  // The types of earlier texts get their lines and counts back; each was
  // kept aside once, so the order does not matter.
  const std::size_t from = text_mark_.first_division;
  const std::size_t n = static_cast<std::size_t>(divisions_) - from;
  const std::int32_t* counts = kept_divisions_.data();
  for (const TKeptLine& kept : kept_lines_) {
    Wordlist_tree_rec& rec = nodes_[kept.index].rec;
    rec.file_number = kept.file_number;
    rec.run_w = kept.run_w;
    rec.n_files = kept.n_files;
    rec.f = kept.f;
    std::copy_n(counts, n, DivisionsAt(kept.index) + from);
    counts += n;
  }
  // The types the text made go (only ever cut: nothing is allocated).
  const bool made_types = nodes_.size() != text_mark_.nodes;
  auto cut = [](auto& table, std::size_t size) {
    if (size < table.size()) table.resize(size);
  };
  cut(keys_, text_mark_.keys);
  cut(nodes_, text_mark_.nodes);
  cut(key_store_, text_mark_.key_store);
  cut(division_store_, text_mark_.division_store);
  seed_count_ = text_mark_.seed_count;
  if (made_types) DropLookups();
  has_affixes = text_mark_.has_affixes;
  fOverall_Stats = std::move(text_mark_.overall);
  KeepText();
  return true;
}

void TWordlistTree::TakeTextModeOf(const TWordlistTree& text) {
  // What the text's first buffer would have done to this tree.
  if (text.using_Unicode == 1 && using_Unicode != 1)
    ConvertToUnicode(true);
  else if (text.using_Unicode == 0 && using_Unicode < 0)
    SetUnicode(false);
}

void TWordlistTree::MergeText(const TWordlistTree& text, std::int32_t running_before) {
  Assert(text.divisions_ == divisions_, "a text's counts merged into a tree of other divisions");
  TakeTextModeOf(text);
  Assert(text.nodes_.size() == 0 || text.using_Unicode == using_Unicode,
         "a text's counts merged into a tree of another text mode");
  EnsureLookups();
  const auto d = static_cast<std::size_t>(divisions_);
  const auto base = static_cast<std::uint32_t>(running_before);
  // In the text's order of first occurrence: the types new to the run are
  // made in the order counting them here would have made them. The table
  // places and records of types a few ahead are asked for early, as the
  // tokeniser asks for those of its tokens.
  constexpr std::size_t kPlaceAhead = 16;
  constexpr std::size_t kRecordAhead = 8;
  const std::size_t types = text.nodes_.size();
  // Room, taken once, for the undo record of every type of the text this
  // tree already has (most of them; KeepUnchangedLineAside), its counts from
  // the text's first division on.
  if (text_mark_.active) {
    const std::size_t lines = kept_lines_.size() + types;
    const std::size_t counts = lines * (d - text_mark_.first_division);
    if (lines > kept_lines_.capacity()) kept_lines_.reserve(std::max(lines, 2 * kept_lines_.capacity()));
    if (counts > kept_divisions_.size()) kept_divisions_.resize(std::max(2 * kept_divisions_.size(), counts + 1024));
  }
  for (std::size_t i = 0; i < types; ++i) {
    if (i + kPlaceAhead < types) PrefetchPlace(text.keys_[i + kPlaceAhead].hash);
    if (i + kRecordAhead < types) PrefetchRecordAt(text.keys_[i + kRecordAhead].hash, false);
    const TWordlistTypeKey& key = text.keys_[i];
    const Wordlist_tree_rec& counted = text.nodes_[i].rec;
    const char16_t* k = text.key_store_.data() + key.key;
    const std::span<const char16_t> w(k, key.w_len), prefix(k + key.w_len, key.prefix_len),
        suffix(k + key.w_len + key.prefix_len, key.suffix_len);
    // A short word without affixes is told by its packed units alone (both
    // trees are in the same text mode, so they pack it alike).
    const bool packed = counted.units.lo != 0 || counted.units.hi != 0;
    const std::int64_t found = packed ? LookupShort(key.hash, counted.units) : Lookup(key.hash, w, prefix, suffix);
    std::size_t index;
    if (found < 0) {
      index = Insert(key.hash, w, prefix, suffix, false);
    } else {
      index = static_cast<std::size_t>(found);
      KeepUnchangedLineAside(index);
    }
    Wordlist_tree_rec& rec = nodes_[index].rec;
    rec.f += counted.f;
    rec.n_files += counted.n_files;
    rec.file_number = counted.file_number;
    rec.run_w = base + counted.run_w;
    const std::int32_t* from = text.DivisionsAt(i);
    std::int32_t* to = DivisionsAt(index);
    for (std::size_t j = 0; j < d; ++j) to[j] += from[j];
  }
  has_affixes = has_affixes || text.has_affixes;
  for (const TOverallStep& step : text.overall_steps) TakeOverallStep(step);
  fOverall_Stats.tokens += text.fOverall_Stats.tokens;
  if (text.fOverall_Stats.text_number != 0) fOverall_Stats.text_number = text.fOverall_Stats.text_number;
  fOverall_Stats.types = TypesCount();
  Clearables = text.Clearables;
  Arr_OfTextMarkersFound = text.Arr_OfTextMarkersFound;
  ftemp_stats = text.ftemp_stats;
}

void TWordlistTree::StartAgainForText() {
  ClearKeepingMemory();
  using_Unicode = -1;
  fOverall_Stats = TOne_text_stats_rec{};
  ftemp_stats = TOne_text_stats_rec{};
  Clearables = TWLTree_rec{};
  Arr_OfTextMarkersFound = {};
  has_affixes = false;
  index_failed_ = false;
  overall_steps.clear();
  file_bytes_done = 0;
  DropOpenToken();
  KeepText();
}

bool TWordlistTree::AddAToken(WideView word, WideView tag, std::int64_t byte_position) {
  EnsureLookups();
  division_lo_ = division_hi_ = 0;  // the divisions may have been changed since
  return CountKey({word.data(), word.size()}, {tag.data(), tag.size()}, byte_position);
}

std::int32_t TWordlistTree::DivisionOf(std::int64_t byte_position) {
  if (byte_position >= division_lo_ && byte_position < division_hi_) return division_cached_;
  std::int32_t division = CorrectDivision(byte_divisions, byte_position);
  if (division < 0 || division >= divisions_ || division >= kNoDivision) division = -1;
  if (division >= 0) {
    // Positions from the boundary before this division up to its own
    // boundary (from 0 for the first) find the same division.
    const auto d = static_cast<std::size_t>(division);
    division_lo_ = d == 0 ? 0 : byte_divisions[d - 1];
    division_hi_ = byte_divisions[d];
    division_cached_ = division;
  } else {
    division_lo_ = division_hi_ = 0;
    division_cached_ = -1;
  }
  return division;
}

void TWordlistTree::CountNew(std::size_t index, std::int32_t division) {
  Wordlist_tree_rec& rec = nodes_[index].rec;
  rec.f = 1;
  rec.n_files = 1;
  rec.file_number = static_cast<std::uint32_t>(Clearables.file_number);
  rec.run_w = static_cast<std::uint32_t>(Running());
  if (division >= 0) DivisionsAt(index)[static_cast<std::size_t>(division)] = 1;
  ++Clearables.this_files_entries;
}

bool TWordlistTree::CountKey(std::span<const char16_t> w, std::span<const char16_t> prefix,
                             std::int64_t byte_position) {
  const std::uint64_t h = HashKey(w, prefix, {});
  return CountLookedUp(Lookup(h, w, prefix, {}), byte_position, [&] { return Insert(h, w, prefix, {}, false); });
}

void TWordlistTree::Traverse() {
  TWalkScratch scratch;
  const TWalkOrder order = WalkOrder();
  // Records in key order lie scattered over the tables: each record, its
  // key and division counts are asked for a few steps ahead, its texts
  // (whose place the key gives) half as many.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + kAhead < order.size()) PrefetchType(order[i + kAhead].index);
    if (i + kAhead / 2 < order.size()) __builtin_prefetch(key_store_.data() + keys_[order[i + kAhead / 2].index].key);
    MyYieldProcess();
    Do_In_Order(order[i].index, scratch);
  }
}

void TWordlistTree::PutRecordsInWalkOrder() {
  // A large array: megabytes for a large vocabulary, faulted in a few huge
  // pages instead of a page for every 4 KiB (a smaller one committed in one
  // call).
  std::vector<std::uint32_t, TLargeArrayAllocator<std::uint32_t, false, true>> order;
  {
    const TWalkOrder entries = WalkOrder();
    order.reserve(entries.size());
    for (const TWalkEntry& e : entries) order.push_back(e.index);
  }
  // Place k takes record order[k] (its line, its key and its division
  // counts), by following the permutation's cycles: a walker holds aside
  // the record at the place it starts from, then fills each place from the
  // next one along the cycle. Following a cycle is a chain of dependent
  // reads of order[] at scattered places, so several walkers go round
  // together, a step each in turn, and each asks for what its next step
  // reads as soon as it knows where that is. Walkers may start on the same
  // cycle: one that reaches a place another started from puts that
  // walker's held record there and starts afresh.
  //   order[k] == k          k is in place (or was from the start)
  //   order[k] has kHeld     k is a walker's start whose record is held in
  //                          slot order[k] & ~kHeld, its place not yet filled
  //   otherwise              k's record and place are still to be moved
  constexpr std::uint32_t kHeld = std::uint32_t{1} << 31;
  if (order.size() >= kHeld) throw std::length_error("PutRecordsInWalkOrder: too many word types");
  const std::uint32_t n = static_cast<std::uint32_t>(order.size());
  const bool stored_divisions = divisions_ > kInlineDivisions;
  const auto d = stored_divisions ? static_cast<std::size_t>(divisions_) : 0;
  constexpr std::uint32_t kWalkers = 8;
  std::array<TWordlistTypeLine, kWalkers> held;
  std::array<TWordlistTypeKey, kWalkers> held_keys;
  std::vector<std::int32_t> held_divisions(kWalkers * d);
  struct Walker {
    std::uint32_t k = 0;     // the place it fills next (taken: order[k] is k or a start's mark)
    std::uint32_t from = 0;  // order[k], where that place's record is
    std::uint32_t slot = 0;  // where its start's record is held
    bool active = false;
  };
  std::array<Walker, kWalkers> walkers;
  std::uint32_t scan = 0;  // places before it are in place, or taken
  auto start = [&](Walker& w) {
    while (scan < n && (order[scan] == scan || (order[scan] & kHeld) != 0)) ++scan;
    if (scan == n) {
      w.active = false;
      return;
    }
    const std::uint32_t s = scan++;
    held[w.slot] = nodes_[s];
    held_keys[w.slot] = keys_[s];
    std::copy_n(division_store_.data() + s * d, d, held_divisions.data() + w.slot * d);
    w.k = s;
    w.from = order[s];
    order[s] = kHeld | w.slot;
    w.active = true;
    __builtin_prefetch(order.data() + w.from);
    PrefetchType(w.from);
  };
  std::uint32_t active = 0;
  for (std::uint32_t i = 0; i < kWalkers; ++i) {
    walkers[i].slot = i;
    start(walkers[i]);
    active += walkers[i].active ? 1 : 0;
  }
  while (active > 0) {
    for (Walker& w : walkers) {
      if (!w.active) continue;
      const std::uint32_t k = w.k;
      const std::uint32_t from = w.from;
      const std::uint32_t next = order[from];
      if ((next & kHeld) != 0) {
        // from is a walker's start: its held record fills k, and from is
        // that walker's to fill (at its first step).
        const std::uint32_t slot = next & ~kHeld;
        nodes_[k] = held[slot];
        keys_[k] = held_keys[slot];
        std::copy_n(held_divisions.data() + slot * d, d, division_store_.data() + std::size_t{k} * d);
        order[from] = from;
        w.slot = slot;
        start(w);
        if (!w.active) --active;
        continue;
      }
      order[from] = from;  // taken by this walker, filled at its next step
      nodes_[k] = nodes_[from];
      keys_[k] = keys_[from];
      std::copy_n(division_store_.data() + std::size_t{from} * d, d, division_store_.data() + std::size_t{k} * d);
      w.k = from;
      w.from = next;
      __builtin_prefetch(order.data() + next);
      PrefetchType(next);
    }
  }
  PutTextsInWalkOrder();
}

void TWordlistTree::PutTextsInWalkOrder() {
  // The texts are read at scattered places once here, several asked for
  // ahead, instead of one at a time by the walk; the walk then reads them
  // in order and gives their pages back as it goes, as it does the records'.
  // The new store's size is known before it is filled: its fresh pages are
  // committed together, not a fault every 4 KiB.
  decltype(key_store_) texts;
  constexpr std::size_t kAhead = 16;
  const std::size_t n = keys_.size();
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) total += std::size_t{keys_[i].w_len} + keys_[i].prefix_len + keys_[i].suffix_len;
  texts.resize(total);
  if (total > 0) ReadyForFilling(texts.data(), total * sizeof(char16_t));
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(key_store_.data() + keys_[i + kAhead].key);
    TWordlistTypeKey& k = keys_[i];
    const char16_t* from = key_store_.data() + k.key;
    const std::size_t units = std::size_t{k.w_len} + k.prefix_len + k.suffix_len;
    std::copy_n(from, units, texts.data() + at);
    k.key = at;
    at += units;
  }
  key_store_.swap(texts);
}

void TWordlistTree::TraverseAndClear() {
  struct ClearAtEnd {
    TWordlistTree& tree;
    ~ClearAtEnd() { tree.Clear(); }
  } clear_at_end{*this};
  DropLookups();
  PutRecordsInWalkOrder();
  TWalkScratch scratch;
  constexpr std::size_t kAhead = 8;
  constexpr std::size_t kDiscardEvery = std::size_t{4} << 20;  // bytes of records
  std::size_t discarded = 0;       // bytes of the records given back
  std::size_t keys_discarded = 0;  // bytes of the keys given back
  std::size_t texts_discarded = 0;  // bytes of the texts given back
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (i + kAhead < nodes_.size()) __builtin_prefetch(key_store_.data() + keys_[i + kAhead].key);
    MyYieldProcess();
    Do_In_Order(i, scratch);
    // The records, keys and texts walked are not read again: their memory
    // goes back.
    if ((i + 1) * sizeof(TWordlistTypeLine) - discarded >= kDiscardEvery) {
      DiscardLargeArrayPages(reinterpret_cast<char*>(nodes_.data()) + discarded,
                             (i + 1) * sizeof(TWordlistTypeLine) - discarded);
      discarded = (i + 1) * sizeof(TWordlistTypeLine) / kLargeArrayBytes * kLargeArrayBytes;
      DiscardLargeArrayPages(reinterpret_cast<char*>(keys_.data()) + keys_discarded,
                             (i + 1) * sizeof(TWordlistTypeKey) - keys_discarded);
      keys_discarded = (i + 1) * sizeof(TWordlistTypeKey) / kLargeArrayBytes * kLargeArrayBytes;
      // Texts lie in walk order (PutTextsInWalkOrder): those before the
      // next record's are done with.
      const std::size_t text_bytes = (i + 1 < nodes_.size() ? keys_[i + 1].key : key_store_.size()) * sizeof(char16_t);
      if (text_bytes > texts_discarded) {
        DiscardLargeArrayPages(reinterpret_cast<char*>(key_store_.data()) + texts_discarded,
                               text_bytes - texts_discarded);
        texts_discarded = text_bytes / kLargeArrayBytes * kLargeArrayBytes;
      }
    }
  }
}

namespace {

// Whether two count patterns are the same (eight bytes at a time: the
// library comparison is a call).
bool SameCounts(const std::array<std::int32_t, kInlineDivisions>& a,
                const std::array<std::int32_t, kInlineDivisions>& b) {
  std::uint64_t differ = 0;
  for (std::size_t k = 0; k < kInlineDivisions; k += 2) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + k, sizeof x);
    std::memcpy(&y, b.data() + k, sizeof y);
    differ |= x ^ y;
  }
  return differ == 0;
}

}  // namespace

float TWordlistTree::TWalkScratch::Dispersion(const std::int32_t* d, std::int32_t n) {
  const auto count = static_cast<std::size_t>(std::max(n, 0));
  if (count > kInlineDivisions) {
    freqs_.assign(d, d + count);
    return DispersionValue(freqs_);
  }
  // The counts past n are zero in the key: n is the same for every row of
  // a walk.
  std::array<std::int32_t, kInlineDivisions> counts{};
  std::copy_n(d, count, counts.begin());
  // Four products side by side, not a chain of steps: the place is taken
  // for every row.
  constexpr std::array<std::uint64_t, kInlineDivisions / 2> kMul = {0x9e3779b97f4a7c15ULL, 0xc2b2ae3d27d4eb4fULL,
                                                                    0x165667b19e3779f9ULL, 0xd6e8feb86659fd93ULL};
  std::uint64_t h = 0;
  for (std::size_t k = 0; k < kInlineDivisions; k += 2) {
    std::uint64_t two;
    std::memcpy(&two, counts.data() + k, sizeof two);
    h ^= (two + k) * kMul[k / 2];
  }
  // Each value is worked out from the counts alone, so a memo made afresh
  // (and emptied) when it grows gives the same values as a full one.
  if (patterns_.size() < kPatterns && ++asked_ > patterns_.size()) {
    patterns_.assign(std::clamp(std::bit_ceil(asked_), kFirstPatterns, kPatterns), TPattern{});
    asked_ = 0;
  }
  TPattern& p = patterns_[(h ^ (h >> 29)) * kHashMul >> (64 - std::countr_zero(patterns_.size()))];
  if (p.known && SameCounts(p.counts, counts)) return p.value;
  freqs_.assign(d, d + count);
  p.value = DispersionValue(freqs_);
  p.counts = counts;
  p.known = true;
  return p.value;
}

void TWordlistTree::Do_In_Order(std::size_t index, TWalkScratch& scratch) {
  const Wordlist_tree_rec& rec = nodes_[index].rec;
  // Seeds and records never counted give no row, whatever the minimum.
  if (keys_[index].seed || rec.f <= 0) return;
  const wordlist_settings_rec& ws = WLH.WordlistSettings();
  if (rec.f < ws.MinFrequency() || rec.f > ws.MaxFrequency() || rec.n_files < ws.MinTexts() ||
      rec.n_files > WLH.TextSettings().MaxTexts())
    return;

  const bool unicode = using_Unicode == 1;
  const auto cp = static_cast<std::uint16_t>(temp_codepage);
  auto to_bytes = [](WideView units) {
    std::string bytes(units.size(), '\0');
    for (std::size_t i = 0; i < units.size(); ++i) bytes[i] = static_cast<char>(units[i] & 0xFF);
    return bytes;
  };

  TWordlistTreeRow row;
  row.is_unicode = unicode;
  row.f = rec.f;
  row.n_files = rec.n_files;
  row.dispersion = scratch.Dispersion(DivisionsAt(index), divisions_);

  WideString new_w;            // UTF-16 word given by the user filter
  std::string w_a, p_a, s_a;   // single-byte texts
  bool renamed = false;
  if (unicode) {
    row.w = WordAt(index);
    row.prefix = PrefixAt(index);
    row.suffix = SuffixAt(index);
  } else {
    w_a = to_bytes(WordAt(index));
    p_a = to_bytes(PrefixAt(index));
    s_a = to_bytes(SuffixAt(index));
    row.w_a = w_a;
    row.prefix_a = p_a;
    row.suffix_a = s_a;
  }

  if (canUserFilter) {
    const WideString as_wide = unicode ? WideString(WordAt(index)) : CodePageToWide(cp, w_a);
    const std::optional<WideString> answer = user_filter_.Call(as_wide, fLCID, unicode);
    if (!answer) return;
    if (unicode) {
      if (*answer != row.w) {
        new_w = *answer;
        row.w = new_w;
        renamed = true;
      }
    } else {
      std::string bytes = WideToCodePage(cp, *answer);
      if (bytes != w_a) {
        w_a = std::move(bytes);
        row.w_a = w_a;
        renamed = true;
      }
    }
    if (renamed && WLH.RowSink().AddToExistingRow(row, rec.f)) return;
  }

  IWordlistRowSink& sink = WLH.RowSink();
  sink.UpdateCloudExtremes(rec.f);
  sink.AddRow(row);
}

}  // namespace cv7
