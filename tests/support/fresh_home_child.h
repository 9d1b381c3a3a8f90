#pragma once
// A launcher program run to its end as a child, in a home of its own: HOME and the XDG data,
// cache and config folders point at one fresh temporary folder, removed afterwards, so a
// start never touches the real home.

#include <initializer_list>
#include <string>

namespace veldrin::testing {

struct ChildExit {
  int status = -1;  // the exit status; -1 when it did not start or did not exit normally
  std::string err;  // its standard error; its standard output is dropped
};

// Runs program without arguments, and without the variables named in unset.
ChildExit run_in_fresh_home(const char* program, std::initializer_list<const char*> unset = {});

}  // namespace veldrin::testing
