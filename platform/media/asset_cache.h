#pragma once

// Assets are shared by absolute path: a clip used by a hundred guards is read once, and the
// loader's dry run and real build get the same object. Entries are weak, so an asset nobody holds
// is freed, and a file (or its sidecar) that changed on disk is read again.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/data/field_traits.h"
#include "platform/data/scene_loader.h"
#include "platform/media/probe.h"

namespace lw::detail {

struct FileStamp {
  bool exists = false;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

inline FileStamp StampOf(const std::filesystem::path& file) {
  std::error_code ec;
  FileStamp stamp;
  stamp.size = std::filesystem::file_size(file, ec);
  if (ec) return {};
  stamp.time = std::filesystem::last_write_time(file, ec);
  if (ec) return {};
  stamp.exists = true;
  return stamp;
}

// The file and its sidecar, as they were when the asset was read.
struct AssetStamp {
  FileStamp file;
  FileStamp sidecar;
  friend bool operator==(const AssetStamp&, const AssetStamp&) = default;
};

inline AssetStamp AssetStampOf(const std::filesystem::path& file) {
  return {StampOf(file), StampOf(SidecarPath(file))};
}

inline std::string CacheKey(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  return (ec ? file : absolute).lexically_normal().string();
}

template <class T>
class AssetCache {
 public:
  std::shared_ptr<const T> Find(const std::string& key, const AssetStamp& stamp) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    if (it->second.stamp == stamp) {
      if (auto found = it->second.asset.lock()) return found;
    }
    entries_.erase(it);
    return nullptr;
  }
  void Put(const std::string& key, const AssetStamp& stamp, std::shared_ptr<const T> asset) {
    std::lock_guard lock(mutex_);
    // Drop dead entries now and then so a long session does not collect them.
    if (entries_.size() > 256 && ++puts_ % 64 == 0) {
      std::erase_if(entries_, [](const auto& entry) { return entry.second.asset.expired(); });
    }
    entries_[key] = {stamp, asset};
  }

 private:
  struct Entry {
    AssetStamp stamp;
    std::weak_ptr<const T> asset;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::uint64_t puts_ = 0;
};

// The file a {kind: path} field names, as the content loader checked it. Null with `error` set
// when the loader refuses it.
inline std::shared_ptr<const ContentAsset> ResolveContentAsset(const Json& in,
                                                               std::string_view kind,
                                                               const FieldContext& ctx,
                                                               std::string& error) {
  std::shared_ptr<void> asset = ResolveAsset(in, kind, ctx, error);
  return std::static_pointer_cast<const ContentAsset>(asset);
}

// How messages name an asset: its content path, else its file.
inline std::string AssetLabel(const std::string& contentPath, const std::filesystem::path& file) {
  return contentPath.empty() ? file.string() : contentPath;
}

}  // namespace lw::detail
