// The whole cycle at scale through the window's handlers, offscreen: load the
// Karvon file, load the CSV, check, transfer (matched, then positional on a
// second cycle), save. Each step is timed up to the end of the repaint that
// follows it, with the process's peak memory. The floor is what the machine
// needs to read both inputs and write a file of the merged size with plain
// system calls; every figure is also given as a ratio to it.
//
// The machine is noisy, and memory it has not touched for a while costs more
// to fill: the matched cycle, the batch and the floor are each run several
// times, and the best and the median run are shown (the floor's best is the
// one the ratios are taken to).
//
//   oxbelt-bench-cycle [RECORDS] [DATA-FOLDER] [RUNS]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/Unit1.h"
#include "bench/Generate.h"
#include "support/FakeDialogs.h"
#include "widgets/Application.h"
#include "toolkit/ProgramFolder.h"

namespace {

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

double FloorSeconds(const QString& karvon, const QString& csv, qint64 mergedBytes,
                    const QString& scratch, bool sync) {
  QFile::remove(scratch);  // a file replaced would be freed inside the timing
  QElapsedTimer timer;
  timer.start();
  std::vector<char> block(1 << 20);
  for (const QString& path : {karvon, csv}) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  const int out = ::open(scratch.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (qint64 left = mergedBytes; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min<qint64>(left, block.size()));
    if (::write(out, block.data(), n) <= 0) break;
    left -= static_cast<qint64>(n);
  }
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
// run up to its reaping and reports the child's own peak.
class TLauncher {
 public:
  TLauncher() {
    if (::pipe(requests_) != 0 || ::pipe(replies_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(requests_[1]);
      ::close(replies_[0]);
      Serve(requests_[0], replies_[1]);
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
  static void Serve(int requests, int replies) {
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

  int requests_[2] = {-1, -1};
  int replies_[2] = {-1, -1};
  pid_t pid_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  TLauncher launcher;  // first, while this process is small
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  InitialiseApplication(QStringLiteral("Oxbelt"));
  const TBenchInputs inputs = PrepareInputs(argc, argv);
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const std::int64_t records = inputs.records;
  const QString& data = inputs.folder;
  const QString& karvon = inputs.karvon;
  const QString& csv = inputs.csv;
  const QString folder = data + QStringLiteral("/program");
  QDir(folder).mkpath(QStringLiteral("Osszefuzott"));
  QDir(folder).mkpath(QStringLiteral("log"));

  TFakeDialogs dialogs;
  TForm1 form(nullptr, folder);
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
      std::fprintf(stderr, "%s: %s\n", name, qPrintable(dialogs.errors.last()));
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
    form.RadioGroup2->SetItemIndex(0);
    return seconds;
  };
  std::vector<double> cycles;
  qint64 memoLines = 0;
  qint64 mergedBytes = 0;
  for (int run = 0; run < runs; ++run) {
    form.RadioGroup1->SetItemIndex(0);
    double cycle = load();
    cycle += step("transfer, matched", [&] { form.Button3->click(); });
    // A picture of the window after the transfer, to look at it.
    if (run == 0 && !qEnvironmentVariableIsEmpty("OXBELT_SCREENSHOT")) {
      form.grab().save(qEnvironmentVariable("OXBELT_SCREENSHOT"));
    }
    memoLines = static_cast<qint64>(form.Memo1->LineCount());
    const QString merged = folder + QStringLiteral("/Osszefuzott/") + form.LabeledEdit4->text();
    // The files of the run before are removed outside the timing, as the
    // floor's scratch file is (replacing is timed through the batch below).
    QFile::remove(merged);
    QFile::remove(folder + QStringLiteral("/log/") + form.LabeledEdit4->text() +
                  QStringLiteral(".log"));
    cycle += step("save", [&] { form.Button4->click(); });
    mergedBytes = QFileInfo(merged).size();
    cycles.push_back(cycle);
  }
  const double windowPeak = PeakMiB();
  load();
  form.RadioGroup1->SetItemIndex(1);
  step("transfer, positional", [&] { form.Button3->click(); });
  step("weight reset", [&] { form.Button6->click(); });

  // The same cycle through the batch command, each run in a process of its own.
  const std::vector<QByteArray> arguments = {
      (QCoreApplication::applicationDirPath() + QStringLiteral("/oxbelt-batch")).toLocal8Bit(),
      karvon.toLocal8Bit(),
      csv.toLocal8Bit(),
      "--column",
      "2",
      "--out",
      folder.toLocal8Bit(),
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
      QFile::remove(folder + QStringLiteral("/Osszefuzott/batch.txt"));
      QFile::remove(folder + QStringLiteral("/log/batch.txt.log"));
    }
    const double seconds = launcher.Run(arguments, batchPeak);
    if (seconds < 0) {
      std::fprintf(stderr, "oxbelt-batch failed\n");
      return 1;
    }
    (replacing ? replacingSeconds : batchSeconds).push_back(seconds);
  }

  const QString scratch = data + QStringLiteral("/floor.tmp");
  std::vector<double> floors, floorsSynced;
  for (int run = 0; run < runs; ++run) {
    floors.push_back(FloorSeconds(karvon, csv, mergedBytes, scratch, false));
    floorsSynced.push_back(FloorSeconds(karvon, csv, mergedBytes, scratch, true));
  }
  QFile::remove(scratch);
  const double floor = Best(floors);

  const double inputMiB = (QFileInfo(karvon).size() + QFileInfo(csv).size()) / 1048576.0;
  std::printf("records %lld, Karvon %.1f MiB, CSV %.1f MiB, merged %.1f MiB, memo lines %lld\n",
              static_cast<long long>(records), QFileInfo(karvon).size() / 1048576.0,
              QFileInfo(csv).size() / 1048576.0, mergedBytes / 1048576.0,
              static_cast<long long>(memoLines));
  std::printf(
      "floor (read both, write merged size), best of %d: %.3f s (median %.3f); with fsync "
      "%.3f s\n",
      runs, floor, Median(floors), Best(floorsSynced));
  std::printf("%-22s %8s %8s %8s %8s %9s\n", "step", "best s", "x floor", "median s", "x floor",
              "peak MiB");
  const auto row = [&](const char* name, const std::vector<double>& seconds, double peak,
                       const char* note) {
    std::printf("%-22s %8.3f %8.1f %8.3f %8.1f %9.0f%s\n", name, Best(seconds),
                Best(seconds) / floor, Median(seconds), Median(seconds) / floor, peak, note);
  };
  for (const TStep& s : steps) row(s.name, s.seconds, s.peak, "");
  char note[64];
  std::snprintf(note, sizeof note, "  (%.2f x inputs)", windowPeak / inputMiB);
  row("whole cycle, matched", cycles, windowPeak, note);
  std::snprintf(note, sizeof note, "  (%.2f x inputs)", batchPeak / inputMiB);
  row("oxbelt-batch, matched", batchSeconds, batchPeak, note);
  row("  replacing its files", replacingSeconds, batchPeak, "");
  return 0;
}
