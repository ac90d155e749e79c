// SortSelections: a recursive quicksort with random pivots over the selection
// table, and the path ordering it sorts by.
#include "tree/selection_sort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/display_text.h"
#include "core/random.h"
#include "core/store.h"

namespace quendril {

namespace {

constexpr char kSeparator = '\\';

// The position after the byte at `at`, passing over the rest of a run of separators.
size_t PassByte(std::string_view path, size_t at) {
  if (path[at] == kSeparator) {
    while (at + 1 < path.size() && path[at + 1] == kSeparator) ++at;
  }
  return at + 1;
}

// The first position below n where the texts differ, or n; eight bytes a
// step. With kTrackNul, sets `nul` when a NUL stands before that position.
template <bool kTrackNul>
size_t FirstDifference(std::string_view a, std::string_view b, size_t n, bool& nul) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  size_t m = 0;
  for (; m + 8 <= n; m += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + m, 8);
    std::memcpy(&y, b.data() + m, 8);
    // The lowest byte this marks is the first zero byte, if any.
    const std::uint64_t zeros = kTrackNul ? (x - kOnes) & ~x & kHighs : 0;
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        const int differs = std::countr_zero(x ^ y) / 8;
        if (kTrackNul && zeros != 0 && std::countr_zero(zeros) / 8 < differs) nul = true;
        return m + static_cast<size_t>(differs);
      }
      break;
    }
    if (zeros != 0) nul = true;
  }
  while (m < n && a[m] == b[m]) {
    if (kTrackNul && a[m] == '\0') nul = true;
    ++m;
  }
  return m;
}

Selection& EntryAt(int entry) { return gStore.selections[static_cast<size_t>(entry)]; }

const DisplayText& PathOf(int entry) { return EntryAt(entry).path; }

// One place of the range being sorted: the path that stands there and the
// entry it belongs to. The sort moves these, not the entries; the table is
// put in their order once, at the end. The path's units are read from a copy
// of all of them side by side, so that the comparisons stay in a few cache
// lines instead of following each entry's text wherever it lies.
struct SortKey {
  std::string_view units;  // in gKeyUnits
  const DisplayText* path;
  int entry;
};

// The range being sorted, from its first entry on, and its paths' units.
std::vector<SortKey> gKeys;
std::string gKeyUnits;
int gFirst = 0;

const SortKey& KeyAt(int place) { return gKeys[static_cast<size_t>(place - gFirst)]; }

void ExchangeEntries(int a, int b) {
  std::swap(gKeys[static_cast<size_t>(a - gFirst)], gKeys[static_cast<size_t>(b - gFirst)]);
}

// Moves each entry to the place its key ended at, one cycle of the
// permutation at a time; an entry moves once.
void ApplyKeyOrder() {
  for (size_t start = 0; start < gKeys.size(); ++start) {
    const int home = gFirst + static_cast<int>(start);
    if (gKeys[start].entry == home) continue;  // in place, or placed by an earlier cycle
    Selection held = std::move(EntryAt(home));
    for (size_t at = start;;) {
      const auto from = static_cast<size_t>(gKeys[at].entry - gFirst);
      gKeys[at].entry = gFirst + static_cast<int>(at);
      if (from == start) {
        EntryAt(gFirst + static_cast<int>(at)) = std::move(held);
        break;
      }
      EntryAt(gFirst + static_cast<int>(at)) = std::move(EntryAt(gFirst + static_cast<int>(from)));
      at = from;
    }
  }
}

}  // namespace

namespace {

// The path order; kUnicode when a path may hold a unit of more than one
// byte (a NUL starts each), which CompareDisplayTexts orders.
template <bool kUnicode>
int ComparePathsAs(std::string_view a, std::string_view b, const DisplayText& text_a, const DisplayText& text_b) {
  // Plain byte order decides unless the first difference lies where a run of
  // separators goes on in one path: only then can a collapsed run shift it.
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  bool nul = false;
  const size_t m = FirstDifference<kUnicode>(a, b, n, nul);
  if constexpr (kUnicode) {
    if (nul || (m < a.size() && a[m] == '\0') || (m < b.size() && b[m] == '\0')) {
      return CompareDisplayTexts(text_a, text_b, true);
    }
  }
  const bool runGoesOn = m > 0 && a[m - 1] == kSeparator &&
                         ((m < a.size() && a[m] == kSeparator) || (m < b.size() && b[m] == kSeparator));
  if (!runGoesOn) {
    if (m < n) return static_cast<unsigned char>(a[m]) < static_cast<unsigned char>(b[m]) ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
  }
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    i = PassByte(a, i);
    j = PassByte(b, j);
  }
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

}  // namespace

int ComparePaths(const DisplayText& a, const DisplayText& b) { return ComparePathsAs<true>(a.Units(), b.Units(), a, b); }

DisplayText CollapseSeparators(const DisplayText& path) {
  // Each run keeps its first separator; the units between runs stay as they are.
  const std::string_view units = path.Units();
  DisplayText result;
  size_t start = 0;
  for (size_t run = units.find("\\\\"); run != std::string_view::npos; run = units.find("\\\\", start)) {
    result += path.UnitsBetween(start, run + 1);
    start = PassByte(units, run);
  }
  return start == 0 ? path : result + path.UnitsBetween(start, units.size());
}

namespace {

template <bool kUnicode>
int CompareKeys(const SortKey& a, const SortKey& b) {
  return ComparePathsAs<kUnicode>(a.units, b.units, *a.path, *b.path);
}

template <bool kUnicode>
void SortRange(int lo, int hi) {
  if (lo >= hi) return;
  if (hi - lo == 1) {
    if (CompareKeys<kUnicode>(KeyAt(lo), KeyAt(hi)) > 0) ExchangeEntries(lo, hi);
    return;
  }

  int p = lo + static_cast<int>(std::floor(NextRandom() * (hi - lo + 1)));
  if (p > hi) p = hi;  // guards against the product rounding up to the range's size
  ExchangeEntries(p, hi);
  // The pivot stays at hi until the partition ends: j passes it first, as
  // it compares equal to itself, and i stops before j.
  const SortKey pivot = KeyAt(hi);

  int i = lo, j = hi;
  do {
    while (i < j && CompareKeys<kUnicode>(KeyAt(i), pivot) <= 0) ++i;
    while (j > i && CompareKeys<kUnicode>(KeyAt(j), pivot) >= 0) --j;
    if (i < j) ExchangeEntries(i, j);
  } while (i != j);
  ExchangeEntries(i, hi);

  // The smaller side is sorted first. Both sides recurse, so the order saves
  // no depth; it decides which random draws each side's pivots get, and so
  // the order of equal paths (which note, file and password stand where) and
  // the draws left for placing the windows. Kept so the same menu files
  // always give the same menus in the same places.
  if (i - lo < hi - i) {
    SortRange<kUnicode>(lo, i - 1);
    SortRange<kUnicode>(i + 1, hi);
  } else {
    SortRange<kUnicode>(i + 1, hi);
    SortRange<kUnicode>(lo, i - 1);
  }
}

}  // namespace

void SortSelections(int lo, int hi) {
  // Paths of code page 437 alone (no NUL) are compared byte by byte without
  // looking for Unicode characters; the order is the same either way.
  if (lo >= hi) return;
  bool unicode = false;
  size_t total = 0;
  for (int e = lo; e <= hi; ++e) {
    const std::string& units = PathOf(e).Units();
    total += units.size();
    unicode = unicode || units.find('\0') != std::string::npos;
  }
  gFirst = lo;
  gKeys.clear();
  gKeys.reserve(static_cast<size_t>(hi - lo + 1));
  gKeyUnits.clear();
  gKeyUnits.reserve(total);  // no reallocation below: the views stay valid
  for (int e = lo; e <= hi; ++e) {
    const size_t at = gKeyUnits.size();
    gKeyUnits += PathOf(e).Units();
    gKeys.push_back(SortKey{std::string_view(gKeyUnits).substr(at), &PathOf(e), e});
  }
  if (unicode) {
    SortRange<true>(lo, hi);
  } else {
    SortRange<false>(lo, hi);
  }
  ApplyKeyOrder();
  // Freed: the views name only this copy.
  gKeys = std::vector<SortKey>();
  gKeyUnits = std::string();
}

}  // namespace quendril
