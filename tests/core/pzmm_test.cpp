#include "core/PzMM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using kiro::PzBlockSize;
using kiro::TChunk;
using kiro::TFixedSizePool;
using kiro::TMemManager;

void Fill(void* p, size_t n, uint8_t seed) {
  auto* b = static_cast<uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
}

bool Holds(const void* p, size_t n, uint8_t seed) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != uint8_t(seed + i * 7)) return false;
  }
  return true;
}

const size_t kSizes[] = {0,     1,     8,     9,     15,    16,    17,    16367, 16368, 16369,
                         16376, 16377, 16383, 16384, 16385, 16392, 65515, 65516, 65531, 65532,
                         65533, 1 << 20};

TEST(PzMMTest, SizeClassesAndUsableBytes) {
  // 16 header bytes, rounded up to 16: pool 1 for 0, pool 2 for 1..16, the last pool for 16368.
  EXPECT_EQ(PzBlockSize(0), 16u);
  EXPECT_EQ(PzBlockSize(1), 32u);
  EXPECT_EQ(PzBlockSize(16), 32u);
  EXPECT_EQ(PzBlockSize(17), 48u);
  EXPECT_EQ(PzBlockSize(16368), 16384u);
  EXPECT_EQ(PzBlockSize(16369), 16400u);
  EXPECT_EQ(PzBlockSize(SIZE_MAX), 0u);
  EXPECT_EQ(PzBlockSize(SIZE_MAX - 20), 0u);

  TMemManager mm;
  EXPECT_EQ(mm.PoolFor(0), mm.Pools[0]);
  EXPECT_EQ(mm.PoolFor(16368), mm.Pools[1023]);
  EXPECT_EQ(mm.PoolFor(16369), nullptr);
  for (size_t n : kSizes) {
    SCOPED_TRACE(n);
    void* p = mm.GetMem(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    size_t usable = 0;
    ASSERT_TRUE(kiro::PzUsableSize(p, usable));
    EXPECT_GE(usable, n);
    EXPECT_EQ(mm.InUse, int64_t(PzBlockSize(n)));
    Fill(p, usable, uint8_t(n));
    EXPECT_EQ(mm.FreeMem(p), 0);
    EXPECT_EQ(mm.InUse, 0);
  }
}

TEST(PzMMTest, ReallocKeepsTheDataAcrossEverySize) {
  // Each size grows into the next and then shrinks back, through pools and system blocks.
  std::vector<size_t> order(std::begin(kSizes), std::end(kSizes));
  void* p = kiro::PzGetMem(order[0]);
  ASSERT_NE(p, nullptr);
  size_t have = order[0];
  const auto walk = [&](size_t n) {
    SCOPED_TRACE(n);
    Fill(p, have, 0x5A);
    void* q = kiro::PzReallocMem(p, n);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(Holds(q, std::min(have, n), 0x5A));
    p = q;
    have = n;
  };
  for (size_t n : order) walk(n);
  for (auto it = order.rbegin(); it != order.rend(); ++it) walk(*it);
  EXPECT_EQ(kiro::PzFreeMem(p), 0);
}

TEST(PzMMTest, ReallocCopiesOnlyTheOldUsableBytes) {
  void* p = kiro::PzGetMem(10);
  ASSERT_NE(p, nullptr);
  Fill(p, 16, 3);  // a 32-byte block: 16 usable bytes
  void* q = kiro::PzReallocMem(p, 100);
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(Holds(q, 16, 3));
  EXPECT_EQ(kiro::PzFreeMem(q), 0);
}

TEST(PzMMTest, RefusesWhatItCannotServeOrDidNotHandOut) {
  TMemManager mm;
  EXPECT_EQ(mm.GetMem(SIZE_MAX), nullptr);
  EXPECT_EQ(mm.GetMem(SIZE_MAX - 8), nullptr);
  EXPECT_EQ(kiro::PzGetMem(SIZE_MAX - 15), nullptr);
  EXPECT_EQ(kiro::OSAlloc(SIZE_MAX - 4), nullptr);
  EXPECT_EQ(mm.InUse, 0);

  // A block whose header was never written by the manager, one that is freed already, and a
  // forged header pointing at a chunk that does not own the block: refused, nothing changes.
  alignas(16) uint8_t stray[64] = {};
  std::memset(stray, 0xAB, 16);
  EXPECT_EQ(mm.FreeMem(stray + 16), 1);
  EXPECT_EQ(kiro::PzFreeMem(stray + 16), 1);
  size_t usable;
  EXPECT_FALSE(kiro::PzUsableSize(stray + 16, usable));
  EXPECT_EQ(kiro::PzReallocMem(stray + 16, 40), nullptr);
  void* g = kiro::PzGetMem(40);
  std::memcpy(stray, static_cast<uint8_t*>(g) - 16, 16);
  EXPECT_EQ(kiro::PzReallocMem(stray + 16, 40), nullptr);
  EXPECT_EQ(kiro::PzFreeMem(stray + 16), 1);
  EXPECT_EQ(kiro::PzFreeMem(g), 0);

  void* a = mm.GetMem(40);
  void* b = mm.GetMem(40);
  const int64_t inUse = mm.InUse;
  std::memcpy(stray, static_cast<uint8_t*>(a) - 16, 16);  // a's header, but not a's address
  EXPECT_EQ(mm.FreeMem(stray + 16), 1);
  EXPECT_EQ(mm.FreeMem(a), 0);
  EXPECT_EQ(mm.FreeMem(a), 1);  // twice
  EXPECT_EQ(mm.InUse, inUse - int64_t(PzBlockSize(40)));
  EXPECT_EQ(mm.FreeMem(b), 0);
  EXPECT_EQ(mm.InUse, 0);
  EXPECT_EQ(mm.FreeMem(nullptr), 1);
  EXPECT_EQ(kiro::PzFreeMem(nullptr), 0);
}

TEST(PzMMTest, ChunkSizesFollowTheUseOfThePool) {
  TMemManager mm;
  EXPECT_EQ(mm.Pools[0]->NextChunkBlocks(), 200u);   // 16-byte blocks
  EXPECT_EQ(mm.Pools[3]->NextChunkBlocks(), 200u);   // 64
  EXPECT_EQ(mm.Pools[4]->NextChunkBlocks(), 3u);     // 80, unused
  EXPECT_EQ(mm.Pools[63]->MaxPerChunk, 20u);         // 1024
  EXPECT_EQ(mm.Pools[511]->MaxPerChunk, 8u);         // 8192
  EXPECT_EQ(mm.Pools[1023]->MaxPerChunk, 4u);        // 16384

  TFixedSizePool* pool = mm.Pools[63];
  std::vector<void*> blocks;
  for (int i = 0; i < 60; ++i) blocks.push_back(mm.GetMem(1000));
  EXPECT_EQ(pool->Used, 60u);
  EXPECT_EQ(pool->NextCount, 15u);  // a quarter of the blocks in use
  for (int i = 0; i < 40; ++i) blocks.push_back(mm.GetMem(1000));
  EXPECT_EQ(pool->NextCount, 20u);  // capped by MaxPerChunk
  uint32_t total = 0;
  for (TChunk* list : {pool->Chunks, pool->SetAside}) {
    for (TChunk* c = list->Next; c != list; c = c->Next) {
      EXPECT_LE(c->Count, 20u);
      EXPECT_EQ(c->Full, list == pool->SetAside);
      total += c->Used;
    }
  }
  EXPECT_EQ(total, 100u);
  EXPECT_EQ(pool->Capacity - pool->FreeTotal, 100u);
  for (void* p : blocks) EXPECT_EQ(mm.FreeMem(p), 0);
  EXPECT_EQ(pool->ChunkCount, 0);
  EXPECT_EQ(pool->Capacity, 0u);
  EXPECT_EQ(pool->NextCount, 3u);
}

TEST(PzMMTest, FullChunksSetAsideAndEmptyChunksGivenBack) {
  TMemManager mm;
  TFixedSizePool* pool = mm.Pools[1023];  // 16384-byte blocks, chunks of 3 to 4
  void* a[3];
  for (void*& p : a) p = mm.GetMem(16368);
  // The first chunk held 3 blocks and is full: set aside, none in service.
  EXPECT_EQ(pool->Front(), nullptr);
  ASSERT_NE(pool->SetAside->Next, pool->SetAside);
  TChunk* first = pool->SetAside->Next;
  EXPECT_TRUE(first->Full);
  EXPECT_EQ(first->Count, 3u);
  EXPECT_EQ(first->Threshold, 1u);

  void* b = mm.GetMem(16368);  // a new chunk in service
  TChunk* second = pool->Front();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);

  // Two blocks back: FreeCount 2 exceeds the threshold and the chunk returns to service; it is
  // no busier than the front chunk (one block each), so it goes behind it.
  EXPECT_EQ(mm.FreeMem(a[0]), 0);
  EXPECT_TRUE(first->Full);  // FreeCount 1 does not exceed the threshold
  EXPECT_EQ(mm.FreeMem(a[1]), 0);
  EXPECT_FALSE(first->Full);
  EXPECT_EQ(pool->Front(), second);
  EXPECT_EQ(pool->Chunks->Next, first);

  // Releasing the last block of a chunk gives its memory back at once.
  EXPECT_EQ(pool->ChunkCount, 2);
  EXPECT_EQ(mm.FreeMem(b), 0);
  EXPECT_EQ(pool->ChunkCount, 1);
  EXPECT_EQ(pool->Front(), first);
  EXPECT_EQ(mm.FreeMem(a[2]), 0);
  EXPECT_EQ(pool->ChunkCount, 0);
  EXPECT_EQ(pool->Front(), nullptr);
  EXPECT_EQ(pool->SetAside->Next, pool->SetAside);
}

TEST(PzMMTest, TheBusiestChunkServesFirst) {
  TMemManager mm;
  TFixedSizePool* pool = mm.Pools[0];  // 16-byte blocks, chunks of 200
  std::vector<void*> blocks;
  for (int i = 0; i < 260; ++i) blocks.push_back(mm.GetMem(0));
  // 200 filled the first chunk (set aside), 60 sit in the second.
  TChunk* second = pool->Front();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Used, 60u);
  TChunk* first = pool->SetAside->Next;
  ASSERT_TRUE(first->Full);
  // Free 100 of the first chunk: it comes back busier than the front one and leads.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(mm.FreeMem(blocks[i]), 0);
  EXPECT_FALSE(first->Full);
  EXPECT_EQ(pool->Front(), first);
  // Drain it further below the second one: the second leads again.
  for (int i = 100; i < 170; ++i) EXPECT_EQ(mm.FreeMem(blocks[i]), 0);
  EXPECT_EQ(first->Used, 30u);
  for (int i = 200; i < 210; ++i) EXPECT_EQ(mm.FreeMem(blocks[i]), 0);
  EXPECT_EQ(pool->Front(), second);
  // New blocks come from the front chunk's free list first.
  void* again = mm.GetMem(0);
  EXPECT_EQ(again, blocks[209]);
  blocks[209] = again;
  for (size_t i = 170; i < blocks.size(); ++i) {
    if (i < 200 || i >= 209) {
      EXPECT_EQ(mm.FreeMem(blocks[i]), 0);
    }
  }
  EXPECT_EQ(mm.InUse, 0);
  EXPECT_EQ(pool->ChunkCount, 0);
}

TEST(PzMMTest, InUseCountsRoundedSizesIncludingHeaders) {
  TMemManager mm;
  void* a = mm.GetMem(0);
  void* b = mm.GetMem(100);
  void* c = mm.GetMem(20000);
  EXPECT_EQ(mm.InUse, 16 + 128 + 20016);
  EXPECT_EQ(mm.FreeMem(b), 0);
  EXPECT_EQ(mm.InUse, 16 + 20016);
  EXPECT_EQ(mm.FreeMem(c), 0);
  EXPECT_EQ(mm.FreeMem(a), 0);
  EXPECT_EQ(mm.InUse, 0);
}

TEST(PzMMTest, SystemBlocksFromTheHeapAndFromMappings) {
  for (size_t n : {size_t(0), size_t(100), size_t(65531), size_t(65532), size_t(65533), size_t(3 << 20)}) {
    SCOPED_TRACE(n);
    void* p = kiro::OSAlloc(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    Fill(p, n, 9);
    EXPECT_TRUE(Holds(p, n, 9));
    size_t usable = 0;
    EXPECT_TRUE(kiro::PzUsableSize(p, usable));
    EXPECT_EQ(usable, n);
    kiro::OSFree(p);
  }
}

TEST(PzMMTest, ManyThreadsAtOnce) {
  // The game and the sound refill allocate on their own threads; here eight share the manager.
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      std::vector<std::pair<void*, size_t>> live;
      uint32_t state = 12345u + uint32_t(t);
      for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245u + 12345u;
        const size_t n = (state >> 8) % (i % 50 == 0 ? 40000 : 600);
        if (live.size() > 64 || (state & 1)) {
          if (!live.empty()) {
            auto [p, size] = live.back();
            live.pop_back();
            if (!Holds(p, size, uint8_t(t)) || kiro::PzFreeMem(p) != 0) ++failures[t];
          }
        }
        void* p = kiro::PzGetMem(n);
        if (!p) {
          ++failures[t];
          continue;
        }
        Fill(p, n, uint8_t(t));
        if (state & 2) {
          void* q = kiro::PzReallocMem(p, n / 2 + 8);
          if (!q || !Holds(q, std::min(n, n / 2 + 8), uint8_t(t))) ++failures[t];
          p = q ? q : p;
          Fill(p, n / 2 + 8, uint8_t(t));
          live.emplace_back(p, n / 2 + 8);
        } else {
          live.emplace_back(p, n);
        }
      }
      for (auto [p, size] : live) {
        if (!Holds(p, size, uint8_t(t)) || kiro::PzFreeMem(p) != 0) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// Freed blocks wait on a short list of their size and serve the next request of that size
// first; what the hooks count as in use leaves them out, and a block is kept once only.
TEST(PzMMTest, AFreedBlockServesTheNextRequestOfItsSize) {
  for (size_t n : {size_t(0), size_t(24), size_t(100), size_t(3000), size_t(16368)}) {
    SCOPED_TRACE(n);
    // Whatever waits on the list of this size is taken first.
    std::vector<void*> held;
    for (int i = 0; i < 8; ++i) held.push_back(kiro::PzGetMem(n));
    const int64_t inUse = kiro::PzStatistics().InUse;
    void* p = held.back();
    held.pop_back();
    ASSERT_EQ(kiro::PzFreeMem(p), 0);
    EXPECT_EQ(kiro::PzStatistics().InUse, inUse - int64_t(PzBlockSize(n)));
    EXPECT_EQ(kiro::PzFreeMem(p), 1);  // twice
    size_t usable = 0;
    EXPECT_FALSE(kiro::PzUsableSize(p, usable));
    // A copy of a live block's header elsewhere is refused, not kept.
    alignas(16) uint8_t stray[64] = {};
    std::memcpy(stray, static_cast<uint8_t*>(held[0]) - 16, 16);
    EXPECT_EQ(kiro::PzFreeMem(stray + 16), 1);
    void* again = kiro::PzGetMem(n);
    EXPECT_EQ(again, p);
    EXPECT_EQ(kiro::PzStatistics().InUse, inUse);
    ASSERT_TRUE(kiro::PzUsableSize(again, usable));
    EXPECT_GE(usable, n);
    Fill(again, usable, 4);
    EXPECT_TRUE(Holds(again, usable, 4));
    held.push_back(again);
    for (void* q : held) EXPECT_EQ(kiro::PzFreeMem(q), 0);
  }
}

// Last of the file: it ends the process-wide manager.
TEST(PzMMTest, AfterTheEndRequestsGoToTheSystem) {
  void* live = kiro::PzGetMem(50);
  ASSERT_NE(live, nullptr);
  kiro::FinalizeMemManager();
  EXPECT_FALSE(kiro::PzStatistics().Released);  // a block is still out
  EXPECT_EQ(kiro::PzFreeMem(live), 0);
  EXPECT_TRUE(kiro::PzStatistics().Released);
  for (size_t n : {size_t(0), size_t(100), size_t(16384), size_t(70000)}) {
    void* p = kiro::PzGetMem(n);
    ASSERT_NE(p, nullptr);
    Fill(p, n, 1);
    void* q = kiro::PzReallocMem(p, n + 10);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(Holds(q, n, 1));
    EXPECT_EQ(kiro::PzFreeMem(q), 0);
  }
  alignas(16) uint8_t stray[32] = {};
  EXPECT_EQ(kiro::PzFreeMem(stray + 16), 1);
}

}  // namespace
