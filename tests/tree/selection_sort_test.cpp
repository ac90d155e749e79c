// The selection sort: byte order of paths, whole entries moving together, and
// the random numbers it draws.
#include "tree/selection_sort.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/store.h"
#include "core/text.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// A path of code-page-437 bytes as the loader would hold it.
DisplayText Path(std::string_view bytes) { return DisplayText::FromCp437(bytes); }

// Checks SortSelections against known orders and follows its random draws by replaying the same
// sequence. Fill stamps each entry with its input position, and after a sort Paths reads back the
// order while Origins tells which input entry stands where, which is how equal paths are told
// apart. The random sequence is shared state that NextRandom moves on, so tests that compare draws
// call ResetRandom before the sort. ComparePaths is also checked by itself, against a plain
// comparison of collapsed paths.
class SelectionSortTest : public QuendrilTest {
 protected:
  // Fills entries 1..n with the paths; each entry's other fields name its input position.
  void Fill(const std::vector<std::string>& paths) {
    // Entries past n are left as they were, so a test that looks there needs a store that no
    // longer list has filled.
    gStore.selectionCount = static_cast<int>(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      Selection& s = gStore.selections[i + 1];
      s.path = Path(paths[i]);
      s.fullPath = paths[i];
      s.note = "note " + DecimalText(static_cast<long long>(i) + 1);
      s.password = "pw" + DecimalText(static_cast<long long>(i) + 1);
      s.fileIndex = static_cast<int>(i) + 1;
    }
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (int i = 1; i <= gStore.selectionCount; ++i) {
      paths.push_back(gStore.selections[static_cast<size_t>(i)].path.Units());
    }
    return paths;
  }
  std::vector<int> Origins() const {
    std::vector<int> origins;
    for (int i = 1; i <= gStore.selectionCount; ++i) origins.push_back(gStore.selections[static_cast<size_t>(i)].fileIndex);
    return origins;
  }
  void SortAll() { SortSelections(1, gStore.selectionCount); }
};

// The n-th number (from 1) of the sequence as it starts.
double FreshDraw(int n) {
  ResetRandom();
  double r = 0;
  for (int i = 0; i < n; ++i) r = NextRandom();
  // The second reset puts the sequence back at its start, so the numbers drawn here do not shift a
  // later sort.
  ResetRandom();
  return r;
}

std::vector<std::string> Reversed(std::vector<std::string> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

TEST_F(SelectionSortTest, OrdersPathsByUnsignedBytes) {
  // "\Games Two" stands before "\Games\Chess" because a space (0x20) is below the separator
  // (0x5C), and "G" (0x47) stands before "g" (0x67).
  const std::vector<std::string> bytes = {"\\Games", "\\Games Two", "\\Games\\Chess", "\\games"};
  // Bytes from 0x80 up must follow the ASCII letters. Compared as signed characters they would be
  // negative and come first.
  const std::vector<std::string> cases_sorted = {"\\Zip", "\\apps", "\\apps\\x", "\\\x80", "\\\xe4t"};
  struct Case {
    std::vector<std::string> input;
    std::vector<std::string> sorted;
  } cases[] = {
      {{"\\games", "\\Games\\Chess", "\\Games Two", "\\Games"}, bytes},
      {{"\\Games\\Chess", "\\games", "\\Games", "\\Games Two"}, bytes},
      {{"\\apps", "\\Zip"}, {"\\Zip", "\\apps"}},
      {{"\\\xe4t", "\\apps\\x", "\\\x80", "\\apps", "\\Zip"}, cases_sorted},
      {{"\\ab", "\\a", "\\"}, {"\\", "\\a", "\\ab"}},
      {{"\\b", "\\a", "\\b", "\\a", "\\b"}, {"\\a", "\\a", "\\b", "\\b", "\\b"}},
      {{"\\x\\y", "\\x y", "\\x", "\\X"}, {"\\X", "\\x", "\\x y", "\\x\\y"}},
  };
  for (const Case& c : cases) {
    Fill(c.input);
    SortAll();
    EXPECT_EQ(Paths(), c.sorted) << c.input.front();
  }
}

TEST_F(SelectionSortTest, SortedReversedAndEqualInputsComeOutAscending) {
  std::vector<std::string> sorted;
  for (int i = 0; i < 120; ++i) sorted.push_back("\\Menu " + std::to_string(100 + i) + "\\item");
  const std::vector<std::vector<std::string>> inputs = {
      sorted, Reversed(sorted), std::vector<std::string>(kMaxSelections, "\\Same\\path"),
      std::vector<std::string>(3, "\\x"), {"\\b", "\\a", "\\c"}, {"\\c", "\\b", "\\a"}, {"\\a", "\\c", "\\b"}};
  for (const auto& input : inputs) {
    Fill(input);
    SortAll();
    std::vector<std::string> expected = input;
    // Plain CompareTexts is enough for the expected order, because these inputs hold no
    // side-by-side separators that ComparePaths would read as one.
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) { return CompareTexts(a, b) < 0; });
    EXPECT_EQ(Paths(), expected) << input.size() << " entries from " << input.front();
    std::vector<int> origins = Origins();
    // Sorted, the stamps must read 1, 2, 3 and so on; a gap or a repeat means an overwritten
    // entry.
    std::sort(origins.begin(), origins.end());
    for (size_t i = 0; i < origins.size(); ++i) ASSERT_EQ(origins[i], static_cast<int>(i) + 1) << "an entry was lost or doubled";
  }
}

TEST_F(SelectionSortTest, ManyMixedPathsEndSortedWithEveryEntryOnce) {
  std::vector<std::string> paths;
  unsigned x = 12345;
  for (int i = 0; i < kMaxSelections; ++i) {
    // Unsigned arithmetic wraps by definition, so this recurrence with its fixed start gives the
    // same paths in each run.
    x = x * 1103515245u + 12345u;
    std::string path = "\\";
    // One to four characters are picked out of five, the separator among them, so paths can repeat
    // and separators can stand side by side.
    for (int k = 0, len = 1 + static_cast<int>((x >> 8) % 4); k < len; ++k) path += "aB\\ z"[(x >> (12 + 3 * k)) % 5];
    paths.push_back(path);
  }
  Fill(paths);
  SortAll();
  std::vector<std::string> got = Paths();
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const std::string& a, const std::string& b) {
    return ComparePaths(Path(a), Path(b)) < 0;
  }));
  for (int i = 1; i <= gStore.selectionCount; ++i) {
    const Selection& s = gStore.selections[static_cast<size_t>(i)];
    ASSERT_EQ(s.path.Units(), paths[static_cast<size_t>(s.fileIndex) - 1]) << "fields were separated at entry " << i;
  }
}

TEST_F(SelectionSortTest, EveryFieldMovesWithItsPath) {
  Fill({"\\d", "\\b", "\\e", "\\a", "\\c", "\\f\\g"});
  // An empty password and a 79-unit note are planted so that moves between short and long fields
  // are covered too.
  gStore.selections[3].password = DisplayText();
  gStore.selections[5].note = DisplayText::FromCp437(std::string(79, 'n'));
  SortAll();
  const std::vector<int> origins = {4, 2, 5, 1, 3, 6};
  ASSERT_EQ(Origins(), origins);
  for (int i = 1; i <= 6; ++i) {
    const Selection& s = gStore.selections[static_cast<size_t>(i)];
    int from = s.fileIndex;
    EXPECT_EQ(s.fullPath, s.path.Units());
    EXPECT_EQ(s.note, from == 5 ? DisplayText::FromCp437(std::string(79, 'n')) : "note " + DecimalText(from));
    EXPECT_EQ(s.password, from == 3 ? DisplayText() : "pw" + DecimalText(from));
  }
  EXPECT_EQ(gStore.selections[0].path, "") << "entry 0 is outside the range";
  EXPECT_EQ(gStore.selections[7].path, "") << "entries past the range stay";
}

TEST_F(SelectionSortTest, OnlyTheGivenRangeIsSorted) {
  Fill({"\\z", "\\d", "\\c", "\\b", "\\a", "\\y"});
  SortSelections(2, 5);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"\\z", "\\a", "\\b", "\\c", "\\d", "\\y"}));
}

TEST_F(SelectionSortTest, RangesOfOneAndTwoDrawNothing) {
  const double first = FreshDraw(1);
  struct Case {
    std::vector<std::string> input;
    int lo, hi;
    std::vector<int> origins;
  } cases[] = {
      {{"\\only"}, 1, 1, {1}},
      {{"\\b", "\\a"}, 1, 2, {2, 1}},
      {{"\\a", "\\b"}, 1, 2, {1, 2}},
      {{"\\a", "\\a"}, 1, 2, {1, 2}},
      {{"\\b", "\\a"}, 2, 1, {1, 2}},
  };
  for (const Case& c : cases) {
    ResetRandom();
    Fill(c.input);
    SortSelections(c.lo, c.hi);
    EXPECT_EQ(Origins(), c.origins) << c.input.front() << " " << c.lo << ".." << c.hi;
    // The next number is still the first of the sequence, so the sort drew none. The last case,
    // 2..1, is an empty range and must move nothing.
    EXPECT_EQ(NextRandom(), first) << c.input.front() << " " << c.lo << ".." << c.hi;
  }
}

// Equal paths never move in a partition, so each range splits off only its pivot
// and draws once until two entries are left: n - 2 draws, and the entry at the
// drawn position p = lo + floor(r * size) goes to the end of the range.
TEST_F(SelectionSortTest, EqualPathsDrawOncePerRangeOfThreeOrMore) {
  for (int n : {3, 4, 10, 50}) {
    Fill(std::vector<std::string>(static_cast<size_t>(n), "\\same"));
    std::vector<int> expected;
    for (int i = 1; i <= n; ++i) expected.push_back(i);
    ResetRandom();
    for (int hi = n; hi >= 3; --hi) {
      // With three entries and a draw of 0.5, floor(0.5 * 3) is 1 and p is 2: entries 2 and 3
      // change places, giving 1, 3, 2, and the range 1..2 left over draws nothing. The low end
      // stays 1 because the pivot leaves at the high end.
      int p = 1 + static_cast<int>(std::floor(NextRandom() * hi));
      std::swap(expected[static_cast<size_t>(p - 1)], expected[static_cast<size_t>(hi - 1)]);
    }
    const double after = NextRandom();

    ResetRandom();
    SortAll();
    EXPECT_EQ(Origins(), expected) << n;
    EXPECT_EQ(NextRandom(), after) << n << " entries must draw " << n - 2 << " numbers";
  }
}

TEST_F(SelectionSortTest, SameInputGivesTheSameOrderEveryRun) {
  std::vector<std::string> input;
  // The remainders by 7 and 3 give 21 different paths for 200 entries, so each path occurs 9 or 10
  // times. The order among those equals depends on the draws, which is what the runs compare.
  for (int i = 0; i < 200; ++i) input.push_back("\\m" + std::to_string(i % 7) + "\\s" + std::to_string(i % 3));
  std::vector<int> first;
  double afterFirst = 0;
  for (int run = 0; run < 3; ++run) {
    ResetRandom();
    Fill(input);
    SortAll();
    if (run == 0) {
      first = Origins();
      afterFirst = NextRandom();
    } else {
      EXPECT_EQ(Origins(), first) << "run " << run;
      EXPECT_EQ(NextRandom(), afterFirst) << "run " << run;
    }
  }
  // Without this check the test would also pass for a sort that used no random numbers at all.
  EXPECT_NE(afterFirst, FreshDraw(1)) << "a range this size draws";
}

TEST_F(SelectionSortTest, SideBySideSeparatorsOrderAsOne) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"\\A\\\\B", "\\A\\B", 0},     {"\\\\B", "\\B", 0},        {"\\\\", "\\", 0},
      {"\\A\\\\\\B\\\\", "\\A\\B\\", 0}, {"\\A\\\\B", "\\A\\C", -1}, {"\\A\\\\B", "\\A B", 1},
      {"\\A\\", "\\A\\\\", 0},       {"\\A", "\\A\\\\", -1},     {"\\a\\\\b", "\\a\\b\\c", -1},
      {"\\A\\\\Bx", "\\A\\\\By", -1}, {"\\A\\\\B", "\\A\\\\\\B", 0}, {"\\A\\", "\\A\\\\\\", 0},
      {"\\long common part\\\\x", "\\long common part\\y", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComparePaths(Path(c.a), Path(c.b)), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(ComparePaths(Path(c.b), Path(c.a)), -c.order) << c.b << " vs " << c.a;
    // Comparing in place must agree with comparing collapsed copies. The results are matched
    // exactly, so both functions have to return -1, 0 or 1 and not just the right sign.
    EXPECT_EQ(ComparePaths(Path(c.a), Path(c.b)),
              CompareTexts(CollapseSeparators(Path(c.a)).Units(), CollapseSeparators(Path(c.b)).Units()));
  }
  EXPECT_EQ(CollapseSeparators("\\\\A\\\\\\B\\C\\\\"), "\\A\\B\\C\\");
  EXPECT_EQ(CollapseSeparators(ToDisplayText("\\\\ä\\\\\\漢\\\\", TextEncoding::kUtf8)),
            ToDisplayText("\\ä\\漢\\", TextEncoding::kUtf8))
      << "the units between the runs stay whole";

  // Every pair of short texts over separator and two letters, up to 4 bytes,
  // also behind common heads long enough for the eight-byte steps.
  std::vector<std::string> texts = {""};
  // Each text taken from the list adds three longer ones: 1 + 3 + 9 + 27 + 81 = 121 texts of up to
  // 4 bytes.
  for (size_t from = 0; texts.size() < 121; ++from) {
    for (char c : {'\\', 'a', 'B'}) texts.push_back(texts[from] + c);
  }
  // The second and third heads are 8 bytes long. The third ends in a separator, so a tail that
  // begins with one makes a run across the eight-byte boundary. The last head is 17 bytes and has
  // runs at both ends.
  for (const std::string head : {"", "\\abcdefg", "\\abcdef\\", "\\\\abcdefghijklm\\\\"}) {
    for (const std::string& tail_a : texts) {
      for (const std::string& tail_b : texts) {
        std::string a = head + tail_a, b = head + tail_b;
        int expected = CompareTexts(CollapseSeparators(Path(a)).Units(), CollapseSeparators(Path(b)).Units());
        ASSERT_EQ(ComparePaths(Path(a), Path(b)), expected) << a << " vs " << b;
      }
    }
  }

  Fill({"\\A\\B\\y", "\\A\\C\\z", "\\A\\\\B\\x", "\\A\\B\\w"});
  SortAll();
  // Collapsing serves the comparison alone: \A\\B\x takes its place between w and y, but the
  // stored path keeps both separators.
  EXPECT_EQ(Paths(), (std::vector<std::string>{"\\A\\B\\w", "\\A\\\\B\\x", "\\A\\B\\y", "\\A\\C\\z"}));
}

}  // namespace
}  // namespace quendril::testing
