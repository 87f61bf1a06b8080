/*
 * Gives each lamp widget an accessibility interface that speaks its colour: LampFactory returns a
 * TLampAccessible for TbgraLedEx objects, and its text() reports LampColourWord as the value and
 * appends it to the name.
 */
#include "controls/LampAccessible.h"

#include "controls/bgraExLed.h"

// Only these exact RGB values have a word, and two greens share one; every other colour gets an
// empty string.
QString LampColourWord(TColor color) {
  switch (ColorToRGB(color)) {
    case 0xFF0000:
      return QStringLiteral("piros");
    case 0xFFFF00:
      return QStringLiteral("sárga");
    case 0x008000:
    case 0x00FF00:
      return QStringLiteral("zöld");
    default:
      return QString();
  }
}

TLampAccessible::TLampAccessible(TbgraLedEx* lamp)
    : QAccessibleWidget(lamp, QAccessible::Graphic) {}

QString TLampAccessible::text(QAccessible::Text t) const {
  QString word = LampColourWord(static_cast<const TbgraLedEx*>(widget())->Color());
  if (t == QAccessible::Value) return word;
  if (t == QAccessible::Name) {
    QString name = widget()->accessibleName();
    if (word.isEmpty()) return name;
    // Example: the name "Pump" on a red lamp gives "Pump: piros".
    return name.isEmpty() ? word : name + QStringLiteral(": ") + word;
  }
  return QAccessibleWidget::text(t);
}

namespace {
QAccessibleInterface* LampFactory(const QString& key, QObject* object) {
  if (key == u"TbgraLedEx") {
    if (auto* lamp = qobject_cast<TbgraLedEx*>(object)) return new TLampAccessible(lamp);
  }
  return nullptr;
}
}  // namespace

void InstallLampAccessibility() {
  // The static's initializer runs once, so each lamp constructor can call this without installing
  // the factory again.
  static const bool installed = (QAccessible::installFactory(LampFactory), true);
  (void)installed;
}
