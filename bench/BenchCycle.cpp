// The whole cycle at scale through the window's handlers, offscreen, on data
// of many shapes: load the Karvon file, load the CSV, check, transfer
// (matched, then positional on a second cycle), save. Each step is timed up
// to the end of the repaint that follows it, with the process's peak memory;
// the same cycle runs through oxbelt-batch. Every figure is also given as a
// ratio to two floors: reading both inputs to their end and copying the
// Karvon file to a new file, and the same with the copy synced to disk.
//
// Each shape is generated once per size into the data folder, by a process
// of its own, and measured by another fresh process, as a process's peak
// memory never goes down: this program runs itself for each, passes their
// reports through and ends with one table of all shapes.
//
// The machine is noisy, and memory it has not touched for a while costs more
// to fill: the matched cycle, the batch and the floors are each run several
// times, and the best and the median run are shown (the floors' best are the
// ones the ratios are taken to).
//
//   oxbelt-bench-cycle [--shape NAME|all] [RECORDS] [DATA-FOLDER] [RUNS]
//
// (default all, 1000000, bench-data, 5).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "bench/Generate.h"
#include "merge/RowCountCheck.h"
#include "merge/Transfer.h"
#include "support/FakeDialogs.h"
#include "widgets/Application.h"

namespace {

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Reads the file to its end through `block`; writes what it reads to `copy`
// when that is open.
bool ReadThrough(const QString& path, std::vector<char>& block, int copy) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = true;
  for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) {
    if (copy >= 0 && ::write(copy, block.data(), static_cast<std::size_t>(n)) != n) ok = false;
  }
  ::close(fd);
  return ok;
}

// The floor: both inputs read to their end (as cat to /dev/null would), then
// the Karvon file copied to a new file (as cp would), synced if so asked.
double FloorSeconds(const QString& karvon, const QString& csv, const QString& scratch, bool sync) {
  QFile::remove(scratch);  // a file replaced would be freed inside the timing
  QElapsedTimer timer;
  timer.start();
  std::vector<char> block(1 << 20);
  ReadThrough(karvon, block, -1);
  ReadThrough(csv, block, -1);
  const int out = ::open(scratch.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ReadThrough(karvon, block, out);
  if (sync) ::fsync(out);
  ::close(out);
  return timer.nsecsElapsed() / 1e9;
}

struct TStep {
  const char* name;
  std::vector<double> seconds;
  double peak = 0;
};

double Best(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Starts each batch run from a small process forked before anything is
// loaded: forking this process once it holds the window's tables would copy
// its page tables inside the timing, and a child spawned sharing its memory
// would count this process's memory in its peak. The launcher times each
// run up to its reaping and reports the child's own peak. A run's standard
// error goes to the file `errors` (the batch reports each file it replaces),
// shown when the run fails.
class TLauncher {
 public:
  explicit TLauncher(const std::string& errors) : errors_(errors) {
    if (::pipe(requests_) != 0 || ::pipe(replies_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(requests_[1]);
      ::close(replies_[0]);
      Serve(requests_[0], replies_[1], errors_.c_str());
      _exit(0);
    }
    ::close(requests_[0]);
    ::close(replies_[1]);
  }
  ~TLauncher() {
    ::close(requests_[1]);
    ::close(replies_[0]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  TLauncher(const TLauncher&) = delete;
  TLauncher& operator=(const TLauncher&) = delete;

  // Runs the program `arguments[0]` with its standard output dropped; the
  // seconds until it was reaped, or -1 when it failed.
  double Run(const std::vector<QByteArray>& arguments, double& peakMiB) {
    if (pid_ <= 0) return -1;
    QByteArray request;
    for (const QByteArray& argument : arguments) request += argument + '\0';
    const auto size = static_cast<std::uint32_t>(request.size());
    TReply reply{};
    if (!WriteAll(requests_[1], &size, sizeof size) ||
        !WriteAll(requests_[1], request.constData(), size) ||
        !ReadAll(replies_[0], &reply, sizeof reply) || !reply.ok) {
      return -1;
    }
    peakMiB = std::max(peakMiB, reply.peakMiB);
    return reply.seconds;
  }

 private:
  struct TReply {
    double seconds;
    double peakMiB;
    bool ok;
  };
  // Moves all `size` bytes through `io` (a read or a write of the bytes from
  // an offset on), however it splits them.
  template <typename Io>
  static bool Whole(std::size_t size, Io io) {
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = io(done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  static bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    return Whole(size, [&](std::size_t at) { return ::write(fd, bytes + at, size - at); });
  }
  static bool ReadAll(int fd, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    return Whole(size, [&](std::size_t at) { return ::read(fd, bytes + at, size - at); });
  }
  static void Serve(int requests, int replies, const char* errors) {
    std::uint32_t size = 0;
    while (ReadAll(requests, &size, sizeof size)) {
      std::vector<char> request(size);
      if (!ReadAll(requests, request.data(), size)) return;
      std::vector<char*> arguments;
      for (std::size_t at = 0; at < request.size(); at += std::strlen(&request[at]) + 1)
        arguments.push_back(&request[at]);
      arguments.push_back(nullptr);
      TReply reply{};
      const auto started = std::chrono::steady_clock::now();
      const pid_t child = ::fork();
      if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        const int log = ::open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) ::dup2(log, STDERR_FILENO);
        ::execv(arguments[0], arguments.data());
        _exit(127);
      }
      int status = 0;
      rusage usage{};
      if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
        reply.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        reply.peakMiB = usage.ru_maxrss / 1024.0;
        reply.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      if (!WriteAll(replies, &reply, sizeof reply)) return;
    }
  }

  std::string errors_;
  int requests_[2] = {-1, -1};
  int replies_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// The command line: [--shape NAME|all] [RECORDS] [DATA-FOLDER] [RUNS].
struct TArguments {
  std::string shape = "all";
  std::int64_t records = 1000000;
  QString folder = QStringLiteral("bench-data");
  int runs = 5;
};

bool ParseArguments(const std::vector<std::string>& words, TArguments& arguments) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--shape" && i + 1 < words.size()) {
      arguments.shape = words[++i];
    } else if (words[i].rfind("--shape=", 0) == 0) {
      arguments.shape = words[i].substr(8);
    } else {
      positional.push_back(words[i]);
    }
  }
  if (positional.size() > 3) return false;
  if (positional.size() > 0) arguments.records = std::atoll(positional[0].c_str());
  if (positional.size() > 1) arguments.folder = QString::fromLocal8Bit(positional[1].c_str());
  if (positional.size() > 2) arguments.runs = std::max(1, std::atoi(positional[2].c_str()));
  return arguments.records > 10;
}

// What a shape's measuring process hands back, as one line of its output.
struct TSummary {
  std::string shape;
  long long records = 0;
  double inputMiB = 0, floor = 0, floorSynced = 0, window = 0, batch = 0;
  double windowPeak = 0, batchPeak = 0;  // as ratios to the inputs' size
  double csvMiB = 0;                     // the batch's memory aim is the CSV's twice and 64 MiB
  std::string lookUp;
  bool ok = false;
};
constexpr const char* kSummaryTag = "@summary";

std::string SummaryLine(const TSummary& s) {
  char line[512];
  std::snprintf(line, sizeof line, "%s %s %lld %.6f %.6f %.6f %.6f %.6f %.6f %.6f %s %.6f\n",
                kSummaryTag, s.shape.c_str(), s.records, s.inputMiB, s.floor, s.floorSynced,
                s.window, s.batch, s.windowPeak, s.batchPeak, s.lookUp.c_str(), s.csvMiB);
  return line;
}

bool ParseSummary(const std::string& line, TSummary& s) {
  char shape[64], lookUp[16];
  if (std::sscanf(line.c_str(), "@summary %63s %lld %lf %lf %lf %lf %lf %lf %lf %15s %lf", shape,
                  &s.records, &s.inputMiB, &s.floor, &s.floorSynced, &s.window, &s.batch,
                  &s.windowPeak, &s.batchPeak, lookUp, &s.csvMiB) != 11) {
    return false;
  }
  s.shape = shape;
  s.lookUp = lookUp;
  s.ok = true;
  return true;
}

// --generate SHAPE RECORDS FOLDER: the shape's inputs, unless already there.
int Generate(const TArguments& arguments) {
  TBenchInputs inputs;
  try {
    if (FindShape(arguments.shape, arguments.records, arguments.folder, inputs)) return 0;
    QElapsedTimer timer;
    timer.start();
    inputs = PrepareShape(arguments.shape, arguments.records, arguments.folder);
    std::printf("generated %s at %lld records in %.1f s\n", arguments.shape.c_str(),
                static_cast<long long>(arguments.records), timer.nsecsElapsed() / 1e9);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

// --measure SHAPE RECORDS FOLDER RUNS: one shape's report, in this process,
// ending with its summary line.
int Measure(int argc, char** argv, const TArguments& arguments) {
  const QString program =
      arguments.folder + QStringLiteral("/program-") + QString::fromStdString(arguments.shape);
  QDir(program).mkpath(QStringLiteral("Osszefuzott"));
  QDir(program).mkpath(QStringLiteral("log"));
  const QString batchErrors = program + QStringLiteral("/batch-errors.txt");
  TLauncher launcher(batchErrors.toStdString());  // first, while this process is small
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  InitialiseApplication(QStringLiteral("Oxbelt"));
  TBenchInputs inputs;
  if (!FindShape(arguments.shape, arguments.records, arguments.folder, inputs)) {
    std::fprintf(stderr, "%s: not generated\n", arguments.shape.c_str());
    return 1;
  }
  const TShapeFacts& facts = inputs.facts;
  const int runs = arguments.runs;
  const QString& karvon = inputs.karvon;
  const QString& csv = inputs.csv;

  TFakeDialogs dialogs;
  TForm1 form(nullptr, program);
  form.show();
  QCoreApplication::processEvents();
  std::vector<TStep> steps;
  const auto step = [&](const char* name, const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    QCoreApplication::processEvents();  // the repaint that shows the result
    const double seconds = timer.nsecsElapsed() / 1e9;
    auto found = std::find_if(steps.begin(), steps.end(),
                              [&](const TStep& s) { return std::strcmp(s.name, name) == 0; });
    if (found == steps.end()) found = steps.insert(steps.end(), TStep{name, {}, 0});
    found->seconds.push_back(seconds);
    found->peak = PeakMiB();
    if (!dialogs.errors.isEmpty()) {
      std::fprintf(stderr, "%s: %s: %s\n", arguments.shape.c_str(), name,
                   qPrintable(dialogs.errors.last()));
      std::exit(1);
    }
    return seconds;
  };
  const auto load = [&] {
    dialogs.ChooseFile(karvon);
    double seconds = step("load Karvon", [&] { form.Button1->click(); });
    dialogs.ChooseFile(csv);
    seconds += step("load CSV", [&] { form.Button2->click(); });
    seconds += step("check", [&] { form.Button5->click(); });
    form.RadioGroup2->SetItemIndex(facts.column - 2);  // "2. oszlop" is item 0
    return seconds;
  };
  // What the first matched transfer showed, against what the data holds.
  const bool countsEqual = facts.weightRows == facts.records - facts.testRows;
  bool shownEqual = false;
  qint64 memoLines = 0, memoRows = 0, noRecordLines = 0;
  std::vector<double> cycles;
  qint64 mergedBytes = 0;
  for (int run = 0; run < runs; ++run) {
    form.RadioGroup1->SetItemIndex(0);
    double cycle = load();
    cycle += step("transfer, matched", [&] { form.Button3->click(); });
    if (run == 0) {
      shownEqual = form.Label1->text() == QString::fromUtf8(kCountsEqualText);
      memoLines = static_cast<qint64>(form.Memo1->LineCount());
      memoRows = static_cast<qint64>(form.Memo1->RowCount());
      const std::string_view suffix = kNoMatchLogSuffix;
      form.Memo1->ForEachLine([&](std::string_view line) {
        if (line.size() >= suffix.size() && line.substr(line.size() - suffix.size()) == suffix)
          ++noRecordLines;
      });
      // Each view scrolled as an operator would: to the end, the middle and
      // the top, then page by page, every position painted at once. Not a
      // step of the cycle.
      step("scroll the views", [&] {
        for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(form.ListView1),
                                          static_cast<QAbstractScrollArea*>(form.ListView2),
                                          static_cast<QAbstractScrollArea*>(form.Memo1)}) {
          QScrollBar* bar = view->verticalScrollBar();
          for (const int at : {bar->maximum(), bar->maximum() / 2, 0}) {
            bar->setValue(at);
            view->viewport()->repaint();
          }
          for (int page = 0; page < 20; ++page) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            view->viewport()->repaint();
          }
        }
      });
      // A picture of the window after the transfer, to look at it.
      if (!qEnvironmentVariableIsEmpty("OXBELT_SCREENSHOT")) {
        const QFileInfo picture(qEnvironmentVariable("OXBELT_SCREENSHOT"));
        form.grab().save(picture.path() + u'/' + picture.completeBaseName() + u'-' +
                         QString::fromStdString(arguments.shape) + u'.' + picture.suffix());
      }
    }
    const QString merged = program + QStringLiteral("/Osszefuzott/") + form.LabeledEdit4->text();
    // The files of the run before are removed outside the timing, as the
    // floor's scratch file is (replacing is timed through the batch below).
    QFile::remove(merged);
    QFile::remove(program + QStringLiteral("/log/") + form.LabeledEdit4->text() +
                  QStringLiteral(".log"));
    cycle += step("save", [&] { form.Button4->click(); });
    mergedBytes = QFileInfo(merged).size();
    cycles.push_back(cycle);
  }
  const QString saveName = form.LabeledEdit4->text();
  load();
  form.RadioGroup1->SetItemIndex(1);
  step("transfer, positional", [&] { form.Button3->click(); });
  step("weight reset", [&] { form.Button6->click(); });
  const double windowPeak = PeakMiB();
  // The last matched cycle's files replaced, as a second save of one day.
  step("save, replacing", [&] { form.Button4->click(); });

  // The same cycle through the batch command, each run in a process of its own.
  const std::vector<QByteArray> batchArguments = {
      (QCoreApplication::applicationDirPath() + QStringLiteral("/oxbelt-batch")).toLocal8Bit(),
      karvon.toLocal8Bit(),
      csv.toLocal8Bit(),
      "--column",
      QByteArray::number(facts.column),
      "--out",
      program.toLocal8Bit(),
      "--name",
      "batch.txt"};
  std::vector<double> batchSeconds, replacingSeconds;
  double batchPeak = 0;
  for (int run = 0; run < 2 * runs; ++run) {
    // The first runs write new files: the outputs of the run before are
    // removed outside the timing, as the floor's scratch file is. The rest
    // replace the files of the run before, which are freed meanwhile.
    const bool replacing = run >= runs;
    if (!replacing) {
      QFile::remove(program + QStringLiteral("/Osszefuzott/batch.txt"));
      QFile::remove(program + QStringLiteral("/log/batch.txt.log"));
    }
    const double seconds = launcher.Run(batchArguments, batchPeak);
    if (seconds < 0) {
      QFile errors(batchErrors);
      errors.open(QIODevice::ReadOnly);
      std::fprintf(stderr, "%s: oxbelt-batch failed: %s\n", arguments.shape.c_str(),
                   errors.readAll().constData());
      return 1;
    }
    (replacing ? replacingSeconds : batchSeconds).push_back(seconds);
  }

  const QString scratch = program + QStringLiteral("/floor.tmp");
  std::vector<double> floors, floorsSynced;
  for (int run = 0; run < runs; ++run) {
    floors.push_back(FloorSeconds(karvon, csv, scratch, false));
    floorsSynced.push_back(FloorSeconds(karvon, csv, scratch, true));
  }
  QFile::remove(scratch);
  const double floor = Best(floors);
  const double floorSynced = Best(floorsSynced);

  const double karvonMiB = QFileInfo(karvon).size() / 1048576.0;
  const double csvMiB = QFileInfo(csv).size() / 1048576.0;
  const double inputMiB = karvonMiB + csvMiB;
  std::printf("\n== %s: %s\n", arguments.shape.c_str(), ShapeAbout(arguments.shape).c_str());
  std::printf(
      "records %lld, Karvon %.1f MiB, CSV %.1f MiB (weight rows %lld, column %d), inputs %.1f "
      "MiB, merged %.1f MiB; look-up by %s\n",
      static_cast<long long>(facts.records), karvonMiB, csvMiB,
      static_cast<long long>(facts.weightRows), facts.column, inputMiB, mergedBytes / 1048576.0,
      facts.lookUp.c_str());
  std::printf(
      "counts shown %s (the data's are %s); memo lines %lld (in %lld rows), of them %lld \"%s\"\n",
      shownEqual ? "equal" : "different", countsEqual ? "equal" : "different",
      static_cast<long long>(memoLines), static_cast<long long>(memoRows),
      static_cast<long long>(noRecordLines), kNoMatchLogSuffix);
  std::printf(
      "floor (read both inputs, copy the Karvon file), best of %d: %.3f s (median %.3f); with "
      "fsync %.3f s (median %.3f)\n",
      runs, floor, Median(floors), floorSynced, Median(floorsSynced));
  std::printf("%-22s %8s %7s %7s %8s %7s %7s %9s\n", "step", "best s", "x floor", "x fsync",
              "median s", "x floor", "x fsync", "peak MiB");
  const auto row = [&](const char* name, const std::vector<double>& seconds, double peak) {
    std::printf("%-22s %8.3f %7.1f %7.1f %8.3f %7.1f %7.1f %9.0f\n", name, Best(seconds),
                Best(seconds) / floor, Best(seconds) / floorSynced, Median(seconds),
                Median(seconds) / floor, Median(seconds) / floorSynced, peak);
  };
  for (const TStep& s : steps) row(s.name, s.seconds, s.peak);
  row("whole cycle, matched", cycles, windowPeak);
  row("oxbelt-batch, matched", batchSeconds, batchPeak);
  row("  replacing its files", replacingSeconds, batchPeak);
  std::printf(
      "peak memory: window process %.0f MiB (%.2f x inputs), batch process %.0f MiB "
      "(%.2f x inputs)\n",
      windowPeak, windowPeak / inputMiB, batchPeak, batchPeak / inputMiB);

  // The outputs are as large as the inputs: not kept.
  for (const QString& name : {saveName, QStringLiteral("batch.txt")}) {
    QFile::remove(program + QStringLiteral("/Osszefuzott/") + name);
    QFile::remove(program + QStringLiteral("/log/") + name + QStringLiteral(".log"));
  }
  QFile::remove(batchErrors);

  const bool agrees = shownEqual == countsEqual && memoLines == facts.weightRows &&
                      noRecordLines == facts.noRecordRows;
  if (!agrees) {
    std::fprintf(stderr,
                 "%s: the cycle's outcome differs from the data's: counts shown %s, memo lines "
                 "%lld of %lld, \"%s\" lines %lld of %lld\n",
                 arguments.shape.c_str(), shownEqual ? "equal" : "different",
                 static_cast<long long>(memoLines), static_cast<long long>(facts.weightRows),
                 kNoMatchLogSuffix, static_cast<long long>(noRecordLines),
                 static_cast<long long>(facts.noRecordRows));
    return 1;
  }
  TSummary summary;
  summary.shape = arguments.shape;
  summary.records = facts.records;
  summary.inputMiB = inputMiB;
  summary.csvMiB = csvMiB;
  summary.floor = floor;
  summary.floorSynced = floorSynced;
  summary.window = Best(cycles);
  summary.batch = Best(batchSeconds);
  summary.windowPeak = windowPeak / inputMiB;
  summary.batchPeak = batchPeak / inputMiB;
  summary.lookUp = facts.lookUp;
  std::fflush(stdout);
  const std::string line = SummaryLine(summary);
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}

// Runs this program with `words` after its name; its output is passed
// through, but for the summary line, which goes to `summary`. True when it
// exited with 0.
bool RunSelf(const QByteArray& self, const std::vector<std::string>& words, TSummary* summary) {
  std::fflush(stdout);
  int output[2];
  if (::pipe(output) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(output[0]);
    ::dup2(output[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(self.constData())};
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(output[1]);
  if (child < 0) {
    ::close(output[0]);
    return false;
  }
  FILE* lines = ::fdopen(output[0], "r");
  char* line = nullptr;
  std::size_t capacity = 0;
  for (ssize_t n; (n = ::getline(&line, &capacity, lines)) > 0;) {
    if (summary != nullptr && std::strncmp(line, kSummaryTag, std::strlen(kSummaryTag)) == 0) {
      ParseSummary(line, *summary);
    } else {
      std::fwrite(line, 1, static_cast<std::size_t>(n), stdout);
      std::fflush(stdout);
    }
  }
  std::free(line);
  std::fclose(lines);
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PrintTables(const std::vector<TSummary>& summaries) {
  std::printf(
      "\nshapes: best of each; x = ratio to the floor with fsync; peaks as ratios to "
      "the inputs' size\n");
  std::printf("%-8s %9s %9s %8s %9s %9s %6s %8s %6s %8s %8s %7s\n", "shape", "records",
              "inputs MiB", "floor s", "fsync s", "window s", "x", "batch s", "x", "win peak",
              "bat peak", "look-up");
  for (const TSummary& s : summaries) {
    if (!s.ok) {
      std::printf("%-8s failed\n", s.shape.c_str());
      continue;
    }
    std::printf("%-8s %9lld %10.1f %8.3f %9.3f %9.3f %6.1f %8.3f %6.1f %8.2f %8.2f %7s\n",
                s.shape.c_str(), s.records, s.inputMiB, s.floor, s.floorSynced, s.window,
                s.window / s.floorSynced, s.batch, s.batch / s.floorSynced, s.windowPeak,
                s.batchPeak, s.lookUp.c_str());
  }
  std::printf(
      "\n| shape | records | inputs MiB | floor s | floor+fsync s | window cycle s | x floor+fsync "
      "| batch s | x floor+fsync | window peak x inputs | batch peak x inputs | batch peak MiB "
      "| CSV x 2 + 64 MiB | look-up |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
  for (const TSummary& s : summaries) {
    if (!s.ok) {
      std::printf("| %s | failed | | | | | | | | | | | | |\n", s.shape.c_str());
      continue;
    }
    std::printf(
        "| %s | %lld | %.1f | %.3f | %.3f | %.3f | %.1f | %.3f | %.2f | %.2f | %.2f | %.0f | %.0f "
        "| "
        "%s |\n",
        s.shape.c_str(), s.records, s.inputMiB, s.floor, s.floorSynced, s.window,
        s.window / s.floorSynced, s.batch, s.batch / s.floorSynced, s.windowPeak, s.batchPeak,
        s.batchPeak * s.inputMiB, 2 * s.csvMiB + 64, s.lookUp.c_str());
  }
}

// Every shape asked for: generated by one process, measured by another.
int RunShapes(int argc, char** argv, const TArguments& arguments) {
  std::vector<std::string> shapes;
  if (arguments.shape == "all") {
    shapes = ShapeNames();
  } else if (!ShapeAbout(arguments.shape).empty()) {
    shapes = {arguments.shape};
  } else {
    std::string known;
    for (const std::string& name : ShapeNames()) known += " " + name;
    std::fprintf(stderr, "no shape \"%s\"; the shapes are:%s, or all\n", arguments.shape.c_str(),
                 known.c_str());
    return 2;
  }
  QByteArray self;
  {
    QCoreApplication application(argc, argv);
    self = QCoreApplication::applicationFilePath().toLocal8Bit();
  }
  const std::string records = std::to_string(arguments.records);
  const std::string folder = arguments.folder.toLocal8Bit().toStdString();
  const std::string runs = std::to_string(arguments.runs);
  std::vector<TSummary> summaries;
  bool ok = true;
  for (const std::string& shape : shapes) {
    TSummary summary;
    summary.shape = shape;
    if (RunSelf(self, {"--generate", "--shape", shape, records, folder}, nullptr) &&
        !RunSelf(self, {"--measure", "--shape", shape, records, folder, runs}, &summary)) {
      summary.ok = false;
    }
    ok = ok && summary.ok;
    summaries.push_back(summary);
  }
  PrintTables(summaries);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string mode;
  if (!words.empty() && (words[0] == "--generate" || words[0] == "--measure")) {
    mode = words[0];
    words.erase(words.begin());
  }
  TArguments arguments;
  if (!ParseArguments(words, arguments)) {
    std::fprintf(stderr,
                 "usage: oxbelt-bench-cycle [--shape NAME|all] [RECORDS] [DATA-FOLDER] [RUNS]\n");
    return 2;
  }
  if (mode == "--generate") return Generate(arguments);
  if (mode == "--measure") return Measure(argc, argv, arguments);
  return RunShapes(argc, argv, arguments);
}
