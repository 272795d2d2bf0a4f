// Memory for large arrays that are filled and walked as a whole: chunks of
// text, their character kinds, the tables of a word count; TLargeBuffer, a
// fixed-size array left unfilled; and TGrowingArray, an array that grows in place inside reserved address
// space (the records, keys and division counts of a word count).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace cv7 {

// From this size on an array is aligned to 2 MiB and, while the huge-page
// advice is on, the kernel is asked to back it with huge pages where it
// can, so that filling a few megabytes costs a few page faults instead of
// one for every 4 KiB. Smaller arrays come from operator new as usual.
inline constexpr std::size_t kLargeArrayBytes = std::size_t{2} << 20;

// The huge-page advice (madvise MADV_HUGEPAGE) of the large arrays, the
// pools' blocks and the buffers readied for filling: one switch for the
// process. On by default: on the 8-core virtual machines measured
// (bench/run_spacings.sh, a 906,613-type word list), the advice made the
// word list two to three times faster than without it, in runs back to back
// and 5 s apart alike; without it the tables' 4 KiB pages cost more in
// user time (about three times as much) than the host's faults on fresh huge pages.
// The general settings file's key "huge page advice" sets it; the
// environment variable CV7_HUGE_PAGES ("1" on, "0" off), read once, wins
// over the setting, for benchmarks. Changing it affects arrays taken
// afterwards only.
inline constexpr bool kHugePageAdviceDefault = true;
bool HugePageAdviceOn() noexcept;
// The setting alone (what the settings file keeps), whatever the
// environment says.
bool HugePageAdviceSetting() noexcept;
void SetHugePageAdvice(bool on) noexcept;

// Memory for `bytes` bytes aligned to at least `alignment` (a power of two):
// from kLargeArrayBytes on a mapping of its own, whole 2 MiB pages that no
// heap block ever used as 4 KiB pages (whose page tables would keep them
// so), given back to the system when freed. Throws std::bad_alloc like
// operator new; FreeLargeArray takes the same byte count and alignment.
void* AllocateLargeArray(std::size_t bytes, std::size_t alignment);
void FreeLargeArray(void* p, std::size_t bytes, std::size_t alignment) noexcept;

// Gives the memory of the whole 2 MiB pages inside [p, p + bytes) back to
// the system while the array stays allocated: for an array read once from
// its start whose read part is no longer wanted. Those bytes read as zero
// afterwards. A hint: where the system does not take it, nothing changes.
void DiscardLargeArrayPages(void* p, std::size_t bytes) noexcept;

// Readies a fresh buffer of the general allocator, [p, p + bytes), that is
// about to be filled: while the huge-page advice is on, the whole 2 MiB
// pages inside it are asked onto huge pages, and the 4 KiB pages before the
// first and after the last of them (all of a buffer too small to hold one)
// are committed in one call each; with the advice off, all its 4 KiB pages
// are committed in one call.
// Fresh memory otherwise costs a page fault for every 4 KiB written, each
// far dearer than committing the pages together. Hints only: where the
// system does not take them nothing changes.
void ReadyForFilling(void* p, std::size_t bytes) noexcept;

// Below this a fresh buffer is a page or two, mostly taken again from freed
// memory: readying it is not worth a call.
inline constexpr std::size_t kReadiedArrayBytes = std::size_t{16} << 10;

// Gives v room for at least `room` elements, as reserve does (elements are
// moved where their move cannot throw, else copied). A new buffer of
// kReadiedVectorBytes or more is readied for filling before the elements
// move into it, so that neither the move nor the elements added after it
// fault the buffer in 4 KiB at a time; a smaller one is a few pages, mostly
// heap memory used before. For the tables of lists that grow by hundreds of
// thousands of rows.
inline constexpr std::size_t kReadiedVectorBytes = std::size_t{64} << 10;
template <typename T, typename Alloc>
void ReserveReadied(std::vector<T, Alloc>& v, std::size_t room) {
  if (room <= v.capacity()) return;
  if (room >= kReadiedVectorBytes / sizeof(T)) {
    std::vector<T, Alloc> bigger;
    bigger.reserve(room);
    ReadyForFilling(bigger.data(), room * sizeof(T));
    if constexpr (std::is_nothrow_move_constructible_v<T>)
      bigger.assign(std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    else
      bigger.assign(v.begin(), v.end());
    v.swap(bigger);
  } else {
    v.reserve(room);
  }
}

// A standard allocator over AllocateLargeArray. With DefaultInit, resizing
// leaves new elements of trivial types uninitialised, for arrays written in
// full before they are read. With Readied, each fresh buffer from
// kReadiedArrayBytes up to kLargeArrayBytes (larger ones lie on huge pages
// already) is readied for filling before the container writes or copies
// into it, for arrays that double while they are filled.
template <typename T, bool DefaultInit = false, bool Readied = false>
struct TLargeArrayAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = TLargeArrayAllocator<U, DefaultInit, Readied>;
  };
  TLargeArrayAllocator() noexcept = default;
  template <typename U>
  TLargeArrayAllocator(const TLargeArrayAllocator<U, DefaultInit, Readied>& /*other*/) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    T* p = static_cast<T*>(AllocateLargeArray(n * sizeof(T), alignof(T)));
    if constexpr (Readied) {
      const std::size_t bytes = n * sizeof(T);
      if (bytes >= kReadiedArrayBytes && bytes < kLargeArrayBytes) ReadyForFilling(p, bytes);
    }
    return p;
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeLargeArray(p, n * sizeof(T), alignof(T)); }

  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    if constexpr (DefaultInit)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U();
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const TLargeArrayAllocator&, const TLargeArrayAllocator&) noexcept { return true; }
};

// The element access of TLargeBuffer and TGrowingArray: size_ elements
// from data_, of a trivially copyable type that needs no destruction.
template <typename T>
class TArrayElements {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }

 protected:
  TArrayElements() noexcept = default;
  ~TArrayElements() = default;
  TArrayElements(const TArrayElements&) = delete;
  TArrayElements& operator=(const TArrayElements&) = delete;
  void SwapElements(TArrayElements& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
};

// A fixed number of elements of a trivially copyable type, left as the
// memory comes (not even default member initialisers run): for arrays read
// or written in full before they are looked at, such as records read from
// a file. Memory from AllocateLargeArray, so huge pages from
// kLargeArrayBytes on.
template <typename T>
class TLargeBuffer : public TArrayElements<T> {
  using TArrayElements<T>::data_;
  using TArrayElements<T>::size_;

 public:
  TLargeBuffer() noexcept = default;
  explicit TLargeBuffer(std::size_t n) {
    if (n == 0) return;
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    data_ = static_cast<T*>(AllocateLargeArray(n * sizeof(T), alignof(T)));
    size_ = n;
  }
  ~TLargeBuffer() { FreeLargeArray(data_, size_ * sizeof(T), alignof(T)); }
  TLargeBuffer(const TLargeBuffer&) = delete;
  TLargeBuffer& operator=(const TLargeBuffer&) = delete;
  TLargeBuffer(TLargeBuffer&& other) noexcept { swap(other); }
  TLargeBuffer& operator=(TLargeBuffer&& other) noexcept {
    TLargeBuffer(std::move(other)).swap(*this);
    return *this;
  }
  void swap(TLargeBuffer& other) noexcept { this->SwapElements(other); }
};

// Address space of at least `bytes` bytes, 2 MiB-aligned, readable and
// writable, whose pages are committed (and zeroed by the system) only when
// first written. Where the process may not map that much (an address-space
// limit, `ulimit -v`), at least `least` bytes when that is less: room
// reserved ahead of need is then given up before the work fails. Throws
// std::bad_alloc. ReleaseAddressSpace takes the address and the byte count
// answered by *reserved.
void* ReserveAddressSpace(std::size_t bytes, std::size_t& reserved,
                          std::size_t least = std::numeric_limits<std::size_t>::max());
void ReleaseAddressSpace(void* p, std::size_t reserved) noexcept;
// Moves the pages of [p, p + reserved) to the start of a reservation of at
// least `bytes` bytes (their contents stay; nothing is copied, the page
// tables move) and answers it, *reserved updated; under an address-space
// limit, of at least `least` bytes as for ReserveAddressSpace. Throws
// std::bad_alloc, the old reservation then unchanged.
void* GrowAddressSpace(void* p, std::size_t& reserved, std::size_t bytes,
                       std::size_t least = std::numeric_limits<std::size_t>::max());
// The address space a TGrowingArray reserves when it starts: 64 MiB, so that
// most arrays never move (address space only: nothing of it is committed
// before it is written). Under an address-space limit the room reserved
// ahead by every array of every text in flight would use the limit up while
// little memory is in use: the arrays then start at one 2 MiB page and
// double as they fill.
std::size_t FirstReservationBytes() noexcept;
// The room the process's address-space limits leave it, in bytes: that of
// the whole address space (`ulimit -v`, RLIMIT_AS) past what is mapped and
// that of the private writable mappings (`ulimit -d`, RLIMIT_DATA, which
// counts reserved address space too) past those made, whichever is less;
// none without a limit.
std::optional<std::size_t> AddressSpaceRoom() noexcept;
// Asks for huge pages over [p, p + bytes) while the advice is on (a hint
// only); nothing otherwise.
void AdviseHugePages(void* p, std::size_t bytes) noexcept;
// A block of `bytes` (a multiple of kLargeArrayBytes) in a mapping of its
// own, aligned to 2 MiB and advised for huge pages (while the advice is
// on): the first write commits a whole huge page in one fault, and no
// allocator header beside it lands on a fresh 4 KiB page. For the blocks that pools carve objects and texts
// from. Throws std::bad_alloc; ReleaseHugePageBlock takes the same size.
void* TakeHugePageBlock(std::size_t bytes);
void ReleaseHugePageBlock(void* block, std::size_t bytes) noexcept;

// While one lives, a thread of its own keeps up to `ahead` blocks of
// kLargeArrayBytes committed in advance (written once by the system, so
// zeroed, and on a huge page where the advice and the system allow), and
// TakeHugePageBlock(kLargeArrayBytes) hands one of them out when one is
// ready, else takes a fresh block as before. For a run in which one thread
// fills many pool blocks while others count: on the virtual machines
// measured, the first write to a fresh 2 MiB page costs several
// milliseconds when the host has taken its memory back, and it is then paid
// beside that thread instead of on it. The blocks handed out are as fresh
// ones: zero bytes, their own mapping. One at a time in the process: while
// one lives, another does nothing. The destructor stops and joins the
// thread and releases the blocks nobody took; a block already handed out
// is its taker's. Never throws: without a thread (none could start, or
// address space ran out) blocks are taken as without it.
class TBlocksCommittedAhead {
 public:
  explicit TBlocksCommittedAhead(std::size_t ahead) noexcept;
  ~TBlocksCommittedAhead();
  TBlocksCommittedAhead(const TBlocksCommittedAhead&) = delete;
  TBlocksCommittedAhead& operator=(const TBlocksCommittedAhead&) = delete;
  // Whether this one runs the thread (false when another lives or no
  // thread could start).
  bool Running() const noexcept { return running_; }

 private:
  bool running_ = false;
};

// The blocks kept ready for a run's rows and their words: in a 3-word
// clusters run 5 s after the one before, eight were no faster than four.
inline constexpr std::size_t kRowBlocksAhead = 4;

// From this size on an array that grows (TGrowingArray, and the arrays of
// TEarlyHugePageAllocator) is kept on huge pages while the advice is on,
// though it does not fill one yet: such an array is likely to go on
// growing, and on the virtual machines measured a 4 KiB page fault cost
// about as much as committing 64 KiB of a huge page, so the rest of its
// first 2 MiB would cost more in faults than the huge page does.
inline constexpr std::size_t kEarlyHugePageBytes = std::size_t{512} << 10;

// Turns the pages already written in the 2 MiB page at p (2 MiB-aligned)
// into one huge page, contents kept, while the advice is on: a hint (false
// where the system does not take it, nothing then changed).
bool CollapseIntoHugePage(void* p) noexcept;

// Memory for an array of `bytes` bytes (alignment at most 2 MiB) that may
// not fill a huge page: from kEarlyHugePageBytes on it is a mapping of its
// own rounded up to whole 2 MiB pages and advised for huge pages (while the
// advice is on; only the pages written are committed either way), below
// it AllocateLargeArray's. FreeEarlyHugePageArray takes the same byte
// count and alignment.
void* AllocateEarlyHugePageArray(std::size_t bytes, std::size_t alignment);
void FreeEarlyHugePageArray(void* p, std::size_t bytes, std::size_t alignment) noexcept;

// TLargeArrayAllocator whose buffers come from AllocateEarlyHugePageArray:
// for a table that doubles while it is filled (a hash table's places), so
// that its buffers from 512 KiB on fault in one huge page each, not a page
// every 4 KiB. Such a table is written whole as soon as it is made, so a
// smaller fresh buffer, from kReadiedArrayBytes on, is committed in one
// call first (ReadyForFilling).
template <typename T>
struct TEarlyHugePageAllocator : TLargeArrayAllocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = TEarlyHugePageAllocator<U>;
  };
  TEarlyHugePageAllocator() noexcept = default;
  template <typename U>
  TEarlyHugePageAllocator(const TEarlyHugePageAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    void* p = AllocateEarlyHugePageArray(bytes, alignof(T));
    if (bytes >= kReadiedArrayBytes && bytes < kEarlyHugePageBytes) ReadyForFilling(p, bytes);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeEarlyHugePageArray(p, n * sizeof(T), alignof(T)); }

  friend bool operator==(const TEarlyHugePageAllocator&, const TEarlyHugePageAllocator&) noexcept { return true; }
};

// An array of a trivially copyable type whose elements stay where they are
// as it grows: it lives in reserved address space (growing past it moves
// the page tables, never the bytes), so growth copies nothing, and every
// page is zeroed once, by the system, when first written. Elements added by
// resize or made by the default constructor read as zero bytes. Small
// arrays take whole pages: for arrays that grow with a text's vocabulary.
// Below kEarlyHugePageBytes the pages are committed ahead of the writes in
// one call a step, the steps doubling from kFirstCommitBytes, not faulted
// in one by one as written (on the virtual machines measured a fault costs
// some thirty times a page committed in such a call). Huge pages are asked
// for once the array reaches kEarlyHugePageBytes, and the pages it has
// written by then become one huge page (see kEarlyHugePageBytes).
template <typename T>
class TGrowingArray : public TArrayElements<T> {
  using TArrayElements<T>::data_;
  using TArrayElements<T>::size_;

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  TGrowingArray() noexcept = default;
  ~TGrowingArray() { ReleaseAddressSpace(data_, reserved_); }
  TGrowingArray(const TGrowingArray&) = delete;
  TGrowingArray& operator=(const TGrowingArray&) = delete;
  TGrowingArray(TGrowingArray&& other) noexcept { swap(other); }
  TGrowingArray& operator=(TGrowingArray&& other) noexcept {
    TGrowingArray(std::move(other)).swap(*this);
    return *this;
  }
  void swap(TGrowingArray& other) noexcept {
    this->SwapElements(other);
    std::swap(written_, other.written_);
    std::swap(reserved_, other.reserved_);
    std::swap(room_, other.room_);
    std::swap(committed_, other.committed_);
    std::swap(advised_, other.advised_);
  }

  T& back() noexcept { return data_[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ >= room_) MakeRoom(size_ + 1);
    std::memcpy(static_cast<void*>(data_ + size_), &value, sizeof(T));
    ++size_;
    if (size_ > written_) written_ = size_;
  }
  // Appends [first, last) (any iterators of T).
  template <typename It>
  void append(It first, It last) {
    const auto n = static_cast<std::size_t>(std::distance(first, last));
    if (n == 0) return;
    MakeRoom(size_ + n);
    std::copy(first, last, data_ + size_);
    size_ += n;
    if (size_ > written_) written_ = size_;
  }
  // Appends one element and answers it, its bytes left as they are: the
  // caller sets them all.
  T& AppendUnset() {
    if (size_ >= room_) MakeRoom(size_ + 1);
    T& e = data_[size_];
    ++size_;
    if (size_ > written_) written_ = size_;
    return e;
  }
  // Appends one element that reads as zero bytes (resize by one, without
  // the calls).
  T& AppendZeroed() {
    if (size_ >= room_) MakeRoom(size_ + 1);
    T* e = data_ + size_;
    // Past what was ever written the pages are fresh, hence zero.
    if (size_ < written_) std::memset(static_cast<void*>(e), 0, sizeof(T));
    ++size_;
    if (size_ > written_) written_ = size_;
    return *e;
  }
  // New elements read as zero bytes.
  void resize(std::size_t n) {
    if (n > size_) {
      MakeRoom(n);
      // Past what was ever written the pages are fresh, hence zero.
      if (written_ > size_)
        std::memset(static_cast<void*>(data_ + size_), 0, (std::min(n, written_) - size_) * sizeof(T));
      if (n > written_) written_ = n;
    }
    size_ = n;
  }
  void clear() noexcept { size_ = 0; }
  // Gives the memory and the address space back.
  void release() noexcept { TGrowingArray().swap(*this); }

 private:
  std::size_t capacity() const noexcept { return reserved_ / sizeof(T); }
  // Room for n elements, and huge pages asked for once the array is large.
  void MakeRoom(std::size_t n) {
    if (n <= room_) return;
    if (n > capacity()) {
      if (n > std::numeric_limits<std::size_t>::max() / 2 / sizeof(T)) throw std::bad_array_new_length();
      const std::size_t needed = n * sizeof(T);
      const std::size_t bytes = std::max(needed, std::max(2 * reserved_, FirstReservationBytes()));
      if (data_ == nullptr)
        data_ = static_cast<T*>(ReserveAddressSpace(bytes, reserved_, needed));
      else
        data_ = static_cast<T*>(GrowAddressSpace(data_, reserved_, bytes, needed));
      if (advised_) AdviseHugePages(data_, reserved_);
    }
    if (!advised_ && n * sizeof(T) >= kEarlyHugePageBytes) {
      AdviseHugePages(data_, reserved_);
      if (written_ > 0) (void)CollapseIntoHugePage(data_);
      advised_ = true;
    }
    if (advised_) {
      room_ = capacity();
      return;
    }
    const std::size_t most = std::min(capacity(), (kEarlyHugePageBytes - 1) / sizeof(T));
    const std::size_t upto = std::min(std::max({n * sizeof(T), 2 * committed_, kFirstCommitBytes}), most * sizeof(T));
    if (upto > committed_) {
      ReadyForFilling(reinterpret_cast<char*>(data_) + committed_, upto - committed_);
      committed_ = upto;
    }
    room_ = std::min(most, committed_ / sizeof(T));
  }
  static constexpr std::size_t kFirstCommitBytes = std::size_t{16} << 10;

  std::size_t written_ = 0;    // elements ever written (or zeroed) in this reservation
  std::size_t reserved_ = 0;   // bytes
  std::size_t room_ = 0;       // elements that fit without a call to MakeRoom
  std::size_t committed_ = 0;  // bytes committed ahead, below the huge-page size
  bool advised_ = false;
};

}  // namespace cv7
