// Replays a fuzz target's corpus: every file in the folders given, once.
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>

// Defined by whichever fuzz target is linked with this runner.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  int inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const QDir folder(QString::fromLocal8Bit(argv[i]));
    // Files are taken in name order so a replay is repeatable; a file that does not open ends the
    // run with 2.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
      QFile file(folder.filePath(name));
      if (!file.open(QIODevice::ReadOnly)) return 2;
      const QByteArray bytes = file.readAll();
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()));
      ++inputs;
    }
  }
  std::printf("%d inputs replayed\n", inputs);
  // No inputs found exits with 1, so an empty or wrong folder does not pass.
  return inputs > 0 ? 0 : 1;
}
