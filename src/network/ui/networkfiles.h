#pragma once
// Opening, closing, creating and saving networks from the main window, and
// the ten recent networks of its menu.

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QAction;

namespace network {

class TKestun;
class TDBXML;

class TNetworkFiles : public QObject {
  Q_OBJECT
 public:
  explicit TNetworkFiles(TKestun *main);

  // (Re)opens the network of Dbf1's file and redraws the map.
  bool OtevreniDBF();  // false: the file was refused, the map not rebuilt
  // Opens `jmeno`, or creates it when it is missing or empty.
  void OteviraniExistDBF(const QString &jmeno, bool &vytvorenaNova);
  bool OpenNetworkDialog(bool &vytvorenaNova);
  void OtevriExistClick();
  void Nov2Click();
  void VlastniZalozeniNoveSite(QString jmeno);
  // A network of one station in the file `jmeno` (".DBR" appended when
  // missing; a file there is kept as ".BAK"): the record gets today's date,
  // the name and the shortcut, then FillRecord stores the station into it.
  // The network is opened and its station made current. False (shown)
  // when the file cannot be made.
  bool VytvoreniSiteSvs(QString jmeno, const QString &jmenoStan, const QString &zkratkaStan,
                        const std::function<bool(TDBXML &)> &fillRecord);
  // An empty network named by the central database, in the database folder.
  bool ZalozeniSiteZQELEVID(const QString &jmeno);
  void menuZavrit();
  void MUlozitJakoClick();
  void MVyberAdresyClick();
  void NaplnMenuHistorii();
  void OpenHistoryEntry(int k);

  // The parameter editor opened on a database record as a new station;
  // installed by the station parameters subsystem.
  using OpenParamsFn = std::function<void(int record, bool newStation)>;
  static void SetOpenParamsFromDatabase(OpenParamsFn fn);
  static bool OpenParamsFromDatabaseInstalled();

 private:
  void SaveOpenNetwork();
  void BackToOpenNetwork();
  void DropSnPath();
  void UpdateHistory(const QString &previous);
  void HideLinksOfNewNetwork();
  void RestoreLinksAfterNewNetwork();

  TKestun *w_;
  // The link display mode a network creation switched off; -1 none.
  int linkModeBeforeNew_ = -1;
  QAction *Nov2_, *OtevriExist_, *Konec1_;
  std::array<QAction *, 10> MOt_{};
};

}  // namespace network
