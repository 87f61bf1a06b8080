#include "platform/WindowsNames.h"

#include <cctype>
#include <string>

namespace platform {

bool IsWindowsHazard(std::string_view name) {
  if (name.empty()) return false;
  if (name.back() == ' ' || name.back() == '.') return true;
  if (name.find_first_of("<>:\"/\\|?*") != std::string_view::npos) return true;
  // A device name is the part before the first dot, with blanks after it
  // ignored: "nul.txt" and "CON .log" are devices too.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper;
  for (const char c : base) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 &&
         (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
         upper[3] <= '9';
}

}  // namespace platform
