#pragma once
// The one form of a temporary file's name: the prefix, then six letters or
// digits. Both implementations of the platform layer name their temporaries
// so, and recognise what earlier saves left.

#include <string>
#include <string_view>

namespace platform {

extern const char* const kTemporaryPrefix;
// The name of the file a folder's lock is taken on, where a layer needs one.
extern const char* const kLockFileName;

// A new name of that form, drawn at random.
std::string NewTemporaryName();
// Whether `name` has that form; `withSuffix` also takes a dot and six more
// letters or digits after it (what a QSaveFile leaves beside such a file).
bool IsTemporaryName(std::string_view name, bool withSuffix = false);

}  // namespace platform
