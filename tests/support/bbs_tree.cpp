// A throw-away BBS tree for end-to-end tests, and a runner that starts the real binary
// in it with a clean environment and a fixed clock.
#include "support/bbs_tree.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "include/coding.h"
#include "include/records.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/system.h"
#include "run/run.h"

namespace qm::testing {

namespace fs = std::filesystem;

namespace {

// An unset or empty TMPDIR both fall back to /tmp, so base.back() has a character to look at. The
// result ends in '/', which lets callers append a name directly.
std::string temp_base() {
  const char* t = std::getenv("TMPDIR");
  std::string base = (t != nullptr && *t != '\0') ? t : "/tmp";
  if (base.back() != '/') base += '/';
  return base;
}

// Copies `s` into the fixed field at `offset`, keeping room for the NUL when `keep_nul`.
void put_field(std::string* rec, size_t offset, size_t size, std::string_view s, bool keep_nul) {
  // Text that is too long is cut without an error: a 16-byte field takes 15 bytes with keep_nul
  // and 16 without. As many bytes are replaced as are put in, so the record keeps its length, and
  // the rest of the field keeps the NULs it was created with.
  size_t n = std::min(s.size(), keep_nul ? size - 1 : size);
  rec->replace(offset, n, s.substr(0, n));
}

// Folds only A to Z, independent of the locale; bytes above 127 must match exactly.
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Size of a file, 0 when it is missing.
uint64_t size_or_zero(const std::string& path) {
  // An empty path is how callers pass on that find() had no match.
  if (path.empty()) return 0;
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

// A file that cannot be opened gives "", the same as an empty one; read() therefore checks for the
// file first.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The part of a file beyond `before` bytes; the whole file when it shrank meanwhile
// (deleted and written anew by the run).
std::string new_part(const std::string& path, uint64_t before) {
  if (path.empty()) return "";
  std::string all = read_all(path);
  // With `before` at 100, a file now of 130 bytes gives its last 30, one of 40 bytes gives all 40,
  // and one still of 100 gives "".
  if (all.size() < before) return all;
  return all.substr(before);
}

// Makes a temporary file and returns its descriptor; its name goes to *name.
int make_temp_file(const char* stem, std::string* name) {
  std::string templ = temp_base() + stem + "XXXXXX";
  // mkstemp writes the chosen name over the Xs, so it needs a writable, NUL-terminated copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd >= 0) *name = buf.data();
  return fd;
}

}  // namespace

// When the directory cannot be made, root_ stays empty. The destructor, start() and the run
// functions test for that and do nothing, so no run takes place outside a tree.
BbsTree::BbsTree() {
  std::string templ = temp_base() + "quilmark-tree-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << templ << ": " << std::strerror(errno);
    return;
  }
  // The final '/' is required: path() and find() join names to root_ by plain concatenation.
  root_ = std::string(buf.data()) + "/";
  write_config();
  write_networks({{"TESTNET", "NET\\", 1}});
  fs::create_directories(root_ + "NET");
  fs::create_directories(root_ + "GFILES");
}

BbsTree::~BbsTree() {
  if (root_.empty()) return;
  std::error_code ec;
  // What a test took from itself is given back, so everything can go.
  for (const auto& e : fs::recursive_directory_iterator(root_, ec))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

void BbsTree::write_config(std::string_view gfilesdir, std::string_view datadir,
                           std::string_view sysop) {
  // Starting from all NULs ends each string field set below and leaves the other fields zero.
  std::string rec(configrec::kSize, '\0');
  put_field(&rec, configrec::kGfilesdirOffset, configrec::kGfilesdirSize, gfilesdir, true);
  put_field(&rec, configrec::kDatadirOffset, configrec::kDatadirSize, datadir, true);
  put_field(&rec, configrec::kSysopnameOffset, configrec::kSysopnameSize, sysop, true);
  write("CONFIG.DAT", rec);
}

void BbsTree::write_networks(const std::vector<Network>& networks) {
  // Kept for net_dir_for(), which picks the directory to watch from this list; the order matters,
  // since the first network is the default.
  networks_ = networks;
  std::string all;
  for (const Network& n : networks) {
    // Layout as filled here: type at 0, name at 1 to 16, directory at 17 to 85, node number at 86
    // and 87. Name and directory may fill their fields completely, with no NUL at the end.
    std::string rec(net_networks_rec::kSize, '\0');
    rec[0] = 0;  // a WWIV network
    put_field(&rec, 1, 16, n.name, false);
    put_field(&rec, 17, 69, n.dir, false);
    std::string sysnum;
    put_fixed16(&sysnum, n.sysnum);
    rec.replace(86, 2, sysnum);
    all += rec;
  }
  write("DATA/NETWORKS.DAT", all);
}

void BbsTree::write(std::string_view rel, std::string_view bytes) const {
  std::string p = path(rel);
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << p;
}

std::string BbsTree::read(std::string_view rel) const {
  std::string p = path(rel);
  // Checked apart from the reading, because read_all() would give "" for a missing file and the
  // test could not tell it from an empty one.
  if (!fs::is_regular_file(p)) {
    ADD_FAILURE() << "no file " << p;
    return "";
  }
  return read_all(p);
}

bool BbsTree::exists(std::string_view rel) const {
  return fs::exists(path(rel));
}

void BbsTree::remove(std::string_view rel) const {
  std::error_code ec;
  // The error is dropped on purpose of the call: removing a file that is not there does not fail
  // the test.
  fs::remove(path(rel), ec);
}

void BbsTree::set_mtime(std::string_view rel, int64_t seconds) const {
  // The first entry is the access time, the second the modification time; both get the same whole
  // second.
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  if (utimensat(AT_FDCWD, path(rel).c_str(), times, 0) != 0)
    ADD_FAILURE() << "cannot set the time of " << path(rel) << ": " << std::strerror(errno);
}

namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

// Acts once, and only under root. The flag makes spawn() switch user in the child, while the tests
// themselves stay root. Files written later belong to root again, as the ownership is not handed
// over a second time.
void BbsTree::run_as_other_user() {
  if (::geteuid() != 0 || as_other_user_) return;
  as_other_user_ = true;
  std::error_code ec;
  ::chown(root_.c_str(), kNobody, kNobody);
  for (const auto& e : fs::recursive_directory_iterator(root_, ec))
    ::lchown(e.path().c_str(), kNobody, kNobody);
}

void BbsTree::make_unreadable(std::string_view rel) {
  // Must come before the chown below, or the walk over the tree would give the file away again. On
  // a second call it returns early, so files made unreadable before stay that way.
  run_as_other_user();
  const std::string p = path(rel);
  // Root's, with no right for others; or the test's own, with no right at all.
  if (::geteuid() == 0 ? ::chown(p.c_str(), 0, 0) != 0 || ::chmod(p.c_str(), 0600) != 0
                       : ::chmod(p.c_str(), 0) != 0) {
    ADD_FAILURE() << "cannot make " << p << " unreadable: " << std::strerror(errno);
  }
}

bool BbsTree::keep_files(std::string_view rel) {
  if (::geteuid() != 0) return false;
  run_as_other_user();
  const std::string p = path(rel);
  // In a sticky directory an entry can be deleted or renamed only by its owner, the directory's
  // owner or root. Both owners are root here, so the runs cannot delete the present files, while
  // mode 0666 still lets them write to these. Files the runs make are their own and can be
  // deleted.
  bool ok = ::chown(p.c_str(), 0, 0) == 0 && ::chmod(p.c_str(), 01777) == 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(p, ec)) {
    // Anything but a regular file, such as a subdirectory, keeps the owner and mode it has.
    if (!e.is_regular_file()) continue;
    ok = ok && ::chown(e.path().c_str(), 0, 0) == 0 && ::chmod(e.path().c_str(), 0666) == 0;
  }
  if (!ok) ADD_FAILURE() << "cannot keep the files of " << p << ": " << std::strerror(errno);
  return ok;
}

void BbsTree::copy_from(const std::string& source, const std::vector<Network>& networks) {
  std::error_code ec;
  // Removes the entries but not the root itself, so root_ stays valid for the copy.
  for (const auto& e : fs::directory_iterator(root_, ec))
    fs::remove_all(e.path(), ec);
  fs::copy(source, root_, fs::copy_options::recursive, ec);
  if (ec) ADD_FAILURE() << "cannot copy " << source << " to " << root_ << ": " << ec.message();
  // Taken from the caller, not read from the copied NETWORKS.DAT; if the two differ, net_dir_for()
  // watches the wrong directory.
  networks_ = networks;
}

std::string BbsTree::find(std::string_view rel) const {
  std::string found;  // relative, built component by component
  std::string_view rest = rel;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Skips the empty component a doubled slash leaves, as in "NET//SUBS.LST".
    if (part.empty()) continue;
    std::string dir = root_ + found;
    std::string exact = dir + std::string(part);
    std::string match;
    // The exact spelling wins over other matches. Otherwise the directory is scanned and the first
    // name equal but for case is taken; when several differ only in case, the order of the scan
    // decides.
    if (fs::exists(exact)) {
      match = std::string(part);
    } else {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(dir.empty() ? "." : dir, ec)) {
        std::string name = e.path().filename().string();
        if (iequal(name, part)) {
          match = name;
          break;
        }
      }
      if (match.empty()) return "";
    }
    found += match;
    // Added only between components, so "NET/" is found as "NET", without its slash.
    if (!rest.empty()) found += '/';
  }
  return found;
}

std::string BbsTree::net_dir_for(const std::vector<std::string>& args) const {
  // The network the run selects with /N:<name>, else the first one.
  const Network* net = networks_.empty() ? nullptr : &networks_.front();
  for (const std::string& a : args) {
    // The length test asks for at least one character after "/N:". With several such arguments the
    // last one that names a known network counts; an unknown name changes nothing.
    if (a.size() > 3 && a[0] == '/' && (a[1] == 'N' || a[1] == 'n') && a[2] == ':') {
      for (const Network& n : networks_)
        if (iequal(n.name, std::string_view(a).substr(3))) net = &n;
    }
  }
  if (net == nullptr) return "";
  std::string dir = net->dir;
  for (char& c : dir)
    if (c == '\\') c = '/';
  // Drops a drive prefix: "C:NET\" ends up as "NET/", while "C:\NET\" becomes "/NET/" and is
  // turned away by the next test.
  if (dir.size() >= 2 && dir[1] == ':') dir.erase(0, 2);
  if (!dir.empty() && dir[0] == '/') return "";  // outside the tree: not watched
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

int BbsTree::spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   int out_fd, int err_fd) const {
  // Everything the child needs is built before fork.
  std::vector<std::string> argv_s{binary};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  if (full_screen) argv_s.emplace_back("--screen");
  const char* parent_path = std::getenv("PATH");
  std::vector<std::string> env_s{
      std::string("PATH=") + (parent_path != nullptr ? parent_path : "/usr/bin:/bin"), "TZ=UTC",
      "LANG=C", "QUILMARK_CLOCK=" + std::to_string(clock)};
  // Appended, not merged: an entry of `env` does not replace a default of the same name, both are
  // passed on.
  env_s.insert(env_s.end(), env.begin(), env.end());
  // These point into the strings of argv_s and env_s, so neither vector may change from here until
  // execve.
  std::vector<char*> argv, envp;
  for (auto& s : argv_s)
    argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : env_s)
    envp.push_back(s.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    // dup2 gives copies without the close-on-exec flag, so descriptors 0, 1 and 2 survive execve
    // even when the originals, like the one start() opens, do not.
    int in_fd = open("/dev/null", O_RDONLY);
    if (in_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
        chdir(root_.c_str()) != 0)
      _exit(127);
    if (address_space != 0) {
      // Soft and hard limit are equal, so a program without privileges cannot raise its own limit.
      const struct rlimit limit = {address_space, address_space};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    // The order is fixed: setuid gives up root, and after it the groups and the group id could no
    // longer be changed.
    if (as_other_user_ &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(127);
    }
    // execve does not search PATH, and the directory has changed by now, so a relative `binary` is
    // looked up from the root of the tree.
    execve(argv[0], argv.data(), envp.data());
    // Reached when execve fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process, whose pending output would otherwise appear twice. Status 127 is below the
    // range run_with() treats as a crash, so the test sees it as an ordinary status.
    _exit(127);
  }
  if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  return pid;
}

int BbsTree::start(const std::vector<std::string>& args,
                   const std::vector<std::string>& env) const {
  if (root_.empty()) return -1;
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) {
    ADD_FAILURE() << "cannot open /dev/null: " << std::strerror(errno);
    return -1;
  }
  int pid = spawn(args, env, null_fd, null_fd);
  // The child has its own copy from fork, so the parent's can go at once.
  close(null_fd);
  return pid;
}

int BbsTree::wait_for(int pid) {
  int wstatus = 0;
  // A signal arriving during the wait is no failure; the wait starts again.
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "waitpid " << pid << ": " << std::strerror(errno);
      return -1;
    }
  }
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  // A process killed by SIGKILL (9) gives 137, one ended by SIGABRT (6) gives 134.
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return -1;
}

RunResult BbsTree::run(const std::vector<std::string>& args,
                       const std::vector<std::string>& env) const {
  return run_with(args, env, false);
}

RunResult BbsTree::run_on_terminal(const std::vector<std::string>& args,
                                   const std::vector<std::string>& env) const {
  return run_with(args, env, true);
}

// Everything the program writes to the terminal `master` is the pseudo-terminal of, until
// the last descriptor of its other side is closed.
std::string BbsTree::read_terminal(int master) {
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program and its descriptors are gone
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

RunResult BbsTree::run_with(const std::vector<std::string>& args,
                            const std::vector<std::string>& env, bool terminal) const {
  RunResult result;
  if (root_.empty()) return result;

  // Has to happen before the program starts: collect() finds what the run added by comparing with
  // these names and sizes.
  const Before before = look_before(args);

  if (terminal) {
    int master = -1, slave = -1;
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return result;
    }
    // Keeps the program from inheriting the controlling side of its own terminal.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    pid_t pid = spawn(args, env, slave, slave);
    // While this process held the slave side open, read_terminal() would not see the end of the
    // output.
    close(slave);
    // Read before waiting: a terminal buffers only a limited amount, and a program blocked on a
    // full one would not exit.
    result.screen = read_terminal(master);
    close(master);
    if (pid >= 0) result.status = wait_for(pid);
  } else {
    // Files need no reader while the program runs, so here the wait can come first, however much
    // it writes.
    std::string out_name, err_name;
    int out_fd = make_temp_file("quilmark-out-", &out_name);
    int err_fd = make_temp_file("quilmark-err-", &err_name);
    if (out_fd < 0 || err_fd < 0) {
      ADD_FAILURE() << "cannot make a temporary file: " << std::strerror(errno);
      if (out_fd >= 0) close(out_fd), unlink(out_name.c_str());
      if (err_fd >= 0) close(err_fd), unlink(err_name.c_str());
      return result;
    }
    pid_t pid = spawn(args, env, out_fd, err_fd);
    close(out_fd);
    close(err_fd);
    if (pid >= 0) result.status = wait_for(pid);
    result.screen = read_all(out_name);
    result.errors = read_all(err_name);
    unlink(out_name.c_str());
    unlink(err_name.c_str());
  }

  // A sanitizer report or a crash is a fault whatever the test expects.
  const std::string& errors = terminal ? result.screen : result.errors;
  // The text is searched as well as the status, since a sanitizer can print "runtime error:" and
  // let the program go on to exit with 0.
  if (result.status > 128 || errors.find("Sanitizer") != std::string::npos ||
      errors.find("runtime error:") != std::string::npos)
    ADD_FAILURE() << binary << " crashed or reported a fault (status " << result.status << "):\n"
                  << errors;

  collect(before, &result);
  return result;
}

BbsTree::Before BbsTree::look_before(const std::vector<std::string>& args) const {
  // What the run will add to: the log (any case) and the selected network's P100.NET.
  Before b;
  // The name is kept along with the size, so that collect() can tell whether it finds the same
  // file afterwards.
  b.log = find("QUILMARK.LOG");
  b.log_size = size_or_zero(b.log.empty() ? "" : path(b.log));
  b.net = net_dir_for(args);
  b.p100 = find(b.net + "P100.NET");
  b.p100_size = size_or_zero(b.p100.empty() ? "" : path(b.p100));
  return b;
}

void BbsTree::collect(const Before& before, RunResult* out) const {
  RunResult& result = *out;
  std::string log_after = find("QUILMARK.LOG");
  // The old size counts only if the name is unchanged. A log that did not exist before had the
  // name "", so all of the new file belongs to this run.
  std::string log_text = new_part(log_after.empty() ? "" : path(log_after),
                                  log_after == before.log ? before.log_size : 0);
  size_t start = 0;
  while (start < log_text.size()) {
    size_t end = log_text.find("\r\n", start);
    // A last piece without CR LF is kept as a line: "A\r\nB" gives "A" and "B". A final CR LF adds
    // no empty line, but blank lines in between are kept.
    if (end == std::string::npos) {
      result.log_lines.push_back(log_text.substr(start));
      break;
    }
    result.log_lines.push_back(log_text.substr(start, end - start));
    start = end + 2;
  }

  std::string p100_after = find(before.net + "P100.NET");
  result.p100 = new_part(p100_after.empty() ? "" : path(p100_after),
                         p100_after == before.p100 ? before.p100_size : 0);
  // A run that added nothing leaves `packets` empty and is not decoded.
  if (!result.p100.empty()) {
    std::string error;
    if (!decode_packets(result.p100, &result.packets, &error))
      ADD_FAILURE() << "the packets of this run do not decode: " << error;
  }
}

// Runs without a child process, so `binary`, `full_screen`, `address_space` and the change of user
// have no effect here; a test that wants "--screen" passes it in `args`.
RunResult BbsTree::run_in_process(const std::vector<std::string>& args, platform::FileSystem& fs,
                                  uint32_t free_memory) const {
  RunResult result;
  if (root_.empty()) return result;
  const Before before = look_before(args);
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(root_);
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  platform::set_console_utf8(false);  // LANG=C, as for the program
  platform::System system;
  system.set_fixed_clock(clock);
  system.set_fixed_free_memory(free_memory);
  platform::SystemCommandRunner programs;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  result.status = run_quilmark(args, {"PATH=/usr/bin:/bin", "TZ=UTC"}, {fs, system, programs});
  // Comes before the captured text is fetched, so that output still pending in the console counts
  // as this run's.
  platform::console_flush();
  result.screen = ::testing::internal::GetCapturedStdout();
  result.errors = ::testing::internal::GetCapturedStderr();
  platform::reset_console_utf8();
  // Restored before collect(), which then resolves root_ from the same directory as look_before()
  // did, even if TMPDIR is a relative path.
  std::filesystem::current_path(cwd);
  collect(before, &result);
  return result;
}

int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second) {
  // Days from 1970-01-01 of a proleptic Gregorian date, with years starting in March.
  int64_t y = year - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too, so yoe stays within 0 to 399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Days since 1 March. For 20 December the month index is 9: (153 * 9 + 2) / 5 = 275, plus 19
  // makes 294.
  int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 is the count from 1 March of year 0 to 1970-01-01. For
  // 2026-12-20, era is 5 and doe 9790, so days is 20807; with 12:00:00 that gives 1797768000, the
  // default of `clock`.
  int64_t days = era * 146097 + doe - 719468;
  // Times are not range-checked but carry over: hour 24 is midnight of the next day.
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace qm::testing
