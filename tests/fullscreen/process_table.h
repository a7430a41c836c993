// What /proc says of the test's processes and their children: who a process's
// children are, zombies among them, how its signals stand and which
// descriptors it holds.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel::fullscreen {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = '?';  // 'Z' for a zombie: ended, not yet reaped
  std::string name;  // the command name, cut at 15 characters by the kernel
};

// The process `pid`, or nothing once it has gone (ended and reaped).
std::optional<ProcessEntry> ProcessOf(pid_t pid);

// The children of `parent`, zombies among them.
std::vector<ProcessEntry> ChildrenOf(pid_t parent);

// Whether `pid` is no child of `parent` any more: gone, or (its number taken
// again) someone else's. A zombie is still a child.
bool Reaped(pid_t pid, pid_t parent);

// A field of /proc/PID/status ("SigBlk", "SigIgn"), as written there; nothing
// when there is no such process or field.
std::optional<std::string> StatusField(pid_t pid, std::string_view field);

// The mask of the given signals as /proc/PID/status writes it: 16 hexadecimal
// digits.
std::string SignalMaskText(std::initializer_list<int> signals);

// The open descriptors of `pid`, each with what it refers to ("/dev/null",
// "socket:[123]").
std::map<int, std::string> OpenDescriptors(pid_t pid);

}  // namespace ombrel::fullscreen
