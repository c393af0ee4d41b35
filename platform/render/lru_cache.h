#pragma once

// A string-keyed cache that forgets the least recently used entries once it holds more than
// `maxEntries` of them or more than `maxCost` in all. Used for rendered lines of text (whose cost
// is their texels) and measured widths.

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace lw {

template <class Value>
class LruCache {
 public:
  // `onEvict` sees every value that leaves, by eviction or Clear (a GL texture to free).
  LruCache(std::size_t maxEntries, std::size_t maxCost,
           std::function<void(Value&)> onEvict = nullptr)
      : maxEntries_(maxEntries), maxCost_(maxCost), onEvict_(std::move(onEvict)) {}
  ~LruCache() { Clear(); }
  LruCache(const LruCache&) = delete;
  LruCache& operator=(const LruCache&) = delete;

  // The value under `key`, now the most recently used; null when there is none.
  Value* Find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return &it->second->value;
  }

  // Stores `value` (replacing one under the same key) and evicts down to the bounds; the newest
  // entry always stays, however costly.
  Value& Insert(const std::string& key, Value value, std::size_t cost) {
    if (auto it = index_.find(key); it != index_.end()) Erase(it->second);
    entries_.push_front({key, std::move(value), cost});
    index_.emplace(key, entries_.begin());
    cost_ += cost;
    while (entries_.size() > 1 && (entries_.size() > maxEntries_ || cost_ > maxCost_)) {
      Erase(std::prev(entries_.end()));
    }
    return entries_.front().value;
  }

  void Clear() {
    while (!entries_.empty()) Erase(entries_.begin());
  }

  std::size_t size() const { return entries_.size(); }
  std::size_t cost() const { return cost_; }
  std::size_t maxEntries() const { return maxEntries_; }
  std::size_t maxCost() const { return maxCost_; }

 private:
  struct Entry {
    std::string key;
    Value value;
    std::size_t cost;
  };
  void Erase(typename std::list<Entry>::iterator it) {
    if (onEvict_) onEvict_(it->value);
    cost_ -= it->cost;
    index_.erase(it->key);
    entries_.erase(it);
  }

  std::size_t maxEntries_;
  std::size_t maxCost_;
  std::function<void(Value&)> onEvict_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
  std::size_t cost_ = 0;
};

}  // namespace lw
