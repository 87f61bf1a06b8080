#pragma once
// A drag of files or text over a window and its drop, through the platform's
// own entry, as a file manager's drag arrives: the window finds the control
// under the point as it does for a real one.

#include <QMimeData>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <string>

class QWidget;

struct TDropAnswer {
  bool dragTaken = false;  // what the drag over the point showed
  Qt::DropAction dragAction = Qt::IgnoreAction;
  bool dropTaken = false;
  Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Files as a file manager offers them: a text/uri-list of the given lines
// (percent-encoded bytes kept as they are), and their text.
std::unique_ptr<QMimeData> UriList(const QStringList& uris);
// A local file's address with its name's bytes percent-encoded.
QString FileUri(const std::string& name);

// Drags `data` to `at` in `target` (its centre by default), then drops it
// there, and lets the window take the events that follow.
TDropAnswer DragAndDrop(QWidget* target, const QMimeData& data,
                        Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                        QPoint at = QPoint(-1, -1));
