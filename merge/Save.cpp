#include "merge/Save.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/ReplaceFile.h"
#include "platform/WindowsNames.h"
#include "records/KarvonFormat.h"
#include "toolkit/Errors.h"
#include "toolkit/FileWriter.h"
#include "toolkit/InParallel.h"
#include "toolkit/ProgramFolder.h"
#include "toolkit/Table.h"

const char* const kMergedFolder = "Osszefuzott";
const char* const kLogFolder = "log";
const char* const kJournalName = ".oxbelt-journal";
// The journal's next text, written whole before it takes the journal's name.
const char* const kJournalUpdateName = ".oxbelt-journal-new";

TSavePaths SavePaths(const std::string& programFolder, const std::string& saveName) {
  const std::string delimiter = PathDelimiter().toStdString();
  return {programFolder + kMergedFolder + delimiter + saveName,
          programFolder + kLogFolder + delimiter + saveName + ".log"};
}

void CheckSaveName(const std::string& saveName, const std::string& mergedPath) {
  bool refused = saveName == "." || saveName == "..";
  for (const char c : saveName) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 32 || byte == 127) refused = true;
  }
  if (refused) {
    // Control bytes are shown as "?" so that the message shows whole.
    std::string shown = mergedPath;
    for (char& c : shown) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 32 || byte == 127) c = '?';
    }
    RaiseCreateError(shown,
                     "A mentési név nem lehet \".\" vagy \"..\", és nem tartalmazhat "
                     "elérési út elválasztót (/ vagy \\) vagy vezérlőkaraktert.");
  }
  if (platform::SystemRefusesSaveName(saveName)) {
    RaiseCreateError(mergedPath,
                     "A mentési név nem lehet eszköznév (CON, PRN, AUX, NUL, COM1–COM9, "
                     "LPT1–LPT9, kiterjesztéssel sem), nem végződhet szóközre vagy pontra, és "
                     "nem tartalmazhatja a < > : \" / \\ | ? * karakterek egyikét sem.");
  }
  // The names of the save's own files in the folder, in any case: a file
  // system that ignores case would take either for them.
  const auto sameName = [&saveName](const char* own) {
    return saveName.size() == std::strlen(own) &&
           std::equal(saveName.begin(), saveName.end(), own, [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) ==
                    std::tolower(static_cast<unsigned char>(b));
           });
  };
  if (sameName(kJournalName) || sameName(kJournalUpdateName) || sameName(platform::kLockFileName)) {
    RaiseCreateError(mergedPath, "Ezt a nevet a program a saját fájljának tartja fenn.");
  }
}

std::string SaveSuccessMessage(const TSavePaths& paths) {
  return "A mentés sikeres! Útvonal: " + paths.merged + "\r\nLog: " + paths.log;
}

namespace {

// What a save is about to do in one folder: the target, the temporary that
// is to replace it, and the second name the file replaced keeps until the
// pair is whole.
struct TJournalPart {
  std::string name, temporary, kept;
  // Once the save puts back: whether this file is to be put back, and
  // whether the new file took its name where none stood before.
  bool toPutBack = false, replaced = false;
};

// One save's record of its temporaries and of the files it replaces, in the
// merged file's folder, written and on disk before any temporary is made.
// A save that does not finish (a kill, a crash, a disk that fails while it
// puts a file back) leaves it; the next save into the folders reads it
// first. Until the new files are whole and the files they replace have
// their second names, the journal says it is being written: the next save
// puts those back and removes the temporaries. A save that fails once it
// replaces says so in its journal, and what is to be put back, before it
// puts back anything: the next save puts back the same (each put-back may
// be made twice). Otherwise the next save tells from which temporaries are
// still there whether to complete the pair (both were renamed: the second
// names go) or to undo it (the merged file was renamed and the log not: the
// replaced merged file is put back, or the new one removed where there was
// none).
struct TJournal {
  TJournalPart merged, log;  // log.name empty: the log's folder was not open
  bool writing = false;
  bool puttingBack = false;

  std::string Text() const {
    std::string text = "oxbelt-journal 1\n";
    for (const TJournalPart* part : {&merged, &log}) {
      text += part->name + '\n' + part->temporary + '\n' + part->kept + '\n';
    }
    if (writing) text += "writing\n";
    if (puttingBack) {
      text += "put back";
      for (const TJournalPart* part : {&merged, &log}) {
        text += ' ';
        text += part->toPutBack ? '1' : '0';
        text += part->replaced ? '1' : '0';
      }
      text += '\n';
    }
    return text + "end\n";
  }
  // False for a journal cut short by a crash while it was written (no
  // temporary was made then).
  bool Parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != "oxbelt-journal 1") return false;
    for (TJournalPart* part : {&merged, &log}) {
      if (!std::getline(lines, part->name) || !std::getline(lines, part->temporary) ||
          !std::getline(lines, part->kept)) {
        return false;
      }
    }
    if (!std::getline(lines, line)) return false;
    if (line == "writing") {
      writing = true;
      if (!std::getline(lines, line)) return false;
    }
    if (line.size() == 14 && line.compare(0, 9, "put back ") == 0) {
      puttingBack = true;
      merged.toPutBack = line[9] == '1';
      merged.replaced = line[10] == '1';
      log.toPutBack = line[12] == '1';
      log.replaced = line[13] == '1';
      if (!std::getline(lines, line)) return false;
    }
    return line == "end" && !merged.name.empty();
  }
};

// The file at `part.name` as it was before the save: the second name put
// back where it stands (when it is another name of the very file, the
// rename does nothing and the second name goes), the new file removed where
// nothing stood before and `part.replaced` says the temporary took the
// name. Made again after it was made, it does nothing.
platform::TStatus PutBack(platform::TSaveFolder& folder, const TJournalPart& part) {
  if (folder.Holds(part.kept)) {
    if (platform::TStatus renamed = folder.Rename(part.kept, part.name); !renamed.Ok())
      return renamed;
    return folder.Remove(part.kept);
  }
  if (part.replaced) return folder.Remove(part.name);
  return {};
}

// The journal a save left, resolved as above. False when it cannot be now:
// `failure` then gives the cause, or nothing when the journal names a log
// folder that is not open (it is left for a later save).
bool ResolveJournal(platform::TSaveFolder& mergedFolder, platform::TSaveFolder* logFolder,
                    platform::TStatus& failure) {
  // A journal's next text not yet under its name: the journal stands whole.
  mergedFolder.Remove(kJournalUpdateName);
  std::string text;
  if (!mergedFolder.ReadSmallFile(kJournalName, text)) return true;
  TJournal journal;
  if (journal.Parse(text)) {
    const bool withLog = !journal.log.name.empty();
    if (withLog && logFolder == nullptr) return false;
    const bool mergedWaiting = mergedFolder.Holds(journal.merged.temporary);
    const bool logWaiting = withLog && logFolder->Holds(journal.log.temporary);
    // What to put back: once the save put back, as its journal says (its
    // temporaries tell nothing then: it may have removed some). While it was
    // writing no new file took a name; otherwise the temporaries tell: the
    // merged file is renamed first, so while its temporary waits nothing was
    // replaced, and once it is gone only the merged file was.
    if (!journal.puttingBack && (journal.writing || mergedWaiting || logWaiting)) {
      journal.puttingBack = true;
      journal.merged.toPutBack = journal.log.toPutBack = true;
      journal.merged.replaced = !journal.writing && !mergedWaiting;
      journal.log.replaced = false;
    }
    if (journal.puttingBack) {
      if (journal.merged.toPutBack) failure = PutBack(mergedFolder, journal.merged);
      if (failure.Ok() && withLog && journal.log.toPutBack) {
        failure = PutBack(*logFolder, journal.log);
      }
      if (!failure.Ok()) return false;
    } else {
      mergedFolder.Remove(journal.merged.kept);
      if (withLog) logFolder->Remove(journal.log.kept);
    }
    mergedFolder.RemoveTemporary(journal.merged.temporary);
    if (withLog) logFolder->RemoveTemporary(journal.log.temporary);
    mergedFolder.Sync();
    if (withLog) logFolder->Sync();
  }
  failure = mergedFolder.Remove(kJournalName);
  return failure.Ok();
}

// Removes the journal when the save ends, unless the save leaves a pair in
// between (a file could not be put back): the next save then resolves it.
class TJournalFile {
 public:
  explicit TJournalFile(platform::TSaveFolder& folder) : folder_(folder) {}
  ~TJournalFile() {
    if (written_ && !keep_) folder_.Remove(kJournalName);
  }
  void Write(const TJournal& journal, const std::string& path, TFileIo& io) {
    platform::TStatus written = io.BeforeStep(TFileIo::TStep::kJournal, path);
    if (written.Ok()) written = folder_.WriteSmallFile(kJournalName, journal.Text());
    written_ = true;  // a part of it may stand
    if (!written.Ok()) RaiseCreateError(path, written.Reason());
  }
  void Keep() { keep_ = true; }
  // The journal's text replaced by `journal`'s, in one step: a kill leaves
  // the one or the other.
  platform::TStatus Update(const TJournal& journal) {
    platform::TStatus written = folder_.WriteSmallFile(kJournalUpdateName, journal.Text());
    if (written.Ok()) written = folder_.Rename(kJournalUpdateName, kJournalName);
    if (written.Ok()) written = folder_.Sync();
    return written;
  }

 private:
  platform::TSaveFolder& folder_;
  bool written_ = false;
  bool keep_ = false;
};

// The two new files, whole and on disk, replace their targets as a pair:
// each file replaced keeps a second name until both new ones stand and the
// folders are synced; a step that fails puts back what was replaced, so
// that the folders hold the previous pair, and raises that step's error.
void ReplacePair(TSaveTarget& merged, TSaveTarget& log, bool oneFolder, const TJournal& journal,
                 TTextFileWriter& mergedFile, TTextFileWriter& logFile, TJournalFile& journalFile,
                 TFileIo& io) {
  using TStep = TFileIo::TStep;
  bool mergedKept = false, logKept = false;
  bool mergedReplaced = false, logReplaced = false;
  const auto putBackAll = [&] {
    // What is to be put back, in the journal first: should the save stop
    // part-way, the next one finishes it. Where the journal cannot say so,
    // the one written first stands, and the put-back is made all the same
    // (the journal goes once everything is put back).
    TJournal undo = journal;
    undo.writing = false;
    undo.puttingBack = true;
    undo.merged.toPutBack = true;
    undo.merged.replaced = mergedReplaced && !mergedKept;
    undo.log.toPutBack = true;
    undo.log.replaced = logReplaced && !logKept;
    if (io.BeforeStep(TStep::kJournal, merged.path).Ok()) journalFile.Update(undo);
    platform::TStatus back = io.BeforeStep(TStep::kPutBack, merged.path);
    if (back.Ok()) back = PutBack(merged.folder, undo.merged);
    platform::TStatus logBack = io.BeforeStep(TStep::kPutBack, log.path);
    if (logBack.Ok()) logBack = PutBack(log.folder, undo.log);
    // Not all put back: the next save puts back the rest.
    if (!back.Ok() || !logBack.Ok()) journalFile.Keep();
    merged.folder.Sync();
    if (!oneFolder) log.folder.Sync();
  };
  // One step about `target`'s file; its failure puts everything back.
  const auto step = [&](TStep what, TSaveTarget& target, const auto& action) {
    platform::TStatus done = io.BeforeStep(what, target.path);
    if (done.Ok()) done = action();
    if (!done.Ok()) {
      putBackAll();
      RaiseWriteError(target.path, done.Reason());
    }
  };
  const auto syncBoth = [&] {
    step(TStep::kSyncFolder, merged, [&] { return merged.folder.Sync(); });
    if (!oneFolder) step(TStep::kSyncFolder, log, [&] { return log.folder.Sync(); });
  };
  const std::pair<TSaveTarget*, const TJournalPart*> parts[] = {{&merged, &journal.merged},
                                                                {&log, &journal.log}};
  for (const auto& part : parts) {
    TSaveTarget& target = *part.first;
    const TJournalPart& names = *part.second;
    if (!target.folder.Holds(names.name)) continue;
    step(TStep::kKeepAside, target,
         [&] { return target.folder.KeepAside(names.name, names.kept); });
    (&target == &merged ? mergedKept : logKept) = true;
  }
  syncBoth();  // the second names on disk before anything is replaced
  TJournal replacing = journal;
  replacing.writing = false;
  step(TStep::kJournal, merged, [&] { return journalFile.Update(replacing); });
  try {
    mergedFile.Replace();
    mergedReplaced = true;
    logFile.Replace();
    logReplaced = true;
  } catch (const EInOutError&) {
    putBackAll();
    throw;
  }
  syncBoth();
  if (const platform::TStatus cleaned = io.BeforeStep(TStep::kCleanUp, merged.path);
      !cleaned.Ok()) {
    journalFile.Keep();  // the next save removes the second names
    return;
  }
  merged.folder.Remove(journal.merged.kept);
  log.folder.Remove(journal.log.kept);
}

}  // namespace

TSaveOutcome RunSave(const TTable& records, const std::string& programFolder,
                     TSaveControls& controls, const TSaveOptions& options) {
  const std::string saveName = controls.SaveName();
  const TSavePaths paths = SavePaths(programFolder, saveName);
  // Never a folder made up: without the program's, there is nowhere to save.
  if (programFolder.empty()) {
    RaiseCreateError(paths.merged, "A program mappája nem állapítható meg.");
  }
  if (!saveName.empty()) CheckSaveName(saveName, paths.merged);
  TSaveOutcome outcome;
  TFileIo& io = options.io != nullptr ? *options.io : SystemFileIo();
  {
    platform::TSaveFolder mergedFolder, logFolder;
    TSaveTarget merged{mergedFolder, saveName, paths.merged};
    TSaveTarget log{logFolder, saveName + ".log", paths.log};
    merged.Open(programFolder + kMergedFolder);
    // The merged file is the first of the pair: an error of its own comes
    // before the log folder's.
    const platform::TStatus logOpened = logFolder.Open(programFolder + kLogFolder);
    // Always the merged file's folder first, so that two saves never wait
    // for each other's second folder. Either folder held by another save
    // fails the merged file's creation.
    const bool oneFolder = logOpened.Ok() && logFolder.SameAs(mergedFolder);
    merged.Lock(options.lockPatience);
    if (logOpened.Ok() && !oneFolder) log.Lock(options.lockPatience, merged.path);
    platform::TStatus unresolved;
    const bool resolved =
        ResolveJournal(mergedFolder, logOpened.Ok() ? &logFolder : nullptr, unresolved);
    if (!unresolved.Ok()) RaiseCreateError(merged.path, unresolved.Reason());
    outcome.mergedReplaced = merged.Check(options.replaceExisting);
    if (!logOpened.Ok() && !resolved) RaiseCreateError(log.path, logOpened.Reason());

    TJournal journal;
    journal.writing = true;
    // Four names not in use, none taken twice (the folders may be one).
    std::vector<std::string> taken;
    const auto pick = [&](const platform::TSaveFolder& in) {
      std::string name;
      do {
        name = FreeTemporaryName(in);
      } while (std::find(taken.begin(), taken.end(), name) != taken.end());
      taken.push_back(name);
      return name;
    };
    journal.merged.name = merged.name;
    journal.merged.temporary = pick(mergedFolder);
    journal.merged.kept = pick(mergedFolder);
    if (logOpened.Ok()) {
      journal.log.name = log.name;
      journal.log.temporary = pick(logFolder);
      journal.log.kept = pick(logFolder);
    }
    TJournalFile journalFile(mergedFolder);
    journalFile.Write(journal, merged.path, io);

    // The lines go to the file as they are joined. While the merged file's
    // last bytes reach the disk, the log is written out.
    TTextFileWriter mergedFile(merged.folder, merged.name, journal.merged.temporary, merged.path,
                               io);
    if (!logOpened.Ok()) RaiseCreateError(log.path, logOpened.Reason());
    outcome.logReplaced = log.Check(options.replaceExisting);
    WriteMergedLines(records, mergedFile);
    mergedFile.Flush();
    auto mergedOnDisk = StartInParallel([&mergedFile] { mergedFile.Finish(); });
    std::optional<TTextFileWriter> logFile;
    std::exception_ptr logError;
    try {
      logFile.emplace(log.folder, log.name, journal.log.temporary, log.path, io);
      controls.StoreLogLines(*logFile);
      logFile->Finish();
    } catch (...) {
      logError = std::current_exception();
    }
    mergedOnDisk.get();  // the merged file's error comes first
    if (logError) std::rethrow_exception(logError);

    if (options.beforeReplacing) options.beforeReplacing();
    ReplacePair(merged, log, oneFolder, journal, mergedFile, *logFile, journalFile, io);
  }
  controls.ShowMessage(SaveSuccessMessage(paths));
  controls.ResetWindow();
  return outcome;
}
