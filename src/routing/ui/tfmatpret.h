#pragma once
// Views behind the relay tables: "FRET matrix" (a link matrix as hex
// bytes), "List of errors" (the link errors of the map with the display of
// one-way links) and "Service" (an empty service view with its headers).

#include <QDialog>

class QButtonGroup;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace controls {
class TStringGrid;
}

namespace routing {

class TfMatPRET : public QDialog {
  Q_OBJECT
 public:
  explicit TfMatPRET(QWidget *parent = nullptr);
  controls::TStringGrid *Grid() const { return Grid_; }

 private:
  QLabel *labMatice_;  // which matrix is shown
  controls::TStringGrid *Grid_;
};

// Which 1: the relay link matrix; any other: the ARET matrix.
void ShowFretMatrix(int which);

// One-way link lines of the map are hidden (kept between openings).
extern bool AsymmetricLinksHidden;

class TfZobrChyby : public QDialog {
  Q_OBJECT
 public:
  explicit TfZobrChyby(QWidget *parent = nullptr);

 private:
  void rNesymSpojeClick(int item);

  int MinulyIndex = 0;
  QListWidget *List_;
  QPushButton *Button2_;
  QButtonGroup *rNesymSpoje_;
};

void ShowLinkErrors();

class TfServis : public QDialog {
  Q_OBJECT
 public:
  explicit TfServis(QWidget *parent = nullptr);
  // The memos emptied and the header put into the routing, PARAM and
  // extended memos.
  void Fill(const QString &header);

 private:
  QList<QPlainTextEdit *> memos_;
};

// 16 blanks, then 01 .. FE each followed by a blank.
QString ServiceHeader();
void ShowServiceView();

}  // namespace routing
