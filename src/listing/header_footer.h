// The header and the footer of SUBS_.LST.
#pragma once

namespace qm {

void header();
void footer();

}  // namespace qm
