#include "controls/bgraExLed.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "controls/LampAccessible.h"

namespace {

// The drawing operations the lamp asks for. Coordinates are pixel-centred:
// the centre of pixel (0, 0) is the point (0, 0), while QPainter puts it at
// (0.5, 0.5), hence the half-pixel shift of every shape.
//
// A layer is drawn at the screen's device pixel ratio d: its geometry stays
// in the lamp's pixels, and each device pixel takes the colour at its own
// centre, so at 2x the picture is sharp, and at 1x it is pixel for pixel the
// 1x one.
struct TLayer {
  QImage image;  // device pixels
  int x0 = 0;    // its first device column and row in the buffer
  int y0 = 0;
  int ox = 0;  // the lamp pixel its logical origin is at
  int oy = 0;
  qreal d = 1;
  // The pixel-centred logical point, relative to the layer, of device pixel i.
  double X(int i) const { return (x0 + i + 0.5) / d - 0.5 - ox; }
  double Y(int j) const { return (y0 + j + 0.5) / d - 0.5 - oy; }
};

// The first device pixel whose centre lies at or after a lamp pixel's edge.
int DeviceEdge(int logical, qreal d) { return static_cast<int>(std::ceil(logical * d - 0.5)); }

// A layer of width x height lamp pixels with its origin at lamp pixel (x, y).
TLayer NewLayer(int x, int y, int width, int height, qreal d, QRgb fill = 0) {
  TLayer layer;
  layer.d = d;
  layer.ox = x;
  layer.oy = y;
  layer.x0 = DeviceEdge(x, d);
  layer.y0 = DeviceEdge(y, d);
  const int w = std::max(width, 0);
  const int h = std::max(height, 0);
  layer.image = QImage(DeviceEdge(x + w, d) - layer.x0, DeviceEdge(y + h, d) - layer.y0,
                       QImage::Format_ARGB32);
  if (!layer.image.isNull()) layer.image.fill(fill);
  return layer;
}

QRgb PixelOf(std::uint32_t rgb, int alpha) {
  return qRgba(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
               static_cast<int>(rgb & 0xFF), alpha);
}

// Gamma correction: colours are interpolated in linear light.
struct TGamma {
  std::array<float, 256> toLinear{};
  TGamma() {
    for (int v = 0; v < 256; ++v) toLinear[v] = std::pow(static_cast<float>(v) / 255.0f, 2.2f);
  }
  int FromLinear(float value) const {
    return static_cast<int>(std::lround(std::pow(std::clamp(value, 0.0f, 1.0f), 1 / 2.2f) * 255));
  }
};
const TGamma& Gamma() {
  static const TGamma gamma;
  return gamma;
}

enum class TGradientKind { Radial, Linear };

// Replaces every pixel of the image with the gradient's colour: c1 at t = 0,
// c2 at t = 1, t clamped; no repetition, no dithering.
void GradientFill(TLayer& layer, QRgb c1, QRgb c2, TGradientKind kind, QPointF o1, QPointF o2) {
  QImage& image = layer.image;
  if (image.isNull()) return;
  const TGamma& gamma = Gamma();
  const float r1 = gamma.toLinear[qRed(c1)], g1 = gamma.toLinear[qGreen(c1)],
              b1 = gamma.toLinear[qBlue(c1)];
  const float r2 = gamma.toLinear[qRed(c2)], g2 = gamma.toLinear[qGreen(c2)],
              b2 = gamma.toLinear[qBlue(c2)];
  const double dx = o2.x() - o1.x();
  const double dy = o2.y() - o1.y();
  const double length2 = dx * dx + dy * dy;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const double px = layer.X(x) - o1.x();
      const double py = layer.Y(y) - o1.y();
      double t = 1;
      if (length2 > 0) {
        t = kind == TGradientKind::Radial ? std::sqrt((px * px + py * py) / length2)
                                          : (px * dx + py * dy) / length2;
      }
      const float f = static_cast<float>(std::clamp(t, 0.0, 1.0));
      const auto a1 = static_cast<float>(qAlpha(c1));
      const auto a2 = static_cast<float>(qAlpha(c2));
      const int alpha = static_cast<int>(std::lround(a1 + (a2 - a1) * f));
      line[x] = qRgba(gamma.FromLinear(r1 + (r2 - r1) * f), gamma.FromLinear(g1 + (g2 - g1) * f),
                      gamma.FromLinear(b1 + (b2 - b1) * f), alpha);
    }
  }
}

QPainter* BeginShapes(QPainter& painter, TLayer& layer) {
  painter.begin(&layer.image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (layer.d == 1) {
    painter.translate(0.5 + layer.ox - layer.x0, 0.5 + layer.oy - layer.y0);  // 0.5 each
  } else {
    painter.translate(-layer.x0, -layer.y0);
    painter.scale(layer.d, layer.d);
    painter.translate(layer.ox + 0.5, layer.oy + 0.5);
  }
  painter.setPen(Qt::NoPen);
  return &painter;
}

void FillEllipse(TLayer& layer, float cx, float cy, float rx, float ry, QRgb pixel) {
  if (layer.image.isNull() || rx <= 0 || ry <= 0) return;
  QPainter painter;
  BeginShapes(painter, layer)->setBrush(QColor::fromRgba(pixel));
  painter.drawEllipse(QPointF(cx, cy), rx, ry);
}

void FillRoundRect(TLayer& layer, float x1, float y1, float x2, float y2, float rx, float ry,
                   QRgb pixel) {
  if (layer.image.isNull() || x2 <= x1 || y2 <= y1) return;
  QPainter painter;
  BeginShapes(painter, layer)->setBrush(QColor::fromRgba(pixel));
  painter.drawRoundedRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)), rx, ry, Qt::AbsoluteSize);
}

// Each pixel's alpha multiplied by the mask's grey level / 255.
void ApplyMask(TLayer& layer, const TLayer& masking) {
  QImage& image = layer.image;
  const QImage& mask = masking.image;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const auto* grey = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = (qAlpha(line[x]) * qGray(grey[x]) + 127) / 255;
      line[x] = (line[x] & 0x00FFFFFFu) | (static_cast<QRgb>(alpha) << 24);
    }
  }
}

// The layer over the target at its place (the target's origin at the lamp's).
void Composite(TLayer& target, const TLayer& source) {
  if (source.image.isNull() || target.image.isNull()) return;
  QPainter painter(&target.image);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(source.x0 - target.x0, source.y0 - target.y0, source.image);
}

}  // namespace

TbgraLedEx::TbgraLedEx(QWidget* owner)
    : TbgraBaseControlEx(owner),
      active_(true),
      color_(clLime),
      bright_(true),
      reflection_(true),
      ledType_(ledRound) {
  InstallLampAccessibility();
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setGeometry(0, 0, kDefaultWidth, kDefaultHeight);
}

void TbgraLedEx::Changed() {
  RedrawBuffer();
  RequestRepaint();
  DoChange();
}

void TbgraLedEx::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  Changed();
}

void TbgraLedEx::SetBright(bool value) {
  if (value == bright_) return;
  bright_ = value;
  Changed();
}

void TbgraLedEx::SetReflection(bool value) {
  if (value == reflection_) return;
  reflection_ = value;
  Changed();
}

void TbgraLedEx::SetLedType(TbgraLedType value) {
  if (value == ledType_) return;
  ledType_ = value;
  Changed();
}

void TbgraLedEx::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  RedrawBuffer();
  // The toolkit's own colour of the control follows, and no longer comes
  // from the parent.
  QPalette own = palette();
  own.setColor(QPalette::Window, QColor::fromRgb(ColorToRGB(value)));
  setPalette(own);
  RequestRepaint();
  // A screen reader hears the new colour: it is in the lamp's name.
  QAccessibleEvent named(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  DoChange();
}

void TbgraLedEx::SetBounds(int left, int top, int width, int height) {
  TbgraBaseControlEx::SetBounds(left, top, width, height);
  Changed();
}

void TbgraLedEx::DoChange() {
  if (OnChange) OnChange(this);
}

void TbgraLedEx::RedrawBuffer() {
  // At the screen's pixel density; only the buffer knows its device pixels.
  const qreal d = BufferPixelRatio();
  *Buffer = NewLayer(0, 0, width(), height(), d).image;
  const int s = std::min(width(), height()) / 10;
  if (ledType_ == ledSquare) {
    DrawSquareLamp(s + 2, color_);
  } else {
    DrawRoundLamp(s + 3, color_);
  }
  Buffer->setDevicePixelRatio(d);
  TbgraBaseControlEx::RedrawBuffer();
}

bool TbgraLedEx::event(QEvent* event) {
  // On a screen of another density the picture is drawn anew for it.
  if (event->type() == QEvent::ScreenChangeInternal && Buffer != nullptr &&
      Buffer->devicePixelRatio() != BufferPixelRatio()) {
    RedrawBuffer();
    RequestRepaint();
  }
  return TbgraBaseControlEx::event(event);
}

void TbgraLedEx::DrawRoundLamp(int margin, TColor color) { DrawLamp(margin, color, false); }
void TbgraLedEx::DrawSquareLamp(int margin, TColor color) { DrawLamp(margin, color, true); }

// The three layers, bottom to top: glow, body, highlight. The round and the
// square lamp differ only where `square` is tested.
void TbgraLedEx::DrawLamp(int m, TColor color, bool square) {
  const int W = width();
  const int H = height();
  const qreal d = BufferPixelRatio();
  const std::uint32_t c = ColorToRGB(color);
  const auto margin = static_cast<float>(m);  // for the shapes, drawn in fractions of a pixel
  TLayer buffer;
  buffer.image = *Buffer;
  buffer.d = d;
  *Buffer = QImage();  // the layer's image alone holds the pixels while it is drawn on

  if (active_ && bright_) {
    TLayer glow = NewLayer(0, 0, W, H, d);
    const QPointF o2 = square ? QPointF(0, static_cast<float>(H * 3 * 0.25))
                              : QPointF(0, static_cast<float>(H * 0.5));
    GradientFill(glow, PixelOf(c, square ? 255 : 240), PixelOf(c, 0), TGradientKind::Radial,
                 QPointF(static_cast<float>(W * 0.5), static_cast<float>(H * 0.5)), o2);
    Composite(buffer, glow);
  }

  if (active_) {
    const int bw = std::max(W - 2 * m, 0);
    const int bh = std::max(H - 2 * m, 0);
    TLayer body = NewLayer(m, m, bw, bh, d);
    const QPointF o1(static_cast<float>(bw * 0.5),
                     square ? static_cast<float>(bh * 0.5) : static_cast<float>(bh * 8 / 15.0));
    GradientFill(body, PixelOf(c, 255), qRgba(0, 0, 0, 255), TGradientKind::Radial, o1,
                 QPointF(static_cast<float>(bw * 1.5), static_cast<float>(bh * 1.5)));
    TLayer mask = NewLayer(m, m, bw, bh, d, qRgba(0, 0, 0, 255));
    const auto w = static_cast<float>(bw);
    const auto h = static_cast<float>(bh);
    if (square) {
      FillRoundRect(mask, 0, 0, w, h, margin * 0.5f, margin * 0.5f, qRgba(255, 255, 255, 255));
    } else {
      FillEllipse(mask, (w - 1) * 0.5f, (h - 1) * 0.5f, w * 0.5f, h * 0.5f,
                  qRgba(255, 255, 255, 255));
    }
    ApplyMask(body, mask);
    Composite(buffer, body);
  } else {
    const TBGRAPixel dark = DarkenColor(color, 80);
    const QRgb pixel = qRgba(dark.red, dark.green, dark.blue, 255);
    const auto w = static_cast<float>(W);
    const auto h = static_cast<float>(H);
    if (square) {
      FillRoundRect(buffer, margin, margin, w - margin, h - margin, margin, margin, pixel);
    } else {
      FillEllipse(buffer, (w - 1) * 0.5f, (h - 1) * 0.5f, w * 0.5f - margin, h * 0.5f - margin,
                  pixel);
    }
  }

  if (reflection_) {
    const int rw = std::max(W - 1 - 2 * m, 0);
    const int rh = std::max((H - 2 * m) * 5 / 8, 0);
    TLayer highlight = NewLayer(m, m, rw, rh, d);
    GradientFill(highlight, qRgba(255, 255, 255, square ? 160 : 128), qRgba(255, 255, 255, 0),
                 TGradientKind::Linear, QPointF(static_cast<float>(rw * 0.5), 0),
                 QPointF(static_cast<float>(rw * 0.5), static_cast<float>(rh * 6 / 10.0)));
    TLayer mask = NewLayer(m, m, rw, rh, d, qRgba(0, 0, 0, 255));
    const auto w = static_cast<float>(rw);
    const auto h = static_cast<float>(rh);
    if (square) {
      FillRoundRect(mask, w * 0.05f, h * 0.05f, w * 0.95f, h * 0.95f, margin, margin,
                    qRgba(255, 255, 255, 255));
    } else {
      FillEllipse(mask, w * 0.5f, h * 0.5f, w * 0.5f * 0.8f, h * 0.5f * 0.9f,
                  qRgba(255, 255, 255, 255));
    }
    ApplyMask(highlight, mask);
    Composite(buffer, highlight);
  }
  *Buffer = std::move(buffer.image);
}
