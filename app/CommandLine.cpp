/*
 * Turns the program's arguments into a TWindowCommandLine before Qt starts, then later hands the
 * kept file names to the open window. Qt's parser only settles help, version and unknown options.
 * The file names are then picked from the raw byte arguments, so they are never decoded and
 * re-encoded. OpenGivenFiles sorts one or two names into Karvon and CSV with EndsInCsv and always
 * opens the Karvon file before the CSV.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

#include "app/FileDrops.h"
#include "app/Unit1.h"
#include "toolkit/Version.h"

namespace {

constexpr const char* kProgram = "oxbelt";

QString HelpText(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  // Qt's own first line, up to and including its newline, gives way to the fixed usage line. With
  // no newline, indexOf gives -1, so the usage line is only put in front.
  text.replace(0, text.indexOf(u'\n') + 1, QStringLiteral("Usage: oxbelt [KARVON [CSV]]\n\n"));
  return text;
}

QString Description() {
  return QStringLiteral(
      "Opens the Oxbelt window and loads the files given as its two \"Betölt\"\n"
      "buttons would: KARVON into the Karvon table, then CSV into the weight table.\n"
      "A file that cannot be loaded shows the button's error box; the window stays\n"
      "open. A single file whose name ends in .csv (in any case) is loaded as the\n"
      "CSV, and so is one of two when the other does not end in .csv; otherwise\n"
      "the first is KARVON.\n"
      "\n"
      "Exit status: 0 when the window is closed, 2 usage error (no window opens).");
}

TWindowCommandLine Usage(const QString& problem) {
  TWindowCommandLine command;
  command.action = TWindowCommandLine::TAction::kUsage;
  // Status 2 is the usage error promised in Description, and no window opens.
  command.status = 2;
  command.text =
      std::string(kProgram) + ": " + problem.toStdString() + "\nTry '" + kProgram + " --help'.\n";
  return command;
}

}  // namespace

TWindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments) {
  QStringList texts;
  for (const std::string& argument : arguments) texts << QString::fromStdString(argument);
  // The parser treats the first entry as the program's name, so an empty list still gets one and
  // nothing is read as an argument.
  if (texts.isEmpty()) texts << QString::fromUtf8(kProgram);

  QCommandLineParser parser;
  parser.setApplicationDescription(Description());
  parser.addPositionalArgument(QStringLiteral("KARVON"), QStringLiteral("The Karvon file."));
  parser.addPositionalArgument(QStringLiteral("CSV"), QStringLiteral("The weight CSV."));
  // -h and --help only, as the batch's: no --help-all, for Qt's options,
  // which this program does not take.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays this help."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Displays version information."));
  parser.addOptions({help, version});
  // An unknown option such as "-x" fails here, before help or version is looked at, so "-x --help"
  // is a usage error.
  if (!parser.parse(texts)) return Usage(parser.errorText());

  TWindowCommandLine command;
  if (parser.isSet(help)) {
    command.action = TWindowCommandLine::TAction::kHelp;
    command.text = HelpText(parser).toStdString();
    return command;
  }
  if (parser.isSet(version)) {
    command.action = TWindowCommandLine::TAction::kVersion;
    command.text = std::string(kProgram) + " " + kVersion + "\n";
    return command;
  }
  // The names as the bytes given: what the parser takes as positional.
  bool onlyFiles = false;
  // The loop starts at 1 to skip the program's name. Only the first "--" ends the options. After
  // it every argument is a file, even "-a" or another "--". A lone "-" and an empty argument are
  // files too. For example, ["oxbelt", "-", "--", "-a.csv"] gives the files "-" and "-a.csv".
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!onlyFiles && argument == "--") {
      onlyFiles = true;
    } else if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
      command.files.push_back(argument);
    }
  }
  // This is counted after collecting, so three names fail even when one of them follows "--".
  if (command.files.size() > 2) {
    return Usage(QStringLiteral("At most two files: KARVON and CSV."));
  }
  return command;
}

void OpenGivenFiles(TForm1& form, const std::vector<std::string>& files) {
  if (files.empty()) return;
  std::string karvon = files[0];
  std::string csv = files.size() > 1 ? files[1] : std::string();
  const bool firstIsCsv = EndsInCsv(files[0]);
  if (files.size() == 1) {
    if (firstIsCsv) {
      form.OpenWeightCsv(files[0]);
    } else {
      form.OpenKarvonFile(files[0]);
    }
    return;
  }
  // For "w.CSV" and "k.dat" the pair is swapped, so k.dat is loaded as the Karvon file. When both
  // names end in .csv, or neither does, the given order stays.
  if (firstIsCsv && !EndsInCsv(files[1])) std::swap(karvon, csv);
  form.OpenKarvonFile(karvon);
  form.OpenWeightCsv(csv);
}
