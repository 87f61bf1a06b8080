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
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/Cycle.h"
#include "batch/RawArguments.h"
#include "merge/Save.h"
#include "platform/CommandLine.h"
#include "platform/ReplaceFile.h"
#include "toolkit/Errors.h"
#include "toolkit/FileNames.h"
#include "toolkit/ProgramFolder.h"
#include "toolkit/Version.h"

namespace {

enum TExit { kSaved = 0, kError = 1, kUsage = 2, kCountsDiffer = 3 };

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

// A path argument that holds a quote: what it holds, why, and how to write it.
int QuoteUsage(const std::string& argument, const std::string& value) {
  return Usage(QString::fromStdString(argument + " holds a quote: " + value) +
               QStringLiteral(
                   "\nA backslash just before a closing quote keeps the quote, and the arguments "
                   "after it join this one.\nEnd the folder without the backslash (\"C:\\Oxbelt\") "
                   "or with a dot after it (\"%~dp0.\")."));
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

namespace {

// The program's options, in the order the help lists them.
struct TOptions {
  QCommandLineOption column, positional, testRows, reset, name, out, requireEqual, noClobber, quiet,
      help, version;
};

TOptions AddOptions(QCommandLineParser& parser) {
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
  return {column,       positional, testRows, reset, name,   out,
          requireEqual, noClobber,  quiet,    help,  version};
}

// Where the system's splitting of the command line leaves a quote of a
// backslash before a closing quote (--out "%~dp0"), the usage error for the
// first path argument that holds one. Said before anything the arguments
// joined to it would have set is missed.
std::optional<int> QuotedPathUsage(const TRawArguments& raw) {
  if (!platform::QuotesAreSplittingLeftovers()) return std::nullopt;
  const auto quoted = [](const std::string& value) { return value.find('"') != std::string::npos; };
  const std::pair<const char*, const char*> paths[] = {{"--out", "out"}, {"--name", "name"}};
  for (const auto& [shown, option] : paths) {
    const auto found = raw.values.find(option);
    if (found != raw.values.end() && quoted(found->second)) return QuoteUsage(shown, found->second);
  }
  for (std::size_t i = 0; i < raw.positional.size(); ++i) {
    if (quoted(raw.positional[i])) {
      return QuoteUsage(i == 0 ? "KARVON" : i == 1 ? "CSV" : "an argument", raw.positional[i]);
    }
  }
  return std::nullopt;
}

// The folder holding Osszefuzott and log, ending in the path delimiter: the
// program's own, or --out's; none when --out names none (never the root of
// the file system for an empty name).
std::optional<std::string> OutputFolder(const QCommandLineParser& parser, const TOptions& options,
                                        const TRawArguments& raw) {
  if (!parser.isSet(options.out)) return ProgramFolder();
  std::string folder = RawValue(raw, "out", parser.value(options.out));
  if (folder.empty()) return std::nullopt;
  const std::string delimiter = PathDelimiter().toStdString();
  if (folder.size() < delimiter.size() ||
      folder.compare(folder.size() - delimiter.size(), delimiter.size(), delimiter) != 0) {
    folder += delimiter;
  }
  return folder;
}

// A run of the cycle as the command line asks for it.
struct TRequest {
  TCycleOptions cycle;
  TBatchState state;
};

// The command line read into `request`; the exit status instead where the
// run ends with reading it: the help, the version, or a usage error.
std::optional<int> ReadCommandLine(int argc, char** argv, TRequest& request) {
  QCommandLineParser parser;
  const TOptions options = AddOptions(parser);
  if (!parser.parse(QCoreApplication::arguments())) return Usage(parser.errorText());
  if (parser.isSet(options.help)) {
    std::printf("%s", HelpText(parser).toUtf8().constData());
    return kSaved;
  }
  if (parser.isSet(options.version)) {
    std::printf("%s %s\n", kProgram, kVersion);
    return kSaved;
  }
  // The names as the bytes given.
  const TRawArguments raw = RawArguments(platform::CommandLineArguments(argc, argv),
                                         {"column", "test-rows", "name", "out"});
  if (const std::optional<int> usage = QuotedPathUsage(raw)) return usage;
  if (parser.positionalArguments().size() != 2 || raw.positional.size() != 2) {
    return Usage(QStringLiteral("KARVON and CSV are both needed."));
  }
  const QString columnText = parser.value(options.column);
  if (columnText != QStringLiteral("2") && columnText != QStringLiteral("3") &&
      columnText != QStringLiteral("4")) {
    return Usage(QStringLiteral("--column takes 2, 3 or 4."));
  }
  const std::optional<std::string> folder = OutputFolder(parser, options, raw);
  if (!folder) return Usage(QStringLiteral("--out takes a folder, not an empty name."));

  TBatchState& state = request.state;
  state.testRows = parser.value(options.testRows).toStdString();
  state.column = columnText.toInt() - 2;  // "2. oszlop" is item 0
  state.mode = parser.isSet(options.positional) ? 1 : 0;
  state.quiet = parser.isSet(options.quiet);
  TCycleOptions& cycle = request.cycle;
  cycle.karvon = raw.positional[0];
  cycle.csv = raw.positional[1];
  cycle.folder = *folder;
  cycle.reset = parser.isSet(options.reset);
  cycle.requireEqualCounts = parser.isSet(options.requireEqual);
  if (parser.isSet(options.name)) cycle.name = RawValue(raw, "name", parser.value(options.name));
  cycle.saving.replaceExisting = !parser.isSet(options.noClobber);
  return std::nullopt;
}

// The cycle run as asked, and its end reported: the files it replaced, or
// the error that stopped it.
int RunAndReport(TRequest& request) {
  std::string fileInQuestion;  // the file an error is about, where one is meant
  try {
    TSaveOutcome saved;
    if (RunCycle(request.cycle, request.state, saved, fileInQuestion) == TCycleEnd::kCountsDiffer) {
      return kCountsDiffer;
    }
    const TSavePaths paths = SavePaths(request.cycle.folder, request.state.saveName);
    if (saved.mergedReplaced) ReportReplaced(paths.merged);
    if (saved.logReplaced) ReportReplaced(paths.log);
  } catch (const std::exception& error) {
    return Fail(fileInQuestion, error);
  }
  return kSaved;
}

}  // namespace

static int RunBatch(int argc, char** argv) {
  platform::UseBytesOnStandardStreams();
  platform::FailWritesInsteadOfEndingTheProcess();
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("oxbelt-batch"));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(kVersion));
  TRequest request;
  if (const std::optional<int> status = ReadCommandLine(argc, argv, request)) return *status;
  return RunAndReport(request);
}

int main(int argc, char** argv) { return WithOutputWritten(RunBatch(argc, argv)); }
