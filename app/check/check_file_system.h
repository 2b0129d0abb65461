// How a mount serves what a run needs of it, as far as its type and
// options tell: whether its locks reach a server (NFS without nolock or
// local_lock=, SMB without nobrl, GlusterFS) or stay on this machine, and
// what its client caches beyond what the run asks of it.
#pragma once

#include "app/check/check_report.h"
#include "platform/mount_facts.h"
#include "platform/mount_table.h"

namespace marq::check {

// One line for the mount ("file system /srv/bbs: ..."): its type, source
// and whether its locks reach a server.
void reportMount(Report& r, const platform::MountEntry& mount);

// One line for each client cache the facts show on (platform/mount_facts.h),
// with its fix: a fault where it loses data, else a note.
void reportClientCaches(Report& r, const platform::MountFacts& facts);

}  // namespace marq::check
