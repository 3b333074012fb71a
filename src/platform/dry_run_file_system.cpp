// The dry run's decorator: the tree's changes held in memory over another file system.
#include "platform/dry_run_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "include/ascii.h"
#include "platform/chunk_reader.h"
#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "platform/system.h"

namespace qm::platform {

namespace {

// The file `path` names in the tree below, whatever its case.
struct RealFile {
  // What resolve_existing gave for the path; it is filled in even when nothing of that name
  // exists, so check exists() before relying on it.
  std::string name;
  // At most one of `regular` and `directory` is true: real_file asks about a directory only when
  // the name is no file.
  bool regular = false;
  bool directory = false;
  bool exists() const { return regular || directory; }
  // Size and date are asked for only when the name is a regular file; for a directory or a missing
  // name they keep their defaults.
  uint64_t size = 0;
  DateTime date;
};

RealFile real_file(FileSystem& fs, const std::string& path) {
  RealFile f;
  f.name = fs.resolve_existing(path);
  f.regular = fs.file_exists(f.name);
  f.directory = !f.regular && fs.is_directory(f.name);
  if (f.regular) {
    fs.file_size(f.name, &f.size);
    fs.file_date(f.name, &f.date);
  }
  return f;
}

// Files written get the system's time, as on disk; only touch_file takes a time of its own.
DateTime wall_clock() {
  return local_time(static_cast<int64_t>(std::time(nullptr)));
}

// "in/a.msg" gives "a.msg". Without a slash rfind returns npos, and npos + 1 wraps to 0, so the
// whole path comes back.
std::string base_name(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

std::string joined(std::span<const std::string> pieces) {
  std::string bytes;
  for (const std::string& piece : pieces)
    bytes += piece;
  return bytes;
}

}  // namespace

// A held file opened for reading: the first bytes of a file of the tree below, then bytes
// in memory.
class DryRunFileSystem::Source : public ChunkSource {
 public:
  // The tail and the base name are kept as copies, so a change to the entry while it is being read
  // does not reach this source. The file system below is held by reference and must outlive it.
  Source(FileSystem& real, const std::string& base, uint64_t base_size, std::string tail,
         size_t chunk_size)
      : real_(real),
        base_(base),
        base_left_(base_size),
        tail_(std::move(tail)),
        base_reader_(chunk_size) {}

  // False when the file below cannot be opened.
  bool open(std::string* error) {
    // An entry without a base has all its bytes in the tail, so there is nothing to open and this
    // cannot fail.
    return base_.empty() || real_.open_chunks(base_, &base_reader_, error);
  }

  // Hands out the kept part of the real file first, then the tail. A chunk never mixes the two, so
  // one that reaches the end of the base may be shorter than `limit`.
  std::string_view next(size_t limit, std::string* failure) override {
    if (base_left_ > 0 && !base_.empty()) {
      std::string_view chunk = base_reader_.next();
      if (base_reader_.failed()) {
        *failure = base_reader_.failure();
        // Dropping the tail and the rest of the base makes later calls return nothing. Otherwise
        // the tail would follow a gap, as if the file were whole.
        tail_.clear();
        base_left_ = 0;
        return {};
      }
      // The real file may be longer than the part still held, as after truncate_file. With 60 of
      // 100 bytes kept, a first chunk of 64 is clipped to 60 and the next call starts on the tail.
      chunk = chunk.substr(0, static_cast<size_t>(std::min<uint64_t>(chunk.size(), base_left_)));
      chunk = chunk.substr(0, limit);
      if (!chunk.empty()) {
        base_read_ += chunk.size();
        base_left_ -= chunk.size();
        return chunk;
      }
      base_left_ = 0;  // the file below ended early
    }
    const std::string_view rest = std::string_view(tail_).substr(pos_, limit);
    pos_ += rest.size();
    return rest;
  }

  // Looks ahead without moving this source's own counters. `*end` becomes the offset of the first
  // byte not in `set`, or where the look ended, counted in the joined file. The base is looked at
  // first, and the tail only when the base held nothing else.
  bool rest_is_only(std::string_view set, uint64_t offset, uint64_t up_to, uint64_t* end) override {
    *end = offset;
    if (base_left_ > 0 && !base_.empty()) {
      uint64_t base_end = 0;
      // The limit in the real file's own offsets, never beyond the kept part. With 60 of 100 bytes
      // read, an offset of 60 and an `up_to` of 70, it is 60 + min(40, 10) = 70.
      const uint64_t base_up_to =
          base_read_ + std::min(base_left_, up_to - std::min(up_to, offset));
      const bool only = base_reader_.rest_is_only(set, &base_end, base_up_to);
      *end = offset + (base_end - base_read_);
      if (!only) return false;
    }
    std::string_view rest = std::string_view(tail_).substr(std::min(pos_, tail_.size()));
    // `*end` already counts what was seen in the base, so only what is left of the range up to
    // `up_to` is searched in the tail.
    if (up_to - *end < rest.size()) rest = rest.substr(0, static_cast<size_t>(up_to - *end));
    const size_t other = rest.find_first_not_of(set);
    *end += other == std::string_view::npos ? rest.size() : other;
    return other == std::string_view::npos;
  }

 private:
  FileSystem& real_;
  std::string base_;
  uint64_t base_left_;
  uint64_t base_read_ = 0;
  std::string tail_;
  size_t pos_ = 0;
  ChunkReader base_reader_;
};

// Keeps only the path and looks the entry up anew at each write. Opening therefore creates
// nothing, and a write after the file was deleted or renamed makes it again under this path. It
// must not outlive the file system.
class DryRunFileSystem::Appender : public AppendFile {
 public:
  Appender(DryRunFileSystem* fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  bool write(std::string_view data) override { return fs_->append_file(path_, data); }
  Lock try_lock() override { return Lock::kFailed; }  // a dry run takes no lock

 private:
  DryRunFileSystem* fs_;
  std::string path_;
};

// The dry run's cut: the same comparison through the held files, which then hold the rest.
class DryRunFileSystem::Cut : public FrontCut {
 public:
  explicit Cut(DryRunFileSystem* fs) : fs_(fs) {}
  Result cut(const std::string& path, const std::string& head, const std::string&) override {
    return fs_->cut(path, head);
  }
  bool carry_over() override { return true; }
  bool finish() override { return true; }

 private:
  DryRunFileSystem* fs_;
};

// nullptr means that the run has not touched the path and the real tree answers. An entry that is
// not `present` stands for a deleted file: callers must check this and not fall back to the real
// tree, or the file would come back.
const DryRunFileSystem::Entry* DryRunFileSystem::held(const std::string& path) const {
  auto it = entries_.find(ascii_lowered(path));
  return it == entries_.end() ? nullptr : &it->second;
}

DryRunFileSystem::Entry* DryRunFileSystem::current(const std::string& path) {
  const std::string key = ascii_lowered(path);
  auto it = entries_.find(key);
  // A deleted file ends the search here, before the real tree is asked, since the real file is
  // still there.
  if (it != entries_.end()) return it->second.present ? &it->second : nullptr;
  const RealFile real = real_file(real_, path);
  if (!real.regular) return nullptr;
  Entry e;
  e.name = real.name;
  e.base = real.name;
  e.base_size = real.size;
  e.date = real.date;
  // The new entry describes the real file unchanged. If the caller goes on only to read it, as
  // copy_bytes does with its source, changes() finds no difference and leaves it out.
  return &entries_.emplace(key, std::move(e)).first->second;
}

DryRunFileSystem::Entry& DryRunFileSystem::target(const std::string& path) {
  const std::string key = ascii_lowered(path);
  auto it = entries_.find(key);
  if (it != entries_.end()) return it->second;
  Entry e;
  e.name = real_.resolve_new(path);
  // A new entry starts out present and empty, so the caller has to fill it at once. An entry
  // already held keeps its name, even when its file was deleted.
  return entries_.emplace(key, std::move(e)).first->second;
}

bool DryRunFileSystem::read_file(const std::string& path, std::string* contents,
                                 std::string* error) {
  const Entry* e = held(path);
  if (e == nullptr) return real_.read_file(path, contents, error);
  contents->clear();
  if (!e->present) {
    if (error != nullptr) *error = std::strerror(ENOENT);
    return false;
  }
  if (!e->base.empty()) {
    if (!real_.read_file(e->base, contents, error)) return false;
    // Cuts the real contents to the part still kept, and never pads them when the real file is
    // shorter.
    contents->resize(std::min<uint64_t>(contents->size(), e->base_size));
  }
  contents->append(e->tail);
  return true;
}

bool DryRunFileSystem::open_chunks(const std::string& path, ChunkReader* reader,
                                   std::string* error) {
  const Entry* e = held(path);
  if (e == nullptr) return real_.open_chunks(path, reader, error);
  reader->open(nullptr);
  if (!e->present) {
    if (error != nullptr) *error = std::strerror(ENOENT);
    return false;
  }
  auto source =
      std::make_unique<Source>(real_, e->base, e->base_size, e->tail, reader->chunk_size());
  if (!source->open(error)) return false;
  reader->open(std::move(source));
  return true;
}

bool DryRunFileSystem::file_exists(const std::string& path) {
  const Entry* e = held(path);
  return e != nullptr ? e->present : real_.file_exists(path);
}

bool DryRunFileSystem::is_directory(const std::string& given) {
  // A directory as the configuration names it ends in '/': its name is what comes before.
  const std::string path =
      given.size() > 1 && given.back() == '/' ? given.substr(0, given.size() - 1) : given;
  // The folders come before the held entries: a file deleted in this run leaves its entry behind,
  // and a folder may since have been made under the same name.
  if (std::find(folders_.begin(), folders_.end(), path) != folders_.end()) return true;
  if (held(path) != nullptr) return false;  // held entries are files
  return real_.is_directory(given);
}

bool DryRunFileSystem::file_size(const std::string& path, uint64_t* size) {
  const Entry* e = held(path);
  if (e == nullptr) return real_.file_size(path, size);
  if (e->present) *size = e->size();
  return e->present;
}

bool DryRunFileSystem::file_date(const std::string& path, DateTime* when) {
  const Entry* e = held(path);
  if (e == nullptr) return real_.file_date(path, when);
  if (e->present) *when = e->date;
  return e->present;
}

std::vector<DirEntry> DryRunFileSystem::find_files(const std::string& dir,
                                                   std::string_view pattern) {
  std::vector<DirEntry> real = real_.find_files(dir, pattern);
  std::string where = ascii_lowered(dir);
  if (!where.empty() && where.back() != '/') where.push_back('/');
  std::vector<DirEntry> found;
  for (DirEntry& e : real) {
    // A real file with a held entry is left out here, whether changed or deleted; the loop below
    // adds it back with its held size and date if it is still present.
    if (entries_.count(where + ascii_lowered(e.name)) == 0) found.push_back(std::move(e));
  }
  // Only entries directly in the directory count. For "In" the prefix is "in/": the key "in/a.msg"
  // passes, while "in/sub/a.msg" has a further slash and is skipped.
  for (const auto& [key, e] : entries_) {
    if (!e.present || key.compare(0, where.size(), where) != 0 ||
        key.find('/', where.size()) != std::string::npos) {
      continue;
    }
    DirEntry entry;
    entry.name = base_name(e.name);
    if (!name_matches(pattern, entry.name)) continue;
    entry.size = e.size();
    entry.date = e.date;
    found.push_back(std::move(entry));
  }
  std::sort(found.begin(), found.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return found;
}

std::string DryRunFileSystem::resolve_existing(const std::string& path) {
  const Entry* e = held(path);
  return e != nullptr && e->present ? e->name : real_.resolve_existing(path);
}

std::string DryRunFileSystem::resolve_new(const std::string& path) {
  const Entry* e = held(path);
  return e != nullptr ? e->name : real_.resolve_new(path);
}

bool DryRunFileSystem::write_file(const std::string& path, std::string_view data) {
  Entry& e = target(path);
  e.present = true;
  // Without a base nothing of the old contents is left, and changes() reports the file as written
  // rather than appended to.
  e.base.clear();
  e.base_size = 0;
  e.tail.assign(data);
  e.date = wall_clock();
  return true;
}

bool DryRunFileSystem::write_file(const std::string& path, std::span<const std::string> pieces) {
  return write_file(path, joined(pieces));
}

bool DryRunFileSystem::append_file(const std::string& path, std::string_view data) {
  if (Entry* e = current(path)) {
    e->tail.append(data);
    e->date = wall_clock();
    return true;
  }
  return write_file(path, data);
}

bool DryRunFileSystem::append_file(const std::string& path, std::span<const std::string> pieces) {
  return append_file(path, joined(pieces));
}

bool DryRunFileSystem::copy_bytes(const std::string& from, const std::string& to, uint64_t length,
                                  bool exact) {
  const Entry* source = current(from);
  if (source == nullptr || (exact && source->size() < length)) return false;
  Entry copy = *source;
  // With 100 base bytes and a tail of 30, a length of 80 keeps 80 base bytes and no tail, 110
  // keeps 10 bytes of the tail, and 500 keeps all 130. When `exact` is set, 500 has already failed
  // above.
  if (length < copy.base_size) {
    copy.base_size = length;
    copy.tail.clear();
  } else if (length - copy.base_size < copy.tail.size()) {
    copy.tail.resize(static_cast<size_t>(length - copy.base_size));
  }
  Entry& e = target(to);
  copy.name = e.name;
  copy.date = wall_clock();
  e = std::move(copy);
  return true;
}

bool DryRunFileSystem::remove_file(const std::string& path, std::string*) {
  const std::string key = ascii_lowered(path);
  auto it = entries_.find(key);
  // A path not yet held needs an entry even though it is to be gone, because that entry is what
  // hides the real file. A missing file counts as removed; a real directory is refused.
  if (it == entries_.end()) {
    const RealFile real = real_file(real_, path);
    if (!real.exists()) return true;
    if (real.directory) return false;
    Entry gone;
    gone.name = real.name;
    it = entries_.emplace(key, std::move(gone)).first;
  }
  Entry& e = it->second;
  e.present = false;
  e.base.clear();
  e.base_size = 0;
  e.tail.clear();
  return true;
}

bool DryRunFileSystem::rename(const std::string& from, const std::string& to, bool replace,
                              bool as_named) {
  const Entry* source = current(from);
  if (source == nullptr) return false;
  if (!replace) {
    const Entry* there = held(to);
    // A held entry decides alone, so a target deleted in this run is free although its real file
    // remains. Otherwise a real file or directory of that name stops the rename.
    if (there != nullptr ? there->present : real_file(real_, real_.resolve_new(to)).exists())
      return false;
  }
  Entry moved = *source;
  Entry& e = target(to);
  moved.name = as_named ? to : e.name;
  e = std::move(moved);
  // The moved entry still reads its bytes from the real file under the old name, which stays on
  // disk. If real "a.tmp" becomes "b.msg", changes() gives "b.msg" as copied from "a.tmp", and
  // "a.tmp" as deleted.
  return remove_file(from);
}

bool DryRunFileSystem::rename_file(const std::string& from, const std::string& to) {
  return rename(from, to, false, false);
}

bool DryRunFileSystem::replace_file(const std::string& from, const std::string& to) {
  return rename(from, to, true, false);
}

bool DryRunFileSystem::replace_file_as_named(const std::string& from, const std::string& to,
                                             std::string*) {
  return rename(from, to, true, true);
}

bool DryRunFileSystem::touch_file(const std::string& path, int64_t seconds) {
  Entry* e = current(path);
  if (e == nullptr) return false;
  e->date = local_time(seconds);
  return true;
}

bool DryRunFileSystem::truncate_file(const std::string& path, uint64_t size) {
  Entry* e = current(path);
  if (e == nullptr) return false;
  // With 100 base bytes and a tail of 30, size 60 drops the tail and 40 base bytes, 110 leaves 10
  // tail bytes, and 150 grows the tail to 50 with NUL bytes.
  if (size <= e->base_size) {
    e->base_size = size;
    e->tail.clear();
  } else {
    e->tail.resize(static_cast<size_t>(size - e->base_size), '\0');
  }
  e->date = wall_clock();
  return true;
}

bool DryRunFileSystem::make_directory(const std::string& path, std::string* error) {
  const Entry* e = held(path);
  const RealFile real = real_file(real_, path);
  // A held entry outweighs the real tree, so a real file deleted in this run does not stand in the
  // way. A directory that already exists counts as success and is not recorded.
  if ((e != nullptr && e->present) || (e == nullptr && real.exists() && !real.directory)) {
    if (error != nullptr) *error = std::strerror(EEXIST);
    return false;
  }
  if (!real.directory && std::find(folders_.begin(), folders_.end(), path) == folders_.end())
    folders_.push_back(path);
  return true;
}

CreateResult DryRunFileSystem::create_new_file(const std::string& path, std::string_view data) {
  const Entry* e = held(path);
  if (e != nullptr ? e->present : real_file(real_, path).exists()) return CreateResult::kExists;
  Entry created;
  created.name = path;  // its exact name, as on disk
  created.tail.assign(data);
  created.date = wall_clock();
  // Replaces the whole entry, including one left by a deleted file, so neither its old name nor
  // its old state survives.
  entries_[ascii_lowered(path)] = std::move(created);
  return CreateResult::kCreated;
}

std::unique_ptr<AppendFile> DryRunFileSystem::open_append(const std::string& path, std::string*) {
  return std::make_unique<Appender>(this, path);
}

std::unique_ptr<FrontCut> DryRunFileSystem::front_cut() {
  return std::make_unique<Cut>(this);
}

// Compares the file's start with `head` and keeps what follows. File "ABCDEF" with head "ABC"
// leaves "DEF"; with head "ABCDEF" nothing is left and the file is removed; with head "ABX" it
// stays as it is.
FrontCut::Result DryRunFileSystem::cut(const std::string& path, const std::string& head) {
  ChunkReader file, front;
  if (!open_chunks(path, &file)) return FrontCut::Result::kUnchanged;
  if (!open_chunks(head, &front)) return FrontCut::Result::kFailed;
  std::string_view f;
  uint64_t head_size = 0;
  for (std::string_view h = front.next(); !h.empty(); h = front.next()) {
    head_size += h.size();
    while (!h.empty()) {
      // The two readers' chunks need not line up: `f` keeps its unread part across the chunks of
      // `head`, and is refilled only when used up.
      if (f.empty() && (f = file.next()).empty()) return FrontCut::Result::kUnchanged;
      const size_t n = std::min(f.size(), h.size());
      if (f.substr(0, n) != h.substr(0, n)) return FrontCut::Result::kUnchanged;
      f.remove_prefix(n);
      h.remove_prefix(n);
    }
  }
  std::string rest(f);
  for (std::string_view chunk = file.next(); !chunk.empty(); chunk = file.next())
    rest.append(chunk);
  // A read error ends the loops just as the end of a file does, so this must come before any
  // change; otherwise a partial rest would replace the file.
  if (front.failed() || file.failed()) return FrontCut::Result::kFailed;
  if (rest.empty())
    return remove_file(path) ? FrontCut::Result::kRemoved : FrontCut::Result::kFailed;
  // An empty head takes nothing away, so the file is not rewritten and keeps its date. An empty
  // file has already been removed above, even with an empty head.
  if (head_size == 0) return FrontCut::Result::kUnchanged;
  write_file(path, rest);
  return FrontCut::Result::kCut;
}

std::vector<HeldChange> DryRunFileSystem::changes() {
  std::vector<HeldChange> out;
  for (const std::string& folder : folders_) {
    HeldChange c;
    c.kind = HeldChange::Kind::kMadeFolder;
    c.name = folder;
    out.push_back(std::move(c));
  }
  for (const auto& [key, e] : entries_) {
    const RealFile real = real_file(real_, e.name);
    HeldChange c;
    c.name = e.name;
    if (!e.present) {
      // A file both made and deleted in this run never was in the real tree, so there is nothing
      // to report.
      if (!real.exists()) continue;
      c.kind = HeldChange::Kind::kDeleted;
    } else if (e.base.empty()) {
      c.kind = HeldChange::Kind::kWritten;
      c.bytes = e.tail;
    } else if (e.base == real.name && real.regular) {
      // A real file of 100 bytes truncated to 60 and then given 5 more has a base of 60 and a tail
      // of 5: it is reported as appended, with `cut` set, `kept` 60 and those 5 bytes.
      const bool cut = e.base_size != real.size;
      if (!cut && e.tail.empty()) {
        if (e.date == real.date) continue;
        c.kind = HeldChange::Kind::kDated;
      } else {
        c.kind = HeldChange::Kind::kAppended;
        c.bytes = e.tail;
        c.cut = cut;
        c.kept = e.base_size;
      }
    } else {
      c.kind = HeldChange::Kind::kCopied;
      c.from = e.base;
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace qm::platform
