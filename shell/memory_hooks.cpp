// The program's allocation hooks: every operator new and delete of the process goes through the
// pooled memory manager. Linked into the program only; tests and sanitizer builds keep the
// system allocator.
#include <cstdlib>
#include <new>

#include "core/PzMM.h"

namespace {

// Blocks aligned beyond what the pools give go straight to the system.
constexpr size_t kPoolAlign = 16;

void* Get(size_t n) {
  for (;;) {
    if (void* p = kiro::PzGetMem(n)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* GetNoThrow(size_t n) noexcept {
  try {
    return Get(n);
  } catch (...) {
    return nullptr;
  }
}

void* GetAligned(size_t n, std::align_val_t align) {
  const auto a = static_cast<size_t>(align);
  if (a <= kPoolAlign) return Get(n);
  for (;;) {
    const size_t rounded = (n + a - 1) / a * a;
    if (rounded >= n) {
      if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
    }
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* GetAlignedNoThrow(size_t n, std::align_val_t align) noexcept {
  try {
    return GetAligned(n, align);
  } catch (...) {
    return nullptr;
  }
}

void Free(void* p) noexcept { kiro::PzFreeMem(p); }

void FreeAligned(void* p, std::align_val_t align) noexcept {
  if (static_cast<size_t>(align) <= kPoolAlign) {
    kiro::PzFreeMem(p);
  } else {
    std::free(p);
  }
}

// The unit's start and end: registered before anything else of the program allocates, and
// finalized after the objects built later have gone.
struct Unit {
  Unit() { kiro::InstallMemManager(); }
  ~Unit() { kiro::FinalizeMemManager(); }
};
[[gnu::init_priority(101)]] Unit unit;

}  // namespace

void* operator new(size_t n) { return Get(n); }
void* operator new[](size_t n) { return Get(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return GetNoThrow(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return GetNoThrow(n); }
void* operator new(size_t n, std::align_val_t a) { return GetAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return GetAligned(n, a); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return GetAlignedNoThrow(n, a); }
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return GetAlignedNoThrow(n, a); }

void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t a) noexcept { FreeAligned(p, a); }
void operator delete[](void* p, std::align_val_t a) noexcept { FreeAligned(p, a); }
void operator delete(void* p, size_t, std::align_val_t a) noexcept { FreeAligned(p, a); }
void operator delete[](void* p, size_t, std::align_val_t a) noexcept { FreeAligned(p, a); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept { FreeAligned(p, a); }
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept { FreeAligned(p, a); }
