// The commit of an update run: the rotation and the hand-over of its packets happen
// together or not at all, and a run stopped between them is completed by the next one.
#pragma once

#include "include/configuration.h"
#include "include/run_io.h"
#include "include/tables.h"
#include "listing/list_files.h"
#include "netout/messenger.h"
#include "netout/outbox.h"
#include "netout/semaphore.h"

namespace qm {

// Takes network2.bsy in the network directory, so that the network software appends
// nothing to SUBS.INF while the run reads it and, on an update, moves it. False when it
// stays busy or cannot be written (logged; the cause told to `summary`): the run must end
// before it changes anything.
bool hold_subs_inf(const Config& config, HeldSemaphore* semaphore, RunSummary* summary);

// Rotates the files and hands over every packet gathered for the network, the update's
// own (the ping, the lists, and the announcement when `announce`) when `built_in`; the lists
// `written` holds are moved into their packets, SUB_.INF and VSUB_.INF take the bytes `read` says
// the records came from. False when it rolled back (logged): nothing was rotated or sent, and the
// run must end with errorlevel 3.
bool commit_update(const RunIo& io, const Config& config, const SubsInfBytes& read, Messenger* m,
                   ListFiles* written, bool built_in, bool announce);

// Completes an update that an earlier run recorded but did not finish (logged), or
// drops one that had not reached its hand-over; SUBS.INF is moved holding `subs_semaphore`
// (network2.bsy), which it lets go again. False when it cannot be done now (the network
// software is busy, or a write failed; logged): the run must then end.
bool complete_interrupted_update(const RunIo& io, const Config& config, Outbox* outbox,
                                 RunSummary* summary, HeldSemaphore* subs_semaphore);

}  // namespace qm
