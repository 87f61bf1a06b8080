#pragma once
// Files for tests, in a temporary folder of the test's own.

#include <QString>
#include <QTemporaryDir>
#include <string>
#include <string_view>

#include "toolkit/PodBuffer.h"
#include "toolkit/TextFileReader.h"

class TTable;

// A temporary folder that is removed whole however its files are named: a
// QTemporaryDir leaves behind names that are not UTF-8.
class TScratchFolder : public QTemporaryDir {
 public:
  ~TScratchFolder();
};

void WriteBytes(const QString& path, std::string_view bytes);
std::string ReadBytes(const QString& path);
// The same for a name given as its bytes (which need not be UTF-8).
std::string ReadBytes(const std::string& path);

// A block of the given bytes, as a file's bytes are handed over.
TPodBuffer<char> BlockOf(std::string_view bytes);
// The given bytes read as a file's, for the loaders.
TTextFileReader TextOf(std::string_view bytes);

// A table row as text: caption|sub0|sub1|... for compact expectations.
std::string RowText(const TTable& table, std::int64_t row);

// A Karvon line of 136 bytes with the given fields placed at their columns;
// the never-read positions hold '.'.
std::string KarvonLine(const std::string& bsorsz, const std::string& suly,
                       const std::string& datum = "2026.12.15");
