// Draws the lamps enlarged eight times into one PNG, to look at them: a
// column for each colour (red, yellow, green, lime), and in each the round
// lamp lit and unlit, then the square one lit and unlit.
//   oxbelt-lamp-sheet PNG
// scripts/lamp-sheet.sh builds and runs it.

#include <QApplication>
#include <QPainter>
#include <cstdio>

#include "controls/bgraExLed.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: oxbelt-lamp-sheet PNG\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const TColor colours[] = {clRed, clYellow, clGreen, clLime};
  constexpr int kSide = 24, kScale = 8;
  QImage sheet(4 * kSide * kScale, 4 * kSide * kScale, QImage::Format_ARGB32);
  sheet.fill(QColor(240, 240, 240));
  QPainter painter(&sheet);
  for (int c = 0; c < 4; ++c) {
    for (int v = 0; v < 4; ++v) {
      TbgraLedEx lamp;
      lamp.SetActive(v % 2 == 0);
      lamp.SetBright(true);
      lamp.SetReflection(true);
      lamp.SetLedType(v < 2 ? ledRound : ledSquare);
      lamp.SetColor(colours[c]);
      lamp.SetBounds(0, 0, kSide, kSide);
      painter.drawImage(
          QRect(c * kSide * kScale, v * kSide * kScale, kSide * kScale, kSide * kScale),
          *lamp.Buffer);
    }
  }
  painter.end();
  const QString out = QString::fromLocal8Bit(argv[1]);
  if (!sheet.save(out)) {
    std::fprintf(stderr, "%s: not written\n", argv[1]);
    return 1;
  }
  std::printf("%s\n", argv[1]);
  return 0;
}
