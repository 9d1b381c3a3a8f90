#pragma once
// A launcher program run to its end as a child, in a fresh home of its own (fresh_home.h),
// removed afterwards.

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
