// Entry point of quilmark.
#include "platform/system.h"
#include "run/run_sequence.h"

int main(int argc, char** argv, char** env) {
  qm::platform::tune_allocator();
  qm::run_quilmark(argc, argv, env);
}
