// A set of short texts kept compactly: the texts back to back in one
// buffer and an open-addressing table of their offsets.  A set of many
// thousands of small names then costs a few bytes more than the names,
// where a node-based set of strings costs some 70 bytes per name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class text_set {
 public:
  // Adds `text` (which holds no NUL); false when it was there already.
  bool insert(std::string_view text);
  bool contains(std::string_view text) const;
  size_t size() const { return count_; }

 private:
  // The slot holding `text` (whose hash is `hash`), or the empty slot
  // where it would go.
  size_t find(std::string_view text, uint32_t hash) const;
  bool holds(uint64_t slot, std::string_view text, uint32_t hash) const;
  void grow();

  // 0: empty; otherwise the text's hash in the high half and one more than
  // its offset in pool_ in the low half.  The hash spares a comparison with
  // every other text met on the way, and the growth from reading the texts
  // to hash them again.
  std::vector<uint64_t> slots_;
  std::string pool_;  // the texts, each followed by a NUL
  size_t count_ = 0;
};
