#pragma once
// The lamp as a screen reader meets it: a picture whose name ends in the
// colour it shows, in the operator's words ("piros", "sárga", "zöld"), which
// is also its value.

#include <QAccessibleWidget>

#include "toolkit/Colors.h"

class TbgraLedEx;

// The word for a lamp's colour; empty for a colour the window never shows.
QString LampColourWord(TColor color);

class TLampAccessible : public QAccessibleWidget {
 public:
  explicit TLampAccessible(TbgraLedEx* lamp);
  QString text(QAccessible::Text t) const override;
};

// Makes every lamp answer through TLampAccessible; once is enough.
void InstallLampAccessibility();
