// --remove-obsolete and the goldens of other scenarios: a picture goes only
// from a scenario's own golden folder, not reached through a link, that no
// other scenario could take for its own; scenarios whose golden folders
// are one place are refused before anything runs, with or without the flag.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_runner.h"
#include "folder_test.h"

namespace {

namespace fs = std::filesystem;
using test::contains;
using test::gaugebench;
using test::Outcome;

// The owner names both goldens; the other scenario only the first.
constexpr const char* kOwner = "expect frame stowed\nclick 20 120\nadvance 1\nexpect frame armed\n";
constexpr const char* kOther = "advance 1\nexpect frame stowed\n";

class GoldenOwnership : public test::FolderTest {
 protected:
  GoldenOwnership() : FolderTest("golden-ownership-test") {}
};

TEST_F(GoldenOwnership, RemoveObsoleteLeavesEveryOtherScenariosGoldens) {
  struct Case {
    const char* layout;
    std::string owner, other;      // scripts
    std::string ownerGoldens, otherGoldens;  // their golden folders, as the messages spell them
    bool linked;                   // the other's golden folder is a link to the owner's
    std::string why;               // why the other may not remove
  };
  const Case cases[] = {
      {"a backup copy with the same stem", "tour.txt", "tour.bak", "tour", "tour", false,
       path("tour.txt") + " beside it has the same name, and so the same golden folder"},
      {"x.txt and x.md in one folder", "b/x.txt", "b/x.md", "b/x", "b/x", false,
       path("b/x.txt") + " beside it has the same name, and so the same golden folder"},
      {"a golden folder linked to another scenario's", "c/s1/x.txt", "c/s2/y.txt", "c/s1/x", "c/s2/y", true,
       path("c/s2/y") + " is a symbolic link, maybe to another scenario's folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    fs::remove_all(dir);
    const std::string owner = write(c.owner, kOwner), other = write(c.other, kOther);
    ASSERT_EQ(gaugebench({"test", QUANDEL_GAU_PATH, owner, "--update-golden", "-o", path("out")}).status, 0);
    if (c.linked) fs::create_symlink("../s1/x", path(c.otherGoldens));

    // Alone, the other scenario lists the golden it does not name, and keeps it.
    Outcome alone = gaugebench({"test", QUANDEL_GAU_PATH, other, "--remove-obsolete", "-o", path("out")});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_TRUE(contains(alone.out, "     obsolete golden " + path(c.otherGoldens + "/armed.png") +
                                        ": no step names it; not removed: " + c.why + "\n"))
        << alone.out;
    Outcome listed = gaugebench({"test", QUANDEL_GAU_PATH, other, "-o", path("out")});
    EXPECT_TRUE(contains(listed.out, ": no step names it; --remove-obsolete would keep it: " + c.why + "\n"))
        << listed.out;

    // Together, they would share one folder.
    for (const bool remove : {true, false}) {
      std::vector<std::string> args = {"test", QUANDEL_GAU_PATH, owner, other, "-o", path("out")};
      if (remove) args.push_back("--remove-obsolete");
      Outcome together = gaugebench(args);
      EXPECT_EQ(together.status, 1);
      EXPECT_EQ(together.err, "gaugebench: " + other + ": its golden folder " + path(c.otherGoldens) +
                                  " is also that of " + owner +
                                  (c.linked ? " (" + path(c.ownerGoldens) + ")" : "") +
                                  "; give each scenario a golden folder of its own\n");
      EXPECT_EQ(together.out, "");
    }

    // The owner's goldens survived: it passes, and none of its own is obsolete.
    Outcome after = gaugebench({"test", QUANDEL_GAU_PATH, owner, "-o", path("out")});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_FALSE(contains(after.out, "obsolete")) << after.out;
  }
}

}  // namespace
