// The I/O floor of a run: reads every given input file whole and writes files of the
// given sizes, the least any program must do to turn those inputs into those outputs.
//   quilmark-io-floor OUT_DIR SIZE... -- INPUT...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quilmark-io-floor OUT_DIR SIZE... -- INPUT...\n");
    return 64;
  }
  std::string out_dir = argv[1];
  std::vector<long> sizes;
  int i = 2;
  for (; i < argc && std::string(argv[i]) != "--"; ++i)
    sizes.push_back(std::atol(argv[i]));
  unsigned long sum = 0;
  std::vector<char> buf(1 << 16);
  for (++i; i < argc; ++i) {
    FILE* f = std::fopen(argv[i], "rb");
    if (!f) continue;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
      sum += static_cast<unsigned char>(buf[n - 1]);
    std::fclose(f);
  }
  for (size_t k = 0; k < sizes.size(); ++k) {
    std::string path = out_dir + "/out" + std::to_string(k);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::vector<char> data(static_cast<size_t>(sizes[k]), static_cast<char>(sum));
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  return 0;
}
