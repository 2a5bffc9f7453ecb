#pragma once
// "Address edit": one address of the station (NA, IA and port) added to
// or changed in the image's address table, which is then compacted and
// encoded into the basic block.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace params {

class TStringGrid1;

class TfEditAdr : public QDialog {
 public:
  explicit TfEditAdr(QWidget *parent = nullptr);
  // Add mode proposes the active NA, a port and the first free IA; edit
  // mode shows entry Entry (from 1). Port is the port the editor shows (0
  // keeps the proposal).
  void Prepare(bool add, int entry, int port);

  bool Pridani = false;
  quint16 PuvodniLogCislo = 0;
  bool VystupOk = false;

 private:
  void Button1Click();
  void NastavPovolRozsahy();

  QLabel *Label1_;
  QLineEdit *eCisSite_;
  QLabel *labRozsahSit_;
  QLabel *Label2_;
  QLineEdit *eLogCis_;
  QLabel *LabRozsahLog_;
  QLabel *Label3_;
  QSpinBox *eCisPortu_;
  QLabel *labRozsahPort_;
  QCheckBox *cDuplic_;
  QPushButton *Button1_;
  QPushButton *Button2_;
  int entry_ = 0;
};

// True when the dialog closed with Ok. The IAs of the address grid the
// editor shows join the working list first, so that the duplicate check
// and the proposed IA know every address of the station.
bool EditAddress(bool add, int entry, int port, const TStringGrid1 *addressGrid = nullptr);

// The "Duplicate" offer of the dialog: shown when OfferDuplicate is set,
// the network holds more than one station and the editor's basic page is
// visible; DuplicateTicked tells the opener what the user chose.
struct TEditAddressOffer {
  bool OfferDuplicate = false;
  bool BasicPageVisible = false;
  bool DuplicateTicked = false;
  // The address last confirmed.
  quint16 Na = 0, Ia = 0;
  int Port = 0;
  // The NA of the first address row after an address was confirmed in a
  // network of one station (0 for none): the network a later Save or
  // write takes over.
  quint16 PotentialNewNa = 0;
};
TEditAddressOffer &EditAddressOffer();

// The editor's name and short-name fields, which addresses may fill (the
// editor registers them while it is open).
class StationNameFields {
 public:
  virtual ~StationNameFields() = default;
  virtual QString Name() const = 0;
  virtual void SetName(const QString &text) = 0;
  virtual QString Shortcut() const = 0;
  virtual void SetShortcut(const QString &text) = 0;
  // The main window's row of the record being edited, whose list follows
  // the editor as it is typed; 0 when the main window shows nothing of the
  // edit before it is saved (a station read from the air, a record of
  // another database).
  virtual int ListedStationRow() const = 0;
};
void SetStationNameFields(StationNameFields *fields);  // nullptr: none
StationNameFields *CurrentStationNameFields();

// The interface addresses of the active network whose port protocol allows
// them become the edited record's IA text in the main window's list (when
// it shows the record there); empty name fields take the list and the
// first IA. True when any was found.
bool SetNamesFromAddresses();

}  // namespace params
