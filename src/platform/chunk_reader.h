// A file read front to back a chunk at a time, whichever file system it lies on: what the
// network sends can be of any size, and no file is ever held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qm::platform {

// The chunk size of every streamed read.
constexpr size_t kReadBuffer = 65536;

// Where a reader's bytes come from: a file that a file system opened.
class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  // The next bytes, at most `limit` of them; empty at the end and after a read error,
  // whose reason goes to `failure`. They stay valid until the next call.
  virtual std::string_view next(size_t limit, std::string* failure) = 0;
  // ChunkReader::rest_is_only for the bytes after the first `offset`, which were read, up
  // to the offset `up_to`.
  virtual bool rest_is_only(std::string_view set, uint64_t offset, uint64_t up_to,
                            uint64_t* end) = 0;
};

class ChunkReader {
 public:
  explicit ChunkReader(size_t chunk_size = kReadBuffer) : chunk_size_(chunk_size) {}

  // Reads `source` (FileSystem::open_chunks gives one), or nothing when it is null.
  void open(std::unique_ptr<ChunkSource> source);
  // Reads `bytes` instead, a chunk at a time, as if they were a file; they must stay
  // unchanged while they are read.
  void open_memory(std::string_view bytes);
  size_t chunk_size() const { return chunk_size_; }

  // The next bytes of the file; empty at its end and after a read error.
  std::string_view next();
  bool failed() const { return failed_; }                  // a read error
  const std::string& failure() const { return failure_; }  // its reason
  // The bytes handed out by next() so far.
  uint64_t bytes_read() const { return bytes_read_; }
  // Whether the rest of the file, from where next() goes on, holds only bytes of `set`.
  // `end` gets the offset from the file's start of the first other byte, or of the file's
  // end (or `up_to`, the offset where the look stops). Nothing is consumed: next() goes
  // on where it was.
  bool rest_is_only(std::string_view set, uint64_t* end, uint64_t up_to = UINT64_MAX);

 private:
  void restart();

  size_t chunk_size_;
  std::unique_ptr<ChunkSource> source_;
  bool in_memory_ = false;
  std::string_view memory_;  // the unread part of the bytes of open_memory
  bool failed_ = false;
  std::string failure_;
  uint64_t bytes_read_ = 0;
};

}  // namespace qm::platform
