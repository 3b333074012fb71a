// What a run's steps reach the world through: the file system, the clock and free
// memory, the programs it starts, the log and the screen. The run makes each of them once and hands
// this down; a test makes its own.
#pragma once

namespace qm {

class Log;
class Screen;
namespace platform {
class CommandRunner;
class FileSystem;
class System;
}  // namespace platform

struct RunIo {
  platform::FileSystem& fs;
  platform::System& system;
  platform::CommandRunner& programs;
  Log& log;
  Screen& screen;
};

}  // namespace qm
