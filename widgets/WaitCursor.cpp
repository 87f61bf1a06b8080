/*
 * Each object sets the application's override cursor when built and restores it when destroyed.
 */
#include "widgets/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

TWaitCursor::TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }

// The arrow is pushed only over an existing override cursor. Without one it neither sets nor
// restores anything.
TArrowCursor::TArrowCursor() : set_(QGuiApplication::overrideCursor() != nullptr) {
  if (set_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}
TArrowCursor::~TArrowCursor() {
  if (set_) QGuiApplication::restoreOverrideCursor();
}
