// A file manager's drag in small, for the drop check under Xvfb
// (scripts/drop-check.sh): a window at the top left of the screen that
// starts dragging the files given as soon as a button is pressed on it, and
// prints every action the window under the pointer answers with, then the
// drop's.
//   oxbelt-drag-source FILE...

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

const char* Name(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction:
      return "copy";
    case Qt::MoveAction:
      return "move";
    case Qt::LinkAction:
      return "link";
    default:
      return "refused";
  }
}

class TDragSource : public QWidget {
 public:
  explicit TDragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
    setWindowTitle(QStringLiteral("drag source"));
    setGeometry(0, 0, 160, 80);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* data = new QMimeData;
    data->setUrls(urls_);
    // On the heap, as Qt has it: the drop's data is asked for once the drag
    // has ended here, and Qt deletes the drag when it is no longer needed.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
      std::printf("over the window: %s\n", Name(action));
      std::fflush(stdout);
    });
    const Qt::DropAction dropped = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    std::printf("dropped: %s\n", Name(dropped));
    std::fflush(stdout);
    // The window reads the files' names at the drop, from this program: it
    // stays a while, as a file manager does.
    QTimer::singleShot(2000, [] { QApplication::quit(); });
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QList<QUrl> urls;
  for (const QString& file : QApplication::arguments().mid(1)) urls << QUrl::fromLocalFile(file);
  TDragSource source(urls);
  source.show();
  return QApplication::exec();
}
