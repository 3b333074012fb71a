// The chunked reader over a file system's source or bytes in memory.
#include "platform/chunk_reader.h"

#include <algorithm>
#include <utility>

namespace qm::platform {

// Both open calls pass through here first, so a reader can be used again: the old source is let
// go, and the count and failure of the previous file don't carry over.
void ChunkReader::restart() {
  source_.reset();
  in_memory_ = false;
  memory_ = {};
  failed_ = false;
  failure_.clear();
  bytes_read_ = 0;
}

void ChunkReader::open(std::unique_ptr<ChunkSource> source) {
  restart();
  source_ = std::move(source);
}

void ChunkReader::open_memory(std::string_view bytes) {
  restart();
  in_memory_ = true;
  memory_ = bytes;
}

std::string_view ChunkReader::next() {
  std::string_view chunk;
  if (in_memory_) {
    chunk = memory_.substr(0, chunk_size_);
    memory_.remove_prefix(chunk.size());
  } else if (source_) {
    chunk = source_->next(chunk_size_, &failure_);
    // An empty chunk means the end or a read error, and only a filled failure_ tells them apart.
    // Later calls find no source and go on returning nothing, with failed_ unchanged.
    if (chunk.empty()) {
      failed_ = !failure_.empty();
      source_.reset();  // the file is let go at its end
    }
  }
  bytes_read_ += chunk.size();
  return chunk;
}

bool ChunkReader::rest_is_only(std::string_view set, uint64_t* end, uint64_t up_to) {
  if (in_memory_) {
    // `up_to` must not lie before bytes_read_, as the subtraction is unsigned. With 10 bytes read
    // and "  x" left, a set of one blank gives false and an `end` of 12.
    const std::string_view rest = memory_.substr(
        0, static_cast<size_t>(std::min<uint64_t>(memory_.size(), up_to - bytes_read_)));
    const size_t at = rest.find_first_not_of(set);
    *end = bytes_read_ + (at == std::string_view::npos ? rest.size() : at);
    return at == std::string_view::npos;
  }
  if (!source_) {
    *end = bytes_read_;
    return true;
  }
  return source_->rest_is_only(set, bytes_read_, up_to, end);
}

}  // namespace qm::platform
