#pragma once
// A process-wide pool of shared label texts: each distinct text held once.
#include <memory>
#include <string>
#include <string_view>

namespace korv {

using SharedText = std::shared_ptr<const std::string>;

class MemoryPool {
 public:
  MemoryPool();
  ~MemoryPool();
  SharedText intern(std::string_view text);
  std::size_t size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

MemoryPool& memory_pool();

}  // namespace korv
