// What `test --watch` builds on: a set of file stamps that counts a change
// once it holds still, a file vanishing or appearing included; and the
// bounded text a scenario's log is kept in for the reports.
#include <gtest/gtest.h>

#include <ostream>

#include "cli/bounded_text.h"
#include "support/file_stamp.h"

namespace {

using gb::FileStamp;
using gb::FileStamps;

TEST(SettledChange, ASetOfFilesChangesWhenOneChangesAppearsOrVanishesAndHoldsStill) {
  const FileStamps loaded = {{"m.gau", {true, 100, 50, 1}}, {"s.txt", {true, 100, 9, 2}}};
  struct Case {
    const char* name;
    FileStamps now;
  };
  const Case cases[] = {
      {"a file edited", {{"m.gau", {true, 100, 50, 1}}, {"s.txt", {true, 200, 9, 2}}}},
      {"a file gone", {{"m.gau", {true, 100, 50, 1}}, {"s.txt", {}}}},
      {"a file added", {{"m.gau", {true, 100, 50, 1}}, {"s.txt", {true, 100, 9, 2}}, {"new.png", {true, 1, 1, 3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gb::SettledChange<FileStamps> watch;
    watch.loaded(loaded);
    EXPECT_FALSE(watch.shouldReload(loaded)) << "nothing changed";
    EXPECT_FALSE(watch.shouldReload(c.now)) << "changed, not yet held still";
    EXPECT_TRUE(watch.shouldReload(c.now));
    watch.loaded(c.now);
    EXPECT_FALSE(watch.shouldReload(c.now)) << "run again once only";
  }
}

TEST(BoundedText, KeepsTheFirstBytesAndSaysHowManyWereLeftOut) {
  struct Case {
    std::string written;
    std::string kept;
  };
  const Case cases[] = {
      {"", ""},
      {"abc\n", "abc\n"},
      {"abcdefgh", "abcdefgh"},
      {"abcdefghij\n", "abcdefgh\n... 3 more bytes of the log left out\n"},
      {"abcd\nefghij", "abcd\nefg\n... 3 more bytes of the log left out\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    gb::cli::BoundedText text(8);
    std::ostream out(&text);
    for (char ch : c.written) out << ch;  // byte by byte, as well as in pieces below
    EXPECT_EQ(text.text(), c.kept);
    gb::cli::BoundedText whole(8);
    std::ostream(&whole) << c.written;
    EXPECT_EQ(whole.text(), c.kept);
  }
}

}  // namespace
