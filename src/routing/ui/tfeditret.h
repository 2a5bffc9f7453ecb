#pragma once
// "Relay table": edits the relay table of the station being edited as
// editor text, as hex bytes and through four structured fields, kept in
// step; the table type FRET or ARET.

#include <QDialog>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace controls {
class TNumEdit;
}

namespace routing {

class TfEditRet : public QDialog {
  Q_OBJECT
 public:
  explicit TfEditRet(QWidget *parent = nullptr);

  // The image's relay table into the controls.
  void Prepare();
  bool ByloOk = false;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Edit1Change();
  void Edit2Change();
  void FieldChange(bool byUser);
  void chOstPrimoClick();
  void TypeClick();
  void Button1Click();
  void ShowFields(const QString &text);
  bool FieldFocused() const;

  // The first item typed into a field that is no number, and its field.
  std::optional<QString> notNumber_;
  QWidget *notNumberField_ = nullptr;

  QGroupBox *RadioGroup1_;
  QRadioButton *ButPevna_;
  QRadioButton *ButAuto_;
  QGroupBox *GroupBox1_;
  QLineEdit *ePrimo_;
  QLineEdit *ePresKam_;
  controls::TNumEdit *eOstPres_;
  QCheckBox *chOstPrimo_;
  QLineEdit *Edit2_;
  QLineEdit *Edit1_;
  QPushButton *Button1_;
  QPushButton *butStorno_;
};

// Opens the editor on the image's relay table; True when accepted with Ok
// (the table is then in the image and in RelayTableList).
bool EditRelayTable();

}  // namespace routing
