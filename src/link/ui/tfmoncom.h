#pragma once
// The terminal window: the link traffic as a hex dump, an ASCII terminal or
// a list of decoded radio packets; typed characters go out as raw bytes and
// the composer windows send hand-made messages. Created at start-up, closing
// only hides it; its engines (TMonCom) run whether it is shown or not.

#include <QWidget>

#include "core/ui/forms.h"
#include "link/moncom.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;

namespace controls {
class TComDisplay;
class TEnhGauge;
class TEnhListBox;
class TTerminal;
}  // namespace controls

namespace qlink {

class TfMonCom : public QWidget {
  Q_OBJECT
 public:
  explicit TfMonCom(QWidget *parent = nullptr);
  ~TfMonCom() override;

  TMonCom &Engines() { return *engines_; }

  // Shows the window, optionally emptying its three views first.
  void ShowTerminal(bool clearFirst = false);
  void ShowTerminalView();
  void Erase();
  // Starts the chosen user message (Sta&rt) or random data (4 or 5).
  void StartUserMessage();
  void StartRandom(quint8 type);
  // Sends what the composer of TypZpravyTerm returns.
  void RunComposer();
  // Exports of the current view: everything or the selection.
  void SaveAll();
  void SaveSelected();

  void AddPevixLine(const QString &text, int color);

 protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  bool typed(QKeyEvent *event);
  // What the copy key takes with the focus on Target: the selection of that
  // view, or of the view shown when the focus is on the typing edit or the
  // window. Empty when nothing is selected.
  QString SelectionToCopy(QObject *target) const;
  // The copy key over a selection: copied, and true (nothing is sent).
  bool CopiedSelection(QObject *target, const QKeyEvent *event);
  void save(bool selectedOnly);
  void appendAscii(quint8 b);

  TMonCom *engines_ = nullptr;
  quint8 VyslatZnak = 0;

  QWidget *Panel1;
  controls::TComDisplay *ComMon;
  controls::TTerminal *TermAscii;
  controls::TEnhListBox *ListPevix;
  QLineEdit *Edit1;
  QGroupBox *GroupBox3;
  QPushButton *Button1;
  QPushButton *Button2;
  QComboBox *TypTerminalu;
  QGroupBox *GroupRandom;
  QPushButton *butQel92;
  QPushButton *butPevix;
  QGroupBox *GroupUser;
  QComboBox *cTypZpravUziv;
  QPushButton *butStart;
  QStatusBar *StatusBar;
  QLabel *StatusText;
  controls::TEnhGauge *Gauges[3];
  QMenu *popMenu;
};

extern TfMonCom *fMonCom;

// The main window's "&Terminal" command (and the ping window's).
void ShowTerminalWindow(bool clearFirst = false);

}  // namespace qlink
