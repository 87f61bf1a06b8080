#pragma once
// A screen reader listening in, as the AT-SPI bridge does on a desktop: Qt's
// accessibility is switched on (the offscreen platform has no bridge of its
// own), and every event the widgets send is recorded.

#include <QAccessible>
#include <QString>
#include <vector>

class TScreenReader {
 public:
  struct TEvent {
    QAccessible::Event type;
    QObject* object;
    QString text;  // the text inserted, for a text insertion
  };
  TScreenReader();
  ~TScreenReader();
  TScreenReader(const TScreenReader&) = delete;
  TScreenReader& operator=(const TScreenReader&) = delete;

  std::vector<TEvent> events;
  long Count(QAccessible::Event type, QObject* object = nullptr) const;

 private:
  QAccessible::UpdateHandler previous_;
};
