#include "bench/Generate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Put(std::string& line, std::size_t start, const std::string& text) {
  line.replace(start - 1, text.size(), text);
}

std::string Padded(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  return std::string(width > static_cast<int>(digits.size()) ? width - digits.size() : 0, '0') +
         digits;
}

void WriteAll(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace

void GenerateKarvon(const QString& path, std::int64_t records, std::int64_t testRows) {
  std::mt19937 rng(1);
  std::string out;
  out.reserve(static_cast<std::size_t>(records) * 138);
  for (std::int64_t i = 0; i < records; ++i) {
    std::string line(136, ' ');
    Put(line, 1, i < testRows ? "T" : "1");
    Put(line, 3, "0");
    Put(line, 5, "0");
    Put(line, 7, "VH" + Padded(rng() % 100000, 5));
    Put(line, 15, Padded(rng() % 1000, 3));
    Put(line, 19, "2026.12." + Padded(1 + i % 28, 2));
    Put(line, 30, Padded(i % 24, 2) + ":" + Padded(i % 60, 2) + ":" + Padded(i % 59, 2));
    Put(line, 39, "MU" + Padded(rng() % 10000, 4));
    Put(line, 47, Padded(i + 1, 7));
    Put(line, 54, Padded(i < testRows ? 9000000 + i : i - testRows + 1, 7));
    Put(line, 62, "000000");
    Put(line, 69, "000000");
    Put(line, 75, "000000000");
    Put(line, 97, "00");
    Put(line, 103, Padded(rng() % 10000, 4));
    Put(line, 108, Padded(rng() % 10000, 4));
    Put(line, 114, Padded(rng() % 10000, 4));
    Put(line, 119, "AB");
    Put(line, 122, "N");
    Put(line, 124, Padded(rng() % 10000, 4));
    Put(line, 129, "000,0");
    Put(line, 136, "J");
    out += line;
    out += "\r\n";
  }
  WriteAll(path, out);
}

void GenerateWeights(const QString& path, std::int64_t records, std::int64_t testRows) {
  std::mt19937 rng(2);
  std::vector<std::int64_t> order;
  order.reserve(static_cast<std::size_t>(records - testRows));
  for (std::int64_t n = 1; n <= records - testRows; ++n) order.push_back(n);
  std::shuffle(order.begin(), order.end(), rng);
  std::string out;
  out.reserve(order.size() * 20);
  for (std::int64_t n : order) {
    const unsigned tenths = rng() % 10000;  // up to 999,9
    std::string weight;
    switch (rng() % 4) {
      case 0:  // 2 bytes
        weight = std::to_string(10 + tenths % 90);
        break;
      case 1:  // 3 bytes
        weight = std::to_string(100 + tenths % 900);
        break;
      case 2:  // 4 bytes
        weight = std::to_string(10 + tenths % 90) + "," + std::to_string(tenths % 10);
        break;
      default:  // 5 bytes, already normalised
        weight = Padded(tenths / 10, 3) + "," + std::to_string(tenths % 10);
        break;
    }
    out += std::to_string(n) + ";" + weight + ";" + std::to_string(rng() % 100) + ";x\r\n";
  }
  WriteAll(path, out);
}

TBenchInputs PrepareInputs(int argc, char** argv) {
  TBenchInputs inputs;
  inputs.records = argc > 1 ? std::atoll(argv[1]) : 1000000;
  inputs.folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("bench-data");
  QDir().mkpath(inputs.folder);
  inputs.karvon = inputs.folder + QStringLiteral("/karvon-%1.txt").arg(inputs.records);
  inputs.csv = inputs.folder + QStringLiteral("/weights-%1.csv").arg(inputs.records);
  if (!QFileInfo::exists(inputs.karvon)) GenerateKarvon(inputs.karvon, inputs.records, 10);
  if (!QFileInfo::exists(inputs.csv)) GenerateWeights(inputs.csv, inputs.records, 10);
  return inputs;
}
