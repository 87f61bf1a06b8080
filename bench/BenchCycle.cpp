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

// After the outputs of a run before are removed, outside the timing: their
// freeing is written to disk too (the file system's journal), which the
// next timed sync would otherwise wait for.
void RemovedOutputsSettled() { ::sync(); }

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
  RemovedOutputsSettled();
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

double Best(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double InputMiB(const TBenchInputs& inputs) {
  return QFileInfo(inputs.karvon).size() / 1048576.0 + QFileInfo(inputs.csv).size() / 1048576.0;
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

// ---- one shape's measurement (--measure), in the order it runs

// The window's side of a shape's run: the form on the offscreen platform,
// its dialogs answered by `dialogs`, and every step timed up to the end of
// the repaint that follows it, with the process's peak memory after it. An
// error dialog ends the run.
class TWindowRun {
 public:
  TWindowRun(const TBenchInputs& inputs, const QString& program, const std::string& shape)
      : inputs_(inputs), program_(program), shape_(shape), form_(nullptr, program) {
    form_.show();
    QCoreApplication::processEvents();
  }

  // What the first matched transfer showed, against what the data holds,
  // and each matched cycle's seconds.
  struct TFigures {
    bool shownEqual = false;
    qint64 memoLines = 0, memoRows = 0, noRecordLines = 0;
    std::vector<double> cycles;
    qint64 mergedBytes = 0;
    QString saveName;
    double peak = 0;  // after the last transfer, before the save that replaces
  };

  // `runs` matched cycles (load, load, check, transfer, save), the first
  // one's outcome read and its views scrolled; then a positional transfer
  // and a reset on a fresh load, and a save onto the last cycle's pair.
  TFigures Cycles(int runs) {
    TFigures figures;
    for (int run = 0; run < runs; ++run) {
      form_.RadioGroup1->SetItemIndex(0);
      double cycle = Loads();
      cycle += Step("transfer, matched", [&] { form_.Button3->click(); });
      if (run == 0) {
        ReadOutcome(figures);
        ScrollTheViews();
        TakeScreenshot();
      }
      cycle += SaveAfresh(figures);
      figures.cycles.push_back(cycle);
    }
    Loads();
    form_.RadioGroup1->SetItemIndex(1);
    Step("transfer, positional", [&] { form_.Button3->click(); });
    Step("weight reset", [&] { form_.Button6->click(); });
    figures.peak = PeakMiB();
    // The last matched cycle's files replaced, as a second save of one day.
    Step("save, replacing", [&] { form_.Button4->click(); });
    return figures;
  }

  struct TStep {
    const char* name;
    std::vector<double> seconds;
    double peak = 0;
  };
  const std::vector<TStep>& Steps() const { return steps_; }

 private:
  double Step(const char* name, const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    QCoreApplication::processEvents();  // the repaint that shows the result
    const double seconds = timer.nsecsElapsed() / 1e9;
    auto found = std::find_if(steps_.begin(), steps_.end(),
                              [&](const TStep& s) { return std::strcmp(s.name, name) == 0; });
    if (found == steps_.end()) found = steps_.insert(steps_.end(), TStep{name, {}, 0});
    found->seconds.push_back(seconds);
    found->peak = PeakMiB();
    if (!dialogs_.errors.isEmpty()) {
      std::fprintf(stderr, "%s: %s: %s\n", shape_.c_str(), name,
                   qPrintable(dialogs_.errors.last()));
      std::exit(1);
    }
    return seconds;
  }

  // The loads and the check, and the shape's weight column chosen.
  double Loads() {
    dialogs_.ChooseFile(inputs_.karvon);
    double seconds = Step("load Karvon", [&] { form_.Button1->click(); });
    dialogs_.ChooseFile(inputs_.csv);
    seconds += Step("load CSV", [&] { form_.Button2->click(); });
    seconds += Step("check", [&] { form_.Button5->click(); });
    form_.RadioGroup2->SetItemIndex(inputs_.facts.column - 2);  // "2. oszlop" is item 0
    return seconds;
  }

  void ReadOutcome(TFigures& figures) const {
    figures.shownEqual = form_.Label1->text() == QString::fromUtf8(kCountsEqualText);
    figures.memoLines = static_cast<qint64>(form_.Memo1->LineCount());
    figures.memoRows = static_cast<qint64>(form_.Memo1->RowCount());
    const std::string_view suffix = kNoMatchLogSuffix;
    form_.Memo1->ForEachLine([&](std::string_view line) {
      if (line.size() >= suffix.size() && line.substr(line.size() - suffix.size()) == suffix)
        ++figures.noRecordLines;
    });
  }

  // Each view scrolled as an operator would: to the end, the middle and the
  // top, then page by page, every position painted at once. Not a step of
  // the cycle.
  void ScrollTheViews() {
    Step("scroll the views", [&] {
      for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(form_.ListView1),
                                        static_cast<QAbstractScrollArea*>(form_.ListView2),
                                        static_cast<QAbstractScrollArea*>(form_.Memo1)}) {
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
  }

  // A picture of the window after the transfer, to look at it.
  void TakeScreenshot() {
    if (qEnvironmentVariableIsEmpty("OXBELT_SCREENSHOT")) return;
    const QFileInfo picture(qEnvironmentVariable("OXBELT_SCREENSHOT"));
    form_.grab().save(picture.path() + u'/' + picture.completeBaseName() + u'-' +
                      QString::fromStdString(shape_) + u'.' + picture.suffix());
  }

  // The save onto new files: the files of the run before are removed
  // outside the timing, as the floor's scratch file is (replacing is timed
  // by the save after the cycles, and through the batch).
  double SaveAfresh(TFigures& figures) {
    const QString name = form_.LabeledEdit4->text();
    figures.saveName = name;  // the edit is empty once saved
    const QString merged = program_ + QStringLiteral("/Osszefuzott/") + name;
    QFile::remove(merged);
    QFile::remove(program_ + QStringLiteral("/log/") + name + QStringLiteral(".log"));
    RemovedOutputsSettled();
    const double seconds = Step("save", [&] { form_.Button4->click(); });
    figures.mergedBytes = QFileInfo(merged).size();
    return seconds;
  }

  const TBenchInputs& inputs_;
  const QString program_;
  const std::string shape_;
  TFakeDialogs dialogs_;  // before the form, which asks them
  TForm1 form_;
  std::vector<TStep> steps_;
};

// The batch's side: the same matched cycle through oxbelt-batch, each run a
// process of its own; `runs` onto new files, then `runs` replacing the files
// of the run before. False, with the batch's errors shown, when a run fails.
struct TBatchFigures {
  std::vector<double> seconds, replacing;
  double peak = 0;
};

bool RunBatch(TLauncher& launcher, const TBenchInputs& inputs, const QString& program,
              const QString& errorsFile, int runs, TBatchFigures& figures) {
  const std::vector<QByteArray> batchArguments = {
      (QCoreApplication::applicationDirPath() + QStringLiteral("/oxbelt-batch")).toLocal8Bit(),
      inputs.karvon.toLocal8Bit(),
      inputs.csv.toLocal8Bit(),
      "--column",
      QByteArray::number(inputs.facts.column),
      "--out",
      program.toLocal8Bit(),
      "--name",
      "batch.txt"};
  for (int run = 0; run < 2 * runs; ++run) {
    // The outputs of the run before are removed outside the timing, as the
    // floor's scratch file is, but for the runs that replace them.
    const bool replacing = run >= runs;
    if (!replacing) {
      QFile::remove(program + QStringLiteral("/Osszefuzott/batch.txt"));
      QFile::remove(program + QStringLiteral("/log/batch.txt.log"));
      RemovedOutputsSettled();
    }
    const double seconds = launcher.Run(batchArguments, figures.peak);
    if (seconds < 0) {
      QFile errors(errorsFile);
      errors.open(QIODevice::ReadOnly);
      std::fprintf(stderr, "%s: oxbelt-batch failed: %s\n", inputs.shape.c_str(),
                   errors.readAll().constData());
      return false;
    }
    (replacing ? figures.replacing : figures.seconds).push_back(seconds);
  }
  return true;
}

// Both floors, `runs` times each, alternated.
struct TFloors {
  std::vector<double> plain, synced;
};

TFloors MeasureFloors(const TBenchInputs& inputs, const QString& program, int runs) {
  const QString scratch = program + QStringLiteral("/floor.tmp");
  TFloors floors;
  for (int run = 0; run < runs; ++run) {
    floors.plain.push_back(FloorSeconds(inputs.karvon, inputs.csv, scratch, false));
    floors.synced.push_back(FloorSeconds(inputs.karvon, inputs.csv, scratch, true));
  }
  QFile::remove(scratch);
  return floors;
}

// The shape's report: what was measured on what, then every step as best
// and median seconds, each as a ratio to both floors' best.
void PrintReport(const TBenchInputs& inputs, const TWindowRun& window,
                 const TWindowRun::TFigures& figures, const TBatchFigures& batch,
                 const TFloors& floors, int runs) {
  const TShapeFacts& facts = inputs.facts;
  const double floor = Best(floors.plain);
  const double floorSynced = Best(floors.synced);
  const double inputMiB = InputMiB(inputs);
  std::printf("\n== %s: %s\n", inputs.shape.c_str(), ShapeAbout(inputs.shape).c_str());
  std::printf(
      "records %lld, Karvon %.1f MiB, CSV %.1f MiB (weight rows %lld, column %d), inputs %.1f "
      "MiB, merged %.1f MiB; look-up by %s\n",
      static_cast<long long>(facts.records), QFileInfo(inputs.karvon).size() / 1048576.0,
      QFileInfo(inputs.csv).size() / 1048576.0, static_cast<long long>(facts.weightRows),
      facts.column, inputMiB, figures.mergedBytes / 1048576.0, facts.lookUp.c_str());
  const bool countsEqual = facts.weightRows == facts.records - facts.testRows;
  std::printf(
      "counts shown %s (the data's are %s); memo lines %lld (in %lld rows), of them %lld \"%s\"\n",
      figures.shownEqual ? "equal" : "different", countsEqual ? "equal" : "different",
      static_cast<long long>(figures.memoLines), static_cast<long long>(figures.memoRows),
      static_cast<long long>(figures.noRecordLines), kNoMatchLogSuffix);
  std::printf(
      "floor (read both inputs, copy the Karvon file), best of %d: %.3f s (median %.3f); with "
      "fsync %.3f s (median %.3f)\n",
      runs, floor, Median(floors.plain), floorSynced, Median(floors.synced));
  std::printf("%-22s %8s %7s %7s %8s %7s %7s %9s\n", "step", "best s", "x floor", "x fsync",
              "median s", "x floor", "x fsync", "peak MiB");
  const auto row = [&](const char* name, const std::vector<double>& seconds, double peak) {
    std::printf("%-22s %8.3f %7.1f %7.1f %8.3f %7.1f %7.1f %9.0f\n", name, Best(seconds),
                Best(seconds) / floor, Best(seconds) / floorSynced, Median(seconds),
                Median(seconds) / floor, Median(seconds) / floorSynced, peak);
  };
  for (const TWindowRun::TStep& s : window.Steps()) row(s.name, s.seconds, s.peak);
  row("whole cycle, matched", figures.cycles, figures.peak);
  row("oxbelt-batch, matched", batch.seconds, batch.peak);
  row("  replacing its files", batch.replacing, batch.peak);
  std::printf(
      "peak memory: window process %.0f MiB (%.2f x inputs), batch process %.0f MiB "
      "(%.2f x inputs)\n",
      figures.peak, figures.peak / inputMiB, batch.peak, batch.peak / inputMiB);
}

// The outputs are as large as the inputs: not kept.
void RemoveOutputs(const QString& program, const QString& saveName, const QString& errorsFile) {
  for (const QString& name : {saveName, QStringLiteral("batch.txt")}) {
    QFile::remove(program + QStringLiteral("/Osszefuzott/") + name);
    QFile::remove(program + QStringLiteral("/log/") + name + QStringLiteral(".log"));
  }
  QFile::remove(errorsFile);
}

// Whether the first matched transfer showed what the generator made; says
// so on standard error when not.
bool OutcomeAgrees(const TBenchInputs& inputs, const TWindowRun::TFigures& figures) {
  const TShapeFacts& facts = inputs.facts;
  const bool countsEqual = facts.weightRows == facts.records - facts.testRows;
  if (figures.shownEqual == countsEqual && figures.memoLines == facts.weightRows &&
      figures.noRecordLines == facts.noRecordRows) {
    return true;
  }
  std::fprintf(stderr,
               "%s: the cycle's outcome differs from the data's: counts shown %s, memo lines "
               "%lld of %lld, \"%s\" lines %lld of %lld\n",
               inputs.shape.c_str(), figures.shownEqual ? "equal" : "different",
               static_cast<long long>(figures.memoLines), static_cast<long long>(facts.weightRows),
               kNoMatchLogSuffix, static_cast<long long>(figures.noRecordLines),
               static_cast<long long>(facts.noRecordRows));
  return false;
}

// The summary line the process that ran this one reads.
void PrintSummary(const TBenchInputs& inputs, const TWindowRun::TFigures& figures,
                  const TBatchFigures& batch, const TFloors& floors) {
  const double inputMiB = InputMiB(inputs);
  TSummary summary;
  summary.shape = inputs.shape;
  summary.records = inputs.facts.records;
  summary.inputMiB = inputMiB;
  summary.csvMiB = QFileInfo(inputs.csv).size() / 1048576.0;
  summary.floor = Best(floors.plain);
  summary.floorSynced = Best(floors.synced);
  summary.window = Best(figures.cycles);
  summary.batch = Best(batch.seconds);
  summary.windowPeak = figures.peak / inputMiB;
  summary.batchPeak = batch.peak / inputMiB;
  summary.lookUp = inputs.facts.lookUp;
  std::fflush(stdout);
  const std::string line = SummaryLine(summary);
  std::fwrite(line.data(), 1, line.size(), stdout);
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

  TWindowRun window(inputs, program, arguments.shape);
  const TWindowRun::TFigures figures = window.Cycles(arguments.runs);
  TBatchFigures batch;
  if (!RunBatch(launcher, inputs, program, batchErrors, arguments.runs, batch)) return 1;
  const TFloors floors = MeasureFloors(inputs, program, arguments.runs);

  PrintReport(inputs, window, figures, batch, floors, arguments.runs);
  RemoveOutputs(program, figures.saveName, batchErrors);
  if (!OutcomeAgrees(inputs, figures)) return 1;
  PrintSummary(inputs, figures, batch, floors);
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
