#pragma once
// Files dropped on the main window. Each of its two sides, the Karvon file's
// and the weight CSV's, takes one file dropped on it; two files dropped
// together anywhere on the window are told apart by name, the one ending in
// ".csv" being the CSV. Anything else dropped as files (a folder, an address
// that is no local file, more than two) is refused with a message, and
// nothing changes. Other drags (text into an edit or the memo) go on as
// before.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDropEvent;
class QMimeData;
class QWidget;

class TFileDrops : public QObject {
  Q_OBJECT
 public:
  // Watches `window` and every control in it; a side is the listed controls
  // and everything inside them. Owned by the window.
  TFileDrops(QWidget* window, std::vector<QWidget*> karvonSide, std::vector<QWidget*> csvSide);

  // Called with a dropped file's name as the system's bytes, after the drop
  // has ended; for two files the Karvon file's first.
  std::function<void(const std::string&)> OnKarvon;
  std::function<void(const std::string&)> OnWeightCsv;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class TSide { kNone, kKarvon, kCsv };
  // True when a drag of `data` over `side` is taken: any files over a side,
  // two or more anywhere. A single item off both sides is not.
  static bool Takes(const QMimeData& data, TSide side);
  // What a drop that is taken leads to: the files to load, or a message.
  struct TOutcome {
    std::optional<std::string> karvon, csv;
    QString message;
  };
  static TOutcome Decide(const QMimeData& data, TSide side);
  TSide SideAt(QWidget* watched, const QDropEvent& event) const;
  void Carry(const TOutcome& outcome) const;
  void Watch(QObject* object);

  QWidget* window_;
  std::vector<QWidget*> karvonSide_, csvSide_;
};

// The messages of a refused drop, in the window's language.
extern const char* const kDropUndecidedText;
extern const char* const kDropTooManyText;
extern const char* const kDropNotLocalText;  // %1: the address
extern const char* const kDropFolderText;    // %1: the folder

// True when a name's bytes end in ".csv", in any case: the weight CSV's.
bool EndsInCsv(const std::string& name);
