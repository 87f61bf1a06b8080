#pragma once
// TbgraLedEx: an indicator lamp, round or square, drawn with shading. A lit
// lamp shows a body shaded from its colour toward black, a glow around it and
// a highlight on it; an unlit lamp shows a flat, darkened body.

#include <functional>

#include "controls/bgraExBase.h"

enum TbgraLedType { ledRound = 0, ledSquare = 1 };

class TbgraLedEx : public TbgraBaseControlEx {
  Q_OBJECT
  Q_PROPERTY(bool Active READ Active WRITE SetActive)
  Q_PROPERTY(int LedType READ LedTypeValue WRITE SetLedTypeValue)
  Q_PROPERTY(bool Bright READ Bright WRITE SetBright)
  Q_PROPERTY(bool Reflection READ Reflection WRITE SetReflection)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
 public:
  explicit TbgraLedEx(QWidget* owner = nullptr);

  bool Active() const { return active_; }
  TColor Color() const { return color_; }
  bool Bright() const { return bright_; }
  bool Reflection() const { return reflection_; }
  TbgraLedType LedType() const { return ledType_; }

  void SetActive(bool value);
  virtual void SetColor(TColor value);
  virtual void SetBright(bool value);
  virtual void SetReflection(bool value);
  virtual void SetLedType(TbgraLedType value);

  // The resize step: the toolkit's own first, then always a redraw, a repaint
  // request and OnChange.
  void SetBounds(int left, int top, int width, int height) override;

  std::function<void(TbgraLedEx*)> OnChange;

  static constexpr int kDefaultWidth = 24;
  static constexpr int kDefaultHeight = 24;

 protected:
  // Draws at the screen's device pixel ratio; at 1x every pixel is as the
  // algorithm of the lamp gives it.
  void RedrawBuffer() override;
  bool event(QEvent* event) override;
  // The device pixels per lamp pixel the buffer is drawn at: the screen's.
  virtual qreal BufferPixelRatio() const { return devicePixelRatioF(); }
  virtual void DoChange();
  void DrawRoundLamp(int margin, TColor color);
  void DrawSquareLamp(int margin, TColor color);

 private:
  int LedTypeValue() const { return ledType_; }
  void SetLedTypeValue(int value) { SetLedType(static_cast<TbgraLedType>(value)); }
  void Changed();  // redraw, repaint request, OnChange
  void DrawLamp(int margin, TColor color, bool square);

  bool active_;
  TColor color_;
  bool bright_;
  bool reflection_;
  TbgraLedType ledType_;
};
