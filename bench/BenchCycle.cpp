// The whole cycle at scale through the window's handlers, offscreen: load the
// Karvon file, load the CSV, check, transfer (matched, then positional on a
// second cycle), save. Each step is timed up to the end of the repaint that
// follows it, with the process's peak memory. The floor is what the machine
// needs to read both inputs and write a file of the merged size with plain
// system calls; every figure is also given as a ratio to it.
//
//   oxbelt-bench-cycle [RECORDS] [DATA-FOLDER]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <vector>

#include "app/Unit1.h"
#include "bench/Generate.h"
#include "support/FakeDialogs.h"
#include "toolkit/Application.h"
#include "toolkit/ProgramFolder.h"

namespace {

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

double FloorSeconds(const QString& karvon, const QString& csv, qint64 mergedBytes,
                    const QString& scratch, bool sync) {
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
  double seconds;
  double peak;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  InitialiseApplication(QStringLiteral("Oxbelt"));
  const TBenchInputs inputs = PrepareInputs(argc, argv);
  const std::int64_t records = inputs.records;
  const QString& data = inputs.folder;
  const QString& karvon = inputs.karvon;
  const QString& csv = inputs.csv;
  const QString folder = data + QStringLiteral("/program");
  QDir(folder).mkpath(QStringLiteral("Osszefuzott"));
  QDir(folder).mkpath(QStringLiteral("log"));
  SetProgramFolderForTesting(folder);

  TFakeDialogs dialogs;
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  std::vector<TStep> steps;
  const auto step = [&](const char* name, const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    QCoreApplication::processEvents();  // the repaint that shows the result
    steps.push_back({name, timer.nsecsElapsed() / 1e9, PeakMiB()});
    if (!dialogs.errors.isEmpty()) {
      std::fprintf(stderr, "%s: %s\n", name, qPrintable(dialogs.errors.last()));
      std::exit(1);
    }
  };
  const auto load = [&] {
    dialogs.ChooseFile(karvon);
    step("load Karvon", [&] { form.Button1->click(); });
    dialogs.ChooseFile(csv);
    step("load CSV", [&] { form.Button2->click(); });
    step("check", [&] { form.Button5->click(); });
    form.RadioGroup2->SetItemIndex(0);
  };
  load();
  step("transfer, matched", [&] { form.Button3->click(); });
  // A picture of the window after the transfer, to look at it.
  if (!qEnvironmentVariableIsEmpty("OXBELT_SCREENSHOT")) {
    form.grab().save(qEnvironmentVariable("OXBELT_SCREENSHOT"));
  }
  const qint64 memoLines = static_cast<qint64>(form.Memo1->LineCount());
  const QString merged = folder + QStringLiteral("/Osszefuzott/") + form.LabeledEdit4->text();
  step("save", [&] { form.Button4->click(); });
  const qint64 mergedBytes = QFileInfo(merged).size();
  load();
  form.RadioGroup1->SetItemIndex(1);
  step("transfer, positional", [&] { form.Button3->click(); });
  step("weight reset", [&] { form.Button6->click(); });

  // The same cycle through the batch command, in a process of its own.
  double batchSeconds = 0;
  double batchPeak = 0;
  {
    // fork and wait4 rather than QProcess: wait4 reports the child's own peak.
    const QByteArray program =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/oxbelt-batch")).toLocal8Bit();
    const QByteArray k = karvon.toLocal8Bit(), c = csv.toLocal8Bit(), o = folder.toLocal8Bit();
    const char* arguments[] = {
        program.constData(), k.constData(), c.constData(), "--column", "2", "--out",
        o.constData(),       "--name",      "batch.txt",   nullptr};
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
      const int quiet = ::open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      execv(arguments[0], const_cast<char* const*>(arguments));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    batchSeconds = timer.nsecsElapsed() / 1e9;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "oxbelt-batch failed\n");
      return 1;
    }
    batchPeak = usage.ru_maxrss / 1024.0;
  }

  const QString scratch = data + QStringLiteral("/floor.tmp");
  const double floor = FloorSeconds(karvon, csv, mergedBytes, scratch, false);
  const double floorSynced = FloorSeconds(karvon, csv, mergedBytes, scratch, true);
  QFile::remove(scratch);

  const double inputMiB = (QFileInfo(karvon).size() + QFileInfo(csv).size()) / 1048576.0;
  std::printf("records %lld, Karvon %.1f MiB, CSV %.1f MiB, merged %.1f MiB, memo lines %lld\n",
              static_cast<long long>(records), QFileInfo(karvon).size() / 1048576.0,
              QFileInfo(csv).size() / 1048576.0, mergedBytes / 1048576.0,
              static_cast<long long>(memoLines));
  std::printf("floor (read both, write merged size): %.3f s; with fsync %.3f s\n", floor,
              floorSynced);
  std::printf("%-22s %9s %9s %10s\n", "step", "seconds", "x floor", "peak MiB");
  double cycle = 0;
  for (const TStep& s : steps) {
    std::printf("%-22s %9.3f %9.1f %10.0f\n", s.name, s.seconds, s.seconds / floor, s.peak);
  }
  for (std::size_t i = 0; i < 5; ++i) cycle += steps[i].seconds;
  std::printf("%-22s %9.3f %9.1f %10.0f  (%.2f x inputs)\n", "whole cycle, matched", cycle,
              cycle / floor, steps[4].peak, steps[4].peak / inputMiB);
  std::printf("%-22s %9.3f %9.1f %10.0f  (%.2f x inputs)\n", "oxbelt-batch, matched", batchSeconds,
              batchSeconds / floor, batchPeak, batchPeak / inputMiB);
  return 0;
}
