// Counts the bytes that memcpy and memmove (and their checked forms, which
// fortified builds call) move in blocks of at least COPY_COUNT_MIN bytes
// (default 4096), and the blocks realloc moves to a new address, so that a
// script can tell how many times a call copies its page. A realloc move is
// counted at the bytes the block held, whether the allocator copied them or
// remapped their pages. Loaded with LD_PRELOAD; read through ctypes:
//   copy_count_reset(), copy_count_bytes(), copy_count_calls(), copy_count_size(k),
//   copy_count_dst(k), copy_count_src(k), copy_count_head(k).
// A page is often copied in pieces (in parallel, or checked as it goes):
// the addresses let the script join the pieces of one copy, and the first
// bytes of a block tell a piece of the page from the input's own buffers.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <malloc.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

static void* (*real_memcpy)(void*, const void*, size_t);
static void* (*real_memmove)(void*, const void*, size_t);
static void* (*real_realloc)(void*, size_t);
static _Atomic unsigned long long bytes, calls;
#define KEPT 65536
#define HEAD 32
static size_t sizes[KEPT];
static const void* dsts[KEPT];
static const void* srcs[KEPT];
static unsigned char heads[KEPT][HEAD];
static size_t min_size = 4096;

__attribute__((constructor)) static void init(void) {
  real_memcpy = dlsym(RTLD_NEXT, "memcpy");
  real_memmove = dlsym(RTLD_NEXT, "memmove");
  real_realloc = dlsym(RTLD_NEXT, "realloc");
  const char* m = getenv("COPY_COUNT_MIN");
  if (m) min_size = (size_t)strtoull(m, 0, 10);
}

// head: where the block's first bytes can be read now (the source, or the
// destination once a realloc has let the source go).
static void note_from(void* d, const void* s, size_t n, const void* head) {
  if (n >= min_size) {
    atomic_fetch_add(&bytes, n);
    unsigned long long k = atomic_fetch_add(&calls, 1);
    if (k < KEPT) {
      sizes[k] = n;
      dsts[k] = d;
      srcs[k] = s;
      const unsigned char* hp = head;
      for (int i = 0; i < HEAD; ++i) heads[k][i] = hp[i];
    }
  }
}

static void note(void* d, const void* s, size_t n) { note_from(d, s, n, s); }

static void* slow_copy(void* d, const void* s, size_t n) {
  unsigned char* dp = d;
  const unsigned char* sp = s;
  if (dp < sp)
    for (size_t i = 0; i < n; ++i) dp[i] = sp[i];
  else
    for (size_t i = n; i-- > 0;) dp[i] = sp[i];
  return d;
}

void* memcpy(void* d, const void* s, size_t n) {
  note(d, s, n);
  return real_memcpy ? real_memcpy(d, s, n) : slow_copy(d, s, n);
}

void* memmove(void* d, const void* s, size_t n) {
  note(d, s, n);
  return real_memmove ? real_memmove(d, s, n) : slow_copy(d, s, n);
}

void* __memcpy_chk(void* d, const void* s, size_t n, size_t room) {
  if (n > room) abort();
  return memcpy(d, s, n);
}

void* __memmove_chk(void* d, const void* s, size_t n, size_t room) {
  if (n > room) abort();
  return memmove(d, s, n);
}

void* realloc(void* p, size_t n) {
  // Called before the constructor by an early allocation in the loader.
  if (!real_realloc) real_realloc = dlsym(RTLD_NEXT, "realloc");
  const size_t held = p ? malloc_usable_size(p) : 0;
  void* q = real_realloc(p, n);
  if (q && p && q != p) {
    const size_t moved = held < n ? held : n;
    if (moved >= HEAD) note_from(q, p, moved, q);
  }
  return q;
}

void copy_count_reset(void) { atomic_store(&bytes, 0); atomic_store(&calls, 0); }
unsigned long long copy_count_bytes(void) { return atomic_load(&bytes); }
unsigned long long copy_count_calls(void) { return atomic_load(&calls); }
// The sizes of the first blocks counted since the reset.
size_t copy_count_size(unsigned long long k) { return k < KEPT ? sizes[k] : 0; }
const void* copy_count_dst(unsigned long long k) { return k < KEPT ? dsts[k] : 0; }
const void* copy_count_src(unsigned long long k) { return k < KEPT ? srcs[k] : 0; }
// The first 32 bytes the block moved.
const unsigned char* copy_count_head(unsigned long long k) { return k < KEPT ? heads[k] : 0; }
