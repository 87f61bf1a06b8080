#include "merge/Save.h"

#include <exception>
#include <optional>

#include "platform/ReplaceFile.h"
#include "platform/WindowsNames.h"
#include "records/KarvonFormat.h"
#include "toolkit/Beside.h"
#include "toolkit/Errors.h"
#include "toolkit/FileWriter.h"
#include "toolkit/ProgramFolder.h"
#include "toolkit/Table.h"

const char* const kMergedFolder = "Osszefuzott";
const char* const kLogFolder = "log";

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
}

std::string SaveSuccessMessage(const TSavePaths& paths) {
  return "A mentés sikeres! Útvonal: " + paths.merged + "\r\nLog: " + paths.log;
}

TSaveOutcome RunSave(const TTable& records, const std::string& programFolder,
                     TSaveControls& controls, const TSaveOptions& options) {
  const std::string saveName = controls.SaveName();
  const TSavePaths paths = SavePaths(programFolder, saveName);
  if (!saveName.empty()) CheckSaveName(saveName, paths.merged);
  TSaveOutcome outcome;
  {
    platform::TSaveFolder mergedFolder, logFolder;
    TSaveTarget merged{mergedFolder, saveName, paths.merged};
    TSaveTarget log{logFolder, saveName + ".log", paths.log};
    merged.Open(programFolder + kMergedFolder);
    log.Open(programFolder + kLogFolder);
    // Always the merged file's folder first, so that two saves never wait
    // for each other's second folder.
    const bool oneFolder = log.folder.SameAs(merged.folder);
    merged.Lock();
    if (!oneFolder) log.Lock();
    outcome.mergedReplaced = merged.Check(options.replaceExisting);
    outcome.logReplaced = log.Check(options.replaceExisting);

    // The lines go to the file as they are joined. While the merged file's
    // last bytes reach the disk, the log is written out.
    TFileIo& io = options.io != nullptr ? *options.io : SystemFileIo();
    TTextFileWriter mergedFile(merged.folder, merged.name, merged.path, io);
    WriteMergedLines(records, mergedFile);
    mergedFile.Flush();
    auto mergedOnDisk = Beside([&mergedFile] { mergedFile.Finish(); });
    std::optional<TTextFileWriter> logFile;
    std::exception_ptr logError;
    try {
      logFile.emplace(log.folder, log.name, log.path, io);
      controls.StoreLogLines(*logFile);
      logFile->Finish();
    } catch (...) {
      logError = std::current_exception();
    }
    mergedOnDisk.get();  // the merged file's error comes first
    if (logError) std::rethrow_exception(logError);

    if (options.beforeReplacing) options.beforeReplacing();
    mergedFile.Replace();
    logFile->Replace();
    merged.Sync();
    if (!oneFolder) log.Sync();
  }
  controls.ShowMessage(SaveSuccessMessage(paths));
  controls.ResetWindow();
  return outcome;
}
