// A fixed table of records made from memory the system hands out zeroed: its pages cost
// nothing until a record is written, so a small network never pays for the whole table,
// and a run that owns its tables starts as cheaply as one that kept them in static storage.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace qm {

template <typename T, size_t N>
class ZeroedTable {
  // Zero bytes are a record as its default values make it, and calloc's memory holds such
  // records from the start: a plain aggregate is one of the types it creates implicitly.
  static_assert(std::is_aggregate_v<T> && std::is_trivially_copyable_v<T> &&
                std::is_trivially_destructible_v<T>);

 public:
  ZeroedTable() : data_(static_cast<T*>(std::calloc(N, sizeof(T)))) {
    if (data_ == nullptr) throw std::bad_alloc();
  }
  ~ZeroedTable() { std::free(data_); }
  ZeroedTable(const ZeroedTable&) = delete;
  ZeroedTable& operator=(const ZeroedTable&) = delete;

  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  static constexpr size_t size() { return N; }
  T* begin() { return data_; }
  T* end() { return data_ + N; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + N; }

 private:
  T* data_;
};

}  // namespace qm
