#pragma once
// List box whose items are split by Tab characters into columns at tab
// stops given in pixels; an item cut by the list's width is shown whole in a
// hint window laid over it.

#include <QListWidget>

#include "controls/tabstops.h"

namespace controls {

class THintWindowEx;

class TListBoxEx : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(int TabCount READ TabCount WRITE setTabCount)
  Q_PROPERTY(QString TabString READ TabString WRITE setTabString)
  Q_PROPERTY(bool HintText READ HintText WRITE setHintText)
  Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)

 public:
  explicit TListBoxEx(QWidget *parent = nullptr);
  ~TListBoxEx() override;

  int TabCount() const { return stops_.count(); }
  void setTabCount(int n);
  QString TabString() const { return stops_.text(); }
  void setTabString(const QString &value);
  void SetAllTabTo(int value, TabAlign align);
  const TabStops &Stops() const { return stops_; }
  bool HintText() const { return hintText_; }
  void setHintText(bool on);
  int ItemHeight() const;
  void setItemHeight(int h);

  static int PixelToMm(double value) { return controls::PixelToMm(value); }
  static int MmToPixel(double value) { return controls::MmToPixel(value); }

  // Draws an item's text in rect with the tab stops, in the painter's pen.
  void DrawTabbed(QPainter &p, const QRect &rect, const QString &text) const;
  // Where the cut-item hint of row goes (screen coordinates); false when the
  // item fits and no hint is shown.
  bool CutHintRect(int row, QRect &rect) const;
  THintWindowEx *HintWindow() const { return hint_; }
  // The pointer left the hint window, to the list or elsewhere.
  void PointerLeftHint();

 signals:
  void OnMouseEnter();
  void OnMouseExit();

 protected:
  bool viewportEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  void hideHint();

  TabStops stops_;
  bool hintText_ = true;
  int itemHeight_ = 0;
  THintWindowEx *hint_ = nullptr;
  bool onHint_ = false;  // the pointer went from the list onto the hint
};

}  // namespace controls
