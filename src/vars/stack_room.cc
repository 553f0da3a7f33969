// The stack budget of nested reading and expansion.
#include "vars/stack_room.h"

#include <cstddef>
#include <cstdint>

#include "output/messages.h"
#include "support/host/stack_size.h"

namespace {

constexpr size_t max_stack_budget = size_t{6} << 20;

struct stack_room_state {
  uintptr_t shallowest;  // the highest address a check was made from
  size_t budget;         // 0 until the first check
};

stack_room_state room;

// The stack in use below the shallowest point seen so far.
size_t stack_in_use() {
  char marker;
  const uintptr_t here = reinterpret_cast<uintptr_t>(&marker);
  if (room.budget == 0) {
    const size_t three_quarters = host_stack_size() / 4 * 3;
    room.budget =
        three_quarters < max_stack_budget ? three_quarters : max_stack_budget;
    room.shallowest = here;
  }
  // The stack grows towards lower addresses on every host this program is
  // built for.
  if (here >= room.shallowest) {
    room.shallowest = here;
    return 0;
  }
  return room.shallowest - here;
}

}  // namespace

void check_stack_room_for_expansion(const makefile_location *where) {
  if (stack_in_use() > room.budget)
    fatal(where, "references nested too deeply, more than the stack allows");
}

void check_stack_room_for_reading(const makefile_location *where,
                                  const char *directive) {
  if (stack_in_use() > room.budget / 16 * 15)
    fatal(where,
          "'%s' nested too deeply, more than the stack allows (recursion "
          "without end?)",
          directive);
}
