// The sysop's editor of the caller's user record, and the security-level
// key. Both work on the local screen only and change doorState()
// .callerRecord (and, for the time left, timeLeft and creditedMinutes) in
// place; the changes reach the BBS when the door writes EXITINFO.BBS. The
// application installs them as the door's userEditor and changeSecurity
// hooks (Alt-E and Alt-S).
#pragma once

#include <cstdint>
#include <string_view>

namespace marq {

// The full-screen editor: the caller is told (language text 72) and sees
// nothing else of it; the sysop moves between the fields with the arrow
// keys, changes one with Enter (a setting also with the space bar) and
// leaves with Esc. The covered screen is the caller of this one's to save
// and restore.
void editCallerRecord();

// "New security: " on the status line's rows and the number editor on the
// caller's level; the status line drawn again afterwards. Nothing while no
// caller record is loaded.
void changeSecurity();

// The password checksum of a typed password (that of its upper-cased
// text), without leaving an upper-cased copy behind.
std::uint32_t passwordCrc(std::string_view password);

}  // namespace marq
