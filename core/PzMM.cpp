#include "core/PzMM.h"

#include <sched.h>
#include <sys/single_threaded.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace kiro {

namespace {

constexpr uint32_t kTagInUse = 0x4D4D7A50;  // "PzMM"
constexpr uint32_t kTagFree = 0x65657246;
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

// No lock is taken while the process runs one thread; once a second thread has been started the
// flag stays off for good, and the thread that started it has seen every earlier write.
class Guard {
 public:
  explicit Guard(SpinLock& l) : lock_(l), locked_(!__libc_single_threaded) {
    if (locked_) lock_.lock();
  }
  ~Guard() {
    if (locked_) lock_.unlock();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  SpinLock& lock_;
  bool locked_;
};

constinit SpinLock Lock;
constinit TMemManager* Manager = nullptr;
constinit bool Created = false;
constinit bool ShutdownPending = false;
constinit bool Released = false;
constinit std::atomic<bool> Installed{false};

}  // namespace

// --- system blocks ---------------------------------------------------------------------------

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

}  // namespace

void* TChunk::operator new(size_t size, uint16_t blockSize, uint16_t count) {
  void* p = OSAlloc(std::max(size, kChunkSpan) + size_t(blockSize) * count);
  if (!p) throw std::bad_alloc();
  return p;
}

void TChunk::operator delete(void* p, uint16_t, uint16_t) noexcept { OSFree(p); }

TChunk::TChunk(uint16_t blockSize, uint16_t count)
    : BlockSize(blockSize), Count(count), Threshold(std::max<uint32_t>(count / 10, 1)), FreeCount(count) {
  Check = reinterpret_cast<uintptr_t>(this) ^ kChunkCheck;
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

uint8_t* TChunk::Take() {
  ++Used;
  --FreeCount;
  uint8_t* block;
  if (FreeList) {
    block = FreeList;
    FreeList = reinterpret_cast<uint8_t*>(reinterpret_cast<Header*>(block)->Link);
  } else {
    block = Bump;
    Bump += BlockSize;
  }
  auto* h = reinterpret_cast<Header*>(block);
  h->Link = reinterpret_cast<uintptr_t>(this);
  return block;
}

void ChunkRelease(TChunk* chunk, uint8_t* block) {
  auto* h = reinterpret_cast<Header*>(block);
  h->Link = reinterpret_cast<uintptr_t>(chunk->FreeList);
  h->Tag = kTagFree;
  chunk->FreeList = block;
  --chunk->Used;
  ++chunk->FreeCount;
}

void TChunk::InsertAfter(TChunk* where) {
  Prev = where;
  Next = where->Next;
  where->Next->Prev = this;
  where->Next = this;
}

void TChunk::Unlink() {
  Prev->Next = Next;
  Next->Prev = Prev;
  Next = Prev = this;
}

bool TChunk::Owns(const uint8_t* block) const {
  if (Check != (reinterpret_cast<uintptr_t>(this) ^ kChunkCheck) || !Memory) return false;
  if (block < Memory || block >= Bump) return false;
  return size_t(block - Memory) % BlockSize == 0;
}

// --- pools -----------------------------------------------------------------------------------

TFixedSizePool::TFixedSizePool(int32_t blockSize)
    : BlockSize(blockSize),
      Chunks(new TChunk(0, 0)),
      SetAside(nullptr),
      MaxPerChunk(std::min<uint32_t>(20, 65536 / uint32_t(blockSize))) {
  try {
    SetAside = new TChunk(0, 0);
  } catch (...) {
    delete Chunks;
    throw;
  }
  NextCount = NextChunkBlocks();
}

TFixedSizePool::~TFixedSizePool() {
  for (TChunk* list : {Chunks, SetAside}) {
    while (list->Next != list) delete list->Next;
    delete list;
  }
}

uint32_t TFixedSizePool::NextChunkBlocks() const {
  if (BlockSize <= 64) return 200;
  return std::min(std::max<uint32_t>(Used / 4, 3), MaxPerChunk);
}

uint8_t* TFixedSizePool::Take() {
  TChunk* front = Front();
  uint8_t* block;
  if (!front) {
    TChunk* chunk;
    try {
      chunk = new (uint16_t(BlockSize), uint16_t(NextCount)) TChunk(uint16_t(BlockSize), uint16_t(NextCount));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    ++ChunkCount;
    Capacity += chunk->Count;
    FreeTotal += chunk->Count;
    block = chunk->Take();
    chunk->InsertAfter(Chunks->Next);
  } else {
    block = front->Take();
    if (front->FreeCount == 0 || front->Count > NextCount) {
      front->Unlink();
      front->Full = true;
      front->InsertAfter(SetAside->Prev);
    }
  }
  ++Used;
  --FreeTotal;
  NextCount = NextChunkBlocks();
  return block;
}

void TFixedSizePool::Release(uint8_t* block) {
  auto* chunk = reinterpret_cast<TChunk*>(reinterpret_cast<Header*>(block)->Link);
  ChunkRelease(chunk, block);
  --Used;
  ++FreeTotal;
  if (chunk->Used == 0) {
    --ChunkCount;
    Capacity -= chunk->Count;
    FreeTotal -= chunk->Count;
    delete chunk;  // unlinks itself from whichever list holds it
  } else if (chunk->Full) {
    if (chunk->FreeCount > chunk->Threshold && chunk->Count <= NextCount) {
      chunk->Full = false;
      chunk->Unlink();
      TChunk* front = Front();
      if (!front) {
        chunk->InsertAfter(Chunks);
      } else if (front->Used < chunk->Used) {
        chunk->InsertAfter(front);
      } else {
        chunk->InsertAfter(front->Prev);
      }
    }
  } else {
    TChunk* front = Front();
    if (front != chunk && front->Used < chunk->Used) {
      chunk->Unlink();
      chunk->InsertAfter(front);
    }
  }
  NextCount = NextChunkBlocks();
}

// --- the manager -----------------------------------------------------------------------------

TMemManager::TMemManager() {
  std::fill(std::begin(Pools), std::end(Pools), nullptr);
  try {
    for (int i = 0; i < kPzPoolCount; ++i) Pools[i] = new TFixedSizePool(16 * (i + 1));
  } catch (...) {
    for (TFixedSizePool* pool : Pools) delete pool;
    throw;
  }
}

TMemManager::~TMemManager() {
  for (TFixedSizePool* pool : Pools) delete pool;
}

size_t PzBlockSize(size_t n) {
  if (n > kPzMaxRequest) return 0;
  return (n + kPzHeader + 15) & ~size_t(15);
}

TFixedSizePool* TMemManager::PoolFor(size_t n) const {
  const size_t a = PzBlockSize(n);
  return a != 0 && a <= kPzMaxPoolBlock ? Pools[a / 16 - 1] : nullptr;
}

void* TMemManager::GetMem(size_t n) {
  const size_t a = PzBlockSize(n);
  if (a == 0) return nullptr;
  if (a <= kPzMaxPoolBlock) {
    uint8_t* block = Pools[a / 16 - 1]->Take();
    if (!block) return nullptr;
    auto* h = reinterpret_cast<Header*>(block);
    h->Size = uint32_t(a);
    h->Tag = kTagInUse;
    InUse += int64_t(a);
    return block + kPzHeader;
  }
  void* p = OSAlloc(a);
  if (p) InUse += int64_t(a);
  return p;
}

namespace {

// A live pool block handed out by this manager; anything else (a stray pointer, a block freed
// already) is refused before its chunk is touched.
TChunk* OwningChunk(const TMemManager&, const void* p) {
  const Header* h = HeaderOf(p);
  if (h->Tag != kTagInUse || h->Size == 0 || h->Size > kPzMaxPoolBlock || h->Size % 16 != 0) return nullptr;
  auto* chunk = reinterpret_cast<TChunk*>(h->Link);
  const auto* block = reinterpret_cast<const uint8_t*>(h);
  if (!chunk || reinterpret_cast<uintptr_t>(chunk) % alignof(TChunk) != 0) return nullptr;
  if (!chunk->Owns(block) || chunk->BlockSize != h->Size) return nullptr;
  return chunk;
}

bool IsSystemBlock(const void* p) {
  const Header* h = HeaderOf(p);
  return h->Tag == kTagInUse && h->Size == 0 && h->Link <= kPzMaxRequest;
}

}  // namespace

int32_t TMemManager::FreeMem(void* p) {
  if (!p) return 1;
  Header* h = HeaderOf(p);
  if (h->Tag == kTagInUse && h->Size != 0) {
    TChunk* chunk = OwningChunk(*this, p);
    if (!chunk) return 1;
    InUse -= h->Size;
    Pools[h->Size / 16 - 1]->Release(reinterpret_cast<uint8_t*>(h));
    return 0;
  }
  if (!IsSystemBlock(p) || h->Link <= kPzMaxPoolBlock) return 1;
  InUse -= int64_t(h->Link);
  OSFree(p);
  return 0;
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

bool EnsureMemManager() {
  if (__atomic_load_n(&Created, __ATOMIC_ACQUIRE)) return true;
  Guard g(Lock);
  if (Created) return true;
  try {
    Manager = new TMemManager();
  } catch (const std::bad_alloc&) {
    return false;
  }
  __atomic_store_n(&Created, true, __ATOMIC_RELEASE);
  return true;
}

[[gnu::flatten]] void* PzGetMem(size_t n) {
  if (!EnsureMemManager()) return nullptr;
  Guard g(Lock);
  return Released ? OSAlloc(n) : Manager->GetMem(n);
}

namespace {

void ReleaseManager() {
  delete Manager;
  Manager = nullptr;
  Released = true;
}

}  // namespace

[[gnu::flatten]] int32_t PzFreeMem(void* p) {
  if (!p) return 0;
  Guard g(Lock);
  if (Released || !Manager) {
    if (!IsSystemBlock(p)) return 1;
    OSFree(p);
    return 0;
  }
  const int32_t result = Manager->FreeMem(p);
  if (ShutdownPending && Manager->InUse == 0) ReleaseManager();
  return result;
}

void* PzReallocMem(void* p, size_t n) {
  if (!p) return PzGetMem(n);
  size_t old;
  {
    Guard g(Lock);
    if (!PzUsableSize(p, old)) return nullptr;
    // A forged or stale pool header is refused here, before its bytes are copied.
    if (HeaderOf(p)->Size != 0 && (Released || !Manager || !OwningChunk(*Manager, p))) return nullptr;
  }
  void* q = PzGetMem(n);
  if (!q) return nullptr;
  std::memcpy(q, p, std::min(old, n));
  PzFreeMem(p);
  return q;
}

bool InstallMemManager() { return !Installed.exchange(true); }

bool MemManagerInstalled() { return Installed.load(); }

void FinalizeMemManager() {
  Guard g(Lock);
  ShutdownPending = true;
  if (Created && !Released && Manager->InUse == 0) ReleaseManager();
}

PzStats PzStatistics() {
  Guard g(Lock);
  return {Manager ? Manager->InUse : 0, Created, Released};
}

}  // namespace kiro
