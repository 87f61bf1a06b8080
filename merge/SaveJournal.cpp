#include "merge/SaveJournal.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/WindowsNames.h"
#include "toolkit/FileWriter.h"

namespace {
const char* const kHeader = "oxbelt-journal 2";

using TStep = TSaveSteps::TStep;
constexpr auto kOwnFile = platform::TNewFile::TKind::kOwn;

const char* const kNotOurs =
    "Ez nem a program mentési naplója, ezért a program nem nyúl hozzá. "
    "Helyezze át a mappából, és mentsen újra.";
}  // namespace

std::string TJournal::Text() const {
  std::string text = std::string(kHeader) + '\n' + (committed ? "committed" : "hot") + '\n';
  for (const TJournalEntry* entry : {&merged, &log}) {
    text += entry->name + '\n' + entry->temporary + '\n' + entry->kept + '\n' +
            (entry->stood ? "stood" : "new") + '\n';
  }
  return text + "end\n";
}

bool ParseJournal(const std::string& text, TJournal& journal) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() != 11 || lines[0] != kHeader || lines[10] != "end" || text.back() != '\n' ||
      (lines[1] != "hot" && lines[1] != "committed")) {
    return false;
  }
  journal.committed = lines[1] == "committed";
  std::vector<std::string> own;
  for (int i = 0; i < 2; ++i) {
    TJournalEntry& entry = i == 0 ? journal.merged : journal.log;
    const std::string* at = &lines[2 + 4 * static_cast<std::size_t>(i)];
    entry = {at[0], at[1], at[2], at[3] == "stood"};
    // The pair's name one that a save may take, never the program's own.
    if ((at[3] != "stood" && at[3] != "new") || entry.name.empty() || !IsOneComponent(entry.name) ||
        platform::SystemRefusesSaveName(entry.name) || IsOwnName(entry.name) ||
        !IsTemporaryName(entry.temporary) || !IsTemporaryName(entry.kept)) {
      return false;
    }
    for (const std::string* name : {&entry.temporary, &entry.kept}) {
      // Different in any case: a file system that ignores case takes two
      // names that differ only so for one file.
      if (std::any_of(own.begin(), own.end(),
                      [&](const std::string& taken) { return SameInAnyCase(taken, *name); })) {
        return false;
      }
      own.push_back(*name);
    }
  }
  return journal.log.name == journal.merged.name + ".log";
}

TStepFailure WriteJournal(const TJournal& journal, TSaveFolder& merged, TSaveSteps& steps,
                          std::optional<TJournal>& onDisk) {
  platform::TFolder& folder = merged.folder;
  const std::string next = merged.Path(kJournalNewName);
  // A next text left by a save killed while it wrote one goes first. One
  // that cannot be written whole goes again with `text`: never an empty
  // journal left after a full disk.
  platform::TNewFile text;
  const std::string bytes = journal.Text();
  platform::TStatus written = MakeStep(steps, TStep::kJournal, next, [&] {
    platform::TStatus made = folder.Remove(kJournalNewName);
    if (made.Ok()) made = text.Create(folder, kJournalName, kJournalNewName, kOwnFile);
    if (made.Ok()) made = text.Write(bytes.data(), bytes.size());
    return made.Ok() ? text.Finish() : made;
  });
  if (!written.Ok()) return {written, next};
  written = MakeStep(steps, TStep::kJournalRename, merged.Path(kJournalName),
                     [&] { return text.Replace(); });
  if (!written.Ok()) return {written, merged.Path(kJournalName)};
  onDisk = journal;
  written = MakeStep(steps, TStep::kSyncFolder, merged.FolderPath(), [&] { return folder.Sync(); });
  return {written, merged.FolderPath()};
}

bool ReadJournal(const TSaveFolder& merged, TJournal& journal) {
  std::string text;
  bool present = false;
  const platform::TStatus read = merged.folder.ReadSmallFile(kJournalName, text, present);
  if (!present) return false;
  // One that cannot be read with the system's words; one not of this
  // program's (a link, a folder, another's text) says to move it away.
  if (!read.Ok() || !ParseJournal(text, journal)) {
    RaiseCreateError(merged.Path(kJournalName),
                     read.Ok() || read.IsUnsupported() ? kNotOurs : read.Reason());
  }
  return true;
}

TStepFailure Recover(const TJournal& journal, TSavePair& pair, TSaveSteps& steps) {
  TStepFailure failed;
  // One step about `name` in `in`, unless an earlier one failed.
  const auto step = [&](TStep what, TSaveFolder& in, const std::string& name, const auto& action) {
    if (!failed.Ok()) return;
    const platform::TStatus made = MakeStep(steps, what, in.Path(name), action);
    if (!made.Ok()) failed = {made, in.Path(name)};
  };
  // Hot: a put-back replaces only a file of the journal's owner (the new
  // file its save renamed there) or the kept file itself under its first
  // name: a journal planted in a folder whose sticky bit keeps the planter
  // from renaming over another's file never has that done for them. Checked
  // for both files before anything is renamed; else it is not acted on.
  platform::TEntry journalFile;
  if (!journal.committed) {
    step(TStep::kLook, pair.merged, kJournalName,
         [&] { return pair.merged.folder.Look(kJournalName, journalFile); });
  }
  ForEachFile(journal, pair, [&](const TJournalEntry& each, TSaveFolder& in) {
    if (journal.committed || !each.stood) return;
    platform::TEntry standing, kept;
    step(TStep::kLook, in, each.name, [&] { return in.folder.Look(each.name, standing); });
    step(TStep::kLook, in, each.kept, [&] { return in.folder.Look(each.kept, kept); });
    if (failed.Ok() && standing.present && kept.present && standing.owner != journalFile.owner &&
        standing.owner != kept.owner) {
      failed = {platform::TStatus::Failed(kNotOurs), pair.merged.Path(kJournalName)};
    }
  });
  // Then both put-backs, the renames that make the old pair whole,
  // so that a removal that fails later leaves the old pair with some
  // litter, never one old file beside one new. Each kept name goes back
  // onto its name, always: a rename that fails because the kept name is
  // gone (never made, or moved back already) is done, any other failure
  // stops. A kept name that is a second name of the same file stays (the
  // rename does nothing) and is removed below.
  ForEachFile(journal, pair, [&](const TJournalEntry& each, TSaveFolder& in) {
    if (journal.committed || !each.stood) return;
    platform::TStatus putBack;
    step(TStep::kPutBack, in, each.name, [&] {
      putBack = in.folder.Rename(each.kept, each.name);
      return platform::TStatus();
    });
    platform::TEntry kept;
    if (!putBack.Ok()) {
      step(TStep::kLook, in, each.kept, [&] { return in.folder.Look(each.kept, kept); });
      if (kept.present && failed.Ok()) failed = {putBack, in.Path(each.name)};
    }
  });
  // Then the removals: the kept names; hot, also a new file where none
  // stood, and the temporaries.
  ForEachFile(journal, pair, [&](const TJournalEntry& each, TSaveFolder& in) {
    platform::TFolder& folder = in.folder;
    if (!journal.committed && !each.stood) {
      // A new file where none stood is the save's own only if the
      // journal's owner owns it (the save that wrote the journal made it):
      // a journal planted by a writer of the merged folder so never has
      // another's pair removed, in a log folder the planter may not write
      // least of all. A file of another owner stays.
      platform::TEntry made;
      step(TStep::kLook, in, each.name, [&] { return folder.Look(each.name, made); });
      if (made.present && journalFile.present && made.owner == journalFile.owner)
        step(TStep::kRemove, in, each.name, [&] { return folder.Remove(each.name); });
    }
    if (journal.committed || each.stood) {
      step(TStep::kRemove, in, each.kept, [&] { return folder.Remove(each.kept); });
    }
    if (!journal.committed) {
      step(TStep::kRemove, in, each.temporary, [&] { return folder.Remove(each.temporary); });
    }
  });
  // What was put back and removed on disk before the journal goes.
  step(TStep::kSyncFolder, pair.merged, "", [&] { return pair.merged.folder.Sync(); });
  if (!pair.oneFolder) {
    step(TStep::kSyncFolder, pair.log, "", [&] { return pair.log.folder.Sync(); });
  }
  step(TStep::kRemove, pair.merged, kJournalName,
       [&] { return pair.merged.folder.Remove(kJournalName); });
  return failed;
}
