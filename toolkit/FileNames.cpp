/*
 * Converts file names between text and the system's bytes, and answers questions about them
 * through the platform layer.
 */
#include "toolkit/FileNames.h"

#include "platform/FileNames.h"

std::string FileNameBytes(const QString& name) { return platform::NameBytes(name); }

QString FileNameText(const std::string& name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

std::string AbsoluteFileName(const std::string& name) {
  // An empty name is returned as it is, not resolved.
  return name.empty() ? name : platform::AbsoluteName(name);
}

bool IsFolder(const std::string& name) { return platform::NamesFolder(name); }
