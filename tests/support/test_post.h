// The packets a test makes: one outbox and one messenger over the shared state values,
// emptied by each fixture, so that a test hands over and reads only its own packets.
#pragma once

#include "include/globals.h"
#include "include/run_summary.h"
#include "netout/outbox.h"
#include "netout/ssm.h"

namespace qm {

struct TestPost {
  Outbox outbox{&run_summary()};
  Messenger messenger{g_config, g_tables, &outbox, &run_summary()};
};

inline TestPost& test_post() {
  static TestPost post;
  return post;
}

inline Messenger& test_messenger() {
  return test_post().messenger;
}

inline Outbox& test_outbox() {
  return test_post().outbox;
}

// Drops whatever an earlier test left gathered.
inline void reset_test_post() {
  test_post().outbox = Outbox(&run_summary());
}

}  // namespace qm
