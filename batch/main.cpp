// oxbelt-batch: the window's cycle without a window, for scripted merges.
// Load the Karvon file, load the CSV, check the counts, optionally reset the
// weights, transfer, save: the same core steps the click handlers run, in
// their order, with their rules and their messages.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "batch/RawArguments.h"
#include "merge/RowCountCheck.h"
#include "merge/Save.h"
#include "merge/Transfer.h"
#include "merge/WeightReset.h"
#include "platform/CommandLine.h"
#include "records/KarvonLoading.h"
#include "toolkit/Errors.h"
#include "toolkit/FileNames.h"
#include "toolkit/FileWriter.h"
#include "toolkit/InParallel.h"
#include "toolkit/ProgramFolder.h"
#include "toolkit/Table.h"
#include "toolkit/Version.h"
#include "weights/WeightCsv.h"

namespace {

enum TExit { kSaved = 0, kError = 1, kUsage = 2, kCountsDiffer = 3 };

// The window's edits, as plain texts.
struct TBatchState : TRowCountCheckControls, TTransferControls, TSaveControls {
  std::string testRows = kDefaultTestRowsText;  // LabeledEdit3
  std::string edit1, edit2;
  bool equal = false;
  int column = -1;       // RadioGroup2
  int mode = 0;          // RadioGroup1
  std::string saveName;  // LabeledEdit4
  TLogLines log;         // Memo1
  bool quiet = false;    // the counts, the verdict and the save message left out

  std::string TestRowsText() override { return testRows; }
  void SetRecordsLessTestRows(const std::string& text) override { edit1 = text; }
  std::string RecordsLessTestRowsText() override { return edit1; }
  void SetWeightRows(const std::string& text) override { edit2 = text; }
  std::string WeightRowsText() override { return edit2; }
  void ShowVerdict(bool countsEqual) override {
    equal = countsEqual;
    if (quiet) return;
    std::printf("Karvon sorok (tesztsorok nélkül): %s\nCSV sorok: %s\n%s\n", edit1.c_str(),
                edit2.c_str(), countsEqual ? kCountsEqualText : kCountsDifferText);
  }

  void ClearLog() override { log = TLogLines(); }
  int WeightColumnChoice() override { return column; }
  void ShowMessage(const std::string& text) override {
    if (quiet) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  void SetNormalisationLamp(TColor) override {}
  void SetTransferLamp(TColor) override {}
  int TransferMode() override { return mode; }
  void AppendLogLines(TLogLines&& lines) override {
    if (log.Count() == 0) {
      log = std::move(lines);
    } else {
      log.Append(lines);
    }
  }
  void SetSaveName(const std::string& name) override { saveName = name; }
  void EnableSave() override {}

  std::string SaveName() override { return saveName; }
  void StoreLogLines(TLineSink& lines) override {
    log.ForEachLine([&](std::string_view line) { lines.Add(line); });
  }
  void ResetWindow() override {}
};

constexpr const char* kProgram = "oxbelt-batch";

// The help's text above the options, wrapped as the options are.
QString Description() {
  return QStringLiteral(
      "Merges the weights of CSV into the records of KARVON as the Oxbelt window\n"
      "does: loads both, checks the counts, resets the weights if asked, transfers\n"
      "and saves. The merged file goes to DIR/Osszefuzott/NAME, the transfer log to\n"
      "DIR/log/NAME.log; a file of that name is replaced, as in the window.\n"
      "The proposed NAME is the date of the second record plus .txt, the same for\n"
      "every pair of one day: give each pair its own --name.\n"
      "\n"
      "Errors go to standard error as \"oxbelt-batch: FILE: message\", the message\n"
      "in the window's words. Exit status: 0 saved, 1 an error stopped the cycle\n"
      "or its output could not be written, 2 usage error, 3 the counts differ and\n"
      "--require-equal-counts was given.");
}

// Qt's help names the program as it was called; ours names it plainly and
// shows that --column is needed.
QString HelpText(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  text.replace(0, text.indexOf(u'\n') + 1,
               QStringLiteral("Usage: oxbelt-batch KARVON CSV --column 2|3|4 [options]\n\n"));
  return text;
}

// -h and --help only: Qt's own help option would also list --help-all, for
// Qt's options, which a program without a window does not have.
QCommandLineOption AddHelpOption(QCommandLineParser& parser) {
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays this help."));
  parser.addOption(help);
  return help;
}

// A usage error: the problem on one line and where to read more, as command
// line tools do, instead of the whole help.
int Usage(const QString& problem) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, problem.toUtf8().constData(),
               kProgram);
  return kUsage;
}

// An option's value as the bytes given, or as the parser read it.
std::string RawValue(const TRawArguments& raw, const std::string& option, const QString& parsed) {
  const auto found = raw.values.find(option);
  return found != raw.values.end() ? found->second : FileNameBytes(parsed);
}

// A file that stood under the save name and was replaced.
void ReportReplaced(const std::string& path) {
  const std::string line = std::string(kProgram) + ": replaced \"" + path + "\"\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// An error that stopped the cycle: the program, the file it is about when one
// is meant (given as bytes, as the command line gave it), then the window's
// message.
int Fail(const std::string& file, const std::exception& error) {
  std::fflush(stdout);
  std::string message = std::string(kProgram) + ": ";
  if (!file.empty()) message += file + ": ";
  message += WithFullStop(ErrorText(error)) + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
  return kError;
}

}  // namespace

// Output that was lost is an error too: a write to standard output or
// standard error that failed (a full disk, a closed pipe) is reported on
// standard error, as far as it takes it, and a run that was to end with 0
// ends with 1. The files saved stay.
static int WithOutputWritten(int status) {
  bool lost = false;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int cause = errno;
  if (!flushed || std::ferror(stdout)) {
    // The cause of a failure seen earlier, at a write of its own, is gone.
    std::fprintf(stderr, "%s: standard output: %s.\n", kProgram,
                 std::strerror(!flushed && cause != 0 ? cause : EIO));
    lost = true;
  }
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) lost = true;
  return lost && status == kSaved ? kError : status;
}

static int RunBatch(int argc, char** argv) {
  platform::UseBytesOnStandardStreams();
  platform::FailWritesPastTheFileSizeLimit();
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("oxbelt-batch"));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(kVersion));

  QCommandLineParser parser;
  parser.setApplicationDescription(Description());
  parser.addPositionalArgument(QStringLiteral("KARVON"), QStringLiteral("The Karvon file."));
  parser.addPositionalArgument(QStringLiteral("CSV"), QStringLiteral("The weight CSV."));
  const QCommandLineOption column(
      QStringLiteral("column"),
      QStringLiteral("The CSV column of the weights: 2, 3 or 4 (needed)."),
      QStringLiteral("2|3|4"));
  const QCommandLineOption positional(QStringLiteral("positional"),
                                      QStringLiteral("Transfer row after row, without matching "
                                                     "sequence numbers."));
  const QCommandLineOption testRows(QStringLiteral("test-rows"),
                                    QStringLiteral("Test rows at the top of KARVON (default ") +
                                        QString::fromUtf8(kDefaultTestRowsText) + u')' + u'.',
                                    QStringLiteral("N"), QString::fromUtf8(kDefaultTestRowsText));
  const QCommandLineOption reset(QStringLiteral("reset"),
                                 QStringLiteral("Set every record weight to 000,0 first."));
  const QCommandLineOption name(QStringLiteral("name"),
                                QStringLiteral("Save name (default: the proposed one)."),
                                QStringLiteral("NAME"));
  const QCommandLineOption out(QStringLiteral("out"),
                               QStringLiteral("Folder holding Osszefuzott and log (default: the "
                                              "program's folder)."),
                               QStringLiteral("DIR"));
  const QCommandLineOption requireEqual(
      QStringLiteral("require-equal-counts"),
      QStringLiteral("Stop with status 3 when the counts differ."));
  const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                 QStringLiteral("Print only errors and the notes of replaced "
                                                "files."));
  const QCommandLineOption noClobber(
      QStringLiteral("no-clobber"),
      QStringLiteral("Keep a merged file or log already saved under the name: stop with status 1 "
                     "and write nothing. Without it, both are replaced, as the window does, and "
                     "each replacement is reported on standard error."));
  parser.addOptions(
      {column, positional, testRows, reset, name, out, requireEqual, noClobber, quiet});
  const QCommandLineOption help = AddHelpOption(parser);
  const QCommandLineOption version = parser.addVersionOption();

  if (!parser.parse(QCoreApplication::arguments())) return Usage(parser.errorText());
  if (parser.isSet(help)) {
    std::printf("%s", HelpText(parser).toUtf8().constData());
    return kSaved;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", kProgram, kVersion);
    return kSaved;
  }
  if (parser.positionalArguments().size() != 2) {
    return Usage(QStringLiteral("KARVON and CSV are both needed."));
  }
  // The names as the bytes given.
  const TRawArguments raw = RawArguments(platform::CommandLineArguments(argc, argv),
                                         {"column", "test-rows", "name", "out"});
  if (raw.positional.size() != 2) {
    return Usage(QStringLiteral("KARVON and CSV are both needed."));
  }
  const std::vector<std::string>& files = raw.positional;
  const QString columnText = parser.value(column);
  if (columnText != QStringLiteral("2") && columnText != QStringLiteral("3") &&
      columnText != QStringLiteral("4")) {
    return Usage(QStringLiteral("--column takes 2, 3 or 4."));
  }

  TBatchState state;
  state.testRows = parser.value(testRows).toStdString();
  state.column = columnText.toInt() - 2;  // "2. oszlop" is item 0
  state.mode = parser.isSet(positional) ? 1 : 0;
  state.quiet = parser.isSet(quiet);
  std::string folder = ProgramFolder();
  if (parser.isSet(out)) {
    folder = RawValue(raw, "out", parser.value(out));
    // Never the root of the file system for an empty name.
    if (folder.empty()) return Usage(QStringLiteral("--out takes a folder, not an empty name."));
    const std::string delimiter = PathDelimiter().toStdString();
    if (folder.size() < delimiter.size() ||
        folder.compare(folder.size() - delimiter.size(), delimiter.size(), delimiter) != 0) {
      folder += delimiter;
    }
  }

  TTable records, weights;
  std::string fileInQuestion;  // while one file is read, the one an error is about
  try {
    // The two files are read at once, on two cores (or one after the other
    // when no thread can be had); their errors are reported in the window's
    // order, the Karvon file's first.
    auto csv = StartInParallel([&] { AppendWeightCsv(files[1], weights); });
    fileInQuestion = files[0];
    try {
      LoadKarvonFile(files[0], records);
    } catch (...) {
      csv.wait();
      throw;
    }
    fileInQuestion = files[1];
    csv.get();
    fileInQuestion.clear();
    RunRowCountCheck(records, weights, state);
    if (!state.equal && parser.isSet(requireEqual)) return kCountsDiffer;
    if (parser.isSet(reset)) ResetWeights(records);
    RunTransfer(records, weights, state);
    if (parser.isSet(name)) state.saveName = RawValue(raw, "name", parser.value(name));
    TSaveOptions saving;
    saving.replaceExisting = !parser.isSet(noClobber);
    const TSavePaths paths = SavePaths(folder, state.saveName);
    const TSaveOutcome saved = RunSave(records, folder, state, saving);
    if (saved.mergedReplaced) ReportReplaced(paths.merged);
    if (saved.logReplaced) ReportReplaced(paths.log);
  } catch (const std::exception& error) {
    return Fail(fileInQuestion, error);
  }
  return kSaved;
}

int main(int argc, char** argv) { return WithOutputWritten(RunBatch(argc, argv)); }
