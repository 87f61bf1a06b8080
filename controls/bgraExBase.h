#pragma once
// TbgraBaseControlEx: the base of the system's owner-drawn controls. It has
// no native window of its own and lets its parent show through. Its picture
// lives in Buffer, recomputed by RedrawBuffer only when something changes it;
// a paint only copies the buffer, alpha-blended.

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "toolkit/Colors.h"

class QPainter;

// A 32-bit pixel of blue, green, red and alpha bytes; alpha 255 is opaque.
struct TBGRAPixel {
  std::uint8_t blue, green, red, alpha;
  bool operator==(const TBGRAPixel& o) const {
    return blue == o.blue && green == o.green && red == o.red && alpha == o.alpha;
  }
};

// The colour darkened by `percent` (0 to 100), opaque; each channel loses
// channel * percent / 100, rounded with halves away from zero.
TBGRAPixel DarkenColor(TColor color, std::uint8_t percent);

// W * 0.5 rounded to the nearest integer, halves to the even neighbour.
int HalfRoundedToEven(int size);

class TbgraBaseControlEx : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool Debug READ Debug WRITE SetDebug)
 public:
  explicit TbgraBaseControlEx(QWidget* owner = nullptr);
  ~TbgraBaseControlEx() override;

  bool Debug() const { return debug_; }
  void SetDebug(bool value);

  virtual void BeginUpdate();
  virtual void EndUpdate();
  bool IsUpdating() const { return UpdateCount > 0; }
  virtual void RequestRepaint();
  virtual void RedrawAndInvalidate();
  virtual QRect GetPaintRect() const;

  // The bounds, as the toolkit's resize step sets them. A size that really
  // changes runs the resize notification at once, also while hidden.
  virtual void SetBounds(int left, int top, int width, int height);

  // The picture: ARGB32, so each pixel is blue, green, red, alpha bytes.
  QImage* Buffer = nullptr;
  int UpdateCount = 0;

  // Events: OnPaint draws under the buffer; OnResize follows a size change.
  std::function<void(TbgraBaseControlEx*, QPainter&)> OnPaint;
  std::function<void(TbgraBaseControlEx*)> OnResize;

 protected:
  virtual void PaintBuffer(QPainter& canvas);
  // The base draws only the buffer's debug overlay; a descendant sizes and
  // draws the buffer and calls this last.
  virtual void RedrawBuffer();
  // Runs after a size change: OnResize, then RedrawBuffer.
  virtual void ResizeNotification();

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PaintDebugOverlay(QPainter& canvas) const;
  bool debug_ = false;
  bool resizeSeen_ = false;
};
