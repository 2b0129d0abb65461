// How a mount serves what a run needs of it, as far as its type and
// options tell: whether its locks reach a server (NFS without nolock or
// local_lock=, SMB without nobrl, GlusterFS) or stay on this machine, and
// what its client caches beyond what the run asks of it.
#pragma once

#include "app/check/check_report.h"
#include "platform/mount_table.h"

namespace marq::check {

// One line for the mount ("file system /srv/bbs: ..."), and one for each
// cache of its client the check knows of.
void reportMount(Report& r, const platform::MountEntry& mount);

}  // namespace marq::check
