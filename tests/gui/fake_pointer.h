#pragma once
// Real pointer input through the X server's test extension, as a user's mouse gives it.

namespace veldrin::testing {

struct FakePointer {
  void move_to(int x, int y);  // root coordinates
  void button(bool down);      // the primary button
};

}  // namespace veldrin::testing
