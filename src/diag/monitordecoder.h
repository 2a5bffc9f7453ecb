#pragma once
// Decoding of what a monitored station reports, into one text line per
// radio or IP frame (and hex lines of its data for the local stream):
// the local raw stream of the station on the cable is fed byte by byte,
// the remote monitoring-data answers (class 0x01, code 0x0E) one at a time.
// The lines are the content of the monitoring text file that the viewer
// reads back.

#include <QByteArray>
#include <QString>
#include <QTime>
#include <array>
#include <functional>

namespace diag {

// Column header texts of radio and IP lines.
extern const QString RadioColumnHeader;
extern const QString IpColumnHeader;

// Where the decoder's results go. Unset members drop their output.
struct TMonitorOutput {
  std::function<void(const QString &)> ListLine;      // the window's message list
  std::function<void(const QString &)> FileLine;      // the monitoring text file
  std::function<void(const QString &)> ColumnHeader;  // Label1 of the window
  std::function<void(quint16 net, quint16 ia, quint8 level)> StationHeard;
  std::function<void(const QString &)> Error;  // shown to the operator
  std::function<void(const QString &)> Log;    // the program log
  std::function<QTime()> Now;                  // the PC clock (tests fix it)
};

// Settings the decoder reads for each frame.
struct TMonitorOptions {
  bool ShowData = false;    // kZobrDataMon
  bool ShowBadCrc = false;  // MonZobrVse == 1
  bool NetFilter = false;   // FiltrovatSit
  QString NetFilterText;    // SitFiltr
  QString AesKey;           // the link key, 32 hex digits or empty
  bool FastModule = false;  // module type 4: 0.16 ms per byte
};

// The header checks: CRC-16 (0x1021 from 0xFFFF) over a range whose last
// two bytes are its CRC gives 0; CRC-32 the same with four bytes.
bool HeaderCheck(const quint8 *data, int length);
bool DataCheck(quint16 len, const quint8 *data, int length);

// Frame type name (5 characters) of a control byte, flags byte and value.
QString FrameTypeName(quint8 control, quint8 flags, quint16 value, bool ipLine);

class TMonitorDecoder {
 public:
  TMonitorOutput Out;
  TMonitorOptions Options;

  // Start of a monitoring run: hunting state, no pending frame, no half
  // header, no column header written, no air time, no answer seen yet.
  void Reset();
  // One byte of the local stream, after a pause longer than the split
  // time-out when SplitTimeout; then the display of a completed frame.
  void FeedByte(quint8 b, bool splitTimeout = false);
  void FeedBytes(QByteArrayView bytes);
  // The stream went quiet in the middle of a frame: the cut frame is
  // dropped, or the next frames would be taken for its rest.
  void DropCutFrame() { state_ = 0; }
  // One monitoring-data answer: its message bytes from the class byte on.
  void RemoteAnswer(QByteArrayView message);

  double ChannelAirTime = 0;  // seconds of air time of the frames counted
  bool ZobrHlavicky = false;  // the column header line has been written
  bool ChybaCislovani = false;
  bool NeuplnaHlavicka = false;
  int State() const { return state_; }

  // Line builders over the fields below; True when the line is shown.
  bool FormatRadioHeaderLine(bool timeGiven, const QString &time, bool remote);
  bool FormatIpHeaderLine(const QString &time, bool remote);
  void AddAirTime(quint16 value, quint8 headerLength);
  // The network filter is on and the four hex digits of the frame's network
  // are not the filter's, in whichever case the filter was typed.
  bool NetFilteredOut(QStringView net) const {
    return Options.NetFilter && net.compare(Options.NetFilterText, Qt::CaseInsensitive) != 0;
  }
  QString Radek;       // the last line built
  int MarkPos = -1;    // position of the encryption mark in it, -1 none
  bool JeSit = false;  // the line has the network form

  // Frame fields (bytes numbered from 0 here).
  std::array<quint8, 30> Prijato{};
  std::array<quint8, 30> Uvod{};
  quint8 DelkaHlavicek = 24;
  quint8 TH_PID = 0, TH_CTRL = 0;
  quint16 DelDataMon = 0, Len = 0, IdxData = 0;
  std::array<quint8, 4096> DataMonitoring{};
  quint8 Uroven = 0, DQ = 0;
  bool CRCHlavicky1 = true, CRCHlavicky2 = true, CRCDat = true;

  // Decrypts the data in place when encrypted with the link key; False
  // when they could not be decrypted (the data stay as received).
  bool DecryptData();
  // The data as hex lines of at most 34 bytes.
  void DoplnData(bool decryptSucc);

 private:
  void Step(quint8 b);
  void RadioLine();
  void IpLine();
  void Display();
  void BothLines(const QString &text);
  void ColumnHeaderOnce(bool ip);
  // The PC clock: milliseconds since midnight.
  qint64 NowMs() const;
  QString RemoteTime(quint32 stamp);

  int state_ = 0;
  int dataBytes_ = 0;  // data bytes of this frame in DataMonitoring
  int hIdx_ = 0;
  std::array<quint8, 11> older_{};
  bool zobraz_ = false;
  bool zobrazeniPovoleno_ = false;
  // remote answers
  std::array<quint8, 18> prvniPolovina_{};
  bool firstAnswer_ = true;
  quint8 prevSeq_ = 0;
  bool zaznamenatPrvniCas_ = false;
  qint64 prvniCasAbsMs_ = 0;
  qint32 prvniCasRel_ = 0;
};

}  // namespace diag
