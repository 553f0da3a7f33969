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
  // The slot holding `text` (whose hash is `hash`), or the empty slot where
  // it would go.
  size_t find(std::string_view text, uint32_t hash) const;
  bool holds(uint32_t entry, std::string_view text, uint32_t hash) const;
  uint32_t entry_for(size_t offset, uint32_t hash) const;
  void grow();
  void drop_tags();

  // 0: empty; otherwise one more than the offset of a text in pool_, in
  // the low bits, with the top byte of the text's hash above them while
  // the pool is short enough to leave that byte free: a search then
  // compares the texts only of the entries whose byte agrees.
  std::vector<uint32_t> slots_;
  std::string pool_;  // the texts, each followed by a NUL
  size_t count_ = 0;
  bool tagged_ = true;
};
