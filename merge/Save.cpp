#include "merge/Save.h"

#include <exception>
#include <optional>

#include "records/KarvonFormat.h"
#include "toolkit/Beside.h"
#include "toolkit/Errors.h"
#include "toolkit/FileWriter.h"
#include "toolkit/ProgramFolder.h"
#include "toolkit/Table.h"

const char* const kMergedFolder = "Osszefuzott";
const char* const kLogFolder = "log";

TSavePaths SavePaths(const QString& programFolder, const QString& saveName) {
  const QString delimiter = PathDelimiter();
  return {programFolder + QString::fromUtf8(kMergedFolder) + delimiter + saveName,
          programFolder + QString::fromUtf8(kLogFolder) + delimiter + saveName +
              QStringLiteral(".log")};
}

void CheckSaveName(const QString& saveName, const QString& mergedPath) {
  bool refused = saveName == QStringLiteral(".") || saveName == QStringLiteral("..");
  for (const QChar c : saveName) {
    if (c == u'/' || c == u'\\' || c.unicode() < 32 || c.unicode() == 127) refused = true;
  }
  if (refused) {
    // Control characters are shown as "?" so that the message shows whole.
    QString shown = mergedPath;
    for (QChar& c : shown) {
      if (c.unicode() < 32 || c.unicode() == 127) c = u'?';
    }
    throw EFCreateError("Unable to create file \"" + shown.toStdString() +
                        "\": A mentési név nem lehet \".\" vagy \"..\", és nem tartalmazhat "
                        "elérési út elválasztót (/ vagy \\) vagy vezérlőkaraktert.");
  }
}

QString SaveSuccessMessage(const TSavePaths& paths) {
  return QStringLiteral("A mentés sikeres! Útvonal: ") + paths.merged + QStringLiteral("\r\n") +
         QStringLiteral("Log: ") + paths.log;
}

void RunSave(const TTable& records, const QString& programFolder, TSaveControls& controls) {
  const QString saveName = controls.SaveName();
  const TSavePaths paths = SavePaths(programFolder, saveName);
  if (!saveName.isEmpty()) CheckSaveName(saveName, paths.merged);
  {
    // The lines go to the file as they are joined.
    TTextFileWriter merged(paths.merged);
    WriteMergedLines(records, merged);
    // While the merged file's last bytes reach the disk, the log is written
    // out; it replaces its file only once the merged file has replaced its
    // own, and its errors count only then, as if it had been written after.
    auto committed = Beside([&merged] { merged.Commit(); });
    std::optional<TTextFileWriter> log;
    std::exception_ptr logError;
    try {
      log.emplace(paths.log);
      controls.StoreLogLines(*log);
    } catch (...) {
      logError = std::current_exception();
    }
    committed.get();
    if (logError) std::rethrow_exception(logError);
    log->Commit();
  }
  controls.ShowMessage(SaveSuccessMessage(paths));
  controls.ResetWindow();
}
