#pragma once
// Downloading automatic relay tables (ARET) and cable data from stations:
// the requests 01 07 and 01 35, the decoding of their replies, the download
// file (".DTA", 767-byte records) and the ARET text file (".COP") the map
// reads, and the network runs that walk the stations (neighbours, one to
// all, whole network).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace routing {

// The ARET folder followed by the open network file's name with ".DTA", or
// "NENI.DTA" when no network is open.
QString GetDtaFileName();
// "Unknown=b5,Changes=b6,Age=age" of an ARET header byte.
QString AretHeaderText(quint8 flag);

constexpr int AretRecordSize = 767;
constexpr int MaxCablePorts = 15;
constexpr int CablePortSize = 44;
constexpr quint8 AretControl = 0x19;

// Entries of one table for the ARET text file: destination and entry text.
using TAretEntries = QList<std::pair<quint8, QString>>;

struct TCablePort {
  quint16 NA = 0, IA = 0;
  quint32 SN = 0;
  std::array<quint16, 9> NbNa{}, NbIa{};
};

// What the window shows of a download.
struct TAretView {
  std::function<void(const QString &)> AddLine1;      // Memo1
  std::function<void(const QString &)> SetLastLine1;  // Memo1's last line
  std::function<void(const QString &)> AddLine2;      // Memo2
};

class TAretDownload {
 public:
  TAretDownload() = default;
  explicit TAretDownload(TAretView view) : view_(std::move(view)) {}
  void SetView(TAretView view) { view_ = std::move(view); }

  // --- working set (one table at a time, entries 1..255)
  quint8 MaxLC = 0;
  quint8 Header = 0;
  std::array<quint8, 256> Pres{}, Stat{}, Lev{};
  bool KabelExistuje = false;
  std::array<bool, 256> LCZapsano{};
  std::array<bool, 256> ZadostiOKabel{};
  // Cable replies of the run: byte 0 the station's IA, then the reply from
  // its class byte on.
  QList<QByteArray> ZalohaDatKabelu;
  quint8 PocPortuKab = 0;
  std::array<TCablePort, MaxCablePorts + 1> DataKabelu{};  // [1..15]
  quint8 AR_PresCojeKabel = 0, AR_PrvniKabel = 0;
  // Set when an ARET file could not be read or written; it ends the run.
  QString IoError;

  // --- requests
  // One ARET request to station lc; True when the reply came (decoded into
  // the working set's source, not yet listed).
  bool ZjistiAutoRetab(quint8 adresovani, quint16 lc);
  // The cable data of station lc from the cache or by request (up to three
  // attempts), decoded and written to the ARET text file once per run.
  bool ZjistiKabelyZpravou0135(quint8 adresovani, quint16 lc);

  // --- decoding
  // Takes the table from an ARET reply (class byte first).
  void TakeAretReply(const QByteArray &reply);
  // Lists the working set's table in Memo2 and stores its entries in the
  // ARET text file; from a reply the download record is appended too.
  void DecodeAretReply(bool fromFile);
  // The cable reply (class byte first) into DataKabelu; returns its lines.
  QString DecodeCableReply(quint16 lc, const QByteArray &reply);

  // --- files
  bool ZaznamPrijmuDoSouboru(quint8 lc);
  bool ZjistiDataZeSouboru(quint16 lc, bool &nalez);
  // The ARET text file anew with the trace line of the function (9..12).
  bool StartAretText(int function, quint16 sourceIa, quint16 targetIa);
  bool ZaznamLogAdr(quint16 lc, quint8 flag);
  bool ZaznamDoPres(quint8 mainLog, quint8 inLog, const QString &s);
  // A whole table: the block header of lc when missing, then every entry
  // as ZaznamDoPres stores it, the text file rewritten once.
  bool StoreTable(quint16 lc, quint8 flag, const TAretEntries &entries);

  // --- network runs (the caller has prepared the text file)
  void RunNeighbours(quint16 targetIa);
  // Whole network and one to all: every station reachable from the
  // connected one, lowest IA not yet asked first.
  void RunNetwork(quint16 connectedIa);
  bool NextStationToAsk(quint8 &ia) const;
  void MarkStationsFromTable(quint8 lc);
  std::array<bool, 256> Found{}, Asked{}, Own{};

  // --- route between two stations: both directions, hop by hop along the
  // vias toward the target, cables followed through their cable data.
  void RunBetweenTwo(quint8 from, quint8 to);
  void WalkPass(quint8 from, quint8 to);
  // The table of x from the download file or by request (appended to it).
  bool FetchAret(quint8 x, quint8 to);
  // As DecodeAretReply for the table of station x, entries stored padded
  // and the header also written to "DRETABX.000".
  void DecodeRouteReply(quint8 x, quint8 to, bool fromFile);
  // The next station toward `to` on the current table; False when to is
  // this station or a direct neighbour (or the table names no station).
  bool NextHop(quint8 to, quint8 &cur) const;

  // Forgets the run's cable data and what was listed.
  void ClearRun();

  QByteArray LastReply;  // the reply of the last successful request

 private:
  bool replaceCop(const QStringList &lines);
  void add1(const QString &l) {
    if (view_.AddLine1) view_.AddLine1(l);
  }
  void setLast1(const QString &l) {
    if (view_.SetLastLine1) view_.SetLastLine1(l);
  }
  void add2(const QString &l) {
    if (view_.AddLine2) view_.AddLine2(l);
  }
  void pauseAfterFailure();
  void cableStep(quint8 &cur, quint8 to, bool &ok);
  TAretView view_;
};

// Reads an 8-bit text file's lines (CR LF or LF); False when it cannot be
// opened. A missing file gives no lines and True when missingIsEmpty.
QString RecordFileName();
bool ReadAretLines(const QString &file, QStringList &lines, QString *error = nullptr);
bool WriteAretLines(const QString &file, const QStringList &lines, bool append, QString *error = nullptr);

// The name "Save" proposes in the ARET folder: base + "A" + two digits,
// the first number 1..98 without a file with data, else 99. base is the
// network file's name up to and including its last ".", empty without one.
QString AretCopyBaseName();
QString ProposedAretCopyName();

// Erases the download and text files, the cable cache and the link matrix.
void EraseAretFiles(TAretDownload &download);

}  // namespace routing
