#include "support/text_set.h"

#include <cstring>

#include "support/hash_table.h"

bool text_set::holds(uint32_t entry, std::string_view text) const {
  const char *stored = pool_.data() + (entry - 1);
  // strncmp stops at the stored NUL, so a shorter text is never read past.
  return std::strncmp(stored, text.data(), text.size()) == 0 &&
         stored[text.size()] == '\0';
}

size_t text_set::find(std::string_view text) const {
  size_t mask = slots_.size() - 1;
  size_t index = string_hash_primary_n(text.data(), text.size()) & mask;
  // Linear probing: the table is at most three quarters full.
  while (slots_[index] != 0 && !holds(slots_[index], text))
    index = (index + 1) & mask;
  return index;
}

void text_set::grow() {
  std::vector<uint32_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
  for (uint32_t entry : old)
    if (entry != 0)
      slots_[find(std::string_view(pool_.data() + (entry - 1)))] = entry;
}

bool text_set::insert(std::string_view text) {
  if ((count_ + 1) * 4 > slots_.size() * 3) grow();
  size_t index = find(text);
  if (slots_[index] != 0) return false;
  slots_[index] = static_cast<uint32_t>(pool_.size() + 1);
  pool_.append(text);
  pool_ += '\0';
  ++count_;
  return true;
}

bool text_set::contains(std::string_view text) const {
  return !slots_.empty() && slots_[find(text)] != 0;
}
