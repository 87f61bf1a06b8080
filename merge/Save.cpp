#include "merge/Save.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <vector>

#include "merge/SaveFolder.h"
#include "merge/SaveJournal.h"
#include "platform/ReplaceFile.h"
#include "platform/WindowsNames.h"
#include "records/KarvonFormat.h"
#include "toolkit/Errors.h"
#include "toolkit/FileWriter.h"
#include "toolkit/InParallel.h"
#include "toolkit/ProgramFolder.h"
#include "toolkit/Table.h"

TSavePaths SavePaths(const std::string& programFolder, const std::string& saveName) {
  const std::string delimiter = PathDelimiter().toStdString();
  return {programFolder + kMergedFolder + delimiter + saveName,
          programFolder + kLogFolder + delimiter + saveName + ".log"};
}

void CheckSaveName(const std::string& saveName, const std::string& mergedPath) {
  if (!IsOneComponent(saveName)) {
    // Control bytes are shown as "?" so that the message shows whole.
    std::string shown = mergedPath;
    std::replace_if(shown.begin(), shown.end(), IsControlByte, '?');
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
  if (IsOwnName(saveName)) {
    RaiseCreateError(mergedPath, "Ezt a nevet a program a saját fájljának tartja fenn.");
  }
}

std::string SaveSuccessMessage(const TSavePaths& paths) {
  return "A mentés sikeres! Útvonal: " + paths.merged + "\r\nLog: " + paths.log;
}

namespace {

using TStep = TSaveSteps::TStep;

// The folder `sub` of the program's folder opened, to save `name` into.
platform::TStatus OpenFolder(TSaveFolder& in, const std::string& programFolder, const char* sub,
                             std::string name) {
  in.shown = programFolder + sub + PathDelimiter().toStdString();
  in.name = std::move(name);
  return in.folder.Open(programFolder + sub);
}

// Whether a file stands under the folder's name; fails for a folder there,
// a name too long, a file the saver may not write (made read-only, or
// another's without write rights: replacing it by name would bypass them),
// or (without `replaceExisting`) any file there. A look that fails is no
// "nothing there": the file would be replaced with no kept name.
bool CheckTarget(const TSaveFolder& in, bool replaceExisting, TSaveSteps& steps) {
  platform::TEntry target;
  platform::TStatus looked =
      MakeStep(steps, TStep::kLook, in.Path(), [&] { return in.folder.Look(in.name, target); });
  if (looked.Ok() && (in.name.empty() || target.folder)) looked = platform::FolderInTheWay();
  if (looked.Ok() && target.present) looked = in.folder.MayWrite(in.name);
  if (!looked.Ok()) RaiseCreateError(in.Path(), looked.Reason());
  if (target.present && !replaceExisting) RaiseCreateError(in.Path(), platform::Describe(EEXIST));
  return target.present;
}

// A step of writing and replacing the pair, failing as its file's write error.
template <class TAction>
void WriteStep(TSaveSteps& steps, TStep step, const std::string& path, const TAction& action) {
  if (const platform::TStatus made = MakeStep(steps, step, path, action); !made.Ok())
    RaiseWriteError(path, made.Reason());
}

void SyncPair(TSavePair& pair, TSaveSteps& steps) {
  WriteStep(steps, TStep::kSyncFolder, pair.merged.Path(),
            [&] { return pair.merged.folder.Sync(); });
  if (!pair.oneFolder) {
    WriteStep(steps, TStep::kSyncFolder, pair.log.Path(), [&] { return pair.log.folder.Sync(); });
  }
}

void Finish(TTextFileWriter& file, TSaveSteps& steps) {
  WriteStep(steps, TStep::kFinish, file.Path(), [] { return platform::TStatus(); });
  file.Finish();
}

// What the hot journal allows: both new files written under their
// temporaries and on disk; each file they replace given its kept name (a
// second name of the file, or where the file system has none the file
// moved there), the folders synced; the two renamed onto their targets, the
// folders synced again.
void WriteAndReplace(const std::function<void(TTextFileWriter&)>& writeMerged,
                     const std::function<void(TLineSink&)>& writeLog, const TJournal& journal,
                     TSavePair& pair, TFileIo& io, TSaveSteps& steps, const TSaveOptions& options) {
  // While the merged file's last bytes reach the disk, the log is written.
  TTextFileWriter mergedFile(pair.merged.folder, pair.merged.name, journal.merged.temporary,
                             pair.merged.Path(), io);
  writeMerged(mergedFile);
  mergedFile.Flush();
  auto mergedOnDisk = StartInParallel([&] { Finish(mergedFile, steps); });
  std::optional<TTextFileWriter> logFile;
  std::exception_ptr logError;
  try {
    logFile.emplace(pair.log.folder, pair.log.name, journal.log.temporary, pair.log.Path(), io);
    writeLog(*logFile);
    Finish(*logFile, steps);
  } catch (...) {
    logError = std::current_exception();
  }
  mergedOnDisk.get();  // the merged file's error comes first
  if (logError) std::rethrow_exception(logError);
  if (options.beforeReplacing) options.beforeReplacing();

  // Each file replaced keeps a second name, or where the file system has
  // none is moved there: the recovery puts it back from that name.
  ForEachFile(journal, pair, [&](const TJournalEntry& entry, TSaveFolder& in) {
    if (!entry.stood) return;
    const platform::TStatus linked = MakeStep(steps, TStep::kLink, in.Path(),
                                              [&] { return in.folder.Link(in.name, entry.kept); });
    if (linked.IsUnsupported()) {
      WriteStep(steps, TStep::kMove, in.Path(),
                [&] { return in.folder.Rename(in.name, entry.kept); });
    } else if (!linked.Ok()) {
      RaiseWriteError(in.Path(), linked.Reason());
    }
  });
  SyncPair(pair, steps);  // the kept names on disk before anything is replaced
  for (TTextFileWriter* file : {&mergedFile, &*logFile}) {
    WriteStep(steps, TStep::kReplace, file->Path(), [] { return platform::TStatus(); });
    file->Replace();
  }
  SyncPair(pair, steps);  // the new names on disk before the journal says so
}

}  // namespace

TSaveOutcome SavePair(const std::string& programFolder, const std::string& saveName,
                      const std::function<void(TTextFileWriter&)>& writeMerged,
                      const std::function<void(TLineSink&)>& writeLog,
                      const TSaveOptions& options) {
  const TSavePaths paths = SavePaths(programFolder, saveName);
  // Never a folder made up: without the program's, there is nowhere to save.
  if (programFolder.empty()) {
    RaiseCreateError(paths.merged, "A program mappája nem állapítható meg.");
  }
  if (!saveName.empty()) CheckSaveName(saveName, paths.merged);
  TFileIo& io = options.io != nullptr ? *options.io : SystemFileIo();
  TSaveSteps noSeam;
  TSaveSteps& steps = options.steps != nullptr ? *options.steps : noSeam;
  TSaveOutcome outcome;
  {
    TSavePair pair;
    if (const platform::TStatus opened =
            OpenFolder(pair.merged, programFolder, kMergedFolder, saveName);
        !opened.Ok()) {
      RaiseCreateError(pair.merged.Path(), opened.Reason());
    }
    // The merged file is the first of the pair: an error of its own comes
    // before the log folder's.
    const platform::TStatus logOpened =
        OpenFolder(pair.log, programFolder, kLogFolder, saveName + ".log");
    pair.logOpened = logOpened.Ok();
    pair.oneFolder = pair.logOpened && pair.log.folder.SameAs(pair.merged.folder);
    LockPair(pair, options.lockPatience);

    // What an earlier save left is recovered first, and must be: until it
    // is, no save into these folders goes on.
    TJournal left;
    if (ReadJournal(pair.merged, left)) {
      if (!pair.logOpened) RaiseCreateError(pair.log.Path(), logOpened.Reason());
      Recover(left, pair, steps).RaiseAsCreation();
    }
    outcome.mergedReplaced = CheckTarget(pair.merged, options.replaceExisting, steps);
    if (!pair.logOpened) RaiseCreateError(pair.log.Path(), logOpened.Reason());
    outcome.logReplaced = CheckTarget(pair.log, options.replaceExisting, steps);

    // Hot, before any temporary is made. Four names of the temporaries'
    // form, none in use and none taken twice (the folders may be one).
    TJournal journal;
    std::vector<std::string> taken;
    journal.merged = {pair.merged.name, pair.merged.NewTemporaryName(taken),
                      pair.merged.NewTemporaryName(taken), outcome.mergedReplaced};
    journal.log = {pair.log.name, pair.log.NewTemporaryName(taken),
                   pair.log.NewTemporaryName(taken), outcome.logReplaced};
    // From here on a failure is undone by the recovery of what the journal
    // on disk says, once it says anything: hot, back to the previous pair
    // (where a step of that fails, the journal stays for the next save, and
    // this save's error is the one shown); committed, nothing: the commit
    // point is the committed journal's rename, and once it is made the save
    // is never undone, whatever follows (a failed folder sync is reported,
    // and the next save finishes the clean-up).
    std::optional<TJournal> onDisk;
    try {
      WriteJournal(journal, pair.merged, steps, onDisk).RaiseAsCreation();
      WriteAndReplace(writeMerged, writeLog, journal, pair, io, steps, options);
      journal.committed = true;
      WriteJournal(journal, pair.merged, steps, onDisk).RaiseAsWrite();
    } catch (...) {
      if (onDisk && !onDisk->committed) Recover(*onDisk, pair, steps);
      throw;
    }
    // The kept names go; one that cannot stays in the committed journal
    // until a later save removes it. The pair is saved either way.
    Recover(journal, pair, steps);
  }
  return outcome;
}

TSaveOutcome RunSave(const TTable& records, const std::string& programFolder,
                     TSaveControls& controls, const TSaveOptions& options) {
  const std::string saveName = controls.SaveName();
  // The lines go to the file as they are joined.
  const TSaveOutcome outcome = SavePair(
      programFolder, saveName,
      [&records](TTextFileWriter& file) { WriteMergedLines(records, file); },
      [&controls](TLineSink& lines) { controls.StoreLogLines(lines); }, options);
  controls.ShowMessage(SaveSuccessMessage(SavePaths(programFolder, saveName)));
  controls.ResetWindow();
  return outcome;
}
