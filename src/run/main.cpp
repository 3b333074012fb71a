// Entry point of quilmark.
#include "platform/system.h"
#include "run/run_sequence.h"

int main(int argc, char** argv, char** env) {
  qm::platform::tune_allocator();
  // The one place the process ends, with the run's errorlevel.
  qm::platform::exit_process(qm::run_quilmark(argc, argv, env));
}
