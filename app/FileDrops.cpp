/*
 * Watches the main window and every widget in it as an event filter to take dragged files. A drag
 * carrying addresses is placed on a side by SideAt and accepted or refused by Takes. On the drop,
 * Decide settles the whole outcome at once, and Carry runs it from the event queue after the drop
 * has ended. A refused outcome shows its one message and calls neither callback. Drags without
 * addresses pass through untouched.
 */
#include "app/FileDrops.h"

#include <QChildEvent>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cctype>
#include <utility>

#include "platform/FileNames.h"
#include "toolkit/FileNames.h"
#include "widgets/Dialogs.h"

const char* const kDropUndecidedText =
    "Nem dönthető el, melyik a CSV fájl: a kettő közül pontosan az egyiknek a neve "
    "végződjön .csv-re.\n"
    "Húzza őket egyenként a saját oldalukra: a Karvon fájlt a \"Karvon megnyitása:\" mezőre "
    "vagy a Karvon táblázatra, a CSV fájlt a \"CSV súlyadatok megnyitása:\" mezőre vagy a csv "
    "súlyadatok táblázatára.";
const char* const kDropTooManyText =
    "Egyszerre legfeljebb két fájl húzható az ablakra: egy Karvon fájl és egy CSV fájl.";
const char* const kDropNotLocalText =
    "Ez nem a gépen álló fájl, így nem tölthető be: %1\n"
    "Mentse le előbb a gépre, és onnan húzza az ablakra.";
const char* const kDropFolderText =
    "Mappa nem tölthető be: %1\n"
    "A mappából a fájlt húzza az ablakra.";

namespace {

// Shown formats a name for a message: the name's text with native separators.
QString Shown(const std::string& name) { return QDir::toNativeSeparators(FileNameText(name)); }

// The drop copies, or else links: never a move, which would have the source
// remove the operator's file.
bool AcceptWithoutMoving(QDropEvent& event) {
  // Copy is preferred, and link is the fallback.
  for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
    if (event.possibleActions().testFlag(action)) {
      event.setDropAction(action);
      event.accept();
      return true;
    }
  }
  event.ignore();
  return false;
}

}  // namespace

bool EndsInCsv(const std::string& name) {
  static const std::string csv = ".csv";
  // Names shorter than four bytes are never CSV. For example, "a.CsV" matches and "csv" does not.
  if (name.size() < csv.size()) return false;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    // std::tolower needs a value representable as unsigned char. A plain char above 127 could be
    // negative.
    const auto byte = static_cast<unsigned char>(name[name.size() - csv.size() + i]);
    if (std::tolower(byte) != csv[i]) return false;
  }
  return true;
}

TFileDrops::TFileDrops(QWidget* window, std::vector<QWidget*> karvonSide,
                       std::vector<QWidget*> csvSide)
    : QObject(window),
      window_(window),
      karvonSide_(std::move(karvonSide)),
      csvSide_(std::move(csvSide)) {
  // A drag reaches the innermost control under it that takes drops (the
  // edits and the memo take text), else the window: each of them is watched.
  window->setAcceptDrops(true);
  // Watch covers the window and every widget it has now. Later ones are caught through ChildAdded.
  Watch(window);
}

// A control made later (the record table's caption editor) is watched as it
// joins the window.
void TFileDrops::Watch(QObject* object) {
  object->installEventFilter(this);
  // findChildren searches recursively by default, so nested controls are filtered too.
  for (QWidget* control : object->findChildren<QWidget*>()) control->installEventFilter(this);
}

TFileDrops::TSide TFileDrops::SideAt(QWidget* watched, const QDropEvent& event) const {
  // The drop position is relative to the watched control. Mapping it to the window lets childAt
  // find the innermost widget under the pointer.
  const QPoint at = watched->mapTo(window_, event.position().toPoint());
  const QWidget* under = window_->childAt(at);
  if (under == nullptr) return TSide::kNone;
  const auto within = [under](const std::vector<QWidget*>& side) {
    for (const QWidget* control : side) {
      // A widget inside a listed group box counts for that box's side.
      if (control == under || control->isAncestorOf(under)) return true;
    }
    return false;
  };
  // The Karvon side is tested first, so a widget listed on both sides goes to Karvon.
  if (within(karvonSide_)) return TSide::kKarvon;
  if (within(csvSide_)) return TSide::kCsv;
  return TSide::kNone;
}

bool TFileDrops::Takes(const QMimeData& data, TSide side) {
  const qsizetype count = data.urls().size();
  // One file over a side is taken, and two or more files anywhere are taken. One file off both
  // sides is not, and neither is a drag with no addresses.
  return count > 1 || (count == 1 && side != TSide::kNone);
}

TFileDrops::TOutcome TFileDrops::Decide(const QMimeData& data, TSide side) {
  const QList<QUrl> urls = data.urls();
  TOutcome outcome;
  // Too many files is reported before any address is checked for being local.
  if (urls.size() > 2) {
    outcome.message = QString::fromUtf8(kDropTooManyText);
    return outcome;
  }
  std::vector<std::string> names;
  for (const QUrl& url : urls) {
    const std::optional<std::string> name = platform::LocalFileName(url);
    if (!name) {
      outcome.message = QString::fromUtf8(kDropNotLocalText).arg(url.toDisplayString());
      return outcome;
    }
    names.push_back(*name);
  }
  for (const std::string& name : names) {
    if (IsFolder(name)) {
      outcome.message = QString::fromUtf8(kDropFolderText).arg(Shown(name));
      return outcome;
    }
  }
  // Takes lets a single file through only over a side, so here the side is Karvon or CSV.
  if (names.size() == 1) {
    (side == TSide::kKarvon ? outcome.karvon : outcome.csv) = names[0];
    return outcome;
  }
  const bool firstIsCsv = EndsInCsv(names[0]);
  // With two files the side is ignored. Two CSV names, or none, cannot be told apart.
  if (firstIsCsv == EndsInCsv(names[1])) {
    outcome.message = QString::fromUtf8(kDropUndecidedText);
    return outcome;
  }
  outcome.karvon = names[firstIsCsv ? 1 : 0];
  outcome.csv = names[firstIsCsv ? 0 : 1];
  return outcome;
}

bool TFileDrops::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) Watch(child);
    return false;
  }
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto& drop = *static_cast<QDropEvent*>(event);
  // Returning false lets text drags reach the edits and the memo as usual.
  if (!drop.mimeData()->hasUrls()) return false;  // text, for an edit or the memo
  const TSide side = SideAt(static_cast<QWidget*>(watched), drop);
  if (!Takes(*drop.mimeData(), side)) {
    // Returning true after ignore keeps the control under the pointer from handling the refused
    // drag itself.
    drop.ignore();
    return true;
  }
  // DragEnter and DragMove only set the answer. Only Drop goes on to load.
  if (!AcceptWithoutMoving(drop) || type != QEvent::Drop) return true;
  // The load runs once the drop has ended: the source of the drag (a file
  // manager) waits for the drop's answer, not for the load and its dialogs.
  QMetaObject::invokeMethod(
      this, [this, outcome = Decide(*drop.mimeData(), side)] { Carry(outcome); },
      Qt::QueuedConnection);
  // Decide reads the drop's data inside the event, and only its outcome is kept for the queued
  // call.
  return true;
}

void TFileDrops::Carry(const TOutcome& outcome) const {
  // A message means nothing loads.
  if (!outcome.message.isEmpty()) {
    ShowMessage(outcome.message);
    return;
  }
  // The Karvon file is opened before the CSV, and a callback left unset is skipped.
  if (outcome.karvon && OnKarvon) OnKarvon(*outcome.karvon);
  if (outcome.csv && OnWeightCsv) OnWeightCsv(*outcome.csv);
}
