// Entry point of quilmark.
#include "run/run_sequence.h"

int main(int argc, char** argv, char** env) {
  qm::run_quilmark(argc, argv, env);
}
