/*
 * Records accessibility events by installing a Qt update handler for the reader's lifetime and
 * switching platform accessibility on, then restores the previous handler on destruction. The
 * handler captures nothing, so it reaches the live reader through a file-level pointer.
 */
#include "support/ScreenReader.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>

namespace {
TScreenReader* listening = nullptr;

void SetActive(bool active) {
  if (QPlatformAccessibility* a = QGuiApplicationPrivate::platformIntegration()->accessibility())
    a->setActive(active);
}
}  // namespace

TScreenReader::TScreenReader() {
  listening = this;
  SetActive(true);
  previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
    if (listening == nullptr) return;
    QString text;
    // Only insertion events carry text; every other event is recorded with an empty text.
    if (event->type() == QAccessible::TextInserted)
      text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
    listening->events.push_back({event->type(), event->object(), text});
  });
}

TScreenReader::~TScreenReader() {
  QAccessible::installUpdateHandler(previous_);
  SetActive(false);
  listening = nullptr;
}

long TScreenReader::Count(QAccessible::Event type, QObject* object) const {
  return std::count_if(events.begin(), events.end(), [&](const TEvent& e) {
    // A null object counts the events of that type from any object.
    return e.type == type && (object == nullptr || e.object == object);
  });
}
