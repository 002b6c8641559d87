#pragma once
// Names by which the deliverables find each other at run time.

namespace kavulo {

// The configuration program's per-user single-instance lock. It is held for the program's whole
// life; the restore daemon restores the mouse once nobody holds it.
inline constexpr char kProgramInstanceLockName[] = "Motailor_Mutex_dovra";

}  // namespace kavulo
