/*
 * Base of owner-drawn widgets that paint a cached ARGB32 image. A descendant fills Buffer in
 * RedrawBuffer and ends with the base version, which XORs a red debug frame and centre cross into
 * it. paintEvent runs OnPaint and then blends the buffer and a canvas overlay, skipping both while
 * BeginUpdate calls outnumber EndUpdate calls. Size changes, through resizeEvent or SetBounds on a
 * hidden widget, run OnResize and then RedrawBuffer.
 */
#include "controls/bgraExBase.h"

#include <QPaintEvent>
#include <QPainter>

TBGRAPixel DarkenColor(TColor color, std::uint8_t percent) {
  const std::uint32_t rgb = ColorToRGB(color);
  const auto darken = [percent](std::uint32_t channel) {
    // channel * percent / 100 rounded, halves away from zero (all values >= 0).
    const std::uint32_t amount = (channel * percent * 2 + 100) / 200;
    // Example: channel 200 at 80 percent gives amount (32000 + 100) / 200 = 160, so 40 is left;
    // the guard gives 0 when a percent above 100 makes the amount exceed the channel.
    return static_cast<std::uint8_t>(channel > amount ? channel - amount : 0);
  };
  return TBGRAPixel{darken(rgb & 0xFF), darken((rgb >> 8) & 0xFF), darken((rgb >> 16) & 0xFF), 255};
}

int HalfRoundedToEven(int size) {
  const int half = size / 2;
  if (size % 2 == 0) return half;
  // For odd sizes, 7 gives half 3, which is odd, so 4; 5 gives half 2, which is kept.
  return half % 2 == 0 ? half : half + 1;
}

TbgraBaseControlEx::TbgraBaseControlEx(QWidget* owner) : QWidget(owner) {
  // No background of its own: the parent shows through transparent pixels.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  Buffer = new QImage(width(), height(), QImage::Format_ARGB32);
  Buffer->fill(Qt::transparent);
}

TbgraBaseControlEx::~TbgraBaseControlEx() {
  delete Buffer;
  Buffer = nullptr;
}

void TbgraBaseControlEx::SetDebug(bool value) {
  if (value == debug_) return;
  debug_ = value;
  RedrawBuffer();
  RequestRepaint();
}

void TbgraBaseControlEx::BeginUpdate() { ++UpdateCount; }

void TbgraBaseControlEx::EndUpdate() {
  // A surplus EndUpdate is ignored, and only the outermost one repaints.
  if (UpdateCount <= 0) return;
  if (--UpdateCount == 0) RequestRepaint();
}

void TbgraBaseControlEx::RequestRepaint() { update(); }

void TbgraBaseControlEx::RedrawAndInvalidate() {
  RedrawBuffer();
  RequestRepaint();
}

QRect TbgraBaseControlEx::GetPaintRect() const { return QRect(0, 0, width(), height()); }

void TbgraBaseControlEx::SetBounds(int left, int top, int width, int height) {
  const QSize before = size();
  // Cleared so that a resizeEvent delivered inside setGeometry is noticed and its notification is
  // not run a second time.
  resizeSeen_ = false;
  setGeometry(left, top, width, height);
  // A hidden widget gets its resize event only when shown; the notification
  // must not wait for that.
  if (size() != before && !resizeSeen_) ResizeNotification();
}

void TbgraBaseControlEx::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  resizeSeen_ = true;
  ResizeNotification();
}

void TbgraBaseControlEx::ResizeNotification() {
  if (OnResize) OnResize(this);
  RedrawBuffer();
}

void TbgraBaseControlEx::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  if (OnPaint) OnPaint(this, canvas);
  // OnPaint still runs while updating; only the buffer and its overlay wait for EndUpdate's
  // repaint.
  if (IsUpdating()) return;
  PaintBuffer(canvas);
  if (debug_) PaintDebugOverlay(canvas);
}

void TbgraBaseControlEx::PaintBuffer(QPainter& canvas) {
  if (Buffer == nullptr) return;
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  canvas.drawImage(GetPaintRect(), *Buffer);
}

void TbgraBaseControlEx::PaintDebugOverlay(QPainter& canvas) const {
  const int w = width();
  const int h = height();
  const int x = HalfRoundedToEven(w) - 1;
  const int y = HalfRoundedToEven(h) - 1;
  QPen pen(QColor(255, 0, 0));
  pen.setStyle(Qt::DotLine);
  pen.setWidth(0);
  canvas.setPen(pen);
  canvas.setRenderHint(QPainter::Antialiasing, false);
  const QPoint frame[] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}};
  canvas.drawPolyline(frame, 5);
  canvas.drawLine(x, 0, x, h - 1);
  canvas.drawLine(0, y, w - 1, y);
}

void TbgraBaseControlEx::RedrawBuffer() {
  if (!debug_ || Buffer == nullptr) return;
  const int bw = Buffer->width();
  const int bh = Buffer->height();
  if (bw <= 0 || bh <= 0) return;
  const int x = HalfRoundedToEven(bw) - 1;
  const int y = HalfRoundedToEven(bh) - 1;
  constexpr QRgb kRed = 0xFFFF0000u;  // opaque red as A, R, G, B
  // XOR with opaque red: a pixel flipped twice, as where the cross meets the frame, gets its own
  // colour back.
  const auto flip = [this](int px, int py) {
    auto* line = reinterpret_cast<QRgb*>(Buffer->scanLine(py));
    line[px] ^= kRed;
  };
  // y and x are -1 for a height or width of 1, which then has no cross line.
  if (y >= 0)
    for (int c = 0; c < bw; ++c) flip(c, y);
  if (x >= 0)
    for (int r = 0; r < bh; ++r) flip(x, r);
  for (int c = 0; c < bw; ++c) {
    flip(c, 0);
    if (bh > 1) flip(c, bh - 1);
  }
  // Rows 0 and bh - 1 were flipped above, so each corner is flipped only once.
  for (int r = 1; r < bh - 1; ++r) {
    flip(0, r);
    if (bw > 1) flip(bw - 1, r);
  }
}
