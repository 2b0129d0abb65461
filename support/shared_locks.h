// Every lock that the nodes of the BBS share, in one place: the file, the
// range, who takes it, for how long, and how long a node waits for it.
//
//   file                 range   taken by            held for                      waits
//   tag store data file  whole   UserTagStore::open  the loads and the save of one  9.5 s
//   (vxm_usr.bbs)                to close            use (an index read, a slot
//                                (app/user_tag_      and an entry written, made
//                                store.cpp; also     durable); marq-tags: one
//                                marq-tags)          user, a whole-store walk, or
//                                                    an import's users for up to
//                                                    2 s, then 0.6 s free
//   an area's TXT file   whole   appendDescription-  the description copied, the   10 s
//   (FDBn.TXT)                   Line (app/descrip-  IDX and HDR pointed at it,
//                                tion_tagging.cpp)   each made durable
//   a rewrite's temp-    whole   replaceFile,        from its making to its         never: a held lock
//   orary file                   PreparedRewrite     rename                         is a live rewrite,
//                                                                                   whose file is left
//
// The first two are open-file-description locks taken by a RegionLock
// (support/region_lock.h): a node that finds one held waits in the kernel
// for it (platform/lock_wait.h), so it passes to the next waiter the
// moment it is given back, and the wait ends at the time below, counted
// from the first attempt. The last is a classic process lock (F_SETLK)
// that nothing waits for (support/replace_file.h).
//
// No file is locked while another is being locked, so there is no order
// to keep. USERON.BBS takes no lock: each node writes only its own record,
// and open-or-create never empties a file another node has just made.
#pragma once

namespace marq {

// The tag store's lock (and lockRegionRetry's bound): the 19 pauses of
// 500 ms of DOS's retry, but counted from the first attempt.
inline constexpr int kTagStoreWaitMs = 9500;
// An area's TXT file, while a tagging appends to a description.
inline constexpr int kTextFileWaitMs = 10000;

}  // namespace marq
