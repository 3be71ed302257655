/*
 * Hands out one shared copy per distinct text. An index maps a text to its position in a vector of
 * shared pointers: a hit returns the pointer held there, a miss adds to both. Neither is ever
 * shrunk, so a pooled text stays alive even after callers drop theirs.
 */
#include "bindings/utils/memory_pool.hpp"

#include <mutex>
#include <random>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace korv {

namespace {
// The transparent tag, together with std::equal_to<>, lets find take a string_view without
// building a string.
struct SeededHash {
  using is_transparent = void;
  std::size_t seed;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s) ^ seed; }
  std::size_t operator()(const std::string& s) const noexcept { return (*this)(std::string_view(s)); }
};
}  // namespace

struct MemoryPool::Impl {
  // Lock order: index before strings.
  std::shared_mutex index_mu;
  std::unordered_map<std::string, std::size_t, SeededHash, std::equal_to<>> index;
  mutable std::shared_mutex strings_mu;
  std::vector<SharedText> strings;

  Impl() : index(10000, SeededHash{std::size_t(std::random_device{}()) * 0x9e3779b97f4a7c15ull}) {
    strings.reserve(10000);
  }
};

MemoryPool::MemoryPool() : impl_(std::make_unique<Impl>()) {}
MemoryPool::~MemoryPool() = default;

SharedText MemoryPool::intern(std::string_view text) {
  // Held exclusively from lookup to insertion; otherwise two threads could both miss the same new
  // text and add it twice.
  std::unique_lock ig(impl_->index_mu);
  if (auto it = impl_->index.find(text); it != impl_->index.end()) {
    std::shared_lock sg(impl_->strings_mu);
    return impl_->strings[it->second];
  }
  std::unique_lock sg(impl_->strings_mu);
  auto shared = std::make_shared<const std::string>(text);
  impl_->index.emplace(std::string(text), impl_->strings.size());
  impl_->strings.push_back(shared);
  return shared;
}

std::size_t MemoryPool::size() const {
  std::shared_lock sg(impl_->strings_mu);
  return impl_->strings.size();
}

MemoryPool& memory_pool() {
  static MemoryPool pool;  // built on first use, kept for the process
  return pool;
}

}  // namespace korv
