// The screens (stub, being written).
#include "console/screen.h"

namespace qm {

void display() {}
void pr_help() {}
void prt(int, int, int, int, const char*, ...) {}
void status(std::string_view) {}
void clear_screen() {}

}  // namespace qm
