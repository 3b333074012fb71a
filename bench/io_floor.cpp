// The I/O floor of a run: started like the run, in a copy of the same tree, it does only
// the file work the job cannot avoid, with the least system calls for each piece:
//   quilmark-io-floor OP...
//   -d DIR              read the directory once (names are matched whatever their case)
//   -r FILE             read the file whole
//   -w FILE SIZE N      write SIZE bytes as the file's whole content, in N writes
//   -a FILE SIZE N      append SIZE bytes in N writes (one a log line; one for all packets)
//   -m FROM TO          rename
//   -x FILE             delete
// Operations run in the order given; the bytes written are filler derived from those read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool fail(const char* what, const char* path) {
  std::fprintf(stderr, "quilmark-io-floor: %s %s: %s\n", what, path, std::strerror(errno));
  return false;
}

bool read_dir(const char* path, unsigned& sum) {
  DIR* d = ::opendir(path);
  if (!d) return fail("cannot read directory", path);
  while (const struct dirent* e = ::readdir(d))
    sum += static_cast<unsigned char>(e->d_name[0]);
  ::closedir(d);
  return true;
}

bool read_file(const char* path, unsigned& sum) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return fail("cannot open", path);
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail("cannot stat", path);
  std::vector<unsigned char> buf(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  while (got < static_cast<size_t>(st.st_size)) {
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0) return fail("cannot read", path);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > 0) sum += buf[got - 1];
  ::close(fd);
  return true;
}

bool write_file(const char* path, long size, long writes, int mode, unsigned sum) {
  int fd = ::open(path, O_WRONLY | O_CREAT | mode, 0644);
  if (fd < 0) return fail("cannot open", path);
  if (writes < 1) writes = 1;
  std::vector<char> data(static_cast<size_t>(size), static_cast<char>(sum));
  const long piece = size / writes;
  long done = 0;
  for (long k = 0; k < writes; ++k) {
    const long len = k + 1 == writes ? size - done : piece;
    if (::write(fd, data.data() + done, static_cast<size_t>(len)) != len)
      return fail("cannot write", path);
    done += len;
  }
  if (::close(fd) != 0) return fail("cannot close", path);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned sum = 0;  // mixes what was read into what is written, so no read can be dropped
  for (int i = 1; i < argc; ++i) {
    const std::string op = argv[i];
    auto args = [&](int count) {
      if (i + count >= argc) {
        std::fprintf(stderr, "quilmark-io-floor: %s needs %d arguments\n", op.c_str(), count);
        std::exit(64);
      }
      char** first = argv + i + 1;
      i += count;
      return first;
    };
    bool ok = false;
    if (op == "-d") {
      ok = read_dir(args(1)[0], sum);
    } else if (op == "-r") {
      ok = read_file(args(1)[0], sum);
    } else if (op == "-w" || op == "-a") {
      char** a = args(3);
      ok = write_file(a[0], std::atol(a[1]), std::atol(a[2]), op == "-w" ? O_TRUNC : O_APPEND, sum);
    } else if (op == "-m") {
      char** a = args(2);
      ok = ::rename(a[0], a[1]) == 0 || fail("cannot rename", a[0]);
    } else if (op == "-x") {
      const char* path = args(1)[0];
      ok = ::unlink(path) == 0 || fail("cannot delete", path);
    } else {
      std::fprintf(stderr,
                   "usage: quilmark-io-floor [-d DIR] [-r FILE] [-w|-a FILE SIZE N] "
                   "[-m FROM TO] [-x FILE]...\n");
      return 64;
    }
    if (!ok) return 1;
  }
  return 0;
}
