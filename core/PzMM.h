// The program's pooled memory manager: blocks of up to 16384 bytes (header included) come from
// 1024 pools of fixed sizes in steps of 16 bytes, larger ones straight from the system. The
// manager's own objects are system blocks, so it never calls itself.
//
// Every block carries a 16-byte header in front of the caller's data, so the data stays aligned
// to 16 bytes (what operator new owes):
//   pool block:   bytes 0..7 the owning chunk (in use) or the next free block (on a free list),
//                 bytes 8..11 the block size s (16..16384), bytes 12..15 the in-use tag;
//   system block: bytes 0..7 the size n handed to OSAlloc, bytes 8..11 zero, 12..15 the tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace kiro {

constexpr size_t kPzHeader = 16;         // bytes in front of the caller's data
constexpr size_t kPzMaxPoolBlock = 16384;  // the largest pool block, header included
constexpr int kPzPoolCount = 1024;         // pool i (1..1024) serves blocks of 16 x i bytes
constexpr size_t kPzVirtualFrom = 65532;   // system blocks from here on are mapped, not heap

// System blocks: n + 16 bytes from malloc below kPzVirtualFrom, from mmap above; none when the
// system refuses or n is too large to add the header to.
void* OSAlloc(size_t n);
void OSFree(void* p);

// Instances of the manager's classes are system blocks.
class TClassUseOSMemory {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* p) noexcept;
};

// One chunk of equal blocks; also the sentinel of a circular chunk list.
class TChunk : public TClassUseOSMemory {
 public:
  // What a take, a release and the owner test read come first, so they share a cache line;
  // Prev leads, as a pool's front chunk is its sentinel's Prev.
  TChunk* Prev = this;
  uintptr_t Check = 0;      // tells a chunk from whatever a stray header points at
  uint8_t* Memory = nullptr;
  uint8_t* Bump = nullptr;
  uint8_t* FreeList = nullptr;
  uint64_t BlockMagic = 0;  // the divisibility test of block offsets by BlockSize, no division
  uint32_t Used = 0;
  uint32_t FreeCount = 0;
  uint16_t BlockSize = 0;
  bool Full = false;
  uint32_t Count = 0;
  uint32_t Threshold = 1;
  TChunk* Next = this;

  // A sentinel when Count is 0 (a member of its pool). A chunk and its blocks are one block of
  // system memory (the blocks behind the chunk, which starts a cache line), made with
  // new (blockSize, count) TChunk(blockSize, count) and ended with Destroy; std::bad_alloc when
  // the system refuses it.
  TChunk(uint16_t blockSize, uint16_t count);
  ~TChunk();
  static void* operator new(size_t size, uint16_t blockSize, uint16_t count);
  static void operator delete(void* p, uint16_t blockSize, uint16_t count) noexcept;
  static void operator delete(void* p) = delete;
  static void Destroy(TChunk* chunk);

  uint8_t* Take();
  void InsertAfter(TChunk* where);
  void Unlink();
  // block is the start of a block of this chunk that has been handed out at some time.
  bool Owns(const uint8_t* block) const;
};

void ChunkRelease(TChunk* chunk, uint8_t* block);

// All blocks of one size.
class TFixedSizePool : public TClassUseOSMemory {
 public:
  int32_t BlockSize;
  int32_t ChunkCount = 0;  // statistics only
  TChunk* Chunks;          // in service; the front chunk is the last one
  TChunk* SetAside;        // full or oversized chunks
  uint32_t Used = 0;
  uint32_t Capacity = 0;   // statistics only
  uint32_t MaxPerChunk;
  uint32_t NextCount;
  uint32_t FreeTotal = 0;  // statistics only

  explicit TFixedSizePool(int32_t blockSize);
  ~TFixedSizePool();
  TFixedSizePool(const TFixedSizePool&) = delete;
  TFixedSizePool& operator=(const TFixedSizePool&) = delete;

  uint8_t* Take();  // none when the system refuses a new chunk
  void Release(uint8_t* block);
  uint32_t NextChunkBlocks() const;
  TChunk* Front() const { return Chunks->Prev == Chunks ? nullptr : Chunks->Prev; }

 private:
  friend struct PoolOps;  // the inlined takes and releases of the manager (PzMM.cpp)
  uint8_t* TakeFromNewChunk();
  void SetAsideChunk(TChunk* chunk);
  void ReleaseSpecial(TChunk* chunk);
  // The two sentinels live inside the pool, next to the fields every take and release reads.
  TChunk chunksSentinel_{0, 0};
  TChunk setAsideSentinel_{0, 0};
};

class TMemManager : public TClassUseOSMemory {
 public:
  TFixedSizePool* Pools[kPzPoolCount];
  int64_t InUse = 0;  // bytes handed out, in rounded sizes including headers

  TMemManager();
  ~TMemManager();
  TMemManager(const TMemManager&) = delete;
  TMemManager& operator=(const TMemManager&) = delete;

  void* GetMem(size_t n);
  int32_t FreeMem(void* p);  // 0 done, 1 not a block of ours (nothing changed)
  TFixedSizePool* PoolFor(size_t n) const;  // the pool a request of n bytes goes to, or none

 private:
  uint8_t* poolStorage_ = nullptr;  // one system block holding the 1024 pools
};

// The rounded size a request of n bytes takes, header included; 0 when it cannot be served.
size_t PzBlockSize(size_t n);
// The caller's bytes of a live block (pool or system); false when p is no block of ours.
bool PzUsableSize(const void* p, size_t& size);

// The process-wide hooks, safe from any thread.
void* PzGetMem(size_t n);
int32_t PzFreeMem(void* p);
void* PzReallocMem(void* p, size_t n);
bool EnsureMemManager();
// Records that the program's allocation hooks (its operator new and delete) route through the
// manager; false when they already do.
bool InstallMemManager();
bool MemManagerInstalled();
// The unit's end: the manager goes as soon as its last block does; later requests go straight
// to the system.
void FinalizeMemManager();

struct PzStats {
  int64_t InUse;
  bool Created;
  bool Released;
};
PzStats PzStatistics();

}  // namespace kiro
