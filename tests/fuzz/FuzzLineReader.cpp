// The line reader against a plain splitter: same lines, in order.
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestFiles.h"
#include "toolkit/TextFileReader.h"

namespace {
// Each of CR, LF or CRLF ends a line. A byte of value 26 stops reading, and the rest is ignored. A
// last line without an ending is kept only if it holds a byte: "a\n" gives one line, "a\nb" two,
// "" none.
std::vector<std::string> PlainSplit(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = 0;
  bool open = false;  // a line has begun
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == 26) break;
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      open = false;
      // The LF of a CRLF is skipped so the pair ends only one line.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so one folder serves every input; the file is overwritten each time.
  static QTemporaryDir dir;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const QString path = dir.filePath(QStringLiteral("input.txt"));
  WriteBytes(path, bytes);
  std::vector<std::string> lines;
  TTextFileReader reader(path);
  while (!reader.Eof()) lines.emplace_back(reader.ReadLine());
  if (lines != PlainSplit(bytes)) std::abort();
  return 0;
}
