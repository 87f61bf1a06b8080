/*
 * Builds the data a file manager would offer in a drag, then sends a drag and a drop through Qt's
 * window-system interface, so the top-level window finds the widget under the point as it does for
 * a real drag. UriList and FileUri make the data, and DragAndDrop delivers it to the target's
 * window, drag first and then drop.
 */
#include "support/Drops.h"

#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

std::unique_ptr<QMimeData> UriList(const QStringList& uris) {
  auto data = std::make_unique<QMimeData>();
  // Every URI line ends in CR LF, the last one too: {"a", "b"} gives "a\r\nb\r\n". The plain text
  // joins the lines with '\n' only and adds no end.
  data->setData(QStringLiteral("text/uri-list"),
                (uris.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
  data->setText(uris.join(u'\n'));
  return data;
}

QString FileUri(const std::string& name) {
  QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
#if defined(_WIN32)
  bytes.replace('\\', '/');  // an address has "/" where Windows writes a backslash
#endif
  // Every byte except unreserved ones, '/' and ':' is percent-encoded, so a name whose bytes are
  // not UTF-8 still survives whole.
  QString path = QString::fromLatin1(bytes.toPercentEncoding("/:"));
  if (!path.startsWith(u'/')) path.prepend(u'/');  // a drive letter
  return QStringLiteral("file://") + path;
}

TDropAnswer DragAndDrop(QWidget* target, const QMimeData& data, Qt::DropActions offered,
                        QPoint point) {
  QWidget* window = target->window();
  QWindow* handle = window->windowHandle();
  // (-1, -1) selects the target's centre; the point is then mapped into the top-level window's
  // coordinates, which the window-system calls take.
  const QPoint at =
      target->mapTo(window, point == QPoint(-1, -1) ? target->rect().center() : point);
  TDropAnswer answer;
  const QPlatformDragQtResponse drag =
      QWindowSystemInterface::handleDrag(handle, &data, at, offered, Qt::LeftButton, {});
  answer.dragTaken = drag.isAccepted();
  answer.dragAction = drag.acceptedAction();
  const QPlatformDropQtResponse drop =
      QWindowSystemInterface::handleDrop(handle, &data, at, offered, Qt::LeftButton, {});
  answer.dropTaken = drop.isAccepted();
  answer.dropAction = drop.acceptedAction();
  // Lets the events the drop queued run before the answers are returned.
  QCoreApplication::processEvents();
  return answer;
}
