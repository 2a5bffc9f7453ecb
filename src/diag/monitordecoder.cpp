/*
 * Turns a station's monitoring output into fixed-column text lines along two paths that share the
 * same frame fields. Local bytes drive the state machine in Step, which fills Prijato or Uvod,
 * checks the CRCs and has Radek built; Display then decrypts and prints line and data.
 * RemoteAnswer cuts a whole message into records, fills the same arrays and calls the same
 * formatters, but prints no data. The formatters read the fields, so header, lengths, level and
 * CRC results must be in place before a call.
 */
#include "diag/monitordecoder.h"

#include <QDateTime>
#include <limits>

#include "core/crcstep.h"
#include "diag/splay.h"
#include "link/aes128.h"

namespace diag {

using namespace Qt::StringLiterals;

const QString RadioColumnHeader =
    u"NA/SN  RX  TX  DST SRC TYPE NR COMP LEN  TIME         LEV DQ P K E CR Fl Retr"_s;
const QString IpColumnHeader =
    u"DstIP:Port            SrcIP:Port            AS    Dst   Src   TYPE Wh KOMP LEN  TIME         LEV  P C E CR Fl"_s;

namespace {

// A line is built into a fixed buffer and becomes a string once: the
// decoder builds one per frame, and the temporaries of QString::arg cost
// more than the decoding itself.
class LineBuffer {
 public:
  int size() const { return n_; }
  char16_t at(int i) const { return b_[i]; }
  void clear() { n_ = 0; }
  void add(char16_t c) {
    if (n_ < Capacity) b_[n_++] = c;
  }
  void add(QStringView s) {
    for (QChar c : s) add(c.unicode());
  }
  void ascii(const char *s) {
    while (*s) add(char16_t(*s++));
  }
  void hex2(quint8 v) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    add(digits[v >> 4]);
    add(digits[v & 15]);
  }
  // Right-aligned in Width characters, padded with Fill, never cut.
  void dec(quint32 v, int width, char16_t fill = u' ') {
    // Ten digits hold the largest quint32. They come out lowest first, and the do-while gives one
    // digit for zero. dec(7, 3) adds two blanks and 7; dec(1234, 3) adds all four digits.
    char16_t tmp[10];
    int k = 0;
    do {
      tmp[k++] = char16_t(u'0' + v % 10);
      v /= 10;
    } while (v != 0);
    for (int i = k; i < width; ++i) add(fill);
    while (k > 0) add(tmp[--k]);
  }
  QString str() const { return QString(reinterpret_cast<const QChar *>(b_), n_); }

 private:
  static constexpr int Capacity = 256;
  char16_t b_[Capacity];
  int n_ = 0;
};

// hh:mm:ss.zzz; hours are not wrapped at 24.
void AddTime(LineBuffer &b, qint64 ms) {
  // A negative value would become a huge number in the casts to quint32. 3723004 gives
  // 01:02:03.004.
  if (ms < 0) ms = 0;
  b.dec(quint32(ms / 3600000), 2, u'0');
  b.add(u':');
  b.dec(quint32(ms / 60000 % 60), 2, u'0');
  b.add(u':');
  b.dec(quint32(ms / 1000 % 60), 2, u'0');
  b.add(u'.');
  b.dec(quint32(ms % 1000), 3, u'0');
}

QString TimeText(qint64 ms) {
  LineBuffer b;
  AddTime(b, ms);
  return b.str();
}

// Milliseconds since local midnight, as QTime::currentTime gives them. The
// local offset is looked up once per second of UTC: offsets change only at
// whole seconds, and the lookup costs more than the rest of a line.
qint64 LocalMsecsOfDay() {
  static qint64 second = std::numeric_limits<qint64>::min();
  static qint64 offsetMs = 0;
  const qint64 utc = QDateTime::currentMSecsSinceEpoch();
  // Rounds down before 1970 too: -1 ms belongs to second -1, where plain division would give 0.
  const qint64 s = utc >= 0 ? utc / 1000 : (utc - 999) / 1000;
  if (s != second) {
    second = s;
    offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(s * 1000).offsetFromUtc()) * 1000;
  }
  constexpr qint64 Day = 86400000;
  // A remainder of a negative number is negative in C++; the second step brings it into 0 to
  // 86399999.
  return ((utc + offsetMs) % Day + Day) % Day;
}

// Adds five characters: a dot or blank for bit 0x20, then a name padded to four. The low two bits
// pick the kind; for kind 3, bits 3 and 4 pick the control sort, and sort 2 is named by value.
// Control 0x13 with value 2 gives ENQ; value 0 or 7 gives EXT.
void AddFrameTypeName(LineBuffer &b, quint8 control, quint8 flags, quint16 value, bool ipLine) {
  b.add((control & 0x20) ? u'.' : u' ');
  switch (control & 3) {
    case 0:
      return b.ascii("DATA");
    case 1:
      return b.ascii("SERV");
    case 2:
      return b.ascii((flags & 0xF0) == 0x10 ? "ERR " : "GENE");
    default:
      break;
  }
  switch ((control >> 3) & 3) {
    case 0:
      return b.ascii(ipLine ? "ACK " : "ACK_");
    case 1:
      return b.ascii("NAK ");
    case 3:
      return b.ascii("RES ");
    default:
      break;
  }
  static const char *const names[] = {"BEL ", "ENQ ", "REP ", "INF ", "EOC ", "BER "};
  b.ascii(value >= 1 && value <= 6 ? names[value - 1] : "EXT ");
}

// A long radio header: service frames, and any other addressing form than
// 0 for frames that are not control frames.
bool IsLongHeader(quint8 control) {
  const quint8 kind = control & 3;
  return kind == 1 || ((control >> 6) != 0 && kind != 3);
}

constexpr quint32 MarkerAns1 = 0x414E5331;

}  // namespace

bool HeaderCheck(const quint8 *data, int length) {
  return core::Crc16Update(0xFFFF, data, size_t(length)) == 0;
}

bool DataCheck(quint16 len, const quint8 *data, int length) {
  // The length word is covered by the data's CRC but not stored with them, so it goes in first,
  // high byte first. The length given must include the four CRC bytes.
  const quint8 word[2] = {quint8(len >> 8), quint8(len)};
  quint32 crc = core::Crc32Update(0xFFFFFFFF, word, 2);
  return core::Crc32Update(crc, data, size_t(length)) == 0;
}

QString FrameTypeName(quint8 control, quint8 flags, quint16 value, bool ipLine) {
  LineBuffer b;
  AddFrameTypeName(b, control, flags, value, ipLine);
  return b.str();
}

void TMonitorDecoder::Reset() {
  state_ = 0;
  zobraz_ = false;
  NeuplnaHlavicka = false;
  ZobrHlavicky = false;
  ChannelAirTime = 0;
  // The next remote answer then starts the numbering instead of being compared with the last
  // number of the earlier run.
  firstAnswer_ = true;
  ChybaCislovani = false;
  IdxData = 0;
}

void TMonitorDecoder::FeedBytes(QByteArrayView bytes) {
  for (char c : bytes) FeedByte(quint8(c));
}

void TMonitorDecoder::FeedByte(quint8 b, bool splitTimeout) {
  // The pause came before this byte: it cuts the frame before it, and the
  // byte may start the next one (reset after it, it would be lost with the
  // frame it opens; so would a stale flag left from before the run).
  if (splitTimeout) state_ = 0;
  Step(b);
  if (zobraz_) {
    zobraz_ = false;
    Display();
  }
}

void TMonitorDecoder::BothLines(const QString &text) {
  if (Out.ListLine) Out.ListLine(text);
  if (Out.FileLine) Out.FileLine(text);
}

// The first frame of a run decides which headings are written; a later frame of the other sort
// adds none until Reset. The reader in monitorfile.cpp takes the line after the run line as the
// heading.
void TMonitorDecoder::ColumnHeaderOnce(bool ip) {
  if (ZobrHlavicky) return;
  const QString &text = ip ? IpColumnHeader : RadioColumnHeader;
  if (Out.ColumnHeader) Out.ColumnHeader(text);
  if (Out.FileLine) Out.FileLine(u" "_s + text);
  ZobrHlavicky = true;
}

qint64 TMonitorDecoder::NowMs() const {
  return Out.Now ? Out.Now().msecsSinceStartOfDay() : LocalMsecsOfDay();
}

void TMonitorDecoder::RadioLine() {
  zobrazeniPovoleno_ = FormatRadioHeaderLine(false, QString(), false);
  zobraz_ = true;
}

void TMonitorDecoder::IpLine() {
  zobrazeniPovoleno_ = FormatIpHeaderLine(QString(), false);
  zobraz_ = true;
}

// Moves the machine by one byte. 33 33 A5 5A opens a radio frame (212 on), 33 33 A5 5B an IP frame
// (230 on) and 33 35 02 a report of 11 bytes (10 and 1). A wrong byte in a prefix returns to
// hunting, except a 33 after 33 35, which may open a new prefix.
void TMonitorDecoder::Step(quint8 b) {
  switch (state_) {
    case 0:
      // A frame whose data are not checked must not inherit the data CRC result of the frame
      // before it.
      CRCDat = true;
      state_ = b == 0x33 ? 101 : 0;
      break;
    case 101:
      state_ = b == 0x33 ? 210 : b == 0x35 ? 102 : 0;
      break;
    case 102:
      state_ = b == 0x02 ? 10 : b == 0x33 ? 101 : 0;
      break;
    case 10:
      older_[0] = b;
      JeSit = !(b >= 0x40 && b <= 0x5F);
      hIdx_ = 1;
      state_ = 1;
      break;
    case 1:
      older_[size_t(hIdx_++)] = b;
      if (hIdx_ == 11) {
        LineBuffer b;
        for (quint8 x : older_) {
          b.hex2(x);
          b.add(u' ');
        }
        const QString line = b.str();
        if (Out.ListLine) {
          Out.ListLine(line);
          Out.ListLine(QString());
        }
        if (Out.FileLine) Out.FileLine(line);
        state_ = 0;
      }
      break;
    case 210:
      state_ = b == 0xA5 ? 211 : 0;
      break;
    case 211:
      if (b == 0x5A) {
        hIdx_ = 0;
        DelkaHlavicek = 12;
        IdxData = 0;
        // The encryption mark is read from Len, so a frame that brings no length word would
        // otherwise show the mark of an earlier one.
        Len = 0;
        ColumnHeaderOnce(false);
        state_ = 212;
      } else if (b == 0x5B) {
        hIdx_ = 0;
        Len = 0;
        IdxData = 0;
        ColumnHeaderOnce(true);
        state_ = 230;
      } else {
        state_ = 0;
      }
      break;
    case 212:
      Prijato[size_t(hIdx_++)] = b;
      if (hIdx_ == 1) {
        TH_PID = b & 3;
        TH_CTRL = (b >> 3) & 3;
      }
      if (hIdx_ == 12) {
        CRCHlavicky1 = HeaderCheck(Prijato.data(), 12);
        CRCHlavicky2 = true;
        if (IsLongHeader(Prijato[0])) {
          DelkaHlavicek = 24;
          state_ = 220;
        } else {
          DelDataMon = ((Prijato[2] << 8) | Prijato[3]) & 0x7FF;
          // In a control frame the low 11 bits may be a code rather than a length, so no length
          // word or data are awaited.
          state_ = (DelDataMon != 0 && TH_PID != 3) ? 213 : 215;
        }
      }
      break;
    case 220:
      Prijato[size_t(hIdx_++)] = b;
      if (hIdx_ == 24) {
        CRCHlavicky2 = HeaderCheck(Prijato.data() + 12, 12);
        DelDataMon = ((Prijato[2] << 8) | Prijato[3]) & 0x7FF;
        state_ = DelDataMon != 0 ? 213 : 215;
      }
      break;
    case 213:
      Len = b;
      state_ = 214;
      break;
    case 214:
      Len = quint16(Len * 256 + b);
      // Data bytes are awaited only with ShowData on. With it off the next two bytes are taken as
      // Uroven and DQ, so the option must match what the station sends.
      if (Options.ShowData && Len != 0 && DelDataMon != 0) {
        if (CRCHlavicky1 && CRCHlavicky2) {
          IdxData = 0;
          state_ = 300;
        } else {
          // After a bad header CRC the data length may be false, so the frame ends here without
          // waiting for its rest, and the hunt starts again.
          Uroven = 0;
          DQ = 0;
          RadioLine();
          state_ = 0;
        }
      } else {
        state_ = 250;
      }
      break;
    case 300:
      if (IdxData < DataMonitoring.size()) DataMonitoring[IdxData++] = b;
      // Four CRC bytes follow the data. DelDataMon is at most 2047, so these 2051 bytes fit in the
      // buffer.
      if (IdxData >= DelDataMon + 4) {
        CRCDat = DataCheck(Len, DataMonitoring.data(), IdxData);
        state_ = 250;
      }
      break;
    case 215:
    case 250:
      Uroven = b;
      state_ = state_ == 215 ? 216 : 251;
      break;
    case 216:
    case 251:
      DQ = b;
      RadioLine();
      state_ = 0;
      break;
    case 230:
      Uvod[size_t(hIdx_++)] = b;
      if (hIdx_ == 24) {
        // Two addresses with ports fill the first 12 bytes, and the header's CRC starts after
        // them. Unlike on the radio path, a length word follows even when the data length is 0.
        CRCHlavicky1 = HeaderCheck(Uvod.data() + 12, 12);
        if ((Uvod[12] & 3) < 3) {
          DelDataMon = quint16(((Uvod[14] & 7) << 8) | Uvod[15]);
          hIdx_ = 0;
          state_ = 231;
        } else {
          DelDataMon = 0;
          state_ = 240;
        }
      }
      break;
    case 231:
      Len = quint16(b * 256);
      state_ = 232;
      break;
    case 232:
      Len = quint16(Len + b);
      IdxData = 0;
      if (Options.ShowData && Len != 0 && DelDataMon != 0) {
        if (CRCHlavicky1) {
          state_ = 233;
        } else {
          Uroven = 0;
          DQ = 0;
          IpLine();
          state_ = 0;
        }
      } else {
        state_ = 240;
      }
      break;
    case 233:
      if (IdxData < DataMonitoring.size()) DataMonitoring[IdxData++] = b;
      // The four bytes after the data must be used up too, or they would be taken for Uroven and
      // DQ.
      if (IdxData >= DelDataMon + 4) state_ = 240;
      break;
    case 240:
      Uroven = b;
      state_ = 241;
      break;
    case 241:
      DQ = b;
      IpLine();
      state_ = 0;
      break;
    default:
      state_ = 0;
      break;
  }
}

// Returns whether the CRC and network filters let the line be shown. It also adds air time and
// reports the station, so calling it twice for one frame counts that frame twice.
bool TMonitorDecoder::FormatRadioHeaderLine(bool timeGiven, const QString &time, bool remote) {
  const quint8 *h = Prijato.data();
  const bool longHeader = DelkaHlavicek != 12;
  const quint8 kind = h[0] & 3;
  const quint8 sub = (h[0] >> 3) & 3;
  // Byte 2 holds a 5-bit number above the top 3 bits of an 11-bit value: bytes 2A 10 give number 5
  // and value 528.
  const quint16 c = quint16(((h[2] & 7) << 8) | h[3]);
  const bool control2 = kind == 3 && sub == 2;
  const quint8 form = h[0] >> 6;
  if (form <= 1)
    JeSit = true;
  else if (form == 3)
    JeSit = false;
  bool filtered = false;
  quint8 tx = 0;
  LineBuffer line;
  line.add(u' ');
  if (JeSit) {
    line.hex2(h[4]);
    line.hex2(h[5]);
    if (Options.NetFilter) {
      const char16_t net[4] = {line.at(1), line.at(2), line.at(3), line.at(4)};
      filtered = NetFilteredOut(QStringView(net, 4));
    }
    tx = longHeader ? h[9] : h[7];
    const quint8 dst = longHeader ? h[14] : h[8];
    const quint8 src = longHeader ? h[17] : h[9];
    line.ascii("  ");
    line.dec(h[6], 3);
    line.dec(tx, 4);
    line.dec(dst, 4);
    line.dec(src, 4);
  } else {
    line.hex2(h[4]);
    line.hex2(h[5]);
    line.hex2(h[6]);
    line.ascii("H   ");
    line.hex2(h[7]);
    line.hex2(h[8]);
    line.hex2(h[9]);
    line.ascii("H     ");
  }
  AddFrameTypeName(line, h[0], h[1], c, false);
  line.add(u' ');
  line.dec(h[2] >> 3, 2);
  line.add(u' ');
  // For this control sort the value is the code already shown as the type name, so the column gets
  // 0.
  line.dec(control2 ? 0 : c, 4);
  line.add(u' ');
  if (!remote && DelDataMon != 0) {
    if (control2)
      line.ascii("   0");
    else
      line.dec(Len & 0x7FF, 4);
  } else {
    line.ascii("----");
  }
  line.add(u' ');
  if (timeGiven)
    line.add(time);
  else
    AddTime(line, NowMs());
  line.add(u' ');
  line.dec(Uroven, 3);
  line.add(u' ');
  line.dec(DQ & 0x1F, 2);
  line.add(u' ');
  line.add(kind == 3 ? u'-' : (h[0] & 0x10) ? u'Y' : u'N');
  line.add(u' ');
  line.add(kind == 3 ? u'-' : (h[0] & 0x08) ? u'Y' : u'N');
  line.add(u' ');
  MarkPos = line.size();
  if (!remote && c != 0 && (Len & 0x3000) == 0x1000) {
    line.add(u'A');
  } else {
    line.add(u'-');
    MarkPos = -1;
  }
  line.add(u' ');
  if (remote) {
    // Step has checked a local header by now; a remote record arrives unchecked.
    CRCHlavicky1 = HeaderCheck(h, 12);
    CRCHlavicky2 = longHeader ? HeaderCheck(h + 12, 12) : true;
  }
  // The bits add up to one hex number: 20 for the first header half, 10 for the second, 01 for the
  // data. Two bad halves give 30.
  quint8 flags = 0;
  if (!CRCHlavicky1) flags |= 0x20;
  if (longHeader && !CRCHlavicky2) flags |= 0x10;
  if (!remote && !CRCDat) flags |= 0x01;
  line.hex2(flags);
  line.add(u' ');
  line.hex2(h[1]);
  line.add(u' ');
  if (longHeader)
    line.dec(h[18] & 0x0F, 2);
  else
    line.ascii("--");
  Radek = line.str();
  const bool badCrc = !CRCHlavicky1 || (longHeader && !CRCHlavicky2);
  // A header with a bad CRC may carry a false length, so it adds no air time. A frame hidden by
  // the network filter still counts.
  if (!badCrc) AddAirTime(c, DelkaHlavicek);
  const bool show = !(badCrc && !Options.ShowBadCrc) && !filtered;
  if (JeSit && show && Out.StationHeard) Out.StationHeard(quint16((h[4] << 8) | h[5]), tx, Uroven);
  return show;
}

bool TMonitorDecoder::FormatIpHeaderLine(const QString &time, bool remote) {
  Q_UNUSED(remote);
  const quint8 *u = Uvod.data();
  const quint16 o = quint16(((u[14] & 7) << 8) | u[15]);
  TH_PID = u[12] & 3;
  TH_CTRL = (u[12] >> 3) & 3;
  const bool control2 = TH_PID == 3 && TH_CTRL == 2;
  JeSit = true;
  LineBuffer line;
  // a.b.c.d:port, at least 21 characters
  auto address = [&](int at) {
    const int begin = line.size();
    for (int i = 0; i < 4; ++i) {
      if (i > 0) line.add(u'.');
      line.dec(u[at + i], 0);
    }
    line.add(u':');
    line.dec(quint32((u[at + 4] << 8) | u[at + 5]), 0);
    while (line.size() - begin < 21) line.add(u' ');
  };
  address(0);
  line.add(u' ');
  address(6);
  line.add(u' ');
  const int netAt = line.size();
  line.hex2(u[16]);
  line.hex2(u[17]);
  bool filtered = false;
  if (Options.NetFilter) {
    const char16_t net[4] = {line.at(netAt), line.at(netAt + 1), line.at(netAt + 2), line.at(netAt + 3)};
    filtered = NetFilteredOut(QStringView(net, 4));
  }
  line.add(u' ');
  line.dec(quint32((u[18] << 8) | u[19]), 5);
  line.add(u' ');
  line.dec(quint32((u[20] << 8) | u[21]), 5);
  line.add(u' ');
  AddFrameTypeName(line, u[12], u[13], o, true);
  line.add(u' ');
  line.dec(u[14] >> 3, 2);
  line.add(u' ');
  line.dec(control2 ? 0 : o, 4);
  line.add(u' ');
  line.dec(Len & 0x7FF, 4);
  line.add(u' ');
  if (time.isEmpty())
    AddTime(line, NowMs());
  else
    line.add(time);
  line.add(u' ');
  line.dec(Uroven, 3);
  line.ascii("  ");
  line.add(TH_PID == 3 ? u'-' : (u[12] & 0x10) ? u'Y' : u'N');
  line.add(u' ');
  line.add(TH_PID == 3 ? u'-' : (u[12] & 0x08) ? u'Y' : u'N');
  line.add(u' ');
  MarkPos = line.size();
  if (o != 0 && (Len & 0x3000) == 0x1000) {
    line.add(u'A');
  } else {
    line.add(u'-');
    MarkPos = -1;
  }
  line.add(u' ');
  int flags = 0;
  if (!CRCHlavicky1) flags += 16;
  if (!CRCDat) flags += 1;
  line.dec(quint32(flags), 0);
  line.ascii("- ");
  line.hex2(u[13]);
  Radek = line.str();
  const bool badCrc = !CRCHlavicky1;
  if (!badCrc) AddAirTime(o, DelkaHlavicek);
  const bool show = !(badCrc && !Options.ShowBadCrc) && !filtered;
  if (show && Out.StationHeard)
    Out.StationHeard(quint16((u[16] << 8) | u[17]), quint16((u[20] << 8) | u[21]), Uroven);
  return show;
}

// Counts 21 bytes for a short header or 42 for a long one, 6 more plus the value when that is
// above 0, and 0.03 s per frame. A short header with value 100 makes 127 bytes: about 0.124 s, or
// 0.050 s with FastModule.
void TMonitorDecoder::AddAirTime(quint16 value, quint8 headerLength) {
  const double byteTime = Options.FastModule ? 0.00016 : 1.0 / 1355;
  int bytes = headerLength == 12 ? 21 : 42;
  if (value > 0) bytes += 6 + value;
  ChannelAirTime += bytes * byteTime + 0.03;
}

void TMonitorDecoder::Display() {
  if (!zobrazeniPovoleno_) {
    IdxData = 0;
    return;
  }
  bool decrypted = true;
  dataBytes_ = DelDataMon;
  if (IdxData > 0) decrypted = DecryptData();
  // A capital A that remains means decryption was tried and failed. The mark is lowered also when
  // no data were collected or no key is set.
  if (decrypted && MarkPos >= 0) {
    for (int i = MarkPos; i < Radek.size() && Radek[i] != u' '; ++i) Radek[i] = Radek[i].toLower();
  }
  BothLines(Radek);
  if (IdxData > 0) DoplnData(decrypted);
  IdxData = 0;
}

bool TMonitorDecoder::DecryptData() {
  if ((Len & 0x3000) != 0x1000 || Options.AesKey.isEmpty()) return true;
  // The cipher works on blocks of 16 and the marker takes the first one, so 32 is the least length
  // that can carry data.
  if (DelDataMon % 16 != 0 || DelDataMon < 32) {
    if (Out.Error)
      Out.Error(u"TfMon.DoplnData: AES - necelociselny nasobek 16: "_s + QString::number(DelDataMon));
    return false;
  }
  // The work is done in a copy, so that after a wrong key the received bytes are still there to be
  // shown.
  std::array<quint8, 4096> copy = DataMonitoring;
  qlink::TAes128 aes;
  aes.decrypt(Options.AesKey, copy.data(), DelDataMon, copy.data(), DelDataMon);
  // The later blocks are XORed with block 0 as AES gave it, so this must come before the next
  // loop, which changes block 0.
  for (int block = 1; block < DelDataMon / 16; ++block)
    for (int i = 0; i < 16; ++i) copy[size_t(block * 16 + i)] ^= copy[size_t(i)];
  // The last word of block 0 is XORed with its other three; the result must equal MarkerAns1, or
  // the key does not fit.
  for (int i = 0; i < 4; ++i)
    copy[size_t(12 + i)] ^= copy[size_t(i)] ^ copy[size_t(4 + i)] ^ copy[size_t(8 + i)];
  const quint32 marker =
      (quint32(copy[12]) << 24) | (quint32(copy[13]) << 16) | (quint32(copy[14]) << 8) | copy[15];
  if (marker != MarkerAns1) return false;
  // Moving the rest down cuts off the marker block: 48 received bytes leave 32.
  std::copy(copy.begin() + 16, copy.end(), DataMonitoring.begin());
  dataBytes_ = DelDataMon - 16;
  return true;
}

// The low 11 bits of Len are the length, the top two the form. Len 0x9020 means compressed,
// encrypted and 32 bytes once expanded. Form 0xC000 prints nothing; data that could not be
// decrypted are printed whole, without expansion.
void TMonitorDecoder::DoplnData(bool decryptSucc) {
  int l = Len & 0x7FF;
  const int form = Len & 0xC000;
  if (form == 0xC000) return;
  QByteArray plain;
  if (!decryptSucc) {
    plain = QByteArray(reinterpret_cast<const char *>(DataMonitoring.data()), DelDataMon);
  } else if (form == 0x8000) {
    // The compressed bytes are those received, without the 4 CRC bytes
    // (and without the marker block once decrypted).
    const int available = dataBytes_;
    if (!SplayDecompress(QByteArrayView(DataMonitoring.data(), available), l, plain)) {
      if (Out.Log) Out.Log(u"Monitoring: compressed data incomplete, shown as received"_s);
      plain = QByteArray(reinterpret_cast<const char *>(DataMonitoring.data()), available);
    }
  } else {
    // A length word asking for more than the frame brought would show the
    // buffer's leftovers of earlier frames.
    plain = QByteArray(reinterpret_cast<const char *>(DataMonitoring.data()), qMin(l, dataBytes_));
  }
  LineBuffer text;
  for (char ch : std::as_const(plain)) {
    text.hex2(quint8(ch));
    text.add(u' ');
    // Each byte takes three characters: 33 bytes make 99 and go on, the 34th makes 102 and ends
    // the line.
    if (text.size() > 100) {
      BothLines(text.str());
      text.clear();
    }
  }
  if (text.size() > 0) BothLines(text.str());
}

// Ties the first stamp of an answer to the present time and sets later ones off from it: if
// 5000000 is 12:00:00.000, then 5250000 is 12:00:00.250. A stamp not larger than the first, as
// after a wrap, gets the present time.
QString TMonitorDecoder::RemoteTime(quint32 stamp) {
  const qint32 rel = qint32(stamp & 0x7FFFFFFF);
  const qint64 now = NowMs();
  if (zaznamenatPrvniCas_) {
    zaznamenatPrvniCas_ = false;
    prvniCasAbsMs_ = now;
    prvniCasRel_ = rel;
    return TimeText(prvniCasAbsMs_);
  }
  if (rel > prvniCasRel_) return TimeText(prvniCasAbsMs_ + (rel - prvniCasRel_) / 1000);
  return TimeText(now);
}

// Bytes 2, 3 and 4 are the kind, sequence number and slot count; records start at byte 5. A record
// cut short by the end of the message is dropped.
void TMonitorDecoder::RemoteAnswer(QByteArrayView m) {
  if (m.size() <= 20 || quint8(m[0]) != 0x01 || quint8(m[1]) != 0x0E) return;
  auto at = [&](qsizetype i) { return quint8(m[i]); };
  const quint8 seq = at(3);
  if (!firstAnswer_) {
    // The cast wraps the number, so 0 rightly follows 255. A repeated number counts as an error
    // too.
    ChybaCislovani = seq != quint8(prevSeq_ + 1);
    if (ChybaCislovani && Out.FileLine) Out.FileLine(u"-------------"_s);
    // The second half of a waiting long header was in a lost answer: this
    // answer's first slot belongs to another frame.
    if (ChybaCislovani) NeuplnaHlavicka = false;
  }
  firstAnswer_ = false;
  prevSeq_ = seq;
  const quint8 count = at(4);
  if (count < 1 || count > 10) return;
  zaznamenatPrvniCas_ = true;
  const quint8 kind = at(2);
  qsizetype pos = 5;
  auto stamp = [](const quint8 *p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
  };
  if (kind == 2) {
    for (int s = 1; s <= count; ++s) {
      if (pos + 18 > m.size()) break;
      Prijato.fill(0);
      if (NeuplnaHlavicka) {
        std::copy(prvniPolovina_.begin(), prvniPolovina_.begin() + 12, Prijato.begin());
        // The second slot goes in from byte 12, over the first slot's last six bytes. Level, DQ
        // and stamp thus end up at 24 to 29; with a short header they are at 12 to 17.
        for (int i = 0; i < 18; ++i) Prijato[size_t(12 + i)] = at(pos + i);
        pos += 18;
        DelkaHlavicek = 24;
        NeuplnaHlavicka = false;
      } else {
        DelkaHlavicek = 12;
        for (int i = 0; i < 18; ++i) Prijato[size_t(i)] = at(pos + i);
        pos += 18;
        if (IsLongHeader(Prijato[0])) {
          DelkaHlavicek = 24;
          // The second half will be the first slot of the next answer, so this half is kept and no
          // line is built yet.
          if (s == count) {
            NeuplnaHlavicka = true;
          } else {
            if (pos + 18 > m.size()) break;
            for (int i = 0; i < 18; ++i) Prijato[size_t(12 + i)] = at(pos + i);
            pos += 18;
            // A long header uses two of the counted slots: with count 3, one short and one long
            // frame fill the answer.
            ++s;
          }
        }
      }
      TH_PID = Prijato[0] & 3;
      TH_CTRL = (Prijato[0] >> 3) & 3;
      const bool longHeader = DelkaHlavicek == 24;
      Uroven = longHeader ? Prijato[24] : Prijato[12];
      DQ = longHeader ? Prijato[25] : Prijato[13];
      DelDataMon = TH_PID == 3 ? 0 : quint16(((Prijato[2] << 8) | Prijato[3]) & 0x7FF);
      if (NeuplnaHlavicka) {
        std::copy(Prijato.begin(), Prijato.begin() + 18, prvniPolovina_.begin());
        continue;
      }
      const QString time = RemoteTime(stamp(Prijato.data() + (longHeader ? 26 : 14)));
      if (FormatRadioHeaderLine(true, time, true)) {
        ColumnHeaderOnce(false);
        BothLines(Radek);
      }
    }
  } else if (kind == 3) {
    for (int k = count; m.size() > pos && k > 0; --k) {
      if (pos + 30 > m.size()) break;
      for (int i = 0; i < 30; ++i) Uvod[size_t(i)] = at(pos + i);
      pos += 30;
      // The header's CRC covers its bytes 13-24, as in the local stream;
      // bytes 27-30 of a record are its time stamp, never part of a check.
      CRCHlavicky1 = HeaderCheck(Uvod.data() + 12, 12);
      const QString time = RemoteTime(stamp(Uvod.data() + 26));
      if (FormatIpHeaderLine(time, true)) {
        ColumnHeaderOnce(true);
        BothLines(Radek);
      }
    }
  }
}

}  // namespace diag
