// The file system of the Linux tree: names found whatever their case through the
// directory knowledge, whole and streamed reads, writes of pieces, appends that land whole,
// the held append, the semaphore's create-or-fail and the front cut, and the record of the
// writes that failed.
#include "platform/real_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/chunk_reader.h"
#include "platform/system.h"

namespace qm::platform {

namespace {

// `written`, when given, gets the number of bytes that reached the file. The pieces go
// out in as few writes as the system takes; `pieces` is used up on the way.
bool write_all(int fd, std::span<iovec> pieces, size_t* written = nullptr) {
  size_t total = 0;
  for (const iovec& piece : pieces)
    total += piece.iov_len;
  size_t left = total;
  size_t at = 0;  // the first piece not yet wholly written
  while (left > 0) {
    const int count = static_cast<int>(std::min<size_t>(pieces.size() - at, IOV_MAX));
    const ssize_t n = count == 1 ? ::write(fd, pieces[at].iov_base, pieces[at].iov_len)
                                 : ::writev(fd, &pieces[at], count);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    left -= static_cast<size_t>(n);
    for (auto done = static_cast<size_t>(n); done > 0;) {
      const size_t step = std::min(done, pieces[at].iov_len);
      pieces[at].iov_base = static_cast<char*>(pieces[at].iov_base) + step;
      pieces[at].iov_len -= step;
      done -= step;
      if (pieces[at].iov_len == 0) ++at;
    }
  }
  if (written != nullptr) *written = total - left;
  return left == 0;
}

bool write_all(int fd, std::string_view data) {
  iovec piece{const_cast<char*>(data.data()), data.size()};
  return write_all(fd, std::span<iovec>(&piece, 1));
}

std::vector<iovec> pieces_of(std::span<const std::string> pieces) {
  std::vector<iovec> out;
  out.reserve(pieces.size());
  for (const std::string& piece : pieces)
    out.push_back({const_cast<char*>(piece.data()), piece.size()});
  return out;
}

// Appends `pieces` to the open `fd`; on a failed or short write cuts off the part that
// reached the file, since half a record is worse than none: readers take every byte.
// The length to cut back to is taken only then, so a write that succeeds costs no stat.
bool append_whole(int fd, std::span<iovec> pieces) {
  size_t written = 0;
  if (write_all(fd, pieces, &written)) return true;
  const int saved = errno;
  struct stat st;
  if (written > 0 && ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= written) {
    while (::ftruncate(fd, st.st_size - static_cast<off_t>(written)) != 0 && errno == EINTR) {
    }
  }
  errno = saved;
  return false;
}

bool append_whole(int fd, std::string_view data) {
  iovec piece{const_cast<char*>(data.data()), data.size()};
  return append_whole(fd, std::span<iovec>(&piece, 1));
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
ssize_t read_fully(int fd, char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// The rest of `from` to `to`, by the kernel as far as it copies itself.
bool copy_rest(int from, int to, char* buffer, size_t size) {
  while (true) {
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  while (true) {
    const ssize_t n = read_fully(from, buffer, size);
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, std::string_view(buffer, static_cast<size_t>(n)))) return false;
  }
}

}  // namespace

// A file of the tree opened for a ChunkReader, read through a buffer of the file system's.
class RealFileSystem::Source : public ChunkSource {
 public:
  Source(RealFileSystem* fs, int fd, size_t size)
      : fs_(fs), fd_(fd), size_(size), buffer_(fs->take_buffer(size)) {}
  ~Source() override {
    if (fd_ >= 0) ::close(fd_);
    fs_->give_back(std::move(buffer_), size_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  std::string_view next(size_t limit, std::string* failure) override {
    while (fd_ >= 0) {
      const ssize_t n = ::read(fd_, buffer_.get(), std::min(limit, size_));
      if (n > 0) return std::string_view(buffer_.get(), static_cast<size_t>(n));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) *failure = std::strerror(errno);
      ::close(fd_);
      fd_ = -1;
    }
    return {};
  }

  bool rest_is_only(std::string_view set, uint64_t offset, uint64_t up_to, uint64_t* end) override {
    *end = offset;
    if (fd_ < 0) return true;
    // Read ahead without moving the file's offset: next() goes on where it was.
    char buffer[4096];
    while (*end < up_to) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, up_to - *end));
      const ssize_t n = ::pread(fd_, buffer, want, static_cast<off_t>(*end));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return true;  // the end, or what cannot be read: nothing else follows
      const size_t at = std::string_view(buffer, static_cast<size_t>(n)).find_first_not_of(set);
      if (at != std::string_view::npos) {
        *end += at;
        return false;
      }
      *end += static_cast<uint64_t>(n);
    }
    return true;
  }

  // Copies what is left, up to `limit` bytes, straight to the open `to` as far as the
  // system copies it itself; next() then gives whatever it left. The bytes copied.
  uint64_t copy_to(int to, uint64_t limit) {
    uint64_t copied = 0;
    while (fd_ >= 0 && copied < limit) {
      const size_t step = static_cast<size_t>(std::min<uint64_t>(limit - copied, size_t{1} << 30));
      const ssize_t n = ::copy_file_range(fd_, nullptr, to, nullptr, step, 0);
      if (n > 0) {
        copied += static_cast<uint64_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    return copied;
  }

 private:
  RealFileSystem* fs_;
  int fd_;
  size_t size_;
  std::unique_ptr<char[]> buffer_;
};

// The log: a file kept open for appending, each line in one write.
class RealFileSystem::Appender : public AppendFile {
 public:
  Appender(RealFileSystem* fs, int fd, std::string target)
      : fs_(fs), fd_(fd), target_(std::move(target)) {}
  ~Appender() override { ::close(fd_); }
  Appender(const Appender&) = delete;
  Appender& operator=(const Appender&) = delete;

  bool write(std::string_view data) override {
    return fs_->counted(append_whole(fd_, data), target_);
  }
  Lock try_lock() override {
    int rc;
    while ((rc = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc == 0) return Lock::kTaken;
    return errno == EWOULDBLOCK ? Lock::kBusy : Lock::kFailed;
  }

 private:
  RealFileSystem* fs_;
  int fd_;
  std::string target_;
};

class RealFileSystem::Cut : public FrontCut {
 public:
  explicit Cut(RealFileSystem* fs) : fs_(fs) {}
  ~Cut() override {
    if (old_fd_ >= 0) ::close(old_fd_);
  }
  Cut(const Cut&) = delete;
  Cut& operator=(const Cut&) = delete;

  Result cut(const std::string& path, const std::string& head, const std::string& work) override;
  bool carry_over() override;
  bool finish() override;

 private:
  RealFileSystem* fs_;
  int old_fd_ = -1;
  std::string path_;
};

RealFileSystem::~RealFileSystem() {
  release_append();
}

std::unique_ptr<char[]> RealFileSystem::take_buffer(size_t size) {
  if (size == kReadBuffer && !spare_buffers_.empty()) {
    std::unique_ptr<char[]> buffer = std::move(spare_buffers_.back());
    spare_buffers_.pop_back();
    return buffer;
  }
  return std::make_unique_for_overwrite<char[]>(size);
}

void RealFileSystem::give_back(std::unique_ptr<char[]> buffer, size_t size) {
  constexpr size_t kKeptBuffers = 4;  // more than are ever open at once
  if (buffer && size == kReadBuffer && spare_buffers_.size() < kKeptBuffers)
    spare_buffers_.push_back(std::move(buffer));
}

void RealFileSystem::release_append() {
  if (held_fd_ < 0) return;
  const int rc = ::close(held_fd_);
  held_fd_ = -1;
  counted(rc == 0, held_append_);
}

bool RealFileSystem::renamed(const std::string& from, const std::string& to) {
  directories_.removed(from);
  directories_.added(to);
  return true;
}

bool RealFileSystem::counted(bool ok, const std::string& path) {
  if (ok) return true;
  if (failed_++ == 0) {
    first_failed_path_ = path;
    first_failed_reason_ = std::strerror(errno);
  }
  return false;
}

bool RealFileSystem::first_failed_write(std::string* path, std::string* reason) const {
  if (failed_ == 0) return false;
  *path = first_failed_path_;
  *reason = first_failed_reason_;
  return true;
}

std::string RealFileSystem::resolve_existing(const std::string& path) {
  return directories_.resolve_existing(path);
}

std::string RealFileSystem::resolve_new(const std::string& path) {
  return directories_.resolve_new(path);
}

std::string RealFileSystem::current_directory() {
  return platform::current_directory();
}

void RealFileSystem::reread_directory(const std::string& dir) {
  // Other programs may have moved the held file meanwhile as well.
  release_append();
  directories_.reread(dir);
}

std::vector<IgnoredVariant> RealFileSystem::take_ignored_variants() {
  return directories_.take_ignored();
}

void RealFileSystem::forget_directories() {
  release_append();
  directories_ = Directories();
}

bool RealFileSystem::open_chunks(const std::string& path, ChunkReader* reader, std::string* error) {
  reader->open(nullptr);
  const int fd = ::open(directories_.resolve_existing(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  reader->open(std::make_unique<Source>(this, fd, reader->chunk_size()));
  return true;
}

// A name its directory, read whole, does not hold is answered without a system call.
bool RealFileSystem::file_exists(const std::string& path) {
  const std::string target = directories_.resolve_existing(path);
  if (directories_.known_absent(target)) return false;
  struct stat st;
  return ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RealFileSystem::is_directory(const std::string& given) {
  // A directory as the configuration names it ends in '/': its name is what comes before.
  const std::string path =
      given.size() > 1 && given.back() == '/' ? given.substr(0, given.size() - 1) : given;
  const std::string target = directories_.resolve_existing(path);
  if (directories_.known_absent(target)) return false;
  struct stat st;
  return ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RealFileSystem::remove_file(const std::string& path, std::string* error) {
  release_append();
  const std::string target = directories_.resolve_existing(path);
  if (directories_.known_absent(target)) return true;
  if (::unlink(target.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  directories_.removed(target);
  return true;
}

bool RealFileSystem::rename_file(const std::string& from, const std::string& to) {
  release_append();
  std::string source = directories_.resolve_existing(from);
  std::string target = directories_.resolve_new(to);
  // Both the no-replace rename and the link refuse an existing target themselves.
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return renamed(source, target);
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  // Without an atomic no-replace rename: a hard link cannot overwrite either.
  if (::link(source.c_str(), target.c_str()) == 0) {
    if (::unlink(source.c_str()) == 0) return renamed(source, target);
    int saved = errno;
    ::unlink(target.c_str());
    errno = saved;
    return false;
  }
  if (errno == EEXIST || errno == ENOENT) return false;
  if (entry_exists(target)) return false;
  return ::rename(source.c_str(), target.c_str()) == 0 && renamed(source, target);
}

bool RealFileSystem::replace_file(const std::string& from, const std::string& to) {
  release_append();
  const std::string source = directories_.resolve_existing(from),
                    target = directories_.resolve_new(to);
  return ::rename(source.c_str(), target.c_str()) == 0 && renamed(source, target);
}

bool RealFileSystem::replace_file_as_named(const std::string& from, const std::string& to,
                                           std::string* error) {
  release_append();
  std::string dir, name, where;
  split_last(to, &dir, &name);
  const std::string source = directories_.resolve_existing(from);
  const std::string target = directories_.find_dir(dir, &where) ? where + name : to;
  if (::rename(source.c_str(), target.c_str()) != 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  return renamed(source, target);
}

bool RealFileSystem::file_size(const std::string& path, uint64_t* size) {
  const std::string target = directories_.resolve_existing(path);
  if (held_fd_ >= 0 && target == held_append_) {
    *size = held_size_;
    return true;
  }
  if (directories_.known_absent(target)) return false;
  struct stat st;
  if (::stat(target.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool RealFileSystem::file_date(const std::string& path, DateTime* when) {
  struct stat st;
  if (::stat(directories_.resolve_existing(path).c_str(), &st) != 0) return false;
  *when = local_time(static_cast<int64_t>(st.st_mtime));
  return true;
}

bool RealFileSystem::touch_file(const std::string& path, int64_t seconds) {
  release_append();
  const std::string target = directories_.resolve_existing(path);
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return counted(::utimensat(AT_FDCWD, target.c_str(), times, 0) == 0, target);
}

std::vector<DirEntry> RealFileSystem::find_files(const std::string& dir, std::string_view pattern) {
  std::vector<DirEntry> found;
  std::string given = dir, where;
  if (!given.empty() && given.back() != '/') given.push_back('/');
  if (!directories_.find_dir(given, &where)) return found;
  for (const std::string& name : directories_.matching(where, pattern)) {
    struct stat st;
    if (::stat((where + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    DirEntry entry;
    entry.name = name;
    entry.size = static_cast<uint64_t>(st.st_size);
    entry.date = local_time(static_cast<int64_t>(st.st_mtime));
    found.push_back(std::move(entry));
  }
  return found;
}

bool RealFileSystem::read_file(const std::string& path, std::string* contents, std::string* error) {
  contents->clear();
  int fd = ::open(directories_.resolve_existing(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    contents->reserve(static_cast<size_t>(st.st_size));
  }
  char buffer[65536];
  bool ok = true;
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error != nullptr) *error = std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    contents->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) contents->clear();
  return ok;
}

bool RealFileSystem::write_pieces(const std::string& path, std::span<iovec> pieces) {
  release_append();
  const std::string target = directories_.resolve_new(path);
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return counted(false, target);
  directories_.added(target);
  bool ok = write_all(fd, pieces);
  if (::close(fd) != 0) ok = false;
  return counted(ok, target);
}

bool RealFileSystem::append_pieces(const std::string& path, std::span<iovec> pieces) {
  const std::string target = directories_.resolve_new(path);
  if (held_fd_ < 0 || held_append_ != target) {
    release_append();
    const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return counted(false, target);
    directories_.added(target);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return counted(false, target);
    }
    held_append_ = target;
    held_fd_ = fd;
    held_size_ = static_cast<uint64_t>(st.st_size);
  }
  size_t bytes = 0;
  for (const iovec& piece : pieces)
    bytes += piece.iov_len;
  if (!append_whole(held_fd_, pieces)) {
    // Cut back to where it was; closed, as after any failure.
    const int saved = errno;
    ::close(held_fd_);
    held_fd_ = -1;
    errno = saved;
    return counted(false, target);
  }
  held_size_ += bytes;
  return true;
}

bool RealFileSystem::write_file(const std::string& path, std::string_view data) {
  iovec piece{const_cast<char*>(data.data()), data.size()};
  return write_pieces(path, std::span<iovec>(&piece, 1));
}

bool RealFileSystem::write_file(const std::string& path, std::span<const std::string> pieces) {
  std::vector<iovec> iov = pieces_of(pieces);
  return write_pieces(path, iov);
}

bool RealFileSystem::append_file(const std::string& path, std::string_view data) {
  iovec piece{const_cast<char*>(data.data()), data.size()};
  return append_pieces(path, std::span<iovec>(&piece, 1));
}

bool RealFileSystem::append_file(const std::string& path, std::span<const std::string> pieces) {
  std::vector<iovec> iov = pieces_of(pieces);
  return append_pieces(path, iov);
}

bool RealFileSystem::copy_bytes(const std::string& from, const std::string& to, uint64_t length,
                                bool exact) {
  release_append();
  const int in = ::open(directories_.resolve_existing(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  Source source(this, in, kReadBuffer);
  const std::string target = directories_.resolve_new(to);
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return counted(false, target);
  directories_.added(target);
  bool ok = true;
  uint64_t left = length;
  left -= source.copy_to(fd, left);
  std::string failure;
  do {
    std::string_view chunk = left == 0 ? std::string_view() : source.next(kReadBuffer, &failure);
    chunk = chunk.substr(0, static_cast<size_t>(std::min<uint64_t>(left, chunk.size())));
    ok = write_all(fd, chunk);
    left -= chunk.size();
    if (chunk.empty()) break;
  } while (ok);
  if (::close(fd) != 0) ok = false;
  // A source that could not be read to its end, or that is too short, is no copy, but no
  // write failed either.
  if (ok && (!failure.empty() || (exact && left > 0))) return false;
  return counted(ok, target);
}

std::unique_ptr<AppendFile> RealFileSystem::open_append(const std::string& path,
                                                        std::string* error) {
  const std::string target = directories_.resolve_new(path);
  const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return nullptr;
  }
  directories_.added(target);
  return std::make_unique<Appender>(this, fd, path);
}

std::unique_ptr<FrontCut> RealFileSystem::front_cut() {
  return std::make_unique<Cut>(this);
}

CreateResult RealFileSystem::create_new_file(const std::string& given, std::string_view data) {
  release_append();
  // Its exact name, in its directory as that is on disk (a configured C:\BBS\NET\ may be
  // bbs/net here).
  std::string dir, name, where;
  split_last(given, &dir, &name);
  if (!directories_.find_dir(dir, &where)) where = dir;
  const std::string path = where + name;
  // The file is written under a name of its own and linked into place, so `path` never
  // exists without its contents: a process killed half-way leaves no empty file that
  // others would wait for. link(2) fails on an existing name, as O_EXCL does.
  if (::access(path.c_str(), F_OK) == 0) return CreateResult::kExists;
  const std::string temp = path + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    counted(false, path);
    return CreateResult::kFailed;
  }
  bool ok = write_all(fd, data);
  if (::close(fd) != 0) ok = false;
  if (!counted(ok, path)) {
    ::unlink(temp.c_str());
    return CreateResult::kFailed;
  }
  const int linked = ::link(temp.c_str(), path.c_str());
  const int link_errno = errno;
  ::unlink(temp.c_str());
  if (linked == 0) {
    directories_.added(path);
    return CreateResult::kCreated;
  }
  return link_errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
}

bool RealFileSystem::truncate_file(const std::string& path, uint64_t size) {
  release_append();
  int rc;
  while ((rc = ::truncate(directories_.resolve_existing(path).c_str(), static_cast<off_t>(size))) !=
             0 &&
         errno == EINTR) {
  }
  return rc == 0;
}

bool RealFileSystem::make_directory(const std::string& path, std::string* error) {
  if (::mkdir(path.c_str(), 0777) == 0) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
      trimmed.pop_back();
    directories_.added(trimmed, true);
    return true;
  }
  const int saved = errno;
  if (saved == EEXIST && is_directory(path)) return true;
  if (error != nullptr) *error = std::strerror(saved);
  return false;
}

FrontCut::Result RealFileSystem::Cut::cut(const std::string& path, const std::string& head,
                                          const std::string& work) {
  if (old_fd_ >= 0) ::close(old_fd_);
  old_fd_ = -1;
  fs_->release_append();
  const std::string target = fs_->directories_.resolve_existing(path);
  if (fs_->directories_.known_absent(target)) return Result::kUnchanged;
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return Result::kUnchanged;
  // A file that cannot be read or replaced counts as one that cannot be written: the
  // update is not finished.
  const auto failed = [&](int open_fd) {
    fs_->counted(false, target);
    if (open_fd >= 0) ::close(open_fd);
    return Result::kFailed;
  };
  if (fd < 0) return failed(fd);
  const auto unchanged = [fd] {
    ::close(fd);
    return Result::kUnchanged;
  };
  ChunkReader front;
  if (!fs_->open_chunks(head, &front)) return failed(fd);
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kReadBuffer);
  uint64_t head_size = 0;
  for (std::string_view h = front.next(); !h.empty(); h = front.next()) {
    head_size += h.size();
    const ssize_t n = read_fully(fd, buffer.get(), h.size());
    if (n < 0) return failed(fd);
    if (static_cast<size_t>(n) != h.size() || std::memcmp(buffer.get(), h.data(), h.size()) != 0)
      return unchanged();
  }
  if (front.failed()) return failed(fd);

  const ssize_t first = read_fully(fd, buffer.get(), kReadBuffer);
  if (first < 0) return failed(fd);
  if (first == 0) {
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) return failed(fd);
    fs_->directories_.removed(target);
  } else if (head_size == 0) {
    return unchanged();
  } else {
    // The rest is written whole under the work name, then takes the file's name in one
    // step: a reader never sees SUBS.INF missing or half made.
    const std::string temp = fs_->directories_.resolve_new(work);
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
      fs_->counted(false, temp);
      ::close(fd);
      return Result::kFailed;
    }
    fs_->directories_.added(temp);
    bool ok = write_all(out, std::string_view(buffer.get(), static_cast<size_t>(first))) &&
              copy_rest(fd, out, buffer.get(), kReadBuffer);
    if (::close(out) != 0) ok = false;
    const auto drop_temp = [&] {
      const int saved = errno;
      ::unlink(temp.c_str());
      fs_->directories_.removed(temp);
      errno = saved;
    };
    if (!fs_->counted(ok, temp)) {
      drop_temp();
      ::close(fd);
      return Result::kFailed;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      drop_temp();
      return failed(fd);
    }
    fs_->renamed(temp, target);
  }
  old_fd_ = fd;
  path_ = path;
  return first == 0 ? Result::kRemoved : Result::kCut;
}

bool RealFileSystem::Cut::carry_over() {
  if (old_fd_ < 0) return true;
  char buffer[16384];
  bool ok = true;
  while (true) {
    const ssize_t n = read_fully(old_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    ok = fs_->append_file(path_, std::string_view(buffer, static_cast<size_t>(n))) && ok;
  }
  return ok;
}

bool RealFileSystem::Cut::finish() {
  // A read lease is refused while any program has the file open for writing: once one is
  // had, the writers that opened the old file before the cut are done with it, and what
  // they wrote is carried over below. The lease is let go at once.
  constexpr int kWriterWaitMs = 200;
  bool ok = true;
  for (int waited = 0; old_fd_ >= 0; ++waited) {
    ok = carry_over() && ok;
    if (waited == kWriterWaitMs) break;
    if (::fcntl(old_fd_, F_SETLEASE, F_RDLCK) == 0) {
      ::fcntl(old_fd_, F_SETLEASE, F_UNLCK);
      ok = carry_over() && ok;
      break;
    }
    // Not the file's owner, or no leases on this file system: there is no telling.
    if (errno != EAGAIN) break;
    sleep_ms(1);
  }
  if (old_fd_ >= 0) ::close(old_fd_);
  old_fd_ = -1;
  return ok;
}

}  // namespace qm::platform
