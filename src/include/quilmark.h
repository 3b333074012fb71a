// Program-wide constants: the version, the table limits and the fault bits.
#pragma once

#include <cstdint>

namespace qm {

inline constexpr const char kVersion[] = "4.40";

inline constexpr int kMaxNodes = 4000;
inline constexpr int kMaxRecords = 5000;
inline constexpr int kMaxListFiles = 256;  // SUBS.1 .. SUBS.256
inline constexpr int kMaxLogText = 160;    // a log message is cut here
inline constexpr int kMaxSsmText = 80;     // a one-node SSM is cut here

// Fault bits, shared by a record's `reject` field and the option masks.
inline constexpr uint32_t kFaultInvalidNode = 1;
inline constexpr uint32_t kFaultDupType = 2;
inline constexpr uint32_t kFaultDupDesc = 4;
inline constexpr uint32_t kFaultNoDesc = 8;
inline constexpr uint32_t kFaultVulgar = 16;
inline constexpr uint32_t kFaultCategory = 32;

// Errorlevels.
inline constexpr int kExitOk = 0;
inline constexpr int kExitConfig = 3;
inline constexpr int kExitNoSubsInf = 4;
inline constexpr int kExitHelp = 5;
inline constexpr int kExitNoNodes = 6;
inline constexpr int kExitMemory = 7;
inline constexpr int kExitHeldBack = 8;  // an update that would drop most of the list

}  // namespace qm
