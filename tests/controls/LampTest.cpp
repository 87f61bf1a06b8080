/*
 * Tests for the lamp control: its setters, its update bracket, its debug overlay, the pictures it
 * draws into Buffer, its drawing at a pixel ratio, and what it tells a screen reader. A setter
 * that changes a value calls three virtual steps, redraw, repaint and change, which a recording
 * subclass logs in order. Each picture is drawn again when SetBounds is called, so helpers call it
 * last and then read Buffer. Checksums pin every 1x picture byte for byte. A subclass that
 * overrides the ratio checks that 2x pictures are drawn at 2x, not scaled up from 1x.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QTest>
#include <cstdint>

#include "controls/LampAccessible.h"
#include "controls/bgraExLed.h"
#include "support/QtPrint.h"
#include "support/ScreenReader.h"

namespace {

// Records the virtual steps a lamp takes, in order.
class TRecordingLed : public TbgraLedEx {
 public:
  // Tests clear this between phases; each override below appends before forwarding, so a virtual
  // called from inside another appears after its caller.
  std::vector<std::string> steps;
  // Forwarding to the base keeps the real drawing and notification, so the recorded lamp behaves
  // as a plain one.
  void RedrawBuffer() override {
    steps.push_back("redraw");
    TbgraLedEx::RedrawBuffer();
  }
  void RequestRepaint() override {
    steps.push_back("repaint");
    TbgraLedEx::RequestRepaint();
  }
  void DoChange() override {
    steps.push_back("change");
    TbgraLedEx::DoChange();
  }
};

using Steps = std::vector<std::string>;

// Each "same" value is the constructor default checked in the next test, so it must record no
// step. Each "change" must record redraw, repaint and change once each, in that order, and fire
// OnChange once.
TEST(LampSetters, SameValueDoesNothingAndAChangeDoesEachStepOnce) {
  const struct {
    const char* name;
    std::function<void(TbgraLedEx&)> same, change;
  } cases[] = {
      {"Active", [](TbgraLedEx& l) { l.SetActive(true); },
       [](TbgraLedEx& l) { l.SetActive(false); }},
      {"Bright", [](TbgraLedEx& l) { l.SetBright(true); },
       [](TbgraLedEx& l) { l.SetBright(false); }},
      {"Reflection", [](TbgraLedEx& l) { l.SetReflection(true); },
       [](TbgraLedEx& l) { l.SetReflection(false); }},
      {"LedType", [](TbgraLedEx& l) { l.SetLedType(ledRound); },
       [](TbgraLedEx& l) { l.SetLedType(ledSquare); }},
      {"Color", [](TbgraLedEx& l) { l.SetColor(clLime); },
       [](TbgraLedEx& l) { l.SetColor(clRed); }},
  };
  // A fresh lamp per case, so its steps and change count start empty.
  for (const auto& c : cases) {
    TRecordingLed lamp;
    int changes = 0;
    // The counter is captured by reference; the lamp pointer passed in is not used.
    lamp.OnChange = [&](TbgraLedEx*) { ++changes; };
    c.same(lamp);
    EXPECT_EQ(lamp.steps, Steps{}) << c.name;
    c.change(lamp);
    EXPECT_EQ(lamp.steps, (Steps{"redraw", "repaint", "change"})) << c.name;
    EXPECT_EQ(changes, 1) << c.name;
  }
}

// SetColor also sets the palette's Window colour, so clYellow reads back as (255, 255, 0).
TEST(LampSetters, ConstructorDefaultsAndColourPassedOn) {
  TbgraLedEx lamp;
  EXPECT_TRUE(lamp.Active());
  EXPECT_TRUE(lamp.Bright());
  EXPECT_TRUE(lamp.Reflection());
  EXPECT_EQ(lamp.Color(), clLime);
  EXPECT_EQ(lamp.LedType(), ledRound);
  EXPECT_EQ(lamp.size(), QSize(24, 24));
  EXPECT_EQ(lamp.pos(), QPoint(0, 0));
  EXPECT_FALSE(lamp.Debug());
  lamp.SetColor(clYellow);
  EXPECT_EQ(lamp.palette().color(QPalette::Window), QColor(255, 255, 0));
}

// SetBounds calls OnChange even when the size stays. A real resize from 24 to 30 adds one redraw
// ahead of the lamp's own redraw, repaint and change. Setting 30 again gives only the three steps.
TEST(LampSetters, EveryResizeStepCallsOnChange) {
  TRecordingLed lamp;
  int changes = 0;
  lamp.OnChange = [&](TbgraLedEx*) { ++changes; };
  lamp.SetBounds(0, 0, 30, 30);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(lamp.steps, (Steps{"redraw", "redraw", "repaint", "change"}))
      << "the size changed: the notification redraws, then the lamp's own step";
  lamp.steps.clear();
  lamp.SetBounds(0, 0, 30, 30);
  EXPECT_EQ(changes, 2) << "also when the size stays";
  EXPECT_EQ(lamp.steps, (Steps{"redraw", "repaint", "change"}));
  EXPECT_EQ(lamp.Buffer->size(), QSize(30, 30));
}

// UpdateCount counts nesting. An EndUpdate at zero is ignored and does not go negative. Only the
// EndUpdate that brings the count back to zero requests a repaint, with no redraw or change.
TEST(ControlBase, UpdateBracketIsCounted) {
  TRecordingLed lamp;
  lamp.EndUpdate();  // stray: nothing
  EXPECT_EQ(lamp.UpdateCount, 0);
  EXPECT_EQ(lamp.steps, Steps{});
  lamp.BeginUpdate();
  lamp.BeginUpdate();
  lamp.EndUpdate();
  EXPECT_TRUE(lamp.IsUpdating());
  EXPECT_EQ(lamp.steps, Steps{});
  lamp.EndUpdate();
  EXPECT_FALSE(lamp.IsUpdating());
  EXPECT_EQ(lamp.steps, Steps{"repaint"});
}

// While updating, a paint still calls OnPaint but does not draw Buffer, so the parent's white
// shows at the lamp's centre (12, 12). Each grab paints at least once, so there are at least 2
// paints.
TEST(ControlBase, PaintWhileUpdatingFiresOnPaintButDrawsNoBuffer) {
  QWidget parent;
  parent.resize(40, 40);
  QPalette white = parent.palette();
  white.setColor(QPalette::Window, Qt::white);
  parent.setPalette(white);
  parent.setAutoFillBackground(true);
  auto* lamp = new TbgraLedEx(&parent);
  lamp->SetColor(clRed);
  int paints = 0;
  lamp->OnPaint = [&](TbgraBaseControlEx*, QPainter&) { ++paints; };
  parent.show();
  lamp->BeginUpdate();
  const QImage held = parent.grab().toImage();
  lamp->EndUpdate();
  const QImage drawn = parent.grab().toImage();
  EXPECT_GE(paints, 2);
  EXPECT_EQ(QColor(held.pixel(12, 12)), QColor(Qt::white)) << "the parent shows through";
  EXPECT_NE(QColor(drawn.pixel(12, 12)), QColor(Qt::white));
}

// SetDebug with an unchanged value does nothing. A change redraws and repaints but does not call
// DoChange.
TEST(ControlBase, DebugOverlay) {
  TRecordingLed lamp;
  lamp.SetDebug(false);
  EXPECT_EQ(lamp.steps, Steps{});
  lamp.SetDebug(true);
  EXPECT_EQ(lamp.steps, (Steps{"redraw", "repaint"})) << "no change event";
  // The overlay's middle line sits at HalfRoundedToEven(n) - 1. Width 24 gives 12, so 11; 25 gives
  // 12.5, rounded to 12, so 11; 27 gives 13.5, rounded to 14, so 13.
  EXPECT_EQ(HalfRoundedToEven(24) - 1, 11);
  EXPECT_EQ(HalfRoundedToEven(25) - 1, 11);
  EXPECT_EQ(HalfRoundedToEven(27) - 1, 13);

  // Both lamps are unlit and without highlight, so the only difference is the overlay. In ARGB32
  // it XORs the alpha and red bytes of a pixel with 0xFFFF0000. A pixel hit twice, where the
  // middle lines cross or a line meets the outline, gets its value back. Corner (0, 0) is flipped
  // only once.
  for (int width : {24, 25, 27}) {
    TbgraLedEx plain, overlaid;
    for (TbgraLedEx* l : {&plain, &overlaid}) {
      l->SetActive(false);
      l->SetReflection(false);
      l->SetBounds(0, 0, width, 24);
    }
    overlaid.SetDebug(true);
    const int x = HalfRoundedToEven(width) - 1;
    const auto at = [](TbgraLedEx& l, int px, int py) { return l.Buffer->pixel(px, py); };
    EXPECT_EQ(at(overlaid, x, 3), at(plain, x, 3) ^ 0xFFFF0000u) << width;
    EXPECT_EQ(at(overlaid, x + 1, 3), at(plain, x + 1, 3)) << width;
    EXPECT_EQ(at(overlaid, x, 11), at(plain, x, 11)) << "the crossing keeps its value";
    EXPECT_EQ(at(overlaid, x, 0), at(plain, x, 0)) << "a line's end lies on the outline too";
    EXPECT_EQ(at(overlaid, 0, 11), at(plain, 0, 11));
    EXPECT_EQ(at(overlaid, 0, 0), at(plain, 0, 0) ^ 0xFFFF0000u) << "a corner: outline only";
    EXPECT_EQ(at(overlaid, 0, 5), at(plain, 0, 5) ^ 0xFFFF0000u);
    EXPECT_EQ(qAlpha(at(overlaid, 0, 5)), 255) << "transparent becomes opaque red";
  }
}

// The second argument is the percentage taken off each channel. Taking 80 off 255 leaves 51, and
// off green 128 leaves 25.6, rounded to 26. TBGRAPixel lists blue, green, red, alpha, so red 0x30
// in 0x102030 lands third.
TEST(DarkenColor, Examples) {
  EXPECT_EQ(DarkenColor(clRed, 80), (TBGRAPixel{0, 0, 51, 255}));
  EXPECT_EQ(DarkenColor(clGreen, 80), (TBGRAPixel{0, 26, 0, 255}));
  EXPECT_EQ(DarkenColor(clWhite, 80), (TBGRAPixel{51, 51, 51, 255}));
  EXPECT_EQ(DarkenColor(0x102030, 0), (TBGRAPixel{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(DarkenColor(clWhite, 100), (TBGRAPixel{0, 0, 0, 255}));
  EXPECT_EQ(DarkenColor(0x000005, 50), (TBGRAPixel{0, 0, 2, 255})) << "2.5 rounds to 3 taken off";
}

// A lamp drawn with the given settings.
QImage Picture(int w, int h, TColor color, bool active = true, bool bright = true,
               bool reflection = true, TbgraLedType type = ledRound) {
  // SetBounds comes last, so Buffer holds a picture with every setting above. The image is
  // returned by value before the lamp is destroyed.
  TbgraLedEx lamp;
  lamp.SetActive(active);
  lamp.SetBright(bright);
  lamp.SetReflection(reflection);
  lamp.SetLedType(type);
  lamp.SetColor(color);
  lamp.SetBounds(0, 0, w, h);
  return *lamp.Buffer;
}

// The colour sum is weighted by alpha, so a transparent pixel counts 0; the range is 0 to 765.
int Brightness(QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) * qAlpha(p) / 255; }

// The corners are transparent, the centre is opaque and mostly red, and column 2 is partly covered
// by glow. With and without reflection, the upper body (11, 6) differs by more than 20 and the
// lower body (11, 17) is identical.
TEST(LampPicture, DefaultRoundLitLamp) {
  const QImage p = Picture(24, 24, clRed);
  EXPECT_EQ(p.format(), QImage::Format_ARGB32);
  for (QPoint corner : {QPoint(0, 0), QPoint(23, 0), QPoint(0, 23), QPoint(23, 23)}) {
    EXPECT_EQ(qAlpha(p.pixel(corner)), 0) << "outside the glow";
  }
  const QRgb centre = p.pixel(12, 12);
  EXPECT_EQ(qAlpha(centre), 255);
  EXPECT_GT(qRed(centre), 150);
  EXPECT_LT(qGreen(centre), 60);
  EXPECT_GT(qAlpha(p.pixel(2, 12)), 0) << "glow beyond the body";
  EXPECT_LT(qAlpha(p.pixel(2, 12)), 255);

  // The highlight brightens the upper part of the body only.
  const QImage dull = Picture(24, 24, clRed, true, true, false);
  EXPECT_GT(Brightness(p.pixel(11, 6)), Brightness(dull.pixel(11, 6)) + 20);
  EXPECT_EQ(p.pixel(11, 17), dull.pixel(11, 17));
}

// An unlit body is one flat colour: DarkenColor(clRed, 80) gives (51, 0, 0) everywhere in the
// body. Bright adds no glow when the lamp is unlit, while Reflection still lightens the top.
TEST(LampPicture, UnlitLampIsFlatAndDarkWithoutGlow) {
  const QImage red = Picture(24, 24, clRed, false, true, false);
  EXPECT_EQ(red.pixel(12, 12), qRgba(51, 0, 0, 255));
  EXPECT_EQ(red.pixel(8, 14), qRgba(51, 0, 0, 255)) << "flat, not shaded";
  EXPECT_EQ(qAlpha(red.pixel(2, 12)), 0) << "no glow, Bright notwithstanding";
  EXPECT_EQ(Picture(24, 24, clYellow, false, true, false).pixel(12, 12), qRgba(51, 51, 0, 255));
  const QImage shiny = Picture(24, 24, clRed, false, true, true);
  EXPECT_GT(Brightness(shiny.pixel(11, 6)), Brightness(red.pixel(11, 6))) << "highlight stays";
}

// For 40 by 20, the messages give the glow radius as 20, and the body as an ellipse 30 wide and 10
// high from row 5.
TEST(LampPicture, WideLampTakesTheSmallerSide) {
  const QImage p = Picture(40, 20, clLime);
  EXPECT_GT(qAlpha(p.pixel(20, 1)), 0) << "glow radius 20, wider than the lamp is high";
  EXPECT_EQ(qAlpha(p.pixel(8, 12)), 255) << "the body is an ellipse 30 wide";
  EXPECT_LT(qAlpha(p.pixel(20, 3)), 255) << "and 10 high, from row 5";
}

// At 6 by 6 only the glow puts anything on the picture: without Bright every pixel stays
// transparent.
TEST(LampPicture, TinyLampShowsOnlyItsGlow) {
  const QImage lit = Picture(6, 6, clRed);
  const QImage glowless = Picture(6, 6, clRed, true, false, true);
  EXPECT_GT(qAlpha(lit.pixel(3, 3)), 100);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(qAlpha(glowless.pixel(x, y)), 0) << x << "," << y;
}

// The body insets differ: the square body starts at 4, the round body at 5. So (4, 12) is partly
// covered for the square and empty for the round.
TEST(LampPicture, SquareLampHasItsOwnMarginAndCorners) {
  const QImage square = Picture(24, 24, clRed, false, false, false, ledSquare);
  const QImage round = Picture(24, 24, clRed, false, false, false, ledRound);
  EXPECT_EQ(square.pixel(12, 6), qRgba(51, 0, 0, 255));
  EXPECT_EQ(square.pixel(6, 6), qRgba(51, 0, 0, 255)) << "inside the corner arc";
  EXPECT_LT(qAlpha(square.pixel(4, 4)), 128) << "a rounded corner";
  EXPECT_EQ(qAlpha(round.pixel(6, 6)), 0) << "outside the round body";

  const QImage litSquare = Picture(24, 24, clRed, true, false, false, ledSquare);
  const QImage litRound = Picture(24, 24, clRed, true, false, false, ledRound);
  EXPECT_EQ(qAlpha(litSquare.pixel(5, 12)), 255);
  EXPECT_GT(qAlpha(litSquare.pixel(4, 12)), 100) << "square body from margin 4, edge at its centre";
  EXPECT_EQ(qAlpha(litRound.pixel(4, 12)), 0) << "round body from margin 5";
  EXPECT_EQ(qAlpha(litSquare.pixel(0, 0)), 0);
}

// A lamp drawn at a pixel ratio of the test's choosing.
class TRatioLed : public TbgraLedEx {
 public:
  // The ratio is fixed by the test, so pictures do not depend on the screen the test runs on.
  explicit TRatioLed(qreal ratio) : ratio_(ratio) {}
  qreal BufferPixelRatio() const override { return ratio_; }

 private:
  qreal ratio_;
};

// The hash is chained through its argument across pictures, so both order and content count. It
// reads exactly width * 4 bytes a row, the ARGB32 pixels, and skips any padding at the end of a
// scan line.
std::uint64_t Fnv(const QImage& image, std::uint64_t hash) {
  for (int y = 0; y < image.height(); ++y) {
    const uchar* p = image.constScanLine(y);
    for (int x = 0; x < image.width() * 4; ++x) hash = (hash ^ p[x]) * 1099511628211ull;
  }
  return hash;
}

// Every setting of a lamp of this size and type, in every colour, drawn at a ratio.
template <typename Each>
void EveryLamp(QSize size, TbgraLedType type, qreal ratio, Each&& each) {
  // Bit 0 sets Active, bit 1 Bright and bit 2 Reflection; v = 5 gives lit, not bright, with
  // highlight. That is 8 × 4 = 32 pictures in a fixed order, which the checksums and the 1x/2x
  // pairing rely on.
  for (int v = 0; v < 8; ++v) {
    for (TColor colour : {clRed, clYellow, clGreen, clLime}) {
      TRatioLed lamp(ratio);
      lamp.SetActive(v & 1);
      lamp.SetBright(v & 2);
      lamp.SetReflection(v & 4);
      lamp.SetLedType(type);
      lamp.SetColor(colour);
      lamp.SetBounds(0, 0, size.width(), size.height());
      each(*lamp.Buffer);
    }
  }
}

TEST(LampPicture, OneToOnePixelsAreThoseOfTheLampBeforeHighDensity) {
  // Checksums of every 1x picture as drawn before the lamp learnt pixel ratios.
  const struct {
    int w, h;
    TbgraLedType type;
    std::uint64_t checksum;
  } cases[] = {
      {24, 24, ledRound, 0x363f9c1233336b3full}, {24, 24, ledSquare, 0x38399a25e7c10d63ull},
      {40, 20, ledRound, 0xfd952fa7fd8c9d6dull}, {40, 20, ledSquare, 0xfd7252846bd538b9ull},
      {6, 6, ledRound, 0x9a897723e2f0847bull},   {6, 6, ledSquare, 0x3a8b3b18e0d9eb54ull},
      {25, 27, ledRound, 0x76cec15ba71bb97bull}, {25, 27, ledSquare, 0x75d0a7ce36c5666full},
      {30, 30, ledRound, 0xc0d813a2813dbfceull}, {30, 30, ledSquare, 0x4e5e9179f64272abull},
      {13, 50, ledRound, 0xeed01874cfa24cbbull}, {13, 50, ledSquare, 0x62c6a587df945325ull},
  };
  for (const auto& c : cases) {
    // One hash runs over all 32 pictures of a size and type. It starts from the FNV-1a 64-bit
    // offset basis that matches the multiplier in Fnv.
    std::uint64_t hash = 1469598103934665603ull;
    EveryLamp({c.w, c.h}, c.type, 1, [&](const QImage& picture) {
      EXPECT_EQ(picture.devicePixelRatio(), 1);
      hash = Fnv(picture, hash);
    });
    EXPECT_EQ(hash, c.checksum) << c.w << "x" << c.h
                                << (c.type == ledSquare ? " square" : " round");
  }
}

// Pictures are paired by index. For all but 8 lamp pixels, the mean alpha of its four device
// pixels must lie within 48 of the 1x alpha. At least 40 lamp pixels must have four device pixels
// that are not all equal, which a 1x picture scaled up by two would not give.
TEST(LampPicture, DrawnAtTheDevicePixelRatioNotScaledUp) {
  for (const TbgraLedType type : {ledRound, ledSquare}) {
    std::vector<QImage> ones, twos;
    EveryLamp({24, 24}, type, 1, [&](const QImage& p) { ones.push_back(p); });
    EveryLamp({24, 24}, type, 2, [&](const QImage& p) { twos.push_back(p); });
    for (std::size_t i = 0; i < ones.size(); ++i) {
      const QImage& one = ones[i];
      const QImage& two = twos[i];
      ASSERT_EQ(two.size(), QSize(48, 48));
      EXPECT_EQ(two.devicePixelRatio(), 2);
      EXPECT_EQ(two.deviceIndependentSize(), QSizeF(24, 24));
      int sharper = 0, far = 0;
      for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
          // The four device pixels of a lamp pixel: the same picture...
          const QRgb q[] = {two.pixel(2 * x, 2 * y), two.pixel(2 * x + 1, 2 * y),
                            two.pixel(2 * x, 2 * y + 1), two.pixel(2 * x + 1, 2 * y + 1)};
          int alpha = 0;
          for (const QRgb p : q) alpha += qAlpha(p);
          if (std::abs(alpha / 4 - qAlpha(one.pixel(x, y))) > 48) ++far;
          // ...with detail of its own where it changes.
          if (q[0] != q[1] || q[0] != q[2] || q[0] != q[3]) ++sharper;
        }
      }
      EXPECT_LE(far, 8) << "case " << i << ": the shapes stand where they stand at 1x";
      EXPECT_GE(sharper, 40) << "case " << i << ": not a 1x picture scaled up";
    }
  }
  // A ratio of 1.5 (a 150 % screen) gives 36 device pixels for 24.
  TRatioLed lamp(1.5);
  lamp.SetBounds(0, 0, 24, 24);
  // 24 × 1.5 = 36 device pixels each way.
  EXPECT_EQ(lamp.Buffer->size(), QSize(36, 36));
  EXPECT_EQ(lamp.Buffer->devicePixelRatio(), 1.5);
}

// A parented, shown lamp takes its ratio from the application, so at 2x its buffer is 48 by 48.
// The grab and the buffer are compared at the same device pixel.
TEST(LampPicture, OnTheScreenAtItsRatio) {
  // Run once more with QT_SCALE_FACTOR=2 (ctest test_controls_2x).
  const qreal ratio = qApp->devicePixelRatio();
  QWidget parent;
  parent.resize(40, 40);
  auto* lamp = new TbgraLedEx(&parent);
  lamp->SetColor(clRed);
  parent.show();
  EXPECT_EQ(lamp->Buffer->devicePixelRatio(), ratio);
  EXPECT_EQ(lamp->Buffer->size(), QSize(qRound(24 * ratio), qRound(24 * ratio)));
  const QImage shown = parent.grab().toImage();
  EXPECT_EQ(shown.devicePixelRatio(), ratio);
  const QPoint centre(qRound(12 * ratio), qRound(12 * ratio));
  EXPECT_EQ(qRed(shown.pixel(centre)), qRed(lamp->Buffer->pixel(centre)));
}

// The name is the accessible name, ": ", and the colour word; the value is the word alone. The
// default colour is clLime, so the first case, clRed, is a change.
TEST(LampAccessibility, NameTellsTheColourShownAndFollowsIt) {
  TScreenReader reader;
  TbgraLedEx lamp;
  lamp.setAccessibleName(QStringLiteral("Átalakítás jelzőlámpája"));
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&lamp);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->role(), QAccessible::Graphic)
      << "a picture (the AT-SPI bridge has no role for an indicator)";
  const struct {
    TColor colour;
    const char* word;
  } cases[] = {{clRed, "piros"}, {clYellow, "sárga"}, {clGreen, "zöld"}, {clLime, "zöld"}};
  // clLime after clGreen keeps the word but still counts one NameChanged, so the event follows the
  // colour, not the text.
  for (const auto& c : cases) {
    const long before = reader.Count(QAccessible::NameChanged, &lamp);
    lamp.SetColor(c.colour);
    const QString word = QString::fromUtf8(c.word);
    EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral("Átalakítás jelzőlámpája: ") + word);
    EXPECT_EQ(shown->text(QAccessible::Value), word);
    EXPECT_EQ(LampColourWord(c.colour), word);
    EXPECT_EQ(reader.Count(QAccessible::NameChanged, &lamp), before + 1) << "told as it changes";
  }
  const long told = reader.Count(QAccessible::NameChanged, &lamp);
  // Setting the colour it already has sends no event.
  lamp.SetColor(clLime);
  EXPECT_EQ(reader.Count(QAccessible::NameChanged, &lamp), told) << "not when it stays";
}

}  // namespace
