// filter and filter-out.  Many words against many plain patterns would be
// a quadratic comparison; then the words go into a hash table and each
// plain pattern marks its equal words with one lookup.
#include <cstring>
#include <vector>

#include "support/hash_table.h"
#include "support/unquoted_text.h"
#include "vars/builtin_handlers.h"
#include "vars/function_text.h"
#include "vars/substitute.h"

namespace {

struct filter_pattern {
  const char *text;
  size_t length;
  const char *percent;  // its unescaped '%', or null
};

struct filter_word {
  const char *text;
  size_t length;
  filter_word *next_equal;  // chain of equal words, from the one in the table
  bool matched;
};

// Cuts `text` into NUL-terminated words in place.
std::vector<char *> cut_words(char *text) {
  std::vector<char *> words;
  char *p = text;
  for (;;) {
    while (is_blank(*p)) ++p;
    if (*p == '\0') return words;
    words.push_back(p);
    while (!is_word_end(*p)) ++p;
    if (*p == '\0') return words;
    *p++ = '\0';
  }
}

// FNV-1a.  The shared string hashes sum shifted bytes, which gives few
// distinct values for lists of similar names such as "w1" ... "w800000";
// this table may hold that many, so it mixes every byte in.
uint32_t word_hash(const filter_word *w) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < w->length; ++i)
    hash = (hash ^ static_cast<unsigned char>(w->text[i])) * 16777619u;
  return hash;
}

uint32_t word_hash_primary(const void *item) {
  return word_hash(static_cast<const filter_word *>(item));
}

// A step independent of the primary position: the high bits, mixed again.
uint32_t word_hash_step(const void *item) {
  uint32_t hash = word_hash(static_cast<const filter_word *>(item));
  return (hash >> 16 | hash << 16) * 0x9E3779B1u;
}

int word_compare(const void *a, const void *b) {
  const filter_word *x = static_cast<const filter_word *>(a);
  const filter_word *y = static_cast<const filter_word *>(b);
  return string_compare_n(x->text, x->length, y->text, y->length);
}

bool matches(const filter_pattern &pattern, const filter_word &word) {
  if (pattern.percent)
    return pattern_match(pattern.text, pattern.percent, word.text);
  return pattern.length == word.length &&
         memcmp(pattern.text, word.text, word.length) == 0;
}

void mark_by_comparison(const std::vector<filter_pattern> &patterns,
                        std::vector<filter_word> &words) {
  for (filter_word &word : words)
    for (const filter_pattern &pattern : patterns)
      if (matches(pattern, word)) {
        word.matched = true;
        break;
      }
}

void mark_through_table(const std::vector<filter_pattern> &patterns,
                        std::vector<filter_word> &words) {
  hash_table table;
  hash_table_init(&table, words.size(), word_hash_primary, word_hash_step,
                  word_compare);
  for (filter_word &word : words) {
    void **slot = hash_table_probe(&table, &word);
    if (hash_slot_is_vacant(slot)) {
      hash_table_put_at(&table, &word, slot);
    } else {
      filter_word *first = static_cast<filter_word *>(*slot);
      word.next_equal = first->next_equal;
      first->next_equal = &word;
    }
  }
  for (const filter_pattern &pattern : patterns) {
    if (pattern.percent) {
      for (filter_word &word : words)
        if (!word.matched && matches(pattern, word)) word.matched = true;
      continue;
    }
    filter_word key{pattern.text, pattern.length, nullptr, false};
    auto *found = static_cast<filter_word *>(hash_table_find(&table, &key));
    for (; found; found = found->next_equal) found->matched = true;
  }
  hash_table_release(&table, false);
}

}  // namespace

// "filter" keeps the words that match some pattern, "filter-out" those that
// match none; the order and duplicates of the text are kept.
char *func_filter(char *o, char **arguments, const char *name) {
  const bool keep_matching = name[6] == '\0';
  std::vector<filter_pattern> patterns;
  size_t plain_patterns = 0;
  for (char *text : cut_words(arguments[0])) {
    const char *percent = find_unquoted_percent(text);
    patterns.push_back({text, strlen(text), percent});
    if (!percent) ++plain_patterns;
  }
  std::vector<filter_word> words;
  for (char *text : cut_words(arguments[1]))
    words.push_back({text, strlen(text), nullptr, false});

  if (plain_patterns >= 2 && words.size() * plain_patterns >= 10)
    mark_through_table(patterns, words);
  else
    mark_by_comparison(patterns, words);

  word_joiner kept;
  for (const filter_word &word : words)
    if (word.matched == keep_matching) o = kept.add(o, word.text, word.length);
  return o;
}
