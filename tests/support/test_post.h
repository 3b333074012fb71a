// The packets a test makes: one outbox and one messenger over the shared state values,
// emptied by each fixture, so that a test hands over and reads only its own packets.
#pragma once

#include "include/run_summary.h"
#include "netout/outbox.h"
#include "netout/ssm.h"
#include "support/shared_state.h"

namespace qm {

struct TestPost {
  RunSummary summary;
  Outbox outbox{&summary};
  Messenger messenger{g_config, g_tables, &outbox, &summary};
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
  TestPost& post = test_post();
  post.summary = RunSummary{};
  post.outbox = Outbox(&post.summary);
}

}  // namespace qm
