#include "support/text_set.h"

#include <cstring>

#include "support/hash_table.h"

namespace {

constexpr unsigned tag_shift = 24;
constexpr uint32_t offset_mask = (uint32_t{1} << tag_shift) - 1;

uint32_t tag_of(uint32_t hash) { return hash >> tag_shift; }

}  // namespace

uint32_t text_set::entry_for(size_t offset, uint32_t hash) const {
  uint32_t entry = static_cast<uint32_t>(offset + 1);
  return tagged_ ? entry | tag_of(hash) << tag_shift : entry;
}

bool text_set::holds(uint32_t entry, std::string_view text,
                     uint32_t hash) const {
  if (tagged_) {
    if (entry >> tag_shift != tag_of(hash)) return false;
    entry &= offset_mask;
  }
  const char *stored = pool_.data() + (entry - 1);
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
  std::vector<uint32_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
  size_t mask = slots_.size() - 1;
  for (uint32_t entry : old) {
    if (entry == 0) continue;
    const char *text =
        pool_.data() + ((tagged_ ? entry & offset_mask : entry) - 1);
    // The texts are distinct: the first empty slot is the one.
    size_t index = string_hash_primary(text) & mask;
    while (slots_[index] != 0) index = (index + 1) & mask;
    slots_[index] = entry;
  }
}

// Offsets that no longer fit below the tag byte take the whole entry; every
// search then compares texts.
void text_set::drop_tags() {
  for (uint32_t &entry : slots_)
    if (entry != 0) entry &= offset_mask;
  tagged_ = false;
}

bool text_set::insert(std::string_view text) {
  if ((count_ + 1) * 4 > slots_.size() * 3) grow();
  uint32_t hash = string_hash_primary_n(text.data(), text.size());
  size_t index = find(text, hash);
  if (slots_[index] != 0) return false;
  if (tagged_ && pool_.size() + 1 > offset_mask) drop_tags();
  slots_[index] = entry_for(pool_.size(), hash);
  pool_.append(text);
  pool_ += '\0';
  ++count_;
  return true;
}

bool text_set::contains(std::string_view text) const {
  return !slots_.empty() &&
         slots_[find(text, string_hash_primary_n(text.data(), text.size()))] !=
             0;
}
