// oxbelt-batch against the same fixtures as the window: the same files, byte
// for byte, and its exit statuses.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTest>
#include <string>
#include <utility>
#include <vector>
#if OXBELT_PLATFORM_WINDOWS
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "app/Unit1.h"
#include "support/FakeDialogs.h"
#include "support/TestFiles.h"
#include "toolkit/ProgramFolder.h"

namespace {

// The datum that names the saved files: Latin-2 bytes as they came where
// names are bytes; where they are UTF-16 (Windows) such bytes name no file,
// and the datum is UTF-8.
#if OXBELT_PLATFORM_WINDOWS
const char* const kDatum = "2026.\xc3\xa9\xc3\xa1";
#else
const char* const kDatum = "2026.\xe9\xe1";
#endif
// The system's path delimiter, as the save puts it after the folder given.
const std::string kDelimiter = PathDelimiter().toStdString();

struct TRun {
  int status;
  std::string out, err;
};

// `out` and `err`: files the program's standard output and error go to
// instead of the test.
TRun Batch(const QStringList& arguments, const QString& out = {}, const QString& err = {}) {
  QProcess process;
  if (!out.isEmpty()) process.setStandardOutputFile(out);
  if (!err.isEmpty()) process.setStandardErrorFile(err);
  process.start(QStringLiteral(OXBELT_BATCH_PATH), arguments);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitCode(), process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

class BatchTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder :
         {"window/Osszefuzott", "window/log", "batch/Osszefuzott", "batch/log"}) {
      QDir(dir.path()).mkpath(QString::fromUtf8(folder));
    }
    karvon = dir.filePath(QStringLiteral("k.txt"));
    csv = dir.filePath(QStringLiteral("w.csv"));
    WriteBytes(karvon, KarvonLine("0000001", "1", "T") + "\r\n" +
                           KarvonLine("0000002", "", kDatum) + "\r\n" + KarvonLine("0000042", "") +
                           "\n" + KarvonLine("0000043", "") + "\r");
    WriteBytes(csv, "43;12,5;9\r\n042;7;99\r\n77;1;1\r\n");
  }

  // The fixture's pair, column 2, two test rows, into `folder` under `name`.
  QStringList Arguments(const QString& folder, const QString& name) const {
    return {karvon,
            csv,
            QStringLiteral("--column"),
            QStringLiteral("2"),
            QStringLiteral("--test-rows"),
            QStringLiteral("2"),
            QStringLiteral("--out"),
            folder,
            QStringLiteral("--name"),
            name};
  }
  QString Out(const char* who, const QString& file) {
    return dir.filePath(QString::fromUtf8(who) + u'/' + file);
  }

  TScratchFolder dir;
  QString karvon, csv;
};

TEST_F(BatchTest, SameFilesAsTheWindow) {
  for (const bool positional : {false, true}) {
    {
      TFakeDialogs dialogs;
      TForm1 form(nullptr, dir.filePath(QStringLiteral("window")));
      dialogs.ChooseFile(karvon);
      form.Button1->click();
      dialogs.ChooseFile(csv);
      form.Button2->click();
      form.LabeledEdit3->setText(QStringLiteral("2"));
      form.Button5->click();
      form.RadioGroup2->SetItemIndex(1);
      form.RadioGroup1->SetItemIndex(positional ? 1 : 0);
      form.Button3->click();
      form.Button4->click();
      ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.errors.join(u'\n').toStdString();
    }
    QStringList arguments{karvon,
                          csv,
                          QStringLiteral("--column"),
                          QStringLiteral("3"),
                          QStringLiteral("--test-rows"),
                          QStringLiteral("2"),
                          QStringLiteral("--out"),
                          dir.filePath(QStringLiteral("batch"))};
    if (positional) arguments << QStringLiteral("--positional");
    const TRun run = Batch(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // The datum's bytes, as they came, name both files.
    const std::string name = std::string(kDatum) + ".txt";
    const auto out = [&](const char* who, const std::string& file) {
      return dir.path().toStdString() + "/" + who + kDelimiter + file;
    };
    const std::string merged = "Osszefuzott" + kDelimiter + name;
    const std::string log = "log" + kDelimiter + name + ".log";
    EXPECT_EQ(ReadBytes(out("batch", merged)), ReadBytes(out("window", merged)));
    EXPECT_EQ(ReadBytes(out("batch", log)), ReadBytes(out("window", log)));
    const std::string expectedOut =
        "Karvon sorok (tesztsorok nélkül): 2\nCSV sorok: 3\nA sorok száma különböző.\n"
        "A mentés sikeres! Útvonal: " +
        out("batch", merged) + "\nLog: " + out("batch", log) + "\n";
    if (!positional) {
      EXPECT_EQ(run.out, expectedOut);
      EXPECT_EQ(ReadBytes(out("batch", log)), "43->43\r\n42->42\r\n77->nincs min. adat\r\n");
    }
  }
}

TEST_F(BatchTest, ExitStatuses) {
  const QString folder = dir.filePath(QStringLiteral("batch"));
  const QStringList base = Arguments(folder, QStringLiteral("keep.txt"));
  TRun run = Batch(base);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string saved = ReadBytes(folder + QStringLiteral("/Osszefuzott/keep.txt"));

  // An error stops the cycle: nothing is saved and the earlier files stay.
  WriteBytes(csv, "sorszam;suly\r\n43;12\r\n");
  run = Batch(base);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "oxbelt-batch: \"sorszam\" is an invalid integer.\n")
      << "no file named: the transfer reads both";
  EXPECT_EQ(ReadBytes(folder + QStringLiteral("/Osszefuzott/keep.txt")), saved);

  const QString none = dir.filePath(QStringLiteral("none.txt"));
  run = Batch(QStringList(base).replaceInStrings(karvon, none));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "oxbelt-batch: " + none.toStdString() + ": File not found.\n");
  // Both files are read at once, but the errors come in the window's order.
  QStringList bothWrong = QStringList(base).replaceInStrings(karvon, dir.path());
  bothWrong.replaceInStrings(csv, dir.filePath(QStringLiteral("none.csv")));
  run = Batch(bothWrong);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "oxbelt-batch: " + dir.path().toStdString() + ": Access denied.\n")
      << "the Karvon file's error first";
  const QString noneCsv = dir.filePath(QStringLiteral("none.csv"));
  run = Batch(QStringList(base).replaceInStrings(csv, noneCsv));
  EXPECT_EQ(run.err, "oxbelt-batch: " + noneCsv.toStdString() + ": File not found.\n");

  WriteBytes(csv, "43;12\r\n");
  run = Batch(QStringList(base) << QStringLiteral("--require-equal-counts"));
  EXPECT_EQ(run.status, 3) << "the counts differ: 2 against 1";
  EXPECT_EQ(ReadBytes(folder + QStringLiteral("/Osszefuzott/keep.txt")), saved);

  // A usage error is one line and a pointer to the help, and nothing runs.
  const struct {
    QStringList arguments;
    std::string problem;
  } usageErrors[] = {
      {{karvon, csv, QStringLiteral("--column"), QStringLiteral("5")}, "--column takes 2, 3 or 4."},
      {{karvon, csv}, "--column takes 2, 3 or 4."},
      {{karvon, QStringLiteral("--column"), QStringLiteral("2")},
       "KARVON and CSV are both needed."},
      {{karvon, csv, QStringLiteral("--colour")}, "Unknown option 'colour'."},
      {{karvon, csv, QStringLiteral("--column")}, "Missing value after '--column'."},
      // Not listed, so not taken: with files given it must not run the cycle.
      {QStringList(base) << QStringLiteral("--help-all"), "Unknown option 'help-all'."},
  };
  QFile::remove(folder + QStringLiteral("/Osszefuzott/keep.txt"));
  for (const auto& c : usageErrors) {
    run = Batch(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments.join(u' ').toStdString();
    EXPECT_EQ(run.err, "oxbelt-batch: " + c.problem + "\nTry 'oxbelt-batch --help'.\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Osszefuzott/keep.txt")));

  EXPECT_EQ(Batch({QStringLiteral("--version")}).out, "oxbelt-batch 3.0\n");
  for (const char* option : {"--help", "-h"}) {
    run = Batch({QString::fromUtf8(option)});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: oxbelt-batch KARVON CSV --column 2|3|4 [options]\n", 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find("--require-equal-counts"), std::string::npos);
    EXPECT_EQ(run.out.find("--help-all"), std::string::npos) << "listed only if handled";
  }
}

// Hungarian names on the command line reach the loader and the save intact
// (on Windows through the UTF-16 command line).
TEST_F(BatchTest, HungarianNamesOnTheCommandLine) {
  const QString karvonHu = dir.filePath(QStringLiteral("m\u00e9r\u00e9s \u0151sz.txt"));
  const QString csvHu = dir.filePath(QStringLiteral("s\u00falyok \u0171.csv"));
  ASSERT_TRUE(QFile::copy(karvon, karvonHu));
  ASSERT_TRUE(QFile::copy(csv, csvHu));
  const QString folder = dir.filePath(QStringLiteral("batch"));
  const QString name = QStringLiteral("\u00e1rv\u00edzt\u0171r\u0151.txt");
  const TRun run = Batch(QStringList{karvonHu, csvHu} + Arguments(folder, name).mid(2));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Osszefuzott/") + name));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/log/") + name + QStringLiteral(".log")));
  EXPECT_NE(run.out.find(name.toStdString()), std::string::npos) << run.out;
}

// An installed copy is started through a link in another folder (/usr/bin):
// the files go beside the program's real file, not beside the link.
TEST_F(BatchTest, ThroughALinkTheProgramFolderIsTheRealOne) {
#if OXBELT_PLATFORM_WINDOWS
  GTEST_SKIP() << "a link on Windows is a shortcut, through which no program is started";
#endif
  const QString real = dir.filePath(QStringLiteral("batch/oxbelt-batch"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(OXBELT_BATCH_PATH), real));
  QDir(dir.path()).mkpath(QStringLiteral("links/Osszefuzott"));
  QDir(dir.path()).mkpath(QStringLiteral("links/log"));
  const QString link = dir.filePath(QStringLiteral("links/oxbelt-batch"));
  ASSERT_TRUE(QFile::link(real, link));

  QProcess process;
  process.start(link, {karvon, csv, QStringLiteral("--column"), QStringLiteral("2"),
                       QStringLiteral("--test-rows"), QStringLiteral("2"), QStringLiteral("--name"),
                       QStringLiteral("linked.txt")});
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  EXPECT_TRUE(QFile::exists(Out("batch", QStringLiteral("Osszefuzott/linked.txt"))));
  EXPECT_TRUE(QFile::exists(Out("batch", QStringLiteral("log/linked.txt.log"))));
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("links/Osszefuzott"))).isEmpty());
}

}  // namespace

namespace {

// Replacing is the default and is reported; with --no-clobber a file that
// stands under the name is kept and nothing is written.
TEST_F(BatchTest, ReplacingIsReportedAndNoClobberKeepsTheFiles) {
  const QString folder = dir.filePath(QStringLiteral("batch"));
  const QStringList base = Arguments(folder, QStringLiteral("n.txt"));
  const std::string merged =
      folder.toStdString() + kDelimiter + "Osszefuzott" + kDelimiter + "n.txt";
  const std::string log = folder.toStdString() + kDelimiter + "log" + kDelimiter + "n.txt.log";
  TRun run = Batch(base);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "nothing stood under the name";
  run = Batch(base);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "oxbelt-batch: replaced \"" + merged + "\"\noxbelt-batch: replaced \"" + log + "\"\n");

  WriteBytes(QString::fromStdString(log), "kept log\r\n");
  QFile::remove(QString::fromStdString(merged));
  run = Batch(QStringList(base) << QStringLiteral("--no-clobber"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "oxbelt-batch: Unable to create file \"" + log + "\": File exists.\n");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(merged))) << "nothing written";
  EXPECT_EQ(ReadBytes(log), "kept log\r\n");
  EXPECT_NE(Batch({QStringLiteral("--help")}).out.find("--no-clobber"), std::string::npos);
}

// A run whose output could not be written says so and ends with 1, the
// files saved; --quiet prints only errors and the notes of replaced files.
TEST_F(BatchTest, LostOutputIsAFailureAndQuietPrintsOnlyErrorsAndReplacements) {
  const QString folder = dir.filePath(QStringLiteral("batch"));
  const QStringList base = Arguments(folder, QStringLiteral("q.txt"));
  const std::string merged =
      folder.toStdString() + kDelimiter + "Osszefuzott" + kDelimiter + "q.txt";
  const std::string log = folder.toStdString() + kDelimiter + "log" + kDelimiter + "q.txt.log";
  const QString full = QStringLiteral("/dev/full");
  const std::string replaced =
      "oxbelt-batch: replaced \"" + merged + "\"\noxbelt-batch: replaced \"" + log + "\"\n";

  TRun run = Batch(base, full);
  EXPECT_EQ(run.status, 1);
#if OXBELT_PLATFORM_WINDOWS
  // Windows has no full device; the one Wine shows from the host fails the
  // write with a cause of its own.
  EXPECT_EQ(run.err.rfind("oxbelt-batch: standard output: ", 0), 0u) << run.err;
#else
  EXPECT_EQ(run.err, "oxbelt-batch: standard output: No space left on device.\n");
#endif
  EXPECT_TRUE(QFile::exists(QString::fromStdString(merged)) &&
              QFile::exists(QString::fromStdString(log)))
      << "saved all the same";
  EXPECT_EQ(Batch({QStringLiteral("--help")}, full).status, 1);

  for (const char* option : {"-q", "--quiet"}) {
    run = Batch(QStringList(base) << QString::fromUtf8(option));
    EXPECT_EQ(run.status, 0) << option << run.err;
    EXPECT_EQ(run.out, "") << option;
    EXPECT_EQ(run.err, replaced) << option;
  }
  EXPECT_EQ(Batch(QStringList(base) << QStringLiteral("-q"), full).status, 0) << "nothing to lose";
  run = Batch(QStringList(base) << QStringLiteral("-q") << QStringLiteral("--column")
                                << QStringLiteral("5"));
  EXPECT_EQ(run.status, 2) << "usage errors still shown";
  EXPECT_NE(run.err.find("--column takes 2, 3 or 4."), std::string::npos);
  // The notes of replaced files lost: 1.
  EXPECT_EQ(Batch(QStringList(base) << QStringLiteral("-q"), {}, full).status, 1);
  EXPECT_NE(Batch({QStringLiteral("--help")}).out.find("--quiet"), std::string::npos);
}

#if !OXBELT_PLATFORM_WINDOWS
// A pipe that nobody reads any more (the reader of `| head` gone) is output
// lost like a full disk: the batch says so and ends with 1, its files saved,
// instead of being ended by the pipe's signal without a word. The batch gets
// the pipe's write end alone, and the signal as a shell leaves it.
TEST_F(BatchTest, AClosedPipeIsLostOutput) {
  const QString folder = dir.filePath(QStringLiteral("batch"));
  const std::string errFile = dir.filePath(QStringLiteral("err.txt")).toStdString();
  std::vector<std::string> words = {OXBELT_BATCH_PATH};
  for (const QString& argument : Arguments(folder, QStringLiteral("p.txt")))
    words.push_back(argument.toStdString());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(ends[1], 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadBytes(QString::fromStdString(errFile)),
            "oxbelt-batch: standard output: Broken pipe.\n");
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Osszefuzott/p.txt")) &&
              QFile::exists(folder + QStringLiteral("/log/p.txt.log")))
      << "saved all the same";
}
#endif

}  // namespace

#if OXBELT_PLATFORM_WINDOWS
namespace {

// `--out "DIR\"`, as a .cmd file writes `--out "%~dp0"`: Windows' splitting
// keeps the quote and joins the arguments after it to the folder. The batch
// says so, with how to write it, before the arguments it lost are missed.
TEST_F(BatchTest, AQuoteInAPathIsAUsageErrorThatSaysHowToWriteIt) {
  const QString folder = QDir::toNativeSeparators(dir.filePath(QStringLiteral("batch")));
  const QString files = u'"' + QDir::toNativeSeparators(karvon) + QStringLiteral("\" \"") +
                        QDir::toNativeSeparators(csv) + u'"';
  const auto run = [&](const QString& commandLine) {
    QProcess process;
    process.setProgram(QStringLiteral(OXBELT_BATCH_PATH));
    process.setNativeArguments(commandLine);
    process.start();
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return TRun{process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
  };
  TRun result = run(files + QStringLiteral(" --column 2 --out \"") + folder +
                    QStringLiteral("\\\" --name backslash.txt"));
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(result.err, "oxbelt-batch: --out holds a quote: " + folder.toStdString() +
                            "\" --name backslash.txt\n"
                            "A backslash just before a closing quote keeps the quote, and the "
                            "arguments after it join this one.\n"
                            "End the folder without the backslash (\"C:\\Oxbelt\") or with a dot "
                            "after it (\"%~dp0.\").\n"
                            "Try 'oxbelt-batch --help'.\n");
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("batch/Osszefuzott"))).isEmpty());

  // Also where the lost arguments include the column and a file.
  result = run(QStringLiteral("--out \"") + folder + QStringLiteral("\\\" ") + files +
               QStringLiteral(" --column 2"));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err.rfind("oxbelt-batch: --out holds a quote: ", 0), 0u) << result.err;

  // Written as the message says, both forms save.
  for (const QString& out : {folder, folder + QStringLiteral("\\.")}) {
    result = run(files + QStringLiteral(" --column 2 --test-rows 2 --out \"") + out +
                 QStringLiteral("\" --name written.txt -q"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(QFile::exists(Out("batch", QStringLiteral("Osszefuzott/written.txt"))));
  }
}

// Runs the batch in this process's console, its output to NUL; returns its
// exit status.
DWORD BatchInThisConsole(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nul =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  std::wstring commandLine =
      L"\"" + QDir::toNativeSeparators(QStringLiteral(OXBELT_BATCH_PATH)).toStdWString() + L"\" " +
      arguments;
  PROCESS_INFORMATION process{};
  DWORD status = 255;
  if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
    ::WaitForSingleObject(process.hProcess, 60000);
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(nul);
  return status;
}

// The batch shows its messages as UTF-8 and gives the console (the shell's)
// its code pages back when it ends, after a save, a usage error or an error.
TEST_F(BatchTest, TheConsoleKeepsItsCodePages) {
  if (::GetConsoleOutputCP() == 0) {
    // Wine gives a program a console only on a terminal: test_batch_console
    // runs this test on one.
    ASSERT_FALSE(qEnvironmentVariableIsSet("OXBELT_TEST_ON_CONSOLE")) << "no console";
    GTEST_SKIP() << "no console";
  }
  ASSERT_TRUE(::SetConsoleOutputCP(852) && ::SetConsoleCP(850));
  const std::wstring files = L"\"" + QDir::toNativeSeparators(karvon).toStdWString() + L"\" \"" +
                             QDir::toNativeSeparators(csv).toStdWString() + L"\"";
  const std::wstring out =
      L" --out \"" +
      QDir::toNativeSeparators(dir.filePath(QStringLiteral("batch"))).toStdWString() + L"\"";
  const std::vector<std::pair<std::wstring, DWORD>> runs = {
      {files + L" --column 2 --test-rows 2" + out, 0},
      {files + L" --column 5", 2},
      {L"\"nincs.txt\" " + files.substr(files.find(L' ') + 1) + L" --column 2" + out, 1},
  };
  for (const auto& [arguments, status] : runs) {
    EXPECT_EQ(BatchInThisConsole(arguments), status);
    EXPECT_EQ(::GetConsoleOutputCP(), 852u);
    EXPECT_EQ(::GetConsoleCP(), 850u);
  }
}

}  // namespace
#endif
