// A stand-in for the network software's network2, which appends each host's reply to the
// ping to SUBS.INF as it arrives: a thread that appends one reply line after another to
// <dir>subs.inf, each with one write, holding network2.bsy around each write when it
// honours the semaphore (and waiting while anyone else holds it), or ignoring it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace qm::testing {

class ReplyWriter {
 public:
  ReplyWriter(std::string dir, bool honour, std::chrono::microseconds pause)
      : dir_(std::move(dir)), honour_(honour), pause_(pause), thread_([this] { loop(); }) {}
  ~ReplyWriter() { stop(); }
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

  // The sub type of reply n: "R00012".
  static std::string type(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "R%05d", n);
    return text;
  }
  // Every byte appended, in order, once stopped; the replies appended so far.
  const std::string& written() const { return written_; }
  int lines() const { return lines_; }

 private:
  void loop() {
    const std::string bsy = dir_ + "network2.bsy", subs = dir_ + "subs.inf";
    while (!done_) {
      std::this_thread::sleep_for(pause_);
      if (honour_) {
        const int held = ::open(bsy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (held < 0) continue;
        ::close(held);
      }
      const int n = lines_;
      const std::string line = type(n) + "      5 R     Reply " + std::to_string(n) + "~2\r\n";
      const int fd = ::open(subs.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
      const bool ok =
          fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      if (fd >= 0) ::close(fd);
      if (honour_) ::unlink(bsy.c_str());
      if (!ok) {
        ADD_FAILURE() << "the stand-in could not append to " << subs;
        return;
      }
      written_ += line;
      ++lines_;
    }
  }

  std::string dir_;
  bool honour_;
  std::chrono::microseconds pause_;
  std::atomic<bool> done_{false};
  std::string written_;
  std::atomic<int> lines_{0};
  std::thread thread_;
};

}  // namespace qm::testing
