/*
 * Keeps the current user's Qt settings in the registry as the program found them. A
 * TQtSettingsKept reads the whole tree under the Qt key when it is made. When it goes, it reads
 * the tree again and puts the first copy back if anything differs. Read walks a key depth-first
 * into TKey and TValue, and Write recreates such a tree beneath a parent.
 */
#include "platform/QtSettingsKept.h"

#include <QCoreApplication>
#include <QSettings>
#include <string>
#include <vector>

#include "platform/windows/Text.h"

namespace platform {

namespace {

// Relative to HKEY_CURRENT_USER, and also the root TKey's name, so Write under HKEY_CURRENT_USER
// recreates it at this same path.
const wchar_t* const kQtSettings = L"Software\\QtProject";

struct TValue {
  std::wstring name;
  DWORD type = 0;
  std::vector<BYTE> data;
  bool operator==(const TValue& other) const {
    return name == other.name && type == other.type && data == other.data;
  }
};

struct TKey {
  std::wstring name;
  std::vector<TValue> values;
  std::vector<TKey> keys;
  // Members compare in enumeration order, so the same entries in another order count as a change.
  bool operator==(const TKey& other) const {
    return name == other.name && values == other.values && keys == other.keys;
  }
};

void Read(HKEY key, TKey& into) {
  // The counts and longest lengths size every buffer below; a key that cannot be queried leaves
  // `into` as it was.
  DWORD keys = 0, values = 0, longestKey = 0, longestName = 0, longestData = 0;
  if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &keys, &longestKey, nullptr, &values,
                         &longestName, &longestData, nullptr, nullptr) != ERROR_SUCCESS) {
    return;
  }
  for (DWORD i = 0; i < values; ++i) {
    TValue value;
    // One more than the longest name, for the terminator; on success nameLength is the length
    // without it and size the bytes of data actually read.
    std::wstring name(longestName + 1, L'\0');
    DWORD nameLength = longestName + 1;
    value.data.resize(longestData);
    DWORD size = longestData;
    if (::RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &value.type, value.data.data(),
                        &size) != ERROR_SUCCESS) {
      continue;
    }
    value.name.assign(name.data(), nameLength);
    value.data.resize(size);
    into.values.push_back(std::move(value));
  }
  for (DWORD i = 0; i < keys; ++i) {
    std::wstring name(longestKey + 1, L'\0');
    DWORD nameLength = longestKey + 1;
    if (::RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      continue;
    }
    TKey child;
    child.name.assign(name.data(), nameLength);
    HKEY opened = nullptr;
    // A child key that cannot be opened is still kept, with no values or keys.
    if (::RegOpenKeyExW(key, child.name.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) {
      Read(opened, child);
      ::RegCloseKey(opened);
    }
    into.keys.push_back(std::move(child));
  }
}

// Qt's settings key with all beneath it; false when there is none.
bool Read(TKey& into) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kQtSettings, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  Read(key, into);
  ::RegCloseKey(key);
  return true;
}

void Write(HKEY parent, const TKey& key) {
  HKEY created = nullptr;
  if (::RegCreateKeyExW(parent, key.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &created, nullptr) != ERROR_SUCCESS) {
    return;
  }
  for (const TValue& value : key.values) {
    ::RegSetValueExW(created, value.name.c_str(), 0, value.type, value.data.data(),
                     static_cast<DWORD>(value.data.size()));
  }
  for (const TKey& child : key.keys) Write(created, child);
  ::RegCloseKey(created);
}

}  // namespace

void PointSettingsFilesNowhere() {
  QSettings::setDefaultFormat(QSettings::IniFormat);
  // Under the program's file, which is no folder.
  const QString nowhere = QCoreApplication::applicationFilePath() + QStringLiteral("/nowhere");
  // Both scopes for both formats, so no settings path stays at its default.
  for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
    QSettings::setPath(QSettings::NativeFormat, scope, nowhere);
    QSettings::setPath(QSettings::IniFormat, scope, nowhere);
  }
}

struct TQtSettingsKept::TState {
  bool existed = false;
  TKey found{kQtSettings, {}, {}};
};

TQtSettingsKept::TQtSettingsKept() : state_(std::make_unique<TState>()) {
  state_->existed = Read(state_->found);
}

TQtSettingsKept::~TQtSettingsKept() {
  TKey now{kQtSettings, {}, {}};
  const bool exists = Read(now);
  // A key absent at the start and still absent counts as unchanged: nothing is written.
  if (exists == state_->existed && now == state_->found) return;
  // The whole tree goes first, so keys and values added meanwhile are gone; one absent at the
  // start stays deleted.
  if (exists) ::RegDeleteTreeW(HKEY_CURRENT_USER, kQtSettings);
  if (state_->existed) Write(HKEY_CURRENT_USER, state_->found);
}

}  // namespace platform
