#include "support/text_set.h"

#include <cstring>

#include "support/hash_table.h"

namespace {

uint32_t hash_of(std::string_view text) {
  return string_hash_primary_n(text.data(), text.size());
}

uint32_t offset_part(uint64_t slot) { return static_cast<uint32_t>(slot); }
uint32_t hash_part(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }

}  // namespace

bool text_set::holds(uint64_t slot, std::string_view text,
                     uint32_t hash) const {
  if (hash_part(slot) != hash) return false;
  const char *stored = pool_.data() + (offset_part(slot) - 1);
  // strncmp stops at the stored NUL, so a shorter text is never read past.
  return std::strncmp(stored, text.data(), text.size()) == 0 &&
         stored[text.size()] == '\0';
}

size_t text_set::find(std::string_view text, uint32_t hash) const {
  size_t mask = slots_.size() - 1;
  size_t index = hash & mask;
  // Linear probing: the table is at most three quarters full.
  while (slots_[index] != 0 && !holds(slots_[index], text, hash))
    index = (index + 1) & mask;
  return index;
}

void text_set::grow() {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
  size_t mask = slots_.size() - 1;
  for (uint64_t slot : old) {
    if (slot == 0) continue;
    size_t index = hash_part(slot) & mask;
    while (slots_[index] != 0) index = (index + 1) & mask;
    slots_[index] = slot;
  }
}

bool text_set::insert(std::string_view text) {
  if ((count_ + 1) * 4 > slots_.size() * 3) grow();
  uint32_t hash = hash_of(text);
  size_t index = find(text, hash);
  if (slots_[index] != 0) return false;
  slots_[index] = uint64_t{hash} << 32 | (pool_.size() + 1);
  pool_.append(text);
  pool_ += '\0';
  ++count_;
  return true;
}

bool text_set::contains(std::string_view text) const {
  return !slots_.empty() && slots_[find(text, hash_of(text))] != 0;
}
