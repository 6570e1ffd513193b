#include "core/PzMM.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace kiro {

namespace {

constexpr uint32_t kTagInUse = 0x4D4D7A50;  // "PzMM"
constexpr uint32_t kTagFree = 0x65657246;
constexpr uint32_t kTagKept = 0x7470654B;    // on a size's free list of the hooks
constexpr uintptr_t kChunkCheck = 0x9E3779B97F4A7C15ull;
// Anything larger cannot take a header and a rounding without wrapping.
constexpr size_t kPzMaxRequest = SIZE_MAX / 2;

struct Header {
  uint64_t Link;  // owning chunk, next free block, or the system block's size
  uint32_t Size;  // pool block size; 0 for a system block
  uint32_t Tag;
};
static_assert(sizeof(Header) == kPzHeader);

Header* HeaderOf(const void* p) { return reinterpret_cast<Header*>(static_cast<uint8_t*>(const_cast<void*>(p)) - kPzHeader); }

// Short critical sections on two threads at most (the game and the sound refill): a spin lock
// that yields when it has to wait is cheaper than a mutex here.
class SpinLock {
 public:
  void lock() {
    for (int spins = 0; flag_.exchange(true, std::memory_order_acquire); ++spins) {
      while (flag_.load(std::memory_order_relaxed)) {
        if (++spins > 64) sched_yield();
      }
    }
  }
  void unlock() { flag_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> flag_{false};
};

// The one critical section of the manager. Nearly every request comes from one thread (the
// game's), the other (the sound refill) asks now and then; so the lock is biased toward the
// thread that created the manager. That thread enters with a plain store and a load, no locked
// instruction and no fence: a thread that wants in announces itself, then makes the kernel run
// a memory barrier on every thread of the process (membarrier), after which either it sees the
// owner inside, or the owner sees it and steps back. Without that system call, and under
// ThreadSanitizer (which cannot see that barrier), every thread takes the spin lock. Other
// threads that come often would pay a system call each time: past kBusyEntries in a second
// the bias is given up for good, and every thread takes the spin lock from then on.
class ManagerLock {
 public:
  // Called once, by the thread that creates the manager, inside the critical section.
  void Init() {
#if !defined(__SANITIZE_THREAD__)
    const long cmds = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (cmds > 0 && (cmds & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
        syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0) {
      biased_.store(true, std::memory_order_relaxed);
      tOwner = true;
    }
#endif
  }

  [[gnu::always_inline]] static bool IsOwner() { return tOwner; }

  // False when the bias has been given up: the owner then takes the other road.
  [[gnu::always_inline]] bool OwnerEnter() {
    for (;;) {
      ownerInside_.store(true, std::memory_order_relaxed);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (otherInside_.load(std::memory_order_acquire)) [[unlikely]] {
        OwnerWait();
        continue;
      }
      if (biased_.load(std::memory_order_relaxed)) [[likely]]
        return true;
      ownerInside_.store(false, std::memory_order_release);
      return false;
    }
  }
  [[gnu::always_inline]] void OwnerLeave() { ownerInside_.store(false, std::memory_order_release); }

  [[gnu::noinline]] void OtherEnter() {
    others_.lock();
    if (!biased_.load(std::memory_order_relaxed)) return;
    otherInside_.store(true, std::memory_order_relaxed);
    // The owner's store and load are now in program order on every processor.
    Barrier();
    for (int spins = 0; ownerInside_.load(std::memory_order_acquire); ++spins)
      if (spins > 64) sched_yield();
    if (Busy()) {
      biased_.store(false, std::memory_order_relaxed);
      // From its next entry on, every thread sees the bias gone.
      Barrier();
    }
  }
  [[gnu::noinline]] void OtherLeave() {
    if (otherInside_.load(std::memory_order_relaxed)) otherInside_.store(false, std::memory_order_release);
    others_.unlock();
  }

 private:
  static constexpr int kBusyEntries = 200;

  static void Barrier() { syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0); }

  // The owner met another thread inside: it steps back until that one has left.
  [[gnu::noinline]] void OwnerWait() {
    ownerInside_.store(false, std::memory_order_release);
    for (int spins = 0; otherInside_.load(std::memory_order_acquire); ++spins)
      if (spins > 64) sched_yield();
  }

  // Entries of other threads in the current second, past the bound (inside the spin lock).
  bool Busy() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    if (t.tv_sec != second_) {
      second_ = t.tv_sec;
      entries_ = 0;
    }
    return ++entries_ > kBusyEntries;
  }

  static constinit thread_local bool tOwner;
  std::atomic<bool> biased_{false};
  std::atomic<bool> ownerInside_{false};
  alignas(64) std::atomic<bool> otherInside_{false};
  SpinLock others_;
  int64_t second_ = 0;
  int entries_ = 0;
};

constinit thread_local bool ManagerLock::tOwner = false;

constinit ManagerLock Lock;

// f() inside the manager's critical section. The owner's entry is cheap enough to take always;
// other threads take no lock while the process runs one thread (once a second thread has been
// started the flag stays off for good, and the thread that started it has seen every earlier
// write).
template <class F>
[[gnu::always_inline]] inline auto Locked(F&& f) {
  if (ManagerLock::IsOwner() && Lock.OwnerEnter()) [[likely]] {
    auto r = f();
    Lock.OwnerLeave();
    return r;
  }
  if (__libc_single_threaded) return f();
  Lock.OtherEnter();
  auto r = f();
  Lock.OtherLeave();
  return r;
}

// The process-wide manager sits in static storage, so the hooks find its pool table at a fixed
// address; Manager points at it while it exists.
alignas(64) unsigned char ManagerStorage[sizeof(TMemManager)];
constinit TMemManager* Manager = nullptr;
TMemManager& TheManager() { return *std::launder(reinterpret_cast<TMemManager*>(ManagerStorage)); }

// Where the unit is: no manager yet; serving; serving with the unit ended (the manager goes
// with its last block); the manager gone (requests go straight to the system). Changed only
// inside the critical section; read outside it only to see whether the manager exists.
enum class State : uint8_t { None, Serving, Ending, Released };
constinit std::atomic<State> Stage{State::None};
constinit bool EverCreated = false;
constinit std::atomic<bool> Installed{false};

}  // namespace

// --- system blocks ---------------------------------------------------------------------------

namespace {

// Chunk memory comes from the heap in blocks that start a cache line (the chunk's own fields
// then share one line), through a lookaside: a block of a size just freed is kept and handed
// out again for that size, as the heap of the system the game was made for does. Chunks come
// and go in a handful of sizes (a pool whose last block goes gives its chunk back at once, and
// makes a new one of the same size at its next request), and the general heap is slow for
// blocks of that size once a second thread runs. Bounded: two blocks of each of a few sizes.
class Lookaside {
 public:
  static constexpr size_t kMaxBytes = 4 << 20;  // all blocks kept, together

  void* take(size_t total) {
    std::lock_guard<SpinLock> g(lock_);
    Slot& s = slots_[index(total)];
    if (s.size != total || s.count == 0) return nullptr;
    bytes_ -= total;
    return s.blocks[--s.count];
  }

  // False when the block is not kept (the caller gives it to the heap).
  bool keep(void* base, size_t total) {
    void* evicted[kDepth + 1];  // the blocks of another size, and this one
    int nEvicted = 0;
    {
      std::lock_guard<SpinLock> g(lock_);
      Slot& s = slots_[index(total)];
      if (s.size != total) {
        // Another size held this slot: the newer one takes it over.
        for (int i = 0; i < s.count; ++i) evicted[nEvicted++] = s.blocks[i];
        bytes_ -= s.size * size_t(s.count);
        s.size = total;
        s.count = 0;
      }
      const bool kept = s.count < kDepth && bytes_ + total <= kMaxBytes;
      if (kept) {
        s.blocks[s.count++] = base;
        bytes_ += total;
      }
      if (!kept && nEvicted == 0) return false;
      if (!kept) evicted[nEvicted++] = base;
    }
    for (int i = 0; i < nEvicted; ++i) std::free(evicted[i]);
    return true;
  }

  void flush() {
    std::lock_guard<SpinLock> g(lock_);
    for (Slot& s : slots_) {
      for (int i = 0; i < s.count; ++i) std::free(s.blocks[i]);
      s.count = 0;
      s.size = 0;
    }
    bytes_ = 0;
  }

 private:
  static constexpr int kSlots = 1021;  // a prime: the sizes of a run of pools spread over all
  static constexpr int kDepth = 2;
  struct Slot {
    size_t size = 0;
    int count = 0;
    void* blocks[kDepth] = {};
  };
  static size_t index(size_t total) { return (total / 64) % kSlots; }

  SpinLock lock_;
  Slot slots_[kSlots];
  size_t bytes_ = 0;
};

constinit Lookaside ChunkLookaside;

}  // namespace

void* OSAlloc(size_t n) {
  if (n > kPzMaxRequest) return nullptr;
  const size_t total = n + kPzHeader;
  void* base;
  if (n < kPzVirtualFrom) {
    base = std::malloc(total);
    if (!base) return nullptr;
  } else {
    base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
  }
  auto* h = static_cast<Header*>(base);
  h->Link = n;
  h->Size = 0;
  h->Tag = kTagInUse;
  return h + 1;
}

void OSFree(void* p) {
  if (!p) return;
  Header* h = HeaderOf(p);
  const size_t n = h->Link;
  h->Tag = kTagFree;
  if (n < kPzVirtualFrom) {
    std::free(h);
  } else {
    munmap(h, n + kPzHeader);
  }
}

void* TClassUseOSMemory::operator new(size_t size) {
  void* p = OSAlloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void TClassUseOSMemory::operator delete(void* p) noexcept { OSFree(p); }

// --- chunks ----------------------------------------------------------------------------------

namespace {

// The chunk's blocks start 16-aligned behind it.
constexpr size_t kChunkSpan = (sizeof(TChunk) + 15) & ~size_t(15);

// Lemire's divisibility test: n (below 2^32) is a multiple of d exactly when n * magic, taken
// modulo 2^64, is below magic.
constexpr uint64_t DivisibilityMagic(uint32_t d) { return d == 0 ? 0 : UINT64_MAX / d + 1; }

}  // namespace

namespace {

size_t chunkBytes(size_t size, uint16_t blockSize, uint16_t count) {
  return (std::max(size, kChunkSpan) + size_t(blockSize) * count + 63) & ~size_t(63);
}

}  // namespace

void* TChunk::operator new(size_t size, uint16_t blockSize, uint16_t count) {
  const size_t bytes = chunkBytes(size, blockSize, count);
  void* p = ChunkLookaside.take(bytes);
  if (!p) p = std::aligned_alloc(64, bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void TChunk::operator delete(void* p, uint16_t blockSize, uint16_t count) noexcept {
  const size_t bytes = chunkBytes(sizeof(TChunk), blockSize, count);
  if (!ChunkLookaside.keep(p, bytes)) std::free(p);
}

void TChunk::Destroy(TChunk* chunk) {
  const uint16_t blockSize = chunk->BlockSize, count = uint16_t(chunk->Count);
  chunk->~TChunk();
  operator delete(chunk, blockSize, count);
}

TChunk::TChunk(uint16_t blockSize, uint16_t count)
    : FreeCount(count), BlockSize(blockSize), Count(count), Threshold(std::max<uint32_t>(count / 10, 1)) {
  Check = reinterpret_cast<uintptr_t>(this) ^ kChunkCheck;
  BlockMagic = DivisibilityMagic(blockSize);
  if (count > 0) {
    Memory = reinterpret_cast<uint8_t*>(this) + kChunkSpan;
    Bump = Memory;
  }
}

// The blocks go back to the system with the chunk itself.
TChunk::~TChunk() {
  Check = 0;
  Unlink();
}

namespace {

[[gnu::always_inline]] inline uint8_t* chunkTake(TChunk* c) {
  ++c->Used;
  --c->FreeCount;
  uint8_t* block = c->FreeList;
  if (block) {
    c->FreeList = reinterpret_cast<uint8_t*>(reinterpret_cast<Header*>(block)->Link);
  } else {
    block = c->Bump;
    c->Bump += c->BlockSize;
  }
  reinterpret_cast<Header*>(block)->Link = reinterpret_cast<uintptr_t>(c);
  return block;
}

[[gnu::always_inline]] inline void chunkRelease(TChunk* c, uint8_t* block) {
  auto* h = reinterpret_cast<Header*>(block);
  h->Link = reinterpret_cast<uintptr_t>(c->FreeList);
  h->Tag = kTagFree;
  c->FreeList = block;
  --c->Used;
  ++c->FreeCount;
}

[[gnu::always_inline]] inline void linkAfter(TChunk* c, TChunk* where) {
  c->Prev = where;
  c->Next = where->Next;
  where->Next->Prev = c;
  where->Next = c;
}

[[gnu::always_inline]] inline void unlink(TChunk* c) {
  c->Prev->Next = c->Next;
  c->Next->Prev = c->Prev;
  c->Next = c->Prev = c;
}

// The chunk a header names, when it is one and holds the block at an edge between blocks of
// the part it has handed out. Address tests and one multiplication; no division.
[[gnu::always_inline]] inline bool chunkOwns(const TChunk* c, const uint8_t* block) {
  if (c->Check != (reinterpret_cast<uintptr_t>(c) ^ kChunkCheck) || !c->Memory) return false;
  if (block < c->Memory || block >= c->Bump) return false;
  const auto offset = uint64_t(block - c->Memory);
  return offset * c->BlockMagic < c->BlockMagic;
}

}  // namespace

uint8_t* TChunk::Take() { return chunkTake(this); }
void ChunkRelease(TChunk* chunk, uint8_t* block) { chunkRelease(chunk, block); }
void TChunk::InsertAfter(TChunk* where) { linkAfter(this, where); }
void TChunk::Unlink() { unlink(this); }
bool TChunk::Owns(const uint8_t* block) const { return chunkOwns(this, block); }

// --- pools -----------------------------------------------------------------------------------

TFixedSizePool::TFixedSizePool(int32_t blockSize)
    : BlockSize(blockSize),
      Chunks(&chunksSentinel_),
      SetAside(&setAsideSentinel_),
      MaxPerChunk(std::min<uint32_t>(20, 65536 / uint32_t(blockSize))) {
  NextCount = NextChunkBlocks();
}

TFixedSizePool::~TFixedSizePool() {
  for (TChunk* list : {Chunks, SetAside})
    while (list->Next != list) TChunk::Destroy(list->Next);
}

namespace {

[[gnu::always_inline]] inline uint32_t nextChunkBlocks(const TFixedSizePool& p) {
  if (p.BlockSize <= 64) return 200;
  return std::min(std::max<uint32_t>(p.Used / 4, 3), p.MaxPerChunk);
}

}  // namespace

uint32_t TFixedSizePool::NextChunkBlocks() const { return nextChunkBlocks(*this); }

[[gnu::noinline]] uint8_t* TFixedSizePool::TakeFromNewChunk() {
  TChunk* chunk;
  try {
    chunk = new (uint16_t(BlockSize), uint16_t(NextCount)) TChunk(uint16_t(BlockSize), uint16_t(NextCount));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ++ChunkCount;
  Capacity += chunk->Count;
  FreeTotal += chunk->Count;
  uint8_t* block = chunkTake(chunk);
  linkAfter(chunk, Chunks->Next);
  ++Used;
  --FreeTotal;
  NextCount = NextChunkBlocks();
  return block;
}

[[gnu::noinline]] void TFixedSizePool::SetAsideChunk(TChunk* chunk) {
  unlink(chunk);
  chunk->Full = true;
  linkAfter(chunk, SetAside->Prev);
}

// The take and the release every request runs through, inlined into the hooks.
struct PoolOps {
  // The sentinel's address is known from the pool's: one load less than through Chunks.
  [[gnu::always_inline]] static TChunk* front(TFixedSizePool& p) { return p.chunksSentinel_.Prev; }
  [[gnu::always_inline]] static bool none(TFixedSizePool& p, TChunk* c) { return c == &p.chunksSentinel_; }

  // The front chunk serves; it is set aside when it has no block left, or when it is larger
  // than chunks are now made (so the pool shrinks with its use).
  [[gnu::always_inline]] static uint8_t* take(TFixedSizePool& p) {
    TChunk* front = PoolOps::front(p);
    if (none(p, front)) [[unlikely]]
      return p.TakeFromNewChunk();
    uint8_t* block = chunkTake(front);
    if (front->FreeCount == 0 || front->Count > p.NextCount) [[unlikely]]
      p.SetAsideChunk(front);
    ++p.Used;
    --p.FreeTotal;
    p.NextCount = nextChunkBlocks(p);
    return block;
  }

  // The block goes on its chunk's free list. A chunk left empty goes back to the system; a
  // set-aside chunk that has room again comes back into service; a chunk in service that is
  // now busier than the front one takes its place, so lightly used chunks drain.
  [[gnu::always_inline]] static void release(TFixedSizePool& p, TChunk* chunk, uint8_t* block) {
    chunkRelease(chunk, block);
    --p.Used;
    ++p.FreeTotal;
    if (chunk->Used == 0 || chunk->Full) [[unlikely]] {
      p.ReleaseSpecial(chunk);
    } else {
      TChunk* front = PoolOps::front(p);
      if (front != chunk && front->Used < chunk->Used) [[unlikely]] {
        unlink(chunk);
        linkAfter(chunk, front);
      }
    }
    p.NextCount = nextChunkBlocks(p);
  }
};

[[gnu::noinline]] void TFixedSizePool::ReleaseSpecial(TChunk* chunk) {
  if (chunk->Used == 0) {
    --ChunkCount;
    Capacity -= chunk->Count;
    FreeTotal -= chunk->Count;
    TChunk::Destroy(chunk);  // unlinks itself from whichever list holds it
    return;
  }
  if (chunk->FreeCount > chunk->Threshold && chunk->Count <= NextCount) {
    chunk->Full = false;
    unlink(chunk);
    TChunk* front = Front();
    if (!front) {
      linkAfter(chunk, Chunks);
    } else if (front->Used < chunk->Used) {
      linkAfter(chunk, front);
    } else {
      linkAfter(chunk, front->Prev);
    }
  }
}

uint8_t* TFixedSizePool::Take() { return PoolOps::take(*this); }

void TFixedSizePool::Release(uint8_t* block) {
  PoolOps::release(*this, reinterpret_cast<TChunk*>(reinterpret_cast<Header*>(block)->Link), block);
}

// --- the manager -----------------------------------------------------------------------------

namespace {

// The pools lie side by side, each starting a cache line: the fields a take or a release reads
// fit in that line.
constexpr size_t kPoolStride = (sizeof(TFixedSizePool) + 63) & ~size_t(63);

}  // namespace

TMemManager::TMemManager() {
  std::fill(std::begin(Pools), std::end(Pools), nullptr);
  poolStorage_ = static_cast<uint8_t*>(OSAlloc(kPoolStride * kPzPoolCount + 63));
  if (!poolStorage_) throw std::bad_alloc();
  uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(poolStorage_) + 63) & ~uintptr_t(63));
  for (int i = 0; i < kPzPoolCount; ++i) Pools[i] = ::new (base + kPoolStride * size_t(i)) TFixedSizePool(16 * (i + 1));
}

TMemManager::~TMemManager() {
  for (TFixedSizePool* pool : Pools) pool->~TFixedSizePool();
  OSFree(poolStorage_);
}

size_t PzBlockSize(size_t n) {
  if (n > kPzMaxRequest) return 0;
  return (n + kPzHeader + 15) & ~size_t(15);
}

TFixedSizePool* TMemManager::PoolFor(size_t n) const {
  const size_t a = PzBlockSize(n);
  return a != 0 && a <= kPzMaxPoolBlock ? Pools[a / 16 - 1] : nullptr;
}

namespace {

[[gnu::noinline]] void* systemGet(TMemManager& m, size_t n) {
  const size_t a = PzBlockSize(n);
  if (a == 0) return nullptr;
  void* p = OSAlloc(a);
  if (p) m.InUse += int64_t(a);
  return p;
}

// Requests up to this size go to a pool.
constexpr size_t kPzMaxPoolRequest = kPzMaxPoolBlock - kPzHeader;

[[gnu::always_inline]] inline void* managerGet(TMemManager& m, size_t n) {
  if (n > kPzMaxPoolRequest) [[unlikely]]
    return systemGet(m, n);
  const size_t a = (n + kPzHeader + 15) & ~size_t(15);
  uint8_t* block = PoolOps::take(*m.Pools[a / 16 - 1]);
  if (!block) [[unlikely]]
    return nullptr;
  auto* h = reinterpret_cast<Header*>(block);
  h->Size = uint32_t(a);
  h->Tag = kTagInUse;
  m.InUse += int64_t(a);
  return block + kPzHeader;
}

bool IsSystemBlock(const void* p) {
  const Header* h = HeaderOf(p);
  return h->Tag == kTagInUse && h->Size == 0 && h->Link <= kPzMaxRequest;
}

// A size a pool block can have: 16, 32, ..., 16384.
[[gnu::always_inline]] inline bool poolSize(uint32_t size) { return ((size - 16) & ~uint32_t(0x3FF0)) == 0; }

// A live pool block handed out by this manager; anything else (a stray pointer, a block freed
// already, a header copied elsewhere) is refused before its chunk is changed.
[[gnu::always_inline]] inline TChunk* owningChunk(const Header* h) {
  const uint32_t size = h->Size;
  if (h->Tag != kTagInUse || !poolSize(size)) return nullptr;
  auto* chunk = reinterpret_cast<TChunk*>(h->Link);
  if (!chunk || (reinterpret_cast<uintptr_t>(chunk) & 15) != 0) return nullptr;
  if (!chunkOwns(chunk, reinterpret_cast<const uint8_t*>(h)) || chunk->BlockSize != size) return nullptr;
  return chunk;
}

[[gnu::noinline]] int32_t systemFree(TMemManager& m, void* p) {
  Header* h = HeaderOf(p);
  if (!IsSystemBlock(p) || h->Link <= kPzMaxPoolBlock) return 1;
  m.InUse -= int64_t(h->Link);
  OSFree(p);
  return 0;
}

[[gnu::always_inline]] inline int32_t managerFree(TMemManager& m, void* p) {
  Header* h = HeaderOf(p);
  if (h->Size == 0) [[unlikely]]
    return systemFree(m, p);
  TChunk* chunk = owningChunk(h);
  if (!chunk) [[unlikely]]
    return 1;
  const uint32_t size = h->Size;
  m.InUse -= size;
  PoolOps::release(*m.Pools[size / 16 - 1], chunk, reinterpret_cast<uint8_t*>(h));
  return 0;
}

}  // namespace

void* TMemManager::GetMem(size_t n) { return managerGet(*this, n); }

int32_t TMemManager::FreeMem(void* p) {
  if (!p) return 1;
  return managerFree(*this, p);
}

bool PzUsableSize(const void* p, size_t& size) {
  if (!p) return false;
  const Header* h = HeaderOf(p);
  if (h->Tag != kTagInUse) return false;
  if (h->Size != 0) {
    if (h->Size > kPzMaxPoolBlock || h->Size % 16 != 0) return false;
    size = h->Size - kPzHeader;
    return true;
  }
  if (!IsSystemBlock(p)) return false;
  size = size_t(h->Link);
  return true;
}

// --- the process-wide hooks ------------------------------------------------------------------
//
// In front of the pools the hooks keep, for each block size, a short free list of the blocks
// freed last: a request of that size takes the latest of them back at once, and a release puts
// its block there while there is room, touching neither chunk nor pool (what the program frees
// it mostly asks for again soon). The blocks on these lists stay counted in their chunks; they
// go back to them when a list is full, and all of them when the unit ends. The manager's InUse
// still counts them (so the hot paths touch no shared counter); what the hooks report as in
// use leaves them out.

namespace {

constexpr uint32_t kListDepth = 6;

// One cache line a size: the list, and what tells a block of this size at its address.
struct alignas(64) SizeList {
  uint16_t count = 0;
  uint16_t room = 0;     // blocks kept at most: fewer of the large sizes
  uint32_t maxSpan = 0;  // bytes of blocks a chunk of this size has at most
  uint64_t magic = 0;    // BlockSize's divisibility test
  uint8_t* blocks[kListDepth] = {};
};
static_assert(sizeof(SizeList) == 64);

constinit SizeList Lists[kPzPoolCount];

void PrepareLists() {
  for (int i = 0; i < kPzPoolCount; ++i) {
    const uint32_t size = 16 * uint32_t(i + 1);
    const uint32_t perChunk = size <= 64 ? 200 : std::min<uint32_t>(20, 65536 / size);
    Lists[i].room = uint16_t(std::clamp<uint32_t>(8192 / size, 1, kListDepth));
    Lists[i].maxSpan = size * perChunk;
    Lists[i].magic = DivisibilityMagic(size);
  }
}

// The block of a live header at an edge between blocks inside the chunk its header names, by
// address arithmetic alone (a header copied elsewhere fails it); the chunk itself is checked
// when the block goes back to it.
[[gnu::always_inline]] inline bool placedInItsChunk(const Header* h, const SizeList& list) {
  const uint64_t offset = uint64_t(reinterpret_cast<uintptr_t>(h)) - h->Link - kChunkSpan;
  return offset < list.maxSpan && offset * list.magic < list.magic;
}

// The kept blocks back to their chunks (the unit's end).
void ReturnKeptBlocks() {
  for (int i = 0; i < kPzPoolCount; ++i) {
    SizeList& list = Lists[i];
    while (list.count) {
      auto* h = reinterpret_cast<Header*>(list.blocks[--list.count]);
      h->Tag = kTagInUse;
      if (TChunk* chunk = owningChunk(h)) {
        TheManager().InUse -= h->Size;
        PoolOps::release(*TheManager().Pools[i], chunk, reinterpret_cast<uint8_t*>(h));
      }
    }
  }
}

// Bytes of the blocks on the lists.
int64_t KeptBytes() {
  int64_t bytes = 0;
  for (int i = 0; i < kPzPoolCount; ++i) bytes += int64_t(Lists[i].count) * 16 * (i + 1);
  return bytes;
}

void ReleaseManager() {
  Manager->~TMemManager();
  Manager = nullptr;
  ChunkLookaside.flush();
  Stage.store(State::Released, std::memory_order_relaxed);
}

// Before the manager exists and after it has gone.
[[gnu::noinline]] void* getSlow(size_t n) {
  switch (Stage.load(std::memory_order_relaxed)) {
    case State::None: return nullptr;  // the manager could not be made
    case State::Released: return OSAlloc(n);
    default: return managerGet(TheManager(), n);
  }
}

[[gnu::noinline]] int32_t freeSlow(void* p) {
  if (Stage.load(std::memory_order_relaxed) != State::Ending) {
    if (!IsSystemBlock(p)) return 1;
    OSFree(p);
    return 0;
  }
  const int32_t result = managerFree(TheManager(), p);
  if (Manager->InUse == 0) ReleaseManager();
  return result;
}

}  // namespace

bool EnsureMemManager() {
  if (Stage.load(std::memory_order_acquire) != State::None) return true;
  return Locked([] {
    if (Stage.load(std::memory_order_relaxed) != State::None) return true;
    try {
      Manager = ::new (ManagerStorage) TMemManager();
    } catch (const std::bad_alloc&) {
      return false;
    }
    PrepareLists();
    Lock.Init();
    EverCreated = true;
    Stage.store(State::Serving, std::memory_order_release);
    return true;
  });
}

void* PzGetMem(size_t n) {
  if (Stage.load(std::memory_order_acquire) == State::None) [[unlikely]] {
    if (!EnsureMemManager()) return nullptr;
  }
  return Locked([n]() -> void* {
    if (Stage.load(std::memory_order_relaxed) != State::Serving) [[unlikely]]
      return getSlow(n);
    if (n <= kPzMaxPoolRequest) {
      const size_t a = (n + kPzHeader + 15) & ~size_t(15);
      SizeList& list = Lists[a / 16 - 1];
      if (list.count) {
        uint8_t* block = list.blocks[--list.count];
        reinterpret_cast<Header*>(block)->Tag = kTagInUse;
        return block + kPzHeader;
      }
    }
    return managerGet(TheManager(), n);
  });
}

int32_t PzFreeMem(void* p) {
  if (!p) return 0;
  return Locked([p] {
    if (Stage.load(std::memory_order_relaxed) != State::Serving) [[unlikely]]
      return freeSlow(p);
    Header* h = HeaderOf(p);
    const uint32_t size = h->Size;
    if (h->Tag == kTagInUse && poolSize(size)) {
      SizeList& list = Lists[size / 16 - 1];
      if (list.count < list.room && placedInItsChunk(h, list)) {
        list.blocks[list.count++] = reinterpret_cast<uint8_t*>(h);
        h->Tag = kTagKept;
        return 0;
      }
    }
    return managerFree(TheManager(), p);
  });
}

void* PzReallocMem(void* p, size_t n) {
  if (!p) return PzGetMem(n);
  size_t old = 0;
  const bool ok = Locked([p, &old] {
    if (!PzUsableSize(p, old)) return false;
    // A forged or stale pool header is refused here, before its bytes are copied.
    return HeaderOf(p)->Size == 0 || (Manager && owningChunk(HeaderOf(p)));
  });
  if (!ok) return nullptr;
  void* q = PzGetMem(n);
  if (!q) return nullptr;
  std::memcpy(q, p, std::min(old, n));
  PzFreeMem(p);
  return q;
}

bool InstallMemManager() { return !Installed.exchange(true); }

bool MemManagerInstalled() { return Installed.load(); }

void FinalizeMemManager() {
  Locked([] {
    const State now = Stage.load(std::memory_order_relaxed);
    if (now == State::None) {
      // Nothing was ever asked for: there is no manager to wait for.
      Stage.store(State::Released, std::memory_order_relaxed);
    } else if (now == State::Serving) {
      ReturnKeptBlocks();
      Stage.store(State::Ending, std::memory_order_relaxed);
      if (Manager->InUse == 0) ReleaseManager();
    }
    return 0;
  });
}

PzStats PzStatistics() {
  return Locked([] {
    const State now = Stage.load(std::memory_order_relaxed);
    return PzStats{Manager ? Manager->InUse - KeptBytes() : 0, EverCreated, now == State::Released};
  });
}

}  // namespace kiro
