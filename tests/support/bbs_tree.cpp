// A throw-away BBS tree for end-to-end tests (stub, being written).
#include "support/bbs_tree.h"
