#pragma once
// Hint window of the tabbed list box: shows a whole item laid exactly over
// the item, drawn with the list's tab stops.

#include <QWidget>

namespace controls {

class TListBoxEx;

class THintWindowEx : public QWidget {
  Q_OBJECT

 public:
  explicit THintWindowEx(TListBoxEx *list);

  TListBoxEx *Lb = nullptr;  // the list it serves

  // Shows text over rect (screen coordinates).
  void ActivateHint(const QRect &rect, const QString &text);
  QString HintText() const { return text_; }

 protected:
  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  QString text_;
};

}  // namespace controls
