// Reading the files of an include list ahead.  The list's names are dealt
// with in order: the main thread takes them one by one (the `front`), and
// the thread claims the names after the front, one at a time, up to a
// window ahead of it.  The main thread never waits for the thread: a name
// the thread has not read yet, the main thread reads itself, so a thread
// held up by a busy machine costs the main thread nothing.  The thread
// never claims the name the main thread needs next.
#include "read/read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "read/reader_state.h"
#include "support/file_system_changes.h"
#include "support/host/background_reading.h"

namespace {

// Shorter lists are read as before: starting a thread costs about as much
// as reading a few files.
constexpr size_t shortest_list = 8;
// Files and bytes of text read and not yet taken, at most: a list of large
// makefiles must not be held in memory all at once.  A thread that filled
// either sleeps until half of it was taken, so that it is woken seldom.
constexpr size_t window = 256;
constexpr size_t most_bytes = size_t{8} << 20;

enum slot_state { slot_free, slot_reading, slot_ready };

struct read_ahead_slot {
  size_t index = 0;  // the name it holds, while not free
  slot_state state = slot_free;
  bool read = false;  // the text and status of a regular file read whole
  text_room text;
  open_file_status status;
};

struct read_ahead_state {
  std::mutex lock;
  std::condition_variable room;  // the thread waits here for the front
  std::thread thread;
  std::vector<const char *> names;
  read_ahead_slot slots[window];
  // Guarded by `lock`: the next name the main thread asks for, the next
  // the thread may claim, the bytes of text read for names from the front
  // on, whether the thread sleeps for want of room, and whether it is to
  // stop.
  size_t front = 0;
  size_t next_claim = 0;
  size_t bytes_ahead = 0;
  bool sleeping = false;
  bool stopping = false;
  // The main thread's alone.
  bool running = false;
  unsigned long changes_at_start = 0;
};

// Made on the first long list and never destroyed, so that the thread can
// never outlive what it works on.
read_ahead_state *ahead = nullptr;

// Grows the room to hold `size` bytes, dropping its text; false when memory
// ran out.
bool make_room(text_room *room, size_t size) {
  room->used = 0;
  if (room->size >= size) return true;
  free(room->start);
  room->start = static_cast<char *>(malloc(size));
  room->size = room->start ? size : 0;
  return room->start != nullptr;
}

// Opens, examines and reads one file the way the main thread does, but
// gives up on anything other than a plain success instead of reporting it.
void fill(read_ahead_slot *slot, const char *name) {
  slot->read = false;
  int descriptor = open_regular_file(name);
  if (descriptor < 0) return;
  slot->status = read_open_file_status(descriptor);
  if (slot->status.regular && make_room(&slot->text, slot->status.size + 2))
    slot->read =
        read_whole_text(descriptor, slot->status, &slot->text, realloc);
  close(descriptor);
}

// The next name the thread may claim; the count of names when it is done.
size_t next_claim(size_t count) {
  size_t claim = std::max(ahead->next_claim, ahead->front + 1);
  return std::min(claim, count);
}

// Whether the text read ahead fills the window or the bytes allowed, or,
// with `half`, half of them.
bool full(size_t claim, bool half) {
  const size_t divisor = half ? 2 : 1;
  return claim >= ahead->front + window / divisor ||
         ahead->bytes_ahead >= most_bytes / divisor;
}

// The thread's body: claims and reads names until the list ends or it is
// told to stop.
void read_list() {
  std::unique_lock<std::mutex> hold(ahead->lock);
  const size_t count = ahead->names.size();
  for (;;) {
    size_t claim = next_claim(count);
    if (!ahead->stopping && claim < count && full(claim, false)) {
      ahead->sleeping = true;
      ahead->room.wait(hold, [&] {
        return ahead->stopping || !full(next_claim(count), true);
      });
      ahead->sleeping = false;
      claim = next_claim(count);
    }
    if (ahead->stopping || claim >= count) return;
    read_ahead_slot *slot = &ahead->slots[claim % window];
    slot->index = claim;
    slot->state = slot_reading;
    ahead->next_claim = claim + 1;
    hold.unlock();
    fill(slot, ahead->names[claim]);
    hold.lock();
    slot->state = slot_ready;
    // A name the main thread passed while it was being read is not held.
    if (slot->read && claim >= ahead->front)
      ahead->bytes_ahead += slot->text.used;
  }
}

// Hands the slot's text over and gives the slot a buffer set aside by an
// earlier makefile for its next file.
void hand_over(read_ahead_slot *slot, text_room *text,
               open_file_status *status) {
  *text = slot->text;
  *status = slot->status;
  slot->text = text_room{};
  if (reader.spare_count > 0) {
    const reader_state::spare_buffer &spare =
        reader.spare_buffers[--reader.spare_count];
    slot->text = text_room{spare.start, spare.size, 0};
  }
}

}  // namespace

bool start_reading_ahead(const char *const *names, size_t count) {
  // A thread that cannot run beside the main thread would only add work.
  if (count < shortest_list || reader.database_complete ||
      (ahead && ahead->running) || std::thread::hardware_concurrency() < 2)
    return false;
  if (!ahead) {
    ahead = new read_ahead_state;
    // Every way out of the program passes here, including a fatal error in
    // a makefile of the list.
    std::atexit(stop_reading_ahead);
  }
  ahead->names.assign(names, names + count);
  ahead->front = ahead->next_claim = ahead->bytes_ahead = 0;
  ahead->sleeping = ahead->stopping = false;
  for (read_ahead_slot &slot : ahead->slots) slot.state = slot_free;
  ahead->changes_at_start = file_system_changes();
  ahead->thread = start_signal_free_thread(read_list);
  ahead->running = ahead->thread.joinable();
  return ahead->running;
}

bool take_read_ahead(const char *name, text_room *text,
                     open_file_status *status) {
  if (!ahead || !ahead->running || ahead->front >= ahead->names.size() ||
      ahead->names[ahead->front] != name)
    return false;
  // A child, a recipe or a written file may have changed what was read.
  if (file_system_changes() != ahead->changes_at_start) {
    stop_reading_ahead();
    return false;
  }
  std::unique_lock<std::mutex> hold(ahead->lock);
  const size_t index = ahead->front++;
  read_ahead_slot *slot = &ahead->slots[index % window];
  const bool ready = slot->index == index && slot->state == slot_ready;
  const bool taken = ready && slot->read;
  if (taken) {
    ahead->bytes_ahead -= slot->text.used;
    hand_over(slot, text, status);
  }
  if (ready) slot->state = slot_free;
  const bool wake =
      ahead->sleeping && !full(next_claim(ahead->names.size()), true);
  hold.unlock();
  if (wake) ahead->room.notify_one();
  return taken;
}

void stop_reading_ahead() {
  if (!ahead || !ahead->running) return;
  {
    std::lock_guard<std::mutex> hold(ahead->lock);
    ahead->stopping = true;
  }
  ahead->room.notify_one();
  ahead->thread.join();
  ahead->running = false;
  for (read_ahead_slot &slot : ahead->slots) {
    free(slot.text.start);
    slot.text = text_room{};
  }
}
