#pragma once
// "Inconsistency in serial numbers between station and database": the one
// or two records that may belong to the station just read, and the
// station's own serial number and IAs, to pick the record to compare with.

#include <QDialog>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace params {

class TfNesrAdr : public QDialog {
 public:
  explicit TfNesrAdr(QWidget *parent = nullptr);
  // Count 1 or 2 records (database positions from 1).
  void Prepare(int count, int rec1, int rec2);
  // The line chosen (1 or 2) after "Continue".
  int Chosen() const;

  // One line of the list for a record.
  static QString RecordLine(int rec);
  // The station's serial number and IAs in the active NA.
  static QString StationLine();

 private:
  QLabel *Label1_;
  QListWidget *ListBox1_;
  QGroupBox *GroupBox1_;
  QLabel *Label2_;
  QLabel *Label3_;
  QLabel *Label4_;
  QPushButton *ButSDBF_;
  QPushButton *Button1_;
};

// Shows the dialog modally: 1 with Chosen (1 or 2) and MatchedDbStation set
// to that record after "Continue"; 0 after "Quit" or Esc, MatchedDbStation
// untouched.
int ResolveSerialInconsistency(int count, int rec1, int rec2, int &chosen);

}  // namespace params
