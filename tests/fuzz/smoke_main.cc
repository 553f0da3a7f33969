// A short, repeatable run of a fuzz target without libFuzzer, for every
// test run: each input of the target's corpus, then a fixed number of
// mutations of them drawn from a fixed seed (byte changes, insertions of
// makefile punctuation, deletions, splices).  The sanitizers of the test
// build report any finding and end the run with a failure.
//
// Usage: TARGET_smoke CORPUS_DIRECTORY [MUTATIONS]
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Present in a sanitizer build: where its reports go.
extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

namespace {

std::vector<std::string> read_corpus(const std::string &directory) {
  std::vector<std::string> inputs;
  DIR *listing = opendir(directory.c_str());
  if (!listing) return inputs;
  std::vector<std::string> names;
  while (dirent *entry = readdir(listing))
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  closedir(listing);
  std::sort(names.begin(), names.end());
  for (const std::string &name : names) {
    std::ifstream in(directory + "/" + name, std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in),
                        std::istreambuf_iterator<char>());
  }
  return inputs;
}

struct xorshift {
  uint64_t state = 0x9e3779b97f4a7c15ull;
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
};

const char punctuation[] = "$(){},:;=%@*<^?|+-#\\\n\t /0`!";

std::string mutate(const std::vector<std::string> &corpus, xorshift &random) {
  std::string text = corpus[random.below(corpus.size())];
  const size_t edits = 1 + random.below(8);
  for (size_t i = 0; i < edits; ++i) {
    size_t at = random.below(text.size() + 1);
    switch (random.below(4)) {
      case 0:
        if (at < text.size()) text[at] = static_cast<char>(random.next());
        break;
      case 1:
        text.insert(at, 1, punctuation[random.below(sizeof punctuation - 1)]);
        break;
      case 2:
        text.erase(at, random.below(16));
        break;
      default: {
        const std::string &other = corpus[random.below(corpus.size())];
        size_t from = random.below(other.size() + 1);
        text.insert(at, other.substr(from, random.below(64)));
      }
    }
  }
  return text;
}

void run(const std::string &input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()),
                         input.size());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s CORPUS_DIRECTORY [MUTATIONS]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> corpus = read_corpus(argv[1]);
  if (corpus.empty()) {
    fprintf(stderr, "%s: no inputs in %s\n", argv[0], argv[1]);
    return 2;
  }
  const long mutations = argc > 2 ? atol(argv[2]) : 1000;
  LLVMFuzzerInitialize(&argc, &argv);
  // What the inputs print ($(info), warnings) is not the point here;
  // findings still reach the real standard error.
  int quiet = open("/dev/null", O_WRONLY);
  int saved_out = dup(1), saved_err = dup(2);
  setenv("ZUV_FUZZ_REPORT_FD", std::to_string(saved_err).c_str(), 1);
  if (__sanitizer_set_report_fd)
    __sanitizer_set_report_fd(
        reinterpret_cast<void *>(static_cast<intptr_t>(saved_err)));
  dup2(quiet, 1);
  dup2(quiet, 2);
  for (const std::string &input : corpus) run(input);
  xorshift random;
  for (long i = 0; i < mutations; ++i) run(mutate(corpus, random));
  fflush(stdout);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  printf("%s: %zu corpus inputs and %ld mutations, no finding\n", argv[0],
         corpus.size(), mutations);
  return 0;
}
