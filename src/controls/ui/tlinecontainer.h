#pragma once
// Scrolling area that holds link lines together with the controls they
// join, and keeps the lines attached when those controls move, change size
// or leave the area.

#include <QScrollArea>

class QHelpEvent;

namespace controls {

class TLine;

class TLineContainer : public QScrollArea {
  Q_OBJECT
 public:
  explicit TLineContainer(QWidget *parent = nullptr);
  ~TLineContainer() override;

  // The widget the lines and the controls they join are children of.
  QWidget *Content() const { return content_; }

  // Lines whose control leaves the area are freed (true) or only let go
  // of it, keeping their last points (false).
  bool DeleteUnconnected() const { return deleteUnconnected_; }
  void SetDeleteUnconnected(bool value) { deleteUnconnected_ = value; }

  // The first line with exactly this object name, or null.
  TLine *FindLine(const QString &name) const;
  QList<TLine *> Lines() const;

  // Re-attaches the lines of Control after it moved or changed size; with
  // null, every line.
  void AlignControls(QWidget *control);

  // The topmost shown line with a hint that a point of the content hits;
  // null when none.
  TLine *LineAt(QPoint pos) const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void ControlRemoved(QObject *control);
  bool ShowLineHint(QHelpEvent *event);

  QWidget *content_ = nullptr;
  bool deleteUnconnected_ = false;
  // The lines among the content's children, found again after a child came
  // or went (a line being built cannot be told from another widget yet).
  mutable QList<TLine *> lines_;
  mutable bool linesKnown_ = false;
};

}  // namespace controls
