#include "platform/journal_writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/content_hash.h"
#include "platform/file_system.h"
#include "platform/journal_format.h"
#include "platform/journal_home.h"
#include "platform/journal_rollback.h"
#include "platform/journal_undo.h"
#include "platform/output_file.h"
#include "platform/page_names.h"
#include "platform/rename.h"
#include "platform/symbolic_link.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::ModificationTimeNs;
using testing::ReadFile;
using testing::SetModificationTime;
using testing::TempDir;
using testing::WriteFile;

// Replaces the page through store as a job that did not read it first would.
std::string Replace(PageStore& store, const std::string& path, std::string_view head,
                    std::string_view tail) {
  return store.ReplacePage(path, head, tail, nullptr, nullptr, nullptr);
}

// Every test keeps its journals in its own folder.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    site = dir / "site";
    WriteFile(site + "/a.htm", "alpha");
    WriteFile(site + "/b.htm", "beta");
    SetModificationTime(site + "/a.htm", 1000000000);
    SetModificationTime(site + "/b.htm", 1100000000);
    chmod((site + "/b.htm").c_str(), 0640);
  }
  void TearDown() override { setenv("XDG_STATE_HOME", saved_.c_str(), 1); }

  TempDir dir;
  std::string site;

 private:
  std::string saved_;
};

TEST(ContentHash, PiecesGiveTheHashOfTheWhole) {
  std::string text = "the quick brown fox jumps over the lazy dog, twice over";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    ContentHasher hasher;
    hasher.Add(std::string_view(text).substr(0, cut));
    hasher.Add(std::string_view(text).substr(cut));
    EXPECT_EQ(hasher.Value(), ContentHash(text)) << cut;
  }
  EXPECT_NE(ContentHash("a"), ContentHash(std::string("a\0", 2)));
  EXPECT_NE(ContentHash(""), ContentHash(std::string(8, '\0')));
}

TEST_F(JournalTest, QueuedPagesAreSeenAsWrittenBeforeTheyAre) {
  JournalWriter journal(site, "process");
  ASSERT_EQ(journal.Error(), "");
  ASSERT_EQ(Replace(journal, site + "/a.htm", "alphabet", "\r\n"), "");
  EXPECT_EQ(ReadFile(site + "/a.htm"), "alpha") << "written before its batch was durable";

  std::string text;
  EXPECT_EQ(journal.ReadPage(site + "/a.htm", text, nullptr, nullptr), "");
  EXPECT_EQ(text, "alphabet\r\n");
  EXPECT_EQ(journal.FileLength(site + "/a.htm"), 10);
  std::optional<LocalDate> date = journal.ModificationDate(site + "/a.htm", nullptr);
  time_t now = time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  ASSERT_TRUE(date.has_value());
  EXPECT_EQ(date->year, local.tm_year + 1900);

  // A second change of the same page before the batch is written builds on the first.
  ASSERT_EQ(Replace(journal, site + "/a.htm", "alphabets", "\r\n"), "");
  EXPECT_TRUE(journal.Finish().empty());
  EXPECT_EQ(ReadFile(site + "/a.htm"), "alphabets\r\n");
}

// More pages than one batch holds: a page of a batch whose sync is still under way is seen as
// changed, changes again, and ends as its last text; undo gives every page back.
TEST_F(JournalTest, PagesOfSeveralBatchesChangeAgainAndUndoWhole) {
  constexpr int kPages = 1200;
  for (int i = 0; i < kPages; ++i) WriteFile(site + "/p" + std::to_string(i) + ".htm", "old");
  {
    JournalWriter journal(site, "process");
    for (int i = 0; i < kPages; ++i) {
      const std::string page = site + "/p" + std::to_string(i) + ".htm";
      ASSERT_EQ(Replace(journal, page, "first " + std::to_string(i), ""), "");
      // Every page changes again a batch later, when its first change may be sealed.
      if (i >= 600) {
        const std::string earlier = site + "/p" + std::to_string(i - 600) + ".htm";
        std::string text;
        ASSERT_EQ(journal.ReadPage(earlier, text, nullptr, nullptr), "");
        ASSERT_EQ(text, "first " + std::to_string(i - 600));
        ASSERT_EQ(Replace(journal, earlier, text + " second", ""), "");
      }
    }
    EXPECT_TRUE(journal.Finish().empty());
  }
  for (int i = 0; i < kPages; ++i) {
    EXPECT_EQ(ReadFile(site + "/p" + std::to_string(i) + ".htm"),
              "first " + std::to_string(i) + (i < 600 ? " second" : ""));
  }
  JournalReport report = UndoLastCommand(site);
  ASSERT_TRUE(report.problems.empty()) << report.problems[0].path << report.problems[0].what;
  for (int i = 0; i < kPages; ++i) {
    ASSERT_EQ(ReadFile(site + "/p" + std::to_string(i) + ".htm"), "old") << i;
  }
}

TEST_F(JournalTest, UndoGivesBackBytesModesAndTimes) {
  std::int64_t a_time = ModificationTimeNs(site + "/a.htm");
  std::int64_t b_time = ModificationTimeNs(site + "/b.htm");
  {
    JournalWriter journal(site, "process");
    ASSERT_EQ(Replace(journal, site + "/a.htm", "ALPHA", "\r\n"), "");
    ASSERT_EQ(Replace(journal, site + "/b.htm", "BETA", "\r\n"), "");
    OutputFile list;
    ASSERT_EQ(list.Open(journal, site + "/vld.html"), "");
    list.Write("<html>list</html>\r\n");
    ASSERT_EQ(list.Close(), "");
    EXPECT_TRUE(journal.Finish().empty());
  }
  EXPECT_EQ(ReadFile(site + "/b.htm"), "BETA\r\n");
  ASSERT_TRUE(HasUndoEntry(site));

  JournalReport report = UndoLastCommand(site);
  EXPECT_TRUE(report.problems.empty()) << report.problems[0].path << report.problems[0].what;
  EXPECT_EQ(ReadFile(site + "/a.htm"), "alpha");
  EXPECT_EQ(ReadFile(site + "/b.htm"), "beta");
  EXPECT_EQ(ModificationTimeNs(site + "/a.htm"), a_time);
  EXPECT_EQ(ModificationTimeNs(site + "/b.htm"), b_time);
  struct stat st {};
  ASSERT_EQ(stat((site + "/b.htm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(access((site + "/vld.html").c_str(), F_OK), -1) << "a created list page stays";
  EXPECT_FALSE(HasUndoEntry(site));

  report = UndoLastCommand(site);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].what, "nothing to undo");
}

TEST_F(JournalTest, UndoWalksBackThroughCommandsAndRestoresNames) {
  {
    JournalWriter journal(site, "process");
    ASSERT_EQ(Replace(journal, site + "/a.htm", "one", "\r\n"), "");
  }
  {
    JournalWriter journal(site, "upper");
    ASSERT_EQ(journal.RenameInFolder(site, "a.htm", "A.HTM"), "");
  }
  ASSERT_EQ(UndoLastCommand(site).problems.size(), 0u);
  EXPECT_EQ(ReadFile(site + "/a.htm"), "one\r\n");
  ASSERT_EQ(UndoLastCommand(site).problems.size(), 0u);
  EXPECT_EQ(ReadFile(site + "/a.htm"), "alpha");
}

TEST_F(JournalTest, UndoRefusesAllOrNothingWhenAPageChangedSince) {
  {
    JournalWriter journal(site, "process");
    ASSERT_EQ(Replace(journal, site + "/a.htm", "one", "\r\n"), "");
    ASSERT_EQ(Replace(journal, site + "/b.htm", "two", "\r\n"), "");
  }
  WriteFile(site + "/b.htm", "edited by hand");
  JournalReport report = UndoLastCommand(site);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].path, site + "/b.htm");
  EXPECT_EQ(report.problems[0].what, "changed since the command; nothing undone");
  EXPECT_EQ(ReadFile(site + "/a.htm"), "one\r\n");
  EXPECT_TRUE(HasUndoEntry(site));
}

// Runs body in a child that ends without finishing its journal, as a killed command does.
template <typename Body>
void RunAndDie(Body body) {
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
}

std::string LinkTarget(const std::string& path) {
  std::string target;
  EXPECT_EQ(ReadLinkTarget(path, target), "") << path;
  return target;
}

// A link renamed, then re-pointed under its new name at the new name of its target, in one
// command: undo gives back the target and then the name.
TEST_F(JournalTest, UndoPointsARepointedLinkBackAndGivesBackItsName) {
  ASSERT_EQ(symlink("a.htm", (site + "/link.htm").c_str()), 0);
  {
    JournalWriter journal(site, "upper");
    ASSERT_EQ(journal.RenameInFolder(site, "a.htm", "A.HTM"), "");
    ASSERT_EQ(journal.RenameInFolder(site, "link.htm", "LINK.HTM"), "");
    ASSERT_EQ(journal.RepointLink(site + "/LINK.HTM", "a.htm", "A.HTM"), "");
  }
  EXPECT_EQ(LinkTarget(site + "/LINK.HTM"), "A.HTM");
  EXPECT_EQ(ReadFile(site + "/LINK.HTM"), "alpha");
  JournalReport report = UndoLastCommand(site);
  ASSERT_TRUE(report.problems.empty()) << report.problems[0].what;
  EXPECT_EQ(LinkTarget(site + "/link.htm"), "a.htm");
  EXPECT_EQ(ReadFile(site + "/link.htm"), "alpha");
  ASSERT_EQ(report.lines.size(), 1u);
  EXPECT_NE(report.lines[0].find("2 names given back, 1 symbolic link re-pointed"),
            std::string::npos)
      << report.lines[0];
  EXPECT_EQ(testing::NamesIn(site), (std::vector<std::string>{"a.htm", "b.htm", "link.htm"}));
}

TEST_F(JournalTest, UndoRefusesALinkPointedElsewhereSince) {
  ASSERT_EQ(symlink("a.htm", (site + "/link.htm").c_str()), 0);
  {
    JournalWriter journal(site, "upper");
    ASSERT_EQ(journal.RenameInFolder(site, "a.htm", "A.HTM"), "");
    ASSERT_EQ(journal.RepointLink(site + "/link.htm", "a.htm", "A.HTM"), "");
  }
  ASSERT_EQ(RepointLink(site + "/link.htm", "b.htm", site + "/.other"), "");
  JournalReport report = UndoLastCommand(site);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].path, site + "/link.htm");
  EXPECT_EQ(report.problems[0].what, "changed since the command; nothing undone");
  EXPECT_EQ(LinkTarget(site + "/link.htm"), "b.htm");
  EXPECT_EQ(ReadFile(site + "/A.HTM"), "alpha") << "all or nothing";
}

// Killed between making the new link and putting it in place: the roll-back removes the new
// link and leaves the old one, which an undo then leaves alone.
TEST_F(JournalTest, RollBackRemovesTheNewLinkOfARepointingCutShort) {
  ASSERT_EQ(symlink("a.htm", (site + "/link.htm").c_str()), 0);
  RunAndDie([&] {
    JournalWriter* journal = new JournalWriter(site, "upper");  // never finished
    journal->RenameInFolder(site, "a.htm", "A.HTM");
    journal->RepointLink(site + "/link.htm", "a.htm", "A.HTM");
  });
  // As if cut short: the old link is back, its new one made beside it.
  std::string temporary;
  for (const std::string& name : testing::NamesIn(site)) {
    if (name.starts_with(".ts2-")) temporary = site + "/" + name;
  }
  ASSERT_EQ(temporary, "") << "a re-pointing leaves no link of its own";
  ASSERT_EQ(RepointLink(site + "/link.htm", "a.htm", site + "/.x"), "");
  JournalData data;
  for (const JournalEntry& entry : EntriesOf(SiteJournalFolder(site))) {
    Descriptor fd(open(entry.path.c_str(), O_RDONLY));
    data = ReadJournal(fd.Get());
  }
  ASSERT_FALSE(data.records.empty());
  const Record& record = data.records.back();
  ASSERT_EQ(record.kind, RecordKind::kLinkTarget);
  EXPECT_EQ(record.from, "a.htm");
  EXPECT_EQ(record.to, "A.HTM");
  ASSERT_EQ(symlink("A.HTM", record.temporary.c_str()), 0);

  JournalReport report = RecoverUnfinishedJournals();
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(testing::NamesIn(site), (std::vector<std::string>{"A.HTM", "b.htm", "link.htm"}));
  ASSERT_TRUE(UndoLastCommand(site).problems.empty());
  EXPECT_EQ(LinkTarget(site + "/link.htm"), "a.htm");
  EXPECT_EQ(ReadFile(site + "/link.htm"), "alpha");
}

TEST_F(JournalTest, RecoveryKeepsFinishedWritesAndRestoresTornOnes) {
  WriteFile(site + "/c.htm", "gamma");
  RunAndDie([&] {
    JournalWriter* journal = new JournalWriter(site, "process");  // never finished
    Replace(*journal, site + "/a.htm", "ALPHA", "\r\n");
    Replace(*journal, site + "/b.htm", "BETA", "\r\n");
    Replace(*journal, site + "/c.htm", "GAMMA", "\r\n");
    journal->Flush();
  });
  WriteFile(site + "/b.htm", "BE");  // as if cut short
  WriteFile(site + "/c.htm", "gamma");  // as if never written
  SetModificationTime(site, 1200000000);

  JournalReport report = RecoverUnfinishedJournals();
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(ReadFile(site + "/a.htm"), "ALPHA\r\n");
  EXPECT_EQ(ReadFile(site + "/b.htm"), "beta");
  EXPECT_EQ(ModificationTimeNs(site), 1200000000LL * 1000000000) << "the folder's time is kept";
  EXPECT_EQ(ReadFile(site + "/c.htm"), "gamma");
  ASSERT_EQ(report.lines.size(), 2u);
  EXPECT_NE(report.lines[0].find("the bytes it had are in "), std::string::npos);
  std::string aside = report.lines[0].substr(report.lines[0].find(" are in ") + 8);
  EXPECT_EQ(ReadFile(aside), "BE");
  EXPECT_NE(report.lines[1].find("rolled back the unfinished process of "), std::string::npos);

  // Rolled back once only; what it kept can still be undone.
  EXPECT_TRUE(RecoverUnfinishedJournals().lines.empty());
  EXPECT_TRUE(UndoLastCommand(site).problems.empty());
  EXPECT_EQ(ReadFile(site + "/a.htm"), "alpha");
}

// A command killed in a read-only folder (pages writable, the folder not) left a page torn:
// the folder takes no new file, so roll-back and undo give the pages their bytes in place,
// as the command wrote them.
TEST_F(JournalTest, ReadOnlyFolderGetsItsTornPageBackInPlaceAndCanBeUndone) {
  RunAndDie([&] {
    JournalWriter* journal = new JournalWriter(site, "process");  // never finished
    Replace(*journal, site + "/a.htm", "ALPHA", "\r\n");
    Replace(*journal, site + "/b.htm", "BETA", "\r\n");
    journal->Flush();
  });
  WriteFile(site + "/b.htm", "BE");  // as if cut short
  struct stat before {};
  ASSERT_EQ(stat((site + "/b.htm").c_str(), &before), 0);
  ASSERT_EQ(chmod(site.c_str(), 0555), 0);

  JournalReport report = RecoverUnfinishedJournals();
  EXPECT_TRUE(report.problems.empty()) << report.problems[0].path << ": "
                                       << report.problems[0].what;
  EXPECT_EQ(ReadFile(site + "/b.htm"), "beta");
  struct stat after {};
  ASSERT_EQ(stat((site + "/b.htm").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "given back in place";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_mtim.tv_sec, 1100000000);
  EXPECT_TRUE(HasUndoEntry(site));

  report = UndoLastCommand(site);
  EXPECT_TRUE(report.problems.empty()) << report.problems[0].path << ": "
                                       << report.problems[0].what;
  EXPECT_EQ(ReadFile(site + "/a.htm"), "alpha");
  EXPECT_EQ(ModificationTimeNs(site + "/a.htm"), 1000000000LL * 1000000000);
  EXPECT_EQ(chmod(site.c_str(), 0755), 0);
}

// A roll-back that can neither give a page back nor save its bytes before aside keeps the
// journal unended: the next start tries again, and then gives the page back.
TEST_F(JournalTest, AnUnfinishedRollBackIsTriedAgainAtTheNextStart) {
  RunAndDie([&] {
    JournalWriter* journal = new JournalWriter(site, "process");  // never finished
    Replace(*journal, site + "/a.htm", "ALPHA", "\r\n");
    journal->Flush();
  });
  // The page cannot be given back (a folder took its name) and nothing can be saved aside.
  ASSERT_EQ(unlink((site + "/a.htm").c_str()), 0);
  ASSERT_EQ(mkdir((site + "/a.htm").c_str(), 0755), 0);
  const std::string saved = dir / "state/tessarine2/saved";
  WriteFile(saved, "not a folder");

  JournalReport report = RecoverUnfinishedJournals();
  ASSERT_FALSE(report.problems.empty());
  EXPECT_EQ(report.problems[0].path, site + "/a.htm");
  EXPECT_FALSE(HasUndoEntry(site)) << "the journal was ended with a page not back";

  ASSERT_EQ(rmdir((site + "/a.htm").c_str()), 0);
  WriteFile(site + "/a.htm", "AL");  // torn, as the command left it
  ASSERT_EQ(unlink(saved.c_str()), 0);
  report = RecoverUnfinishedJournals();
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(ReadFile(site + "/a.htm"), "alpha");
  EXPECT_TRUE(HasUndoEntry(site));
}

// A kill in the middle of appending a record leaves it cut short at the journal's end; the
// rollback must end the journal before it, or the next start rolls back again, over edits made
// since.
TEST_F(JournalTest, JournalCutShortIsRolledBackOnceOnly) {
  RunAndDie([&] {
    JournalWriter* journal = new JournalWriter(site, "process");  // never finished
    Replace(*journal, site + "/a.htm", "ALPHA", "\r\n");
    journal->Flush();
  });
  const std::string folder = dir / "state/tessarine2/sites";
  const std::vector<std::string> sites = testing::NamesIn(folder);
  ASSERT_EQ(sites.size(), 1u);
  const std::vector<std::string> journals = testing::NamesIn(folder + "/" + sites[0]);
  ASSERT_EQ(journals.size(), 1u);
  const std::string journal_path = folder + "/" + sites[0] + "/" + journals[0];
  std::string cut("Q\x40\x42\x0f\0\0\0\0\0", 9);
  cut += "the start of a record whose page was never written";
  WriteFile(journal_path, ReadFile(journal_path) + cut);
  WriteFile(site + "/a.htm", "ALP");  // torn

  JournalReport report = RecoverUnfinishedJournals();
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(ReadFile(site + "/a.htm"), "alpha");
  EXPECT_TRUE(HasUndoEntry(site)) << "the rolled-back journal was left unfinished";

  WriteFile(site + "/a.htm", "edited since");
  EXPECT_TRUE(RecoverUnfinishedJournals().lines.empty());
  EXPECT_EQ(ReadFile(site + "/a.htm"), "edited since");
}

// A command killed between making its journal and writing the journal's first bytes changed
// nothing: the next start removes the journal, which would otherwise stand unfinished for ever.
// A file that does not begin as a journal does is not ours to remove.
TEST_F(JournalTest, JournalCutOffInItsFirstBytesIsRemovedAndAStrangerKept) {
  {
    JournalWriter journal(site, "process");
    Replace(journal, site + "/a.htm", "ALPHA", "\n");
    EXPECT_TRUE(journal.Finish().empty());
  }
  const std::string folder = SiteJournalFolder(site);
  const std::string empty = folder + "/01000000000000000001-1.journal";
  const std::string cut = folder + "/01000000000000000002-1.journal";
  const std::string stranger = folder + "/01000000000000000003-1.journal";
  WriteFile(empty, "");
  WriteFile(cut, std::string(kJournalMagic.substr(0, 3)));
  WriteFile(stranger, "xyz");

  EXPECT_TRUE(RecoverUnfinishedJournals().problems.empty());
  EXPECT_FALSE(std::filesystem::exists(empty));
  EXPECT_FALSE(std::filesystem::exists(cut));
  EXPECT_TRUE(std::filesystem::exists(stranger));
  EXPECT_EQ(ReadFile(site + "/a.htm"), "ALPHA\n");
  EXPECT_TRUE(HasUndoEntry(site));
}

// A page's own bytes may look like an end record; a journal cut short right behind them is
// still unfinished.
TEST_F(JournalTest, PageBytesNeverPassForTheJournalsEnd) {
  std::string forged("E\0\0\0\0\0\0\0\0", 9);
  const std::uint64_t empty_hash = ContentHash({});
  forged.append(reinterpret_cast<const char*>(&empty_hash), 8);
  WriteFile(site + "/a.htm", "alpha" + forged);
  RunAndDie([&] {
    JournalWriter* journal = new JournalWriter(site, "process");  // never finished
    Replace(*journal, site + "/b.htm", "BETA", "\r\n");
    journal->Flush();
    Replace(*journal, site + "/a.htm", "ALPHA", "\r\n");
    journal->Flush();
  });
  const std::string folder = dir / "state/tessarine2/sites";
  const std::string site_folder = folder + "/" + testing::NamesIn(folder).at(0);
  const std::string journal_path = site_folder + "/" + testing::NamesIn(site_folder).at(0);
  std::string bytes = ReadFile(journal_path);
  ASSERT_EQ(bytes.substr(bytes.size() - 8 - forged.size(), forged.size()), forged);
  WriteFile(journal_path, bytes.substr(0, bytes.size() - 8));  // cut before the record's sum
  WriteFile(site + "/b.htm", "BE");  // torn

  JournalReport report = RecoverUnfinishedJournals();
  ASSERT_FALSE(report.lines.empty()) << "the journal was taken for a finished one";
  EXPECT_EQ(ReadFile(site + "/b.htm"), "beta");
}

TEST_F(JournalTest, RunningCommandIsNeverRolledBack) {
  JournalWriter journal(site, "process");
  ASSERT_EQ(Replace(journal, site + "/a.htm", "ALPHA", "\r\n"), "");
  journal.Flush();
  WriteFile(site + "/a.htm", "AL");
  EXPECT_TRUE(RecoverUnfinishedJournals().lines.empty());
  EXPECT_EQ(ReadFile(site + "/a.htm"), "AL");
}

TEST_F(JournalTest, PageWithOtherHardLinksIsReplacedAndTheLinksKeepTheOldText) {
  ASSERT_EQ(link((site + "/a.htm").c_str(), (dir / "backup.htm").c_str()), 0);
  {
    JournalWriter journal(site, "process");
    ASSERT_EQ(Replace(journal, site + "/a.htm", "new", "\r\n"), "");
  }
  EXPECT_EQ(ReadFile(site + "/a.htm"), "new\r\n");
  EXPECT_EQ(ReadFile(dir / "backup.htm"), "alpha");
}

// Hard links in the site are one page: every name shows the new text, and after undo the old
// one, and they stay one file throughout.
TEST_F(JournalTest, PageWithSeveralNamesInTheSiteIsChangedAndUndoneInPlace) {
  const std::string again = site + "/sub/a-again.htm";
  ASSERT_EQ(mkdir((site + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(link((site + "/a.htm").c_str(), again.c_str()), 0);
  chmod((site + "/a.htm").c_str(), 0604);
  const FileId id = NameOf(site + "/a.htm").id;
  const std::int64_t a_time = ModificationTimeNs(site + "/a.htm");
  {
    JournalWriter journal(site, "process");
    ASSERT_EQ(Replace(journal, site + "/a.htm", "ALPHA", "\r\n"), "");
    EXPECT_TRUE(journal.Finish().empty());
  }
  EXPECT_EQ(ReadFile(again), "ALPHA\r\n");
  EXPECT_EQ(NameOf(site + "/a.htm").id, id);
  EXPECT_EQ(NameOf(again).id, id);

  JournalReport report = UndoLastCommand(site);
  ASSERT_TRUE(report.problems.empty()) << report.problems[0].path << report.problems[0].what;
  EXPECT_EQ(ReadFile(site + "/a.htm"), "alpha");
  EXPECT_EQ(ReadFile(again), "alpha");
  EXPECT_EQ(NameOf(site + "/a.htm").id, id);
  EXPECT_EQ(NameOf(again).id, id);
  EXPECT_EQ(ModificationTimeNs(site + "/a.htm"), a_time);
  struct stat st {};
  ASSERT_EQ(stat(again.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_FALSE(HasUndoEntry(site)) << "the undo's own journal is no command to undo";
}

TEST_F(JournalTest, PageWithNamesBothInTheSiteAndOutsideItIsRefused) {
  ASSERT_EQ(link((site + "/a.htm").c_str(), (site + "/a-again.htm").c_str()), 0);
  ASSERT_EQ(link((site + "/a.htm").c_str(), (dir / "backup.htm").c_str()), 0);
  JournalWriter journal(site, "process");
  EXPECT_EQ(Replace(journal, site + "/a.htm", "new", "\r\n"),
            "has other names both in the site and outside it; not rewritten");
  EXPECT_TRUE(journal.Finish().empty());
  for (const std::string& name : {site + "/a.htm", site + "/a-again.htm", dir / "backup.htm"}) {
    EXPECT_EQ(ReadFile(name), "alpha") << name;
  }
}

// An undo writes a page with several names in place, through a journal of its own: cut short,
// it is rolled back at the next start and leaves no entry of its own, and the command can then
// be undone.
TEST_F(JournalTest, AnUndoCutShortIsRolledBackAndTheCommandIsUndoneAfterwards) {
  const std::string again = site + "/sub/a-again.htm";
  ASSERT_EQ(mkdir((site + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(link((site + "/a.htm").c_str(), again.c_str()), 0);
  const FileId id = NameOf(site + "/a.htm").id;
  {
    JournalWriter journal(site, "process");
    ASSERT_EQ(Replace(journal, site + "/a.htm", "ALPHA", "\r\n"), "");
  }
  RunAndDie([&] {
    auto* undo = new JournalWriter(site, kUndoCommand);  // never finished
    PageWriteOptions in_place;
    in_place.in_place = true;
    undo->ReplacePage(site + "/a.htm", "alpha", {}, nullptr, nullptr, &in_place);
    undo->Flush();
  });
  WriteFile(site + "/a.htm", "alp");  // as if cut short, in place

  JournalReport report = RecoverUnfinishedJournals();
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(ReadFile(again), "ALPHA\r\n");
  EXPECT_EQ(NameOf(site + "/a.htm").id, id);
  EXPECT_EQ(NameOf(again).id, id);
  EXPECT_TRUE(RecoverUnfinishedJournals().lines.empty());

  report = UndoLastCommand(site);
  ASSERT_TRUE(report.problems.empty()) << report.problems[0].path << report.problems[0].what;
  ASSERT_EQ(report.lines.size(), 1u);
  EXPECT_EQ(report.lines[0].rfind("undid the process of ", 0), 0u) << report.lines[0];
  EXPECT_EQ(ReadFile(again), "alpha");
  EXPECT_EQ(NameOf(again).id, id);
  EXPECT_FALSE(HasUndoEntry(site));
}

// Names added, removed or renamed by the command, and by the undo itself, leave each folder
// with the time it had before the command; a folder changed by hand since keeps its new time.
TEST_F(JournalTest, UndoGivesFoldersTheTimesTheyHadBeforeTheCommand) {
  WriteFile(site + "/sub/c.htm", "gamma");
  WriteFile(site + "/other/d.htm", "delta");
  ASSERT_EQ(link((site + "/other/d.htm").c_str(), (dir / "d-backup.htm").c_str()), 0);
  WriteFile(site + "/mine/e.htm", "epsilon");
  for (const char* folder : {"", "/sub", "/other", "/mine"}) {
    SetModificationTime(site + folder, 1200000000);
  }
  {
    JournalWriter journal(site, "process");
    // Undone through a temporary file in the top folder.
    ASSERT_EQ(Replace(journal, site + "/a.htm", "ALPHA", "\r\n"), "");
    // Replaced through a temporary file: its other name lies outside the site.
    ASSERT_EQ(Replace(journal, site + "/other/d.htm", "DELTA", "\r\n"), "");
    OutputFile list;
    ASSERT_EQ(list.Open(journal, site + "/vld.html"), "");
    ASSERT_EQ(list.Close(), "");
    ASSERT_EQ(journal.RenameInFolder(site + "/sub", "c.htm", "C.HTM"), "");
    ASSERT_EQ(journal.RenameInFolder(site + "/mine", "e.htm", "E.HTM"), "");
    EXPECT_TRUE(journal.Finish().empty());
  }
  EXPECT_NE(ModificationTimeNs(site), 1200000000LL * 1000000000);
  SetModificationTime(site + "/mine", 1300000000);  // a change by hand since

  JournalReport report = UndoLastCommand(site);
  ASSERT_TRUE(report.problems.empty()) << report.problems[0].path << report.problems[0].what;
  EXPECT_EQ(ReadFile(site + "/sub/c.htm"), "gamma");
  EXPECT_EQ(ReadFile(dir / "d-backup.htm"), "delta");
  for (const char* folder : {"", "/sub", "/other"}) {
    EXPECT_EQ(ModificationTimeNs(site + folder), 1200000000LL * 1000000000) << folder;
  }
  EXPECT_EQ(ModificationTimeNs(site + "/mine"), 1300000000LL * 1000000000);
}

TEST_F(JournalTest, NoJournalMeansNoWrite) {
  WriteFile(dir / "blocked", "a file where the journal folder should be");
  setenv("XDG_STATE_HOME", (dir / "blocked").c_str(), 1);
  JournalWriter journal(site, "process");
  EXPECT_NE(journal.Error(), "");
  std::string error = Replace(journal, site + "/a.htm", "new", "\r\n");
  EXPECT_EQ(error.rfind("not rewritten: cannot make the journal folder ", 0), 0u) << error;
  EXPECT_EQ(ReadFile(site + "/a.htm"), "alpha");
}

TEST_F(JournalTest, KeepsTheLastTenEntriesOfASite) {
  for (int i = 0; i < 12; ++i) {
    JournalWriter journal(site, "process");
    ASSERT_EQ(Replace(journal, site + "/a.htm", "v" + std::to_string(i), "\r\n"), "");
  }
  int undone = 0;
  while (UndoLastCommand(site).problems.empty()) ++undone;
  EXPECT_EQ(undone, 10);
  EXPECT_EQ(ReadFile(site + "/a.htm"), "v1\r\n");
}

TEST_F(JournalTest, SizeLimitDropsTheOldestEntriesButNeverTheNewest) {
  setenv("TESSARINE2_JOURNAL_LIMIT", "1", 1);
  for (int i = 0; i < 3; ++i) {
    JournalWriter journal(site, "process");
    ASSERT_EQ(Replace(journal, site + "/a.htm", "v" + std::to_string(i), "\r\n"), "");
  }
  unsetenv("TESSARINE2_JOURNAL_LIMIT");
  EXPECT_TRUE(UndoLastCommand(site).problems.empty());
  EXPECT_FALSE(HasUndoEntry(site));
}

TEST_F(JournalTest, CommandThatChangesNothingLeavesNoEntry) {
  {
    JournalWriter journal(site, "process");
    ASSERT_EQ(Replace(journal, site + "/a.htm", "alpha", ""), "");
  }
  EXPECT_FALSE(HasUndoEntry(site));
}

// Pages whose first blocks a change leaves as they were: the journal holds only the rest.
class JournalKeptStartTest : public JournalTest {
 protected:
  // Three blocks and a bit that no change below touches, then the part that changes.
  static std::string Start() { return std::string(3 * 4096 + 100, 's'); }
  void SetUp() override {
    JournalTest::SetUp();
    page = site + "/big.htm";
  }
  std::string page;

  std::int64_t JournalBytes() const {
    std::int64_t total = 0;
    const std::string folder = dir / "state/tessarine2/sites";
    for (const std::string& sub : testing::NamesIn(folder)) {
      for (const std::string& name : testing::NamesIn(folder + "/" + sub)) {
        struct stat st {};
        if (stat((folder + "/" + sub + "/" + name).c_str(), &st) == 0) total += st.st_size;
      }
    }
    return total;
  }
};

TEST_F(JournalKeptStartTest, UndoRebuildsEveryPageFromItsKeptStart) {
  const std::string original = Start() + "<P>old end</P>\r\n";
  WriteFile(page, original);
  SetModificationTime(page, 1000000000);
  const std::int64_t time_before = ModificationTimeNs(page);
  {
    JournalWriter journal(site, "process");
    // Changed twice while queued, the second time only further on, then once more after
    // its batch was written.
    const std::string changed = std::string(5000, 's') + "X" + Start();
    ASSERT_EQ(Replace(journal, page, changed + "<P>old end</P>", "\r\n"), "");
    ASSERT_EQ(Replace(journal, page, changed + "<P>new end</P>", "\r\n"), "");
    journal.Flush();
    EXPECT_EQ(ReadFile(page), changed + "<P>new end</P>\r\n");
    ASSERT_EQ(Replace(journal, page, changed + "<P>last</P>", ""), "");
    EXPECT_TRUE(journal.Finish().empty());
  }
  EXPECT_EQ(ReadFile(page), std::string(5000, 's') + "X" + Start() + "<P>last</P>");
  EXPECT_LT(JournalBytes(), static_cast<std::int64_t>(3 * original.size()))
      << "the kept start was journaled";

  JournalReport report = UndoLastCommand(site);
  EXPECT_TRUE(report.problems.empty()) << report.problems[0].what;
  EXPECT_TRUE(ReadFile(page) == original);
  EXPECT_EQ(ModificationTimeNs(page), time_before);
}

TEST_F(JournalKeptStartTest, RecoveryRestoresATornEndAndLeavesAPageChangedInItsKeptStart) {
  const std::string original = Start() + "<P>old end</P>";
  WriteFile(page, original);
  WriteFile(site + "/other.htm", original);
  RunAndDie([&] {
    JournalWriter* journal = new JournalWriter(site, "process");  // never finished
    Replace(*journal, page, Start() + "<P>a much longer new end</P>", "\r\n");
    Replace(*journal, site + "/other.htm", Start() + "<P>new end</P>", "\r\n");
    journal->Flush();
  });
  WriteFile(page, Start() + "<P>a much");  // cut short where the write began
  const std::string edited = "edited start" + Start().substr(12) + "<P>a much";
  WriteFile(site + "/other.htm", edited);  // and then edited by hand before the next start

  JournalReport report = RecoverUnfinishedJournals();
  EXPECT_TRUE(ReadFile(page) == original) << "the torn end was not restored";
  EXPECT_EQ(ReadFile(site + "/other.htm"), edited) << "nothing may be lost";
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].path, site + "/other.htm");
  EXPECT_EQ(report.problems[0].what,
            "changed since in bytes that the command left as they were, which the journal does not "
            "hold; left as it is");
}

// A change held back is seen by every lookup at once, costs nothing on disk until the page
// changes again or the holds are written, and then one write.
TEST_F(JournalTest, HeldPageIsSeenChangedAndWrittenOnceWithItsNextChange) {
  const std::string a = site + "/a.htm";
  const std::int64_t a_time = ModificationTimeNs(a);
  std::string text;
  const FileSignature disk = SignatureOf(a).value();
  {
    JournalWriter journal(site, "process");
    std::string refusal;
    PageTimes times;
    // "alpha" becomes "aLPHa" + CR LF.
    ASSERT_TRUE(journal.HoldPage(a, disk, 5, {{1, 3, "LPH"}}, "\r\n", &times, &refusal));
    EXPECT_TRUE(times.known);
    EXPECT_EQ(ReadFile(a), "alpha") << "a held page was written";
    EXPECT_EQ(journal.FileLength(a), 7);
    ASSERT_EQ(journal.ReadPage(a, text, nullptr, nullptr), "");
    EXPECT_EQ(text, "aLPHa\r\n");

    ASSERT_EQ(Replace(journal, a, "aLPHA", "\r\n"), "");
    EXPECT_TRUE(journal.Finish().empty());
  }
  EXPECT_EQ(ReadFile(a), "aLPHA\r\n");
  EXPECT_TRUE(UndoLastCommand(site).problems.empty());
  EXPECT_EQ(ReadFile(a), "alpha");
  EXPECT_EQ(ModificationTimeNs(a), a_time);
}

TEST_F(JournalTest, HeldPagesAreWrittenDatedWhenHeldAndNeverOverAnEditMadeSince) {
  const std::string a = site + "/a.htm";
  const std::string b = site + "/b.htm";
  const FileSignature a_disk = SignatureOf(a).value();
  const FileSignature b_disk = SignatureOf(b).value();
  JournalWriter journal(site, "process");
  std::string refusal;
  PageTimes a_times;
  PageTimes b_times;
  ASSERT_TRUE(journal.HoldPage(a, a_disk, 5, {{0, 1, "A"}}, "", &a_times, &refusal));
  ASSERT_TRUE(journal.HoldPage(b, b_disk, 4, {{0, 1, "B"}}, "", &b_times, &refusal));
  WriteFile(b, "beta, edited by hand");
  journal.WriteHeld();
  EXPECT_EQ(ReadFile(a), "Alpha");
  EXPECT_EQ(ModificationTimeNs(a), a_times.after_sec * 1'000'000'000 + a_times.after_nsec);
  EXPECT_EQ(ReadFile(b), "beta, edited by hand");
  std::vector<PageProblem> problems = journal.TakeProblems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].path, b);
  EXPECT_EQ(problems[0].what, kChangedByAnotherProgram);
}

}  // namespace
}  // namespace ts2
