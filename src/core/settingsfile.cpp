#include "core/settingsfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/conversions.h"
#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/textfile.h"
#include "core/translate.h"

namespace core {

namespace {

const QString kIniName = QStringLiteral("Tavrim.ini");
const QString kBakName = QStringLiteral("Tavrim.bak");
const QString kSimIniName = QStringLiteral("SIM.INI");
const QString kDeleteMeName = QStringLiteral("DeleteMe.ini");

// A settings file is a few kilobytes (full histories included, some 30 KB);
// anything past this is not ours.
constexpr qint64 kMaxIniBytes = 1024 * 1024;
constexpr int kListItems = 20;
constexpr int kListItemWidth = 60;

QString &configFolder() {
  static QString dir;
  return dir;
}

NetworkTypeChooser &networkTypeChooser() {
  static NetworkTypeChooser chooser;
  return chooser;
}

std::function<void()> &commandLinePortHook() {
  static std::function<void()> hook;
  return hook;
}

// The file Name in the settings folder, in whatever letter case it exists.
QString configPath(const QString &name) {
  return FindPathCaseInsensitive(QDir(ConfigFolder()).filePath(name));
}

// Splits a file into its lines: CR LF, LF or a lone CR end a line.
QList<QByteArray> splitLines(const QByteArray &bytes) {
  QList<QByteArray> lines;
  qsizetype start = 0;
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r') {
      lines.append(bytes.mid(start, i - start));
      if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < n) lines.append(bytes.mid(start));
  return lines;
}

// A value must stay on its line: a line break inside it would start a line
// of its own (and could pose as another key).
QString oneLine(QString s) {
  for (QChar &c : s)
    if (c == u'\r' || c == u'\n') c = u' ';
  return s;
}

// How reading one of the settings files went.
enum class ReadStatus { Read, Missing, NotRegular, TooLarge, Failed };

struct FileBytes {
  ReadStatus status = ReadStatus::Missing;
  QByteArray bytes;
  QString error;  // why it was not read
};

// Reads a whole regular file of at most kMaxIniBytes, as 8-bit text. A FIFO, device or
// folder of that name is not opened for reading (the open does not block),
// and a larger file is not read at all rather than half.
FileBytes readSettingsBytes(const QString &path) {
  FileBytes r;
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    r.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    r.error = QString::fromLocal8Bit(std::strerror(errno));
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.status = ReadStatus::NotRegular;
    r.error = QStringLiteral("not a regular file");
    ::close(fd);
    return r;
  }
  if (st.st_size > kMaxIniBytes) {
    r.status = ReadStatus::TooLarge;
    r.error = QStringLiteral("larger than %1 bytes").arg(kMaxIniBytes);
    ::close(fd);
    return r;
  }
  r.bytes.resize(qsizetype(st.st_size));
  qsizetype got = 0;
  for (;;) {
    if (got == r.bytes.size()) r.bytes.resize(got + 4096);  // the file may have grown
    const ssize_t n = ::read(fd, r.bytes.data() + got, size_t(r.bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.status = ReadStatus::Failed;
      r.error = QString::fromLocal8Bit(std::strerror(errno));
      r.bytes.clear();
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    got += n;
    if (got > kMaxIniBytes) {
      r.status = ReadStatus::TooLarge;
      r.error = QStringLiteral("larger than %1 bytes").arg(kMaxIniBytes);
      r.bytes.clear();
      ::close(fd);
      return r;
    }
  }
  ::close(fd);
  r.bytes.truncate(got);
  // An editor that saved it with a byte order mark (UTF-8 or UTF-16): read
  // in that encoding, so the first key and the letters keep their values.
  r.bytes = Cp1250OfTextFile(r.bytes);
  r.status = ReadStatus::Read;
  return r;
}

// --- the key table

using WriteFn = std::function<QString(const FCFG &)>;
using ReadFn = std::function<void(FCFG &, const QString &)>;

struct HistoryFns {
  std::function<int(const FCFG &)> count;
  std::function<QString(const FCFG &, int)> entry;
  std::function<void(FCFG &, int)> setCount;
  std::function<void(FCFG &, int, const QString &)> setEntry;
};

// One row of the settings: its key, how its field is written and read, and
// its default. A row without a default is one of the few fields that
// SetConfigDefaults leaves alone.
struct KeyDef {
  QString key;
  WriteFn write;
  ReadFn read;
  HistoryFns history;                 // set for the keys followed by raw lines
  std::function<void(FCFG &)> reset;  // gives the field(s) their default
  bool isHistory() const { return bool(history.count); }

  KeyDef Reset(std::function<void(FCFG &)> f) && {
    reset = std::move(f);
    return std::move(*this);
  }
  KeyDef NotReset() && { return std::move(*this); }
};

template <class Acc>
using FieldOf = std::remove_reference_t<std::invoke_result_t<Acc, FCFG &>>;

// A row of one field: Default gives it its value.
template <class Acc>
struct FieldRow {
  KeyDef def;
  Acc acc;

  template <class V>
  KeyDef Default(V v) && {
    def.reset = [acc = acc, v](FCFG &c) {
      using Field = FieldOf<Acc>;
      if constexpr (std::is_arithmetic_v<Field> || std::is_enum_v<Field>)
        acc(c) = static_cast<Field>(v);
      else
        acc(c) = v;
    };
    return std::move(def);
  }
  KeyDef Default(const char16_t *text) && { return std::move(*this).Default(QString::fromUtf16(text)); }
  // A default worked out at the moment the defaults are set.
  template <class Fn>
  KeyDef DefaultBy(Fn fn) && {
    def.reset = [acc = acc, fn](FCFG &c) { acc(c) = fn(); };
    return std::move(def);
  }
  KeyDef NotReset() && { return std::move(def); }
};

// The default of the station icons: "bmp/BitmapN.bmp" in the program
// folder, where the settings file lies, whatever folder the program was
// started from: the paths are saved, and a start from elsewhere must not
// leave the program without its icons.
QString programFolderIcon(int n) {
  QString folder = ConfigFolder();
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder + QStringLiteral("bmp/Bitmap%1.bmp").arg(n);
}

template <class Acc>
auto &field(Acc acc, const FCFG &c) {
  return acc(const_cast<FCFG &>(c));  // read only
}

template <class T>
QString numberText(T v) {
  if constexpr (std::is_enum_v<T>)
    return QString::number(int(v));
  else if constexpr (std::is_signed_v<T>)
    return QString::number(qint64(v));
  else
    return QString::number(quint64(v));
}

// The file's numbers are read with TextToInt and kept in their field's
// width (or in the low bits the key names): files of earlier versions, and
// ones written with signed numbers, rely on it.
template <class T>
T fileNumber(const QString &s) {
  if constexpr (std::is_enum_v<T>)
    return static_cast<T>(fileNumber<std::underlying_type_t<T>>(s));
  else
    return static_cast<T>(TextToInt(s));
}

// A history's count, read as a byte.
int historyCount(const QString &value) { return fileNumber<quint8>(value); }

// A number kept in the field's width.
template <class Acc>
FieldRow<Acc> Number(const char16_t *key, Acc acc) {
  return {{QString::fromUtf16(key),
           [acc](const FCFG &c) { return numberText(field(acc, c)); },
           [acc](FCFG &c, const QString &v) { acc(c) = fileNumber<FieldOf<Acc>>(v); },
           {},
           {}},
          acc};
}

// A number of which only the low bits of Low remain.
template <class Low, class Acc>
FieldRow<Acc> NumberLow(const char16_t *key, Acc acc) {
  return {{QString::fromUtf16(key),
           [acc](const FCFG &c) { return numberText(field(acc, c)); },
           [acc](FCFG &c, const QString &v) { acc(c) = static_cast<FieldOf<Acc>>(fileNumber<Low>(v)); },
           {},
           {}},
          acc};
}

template <class Acc>
FieldRow<Acc> Text(const char16_t *key, Acc acc) {
  return {{QString::fromUtf16(key),
           [acc](const FCFG &c) { return QString(field(acc, c)); },
           [acc](FCFG &c, const QString &v) { acc(c) = v; },  // short texts cut themselves
           {},
           {}},
          acc};
}

// A time-out text: a number above 65535 reads as "65535".
template <class Acc>
FieldRow<Acc> TimeOut(const char16_t *key, Acc acc) {
  return {{QString::fromUtf16(key),
           [acc](const FCFG &c) { return QString(field(acc, c)); },
           [acc](FCFG &c, const QString &v) { acc(c) = TextToInt(v) > 65535 ? QStringLiteral("65535") : v; },
           {},
           {}},
          acc};
}

// "A" / "N", true only for exactly "A".
template <class Acc>
FieldRow<Acc> BoolAN(const char16_t *key, Acc acc) {
  return {{QString::fromUtf16(key),
           [acc](const FCFG &c) { return BoolToAN(field(acc, c)); },
           [acc](FCFG &c, const QString &v) { acc(c) = v == u"A"; },
           {},
           {}},
          acc};
}

// "1" / "0", true when the number is not 0.
template <class Acc>
FieldRow<Acc> Bool01(const char16_t *key, Acc acc) {
  return {{QString::fromUtf16(key),
           [acc](const FCFG &c) { return BoolToDigit(field(acc, c)); },
           [acc](FCFG &c, const QString &v) { acc(c) = TextToInt(v) != 0; },
           {},
           {}},
          acc};
}

template <class Acc>
FieldRow<Acc> Float(const char16_t *key, Acc acc) {
  return {{QString::fromUtf16(key),
           [acc](const FCFG &c) { return FloatToText(field(acc, c)); },
           [acc](FCFG &c, const QString &v) { acc(c) = TextToFloat(v); },
           {},
           {}},
          acc};
}

// A key followed by Count raw lines. Entries past the capacity replace the
// last one; the count is limited to the capacity so nobody indexes past it.
template <class CountAcc, class ArrayAcc>
KeyDef History(const char16_t *key, CountAcc countAcc, ArrayAcc arrayAcc) {
  KeyDef d;
  d.key = QString::fromUtf16(key);
  d.history.count = [countAcc](const FCFG &c) { return qMin(int(field(countAcc, c)), HistoryCapacity); };
  d.history.entry = [arrayAcc](const FCFG &c, int i) { return QString(field(arrayAcc, c)[i]); };
  d.history.setCount = [countAcc](FCFG &c, int n) { countAcc(c) = quint8(qMin(n, HistoryCapacity)); };
  d.history.setEntry = [arrayAcc](FCFG &c, int i, const QString &v) { arrayAcc(c)[i] = v; };
  d.write = [d](const FCFG &c) { return QString::number(d.history.count(c)); };
  d.reset = [countAcc](FCFG &c) { countAcc(c) = 0; };  // the entries stay, unused
  return d;
}

// A list key: Write gives the items, Read takes the items there are.
KeyDef List(const char16_t *key, std::function<QStringList(const FCFG &)> write,
            std::function<void(FCFG &, const QStringList &)> read) {
  return {QString::fromUtf16(key),
          [write](const FCFG &c) { return write(c).join(u','); },
          [read](FCFG &c, const QString &v) { read(c, SplitCommaList(v)); },
          {},
          {}};
}

template <class... T>
QStringList numbers(T... v) {
  return {numberText(v)...};
}

// Stores the first items of List into the fields, as numbers of their width.
template <class... T>
void takeNumbers(const QStringList &items, T &...fields) {
  int i = 0;
  auto one = [&](auto &f) {
    if (i < items.size()) f = fileNumber<std::remove_reference_t<decltype(f)>>(items[i]);
    ++i;
  };
  (one(fields), ...);
}

// A strict decimal 64-bit number kept as its low 32 bits; 0 when not a
// number. A writer of signed numbers stores 192.168.1.10 as -1062731510.
quint32 addressItem(const QString &s) {
  bool ok = false;
  const qint64 v = s.toLongLong(&ok, 10);
  return ok ? quint32(quint64(v)) : 0u;
}

#define F(expr) \
  [](FCFG & c) -> auto & { return c.expr; }

std::vector<KeyDef> buildKeys() {
  std::vector<KeyDef> k;
  k.reserve(173);
  k.push_back(BoolAN(u"ExistDBF", F(ExistDBF)).Default(false));
  k.push_back(Text(u"AktuDBF", F(AktuDbf)).Default(u"NEEXIST.$$$"));
  k.push_back(NumberLow<quint8>(u"IdxVybrMisto", F(IdxVybrMisto)).Default(1));
  k.push_back(NumberLow<quint8>(u"IdxVybrAdresa", F(IdxVybrAdresa)).Default(1));
  k.push_back(Number(u"IdxVybrFunkce", F(IdxVybrFunkce)).Default(1));
  k.push_back(Bool01(u"PouzitPosuny", F(kUseShift)).Default(true));
  k.push_back(Bool01(u"ShowAntene", F(kAnteny)).Default(false));
  k.push_back(BoolAN(u"PrvekMisto", F(PrvekMisto)).Default(true));
  k.push_back(BoolAN(u"PrvekAdresa", F(PrvekAdresa)).Default(false));
  k.push_back(BoolAN(u"PrvekFunkce", F(PrvekFunkce)).Default(false));
  {
    auto readAddressing = [](TDruhAdresovani &f, const QString &v) {
      const int n = TextToInt(v);
      f = n == 1 ? Uni : n == 2 ? SitRozsirene : SitZnamaAdr;
    };
    k.push_back({QStringLiteral("AktuAdresovani"),
                 [](const FCFG &c) { return numberText(c.DruhAdresovani); },
                 [readAddressing](FCFG &c, const QString &v) { readAddressing(c.DruhAdresovani, v); },
                 {},
                 [](FCFG &c) { c.DruhAdresovani = SitZnamaAdr; }});
    k.push_back({QStringLiteral("ZobrazeniCar"),
                 [](const FCFG &c) { return numberText(c.StavCar); },
                 [](FCFG &c, const QString &v) {
                   const int n = TextToInt(v);
                   if (n >= 0 && n <= 3) c.StavCar = TStavCar(n);
                 },
                 {},
                 [](FCFG &c) { c.StavCar = CaryZadne; }});
    k.push_back({QStringLiteral("PosledniAdresovani"),
                 [](const FCFG &c) { return numberText(c.PosledniAdresovani); },
                 [readAddressing](FCFG &c, const QString &v) { readAddressing(c.PosledniAdresovani, v); },
                 {},
                 [](FCFG &c) { c.PosledniAdresovani = SitZnamaAdr; }});
  }
  k.push_back(Number(u"VybranaLogAdresa", F(VybranaLogAdr)).Default(0));
  k.push_back(NumberLow<quint8>(u"MonitoringZobrVse", F(ParObec.MonZobrVse)).Default(0));
  k.push_back(Number(u"Monitor", F(ParMon)).Default(0));
  k.push_back(
      List(
          u"ParTerminal",
          [](const FCFG &c) { return numbers(c.ParTerminal.BOX0, c.ParTerminal.BOX1, c.ParTerminal.BOX2); },
          [](FCFG &c, const QStringList &i) {
            takeNumbers(i, c.ParTerminal.BOX0, c.ParTerminal.BOX1, c.ParTerminal.BOX2);
          })
          .Reset([](FCFG &c) {
            c.ParTerminal = {0, 0, 0};
          }));
  k.push_back(Text(u"PocetBytePing", F(PocBytePing)).Default(u"  100"));
  k.push_back(Number(u"AR_PLCNET_STAN", F(Adresa_AR_Stanice)).Default(1));
  k.push_back(Number(u"Adr_PLCNET_Slave", F(Adresa_Slave_Plcnet)).Default(1));
  k.push_back(Number(u"SpojPripojObecne", F(ParObec.SpojPripojObecne)).Default(1));
  k.push_back(Number(u"SpojPripojTerm", F(ParObec.SpojPripojTerm)).Default(1));
  k.push_back(NumberLow<quint16>(u"RestartTCP", F(ParObec.kRestartTCP)).Default(1));
  k.push_back(Text(u"VelikostGraf", F(GrafVelikost)).Default(u"10"));
  k.push_back(Number(u"TextUvnitr", F(TextUvnitr)).Default(0));
  k.push_back(List(
                  u"MainWinPos",
                  [](const FCFG &c) {
                    const auto &p = c.ParPosWin;
                    return numbers(p.Left, p.Top, p.Width, p.Height);
                  },
                  [](FCFG &c, const QStringList &i) {
                    auto &p = c.ParPosWin;
                    takeNumbers(i, p.Left, p.Top, p.Width, p.Height);
                  })
                  .Reset([](FCFG &c) {  // PovolitUlozeni is not reset
                    auto &p = c.ParPosWin;
                    p.Left = p.Top = p.Width = p.Height = 0;
                  }));
  k.push_back(List(
                  u"ZurnalPos",
                  [](const FCFG &c) {
                    const auto &p = c.ParPosZurnal;
                    return numbers(p.Left, p.Top, p.Width, p.Height);
                  },
                  [](FCFG &c, const QStringList &i) {
                    auto &p = c.ParPosZurnal;
                    takeNumbers(i, p.Left, p.Top, p.Width, p.Height);
                  })
                  .Reset([](FCFG &c) {
                    c.ParPosZurnal = {0, 0, 0, 0};
                  }));
  k.push_back({QStringLiteral("SpecSpeedCom"),
               [](const FCFG &c) { return BoolToDigit(c.RychlostPortuVolitelna); },
               [](FCFG &c, const QString &v) { c.RychlostPortuVolitelna = v == u"1"; },
               {},
               [](FCFG &c) { c.RychlostPortuVolitelna = false; }});
  k.push_back(List(
                  u"RS232",
                  [](const FCFG &c) {
                    const auto &p = c.ParPrenos;
                    const QStringList l = numbers(p.TypPortu, p.BOX0, p.BOX1, p.BOX2, p.BOX3, p.BOX4);
                    return l + numbers(p.UdpIP, p.UdpPort, p.TcpIp, p.TcpPort);
                  },
                  [](FCFG &c, const QStringList &i) {
                    auto &p = c.ParPrenos;
                    if (i.size() != 10) {  // a malformed port line: the whole description falls back
                      SetPortDefaults(p);
                      return;
                    }
                    takeNumbers(i, p.TypPortu, p.BOX0, p.BOX1, p.BOX2, p.BOX3, p.BOX4);
                    p.UdpIP = addressItem(i[6]);
                    p.UdpPort = fileNumber<quint32>(i[7]);
                    p.TcpIp = addressItem(i[8]);
                    p.TcpPort = fileNumber<quint32>(i[9]);
                  })
                  .Reset([](FCFG &c) { SetPortDefaults(c.ParPrenos); }));
  k.push_back(TimeOut(u"TimeOutPrijem", F(ParObec.TimeOutPrijem)).Default(u"20000"));
  k.push_back(TimeOut(u"CProdlevaGSMMer", F(ProdlevaGsmMer)).Default(u"  2"));
  k.push_back(TimeOut(u"TimeOutInst", F(ParObec.TimeOutInst)).Default(u" 3000"));
  k.push_back(TimeOut(u"TimeOutUDP", F(ParObec.TimeOutUDP)).Default(u" 1000"));
  k.push_back(Text(u"ProdlevaZprav", F(ParObec.ProdlevaZprav)).Default(u" 1000"));
  k.push_back(NumberLow<quint16>(u"VyberPodlePrip", F(ParObec.PrvekDlePripoj)).Default(1));
  k.push_back(Number(u"AutodetSit", F(ParObec.kAutodetSit)).Default(1));
  k.push_back(NumberLow<quint16>(u"ConRetrTab", F(ParObec.kSpojeRetrTab)).Default(1));
  k.push_back(Text(u"VyberParametru", F(ParObec.VyberStr)).Default(u"  1"));
  k.push_back(Number(u"ZaznamMonitor", F(ParObec.MonZaznam)).Default(0));
  k.push_back(Number(u"FiltrovatMon", F(ParObec.FiltrovatSit)).Default(0));
  k.push_back(Text(u"FiltrovanaSitMon", F(ParObec.SitFiltr)).Default(u"8200"));
  k.push_back(Text(u"MonJmenoSoub", F(ParObec.MonJmenoSoub)).Default(u"MONITOR"));
  k.push_back(Number(u"Zvuk", F(ParObec.Zvuk)).Default(0));
  k.push_back(Number(u"ZobrazitMapu", F(ParObec.ZobrazitMapu)).Default(0));
  k.push_back(Number(u"ZobrZkratky", F(ParObec.ZobrZkratky)).Default(1));
  k.push_back(List(
                  u"BarGrafPing",
                  [](const FCFG &c) {
                    const auto &b = c.BarGrafPing;
                    return QStringList{b.Mez1, b.Mez2, b.Mez3, b.Mez4} + numbers(b.Barvy, b.ZobrMax);
                  },
                  [](FCFG &c, const QStringList &i) {
                    auto &b = c.BarGrafPing;
                    ShortText<3> *mez[] = {&b.Mez1, &b.Mez2, &b.Mez3, &b.Mez4};
                    for (int n = 0; n < 4 && n < i.size(); ++n) *mez[n] = i[n];
                    takeNumbers(i.mid(4), b.Barvy, b.ZobrMax);
                  })
                  .Reset([](FCFG &c) {
                    c.BarGrafPing = {QStringLiteral("105"),
                                     QStringLiteral("90"),
                                     QStringLiteral("80"),
                                     QStringLiteral("70"),
                                     0,
                                     1};
                  }));
  k.push_back(List(
                  u"ColorMonGraf",
                  [](const FCFG &c) {
                    const auto &b = c.BarvyColorMon;
                    return numbers(b.bPozadi, b.bText, b.bKruznice, b.bSpojnice, b.bVyplnKruhu, b.bVybrusek,
                                   b.bVybrStanice);
                  },
                  [](FCFG &c, const QStringList &i) {
                    auto &b = c.BarvyColorMon;
                    takeNumbers(i, b.bPozadi, b.bText, b.bKruznice, b.bSpojnice, b.bVyplnKruhu, b.bVybrusek,
                                b.bVybrStanice);
                  })
                  .NotReset());
  k.push_back(Text(u"Sound1", F(Zvuky.Sound1)).Default(QString()));
  k.push_back(Text(u"Sound2", F(Zvuky.Sound2)).Default(QString()));
  k.push_back(Text(u"Sound3", F(Zvuky.Sound3)).Default(QString()));
  k.push_back(Text(u"Sound4", F(Zvuky.Sound4)).Default(QString()));
  k.push_back(Text(u"Sound5", F(Zvuky.Sound5)).Default(QString()));
  k.push_back(Bool01(u"VypVseZvuky", F(Zvuky.VypVse)).Default(true));
  k.push_back(List(
                  u"TimeAna",
                  [](const FCFG &c) { return numbers(c.CasAna.Doba, c.CasAna.Rezim, c.CasAna.StopRol); },
                  [](FCFG &c, const QStringList &i) {
                    // Strict decimals; an item that is not one keeps the field.
                    qint32 *f[] = {&c.CasAna.Doba, &c.CasAna.Rezim, &c.CasAna.StopRol};
                    for (int n = 0; n < 3 && n < i.size(); ++n) {
                      bool ok = false;
                      const int v = i[n].toInt(&ok, 10);
                      if (ok) *f[n] = v;
                    }
                  })
                  .Reset([](FCFG &c) {
                    c.CasAna = {3, 1, 0};
                  }));
  k.push_back(Number(u"TypKalibraceVF", F(kKalibraceVF)).Default(2));
  k.push_back(Number(u"Actual_enabled", F(kPovolAktu)).Default(1));
  k.push_back(Text(u"ActualProxyHost", F(kProxyHost)).Default(QString()));
  k.push_back(Text(u"ActualProxyPort", F(kProxyPort)).Default(QString()));
  k.push_back(Bool01(u"EnReadExtCFG", F(kPovolCistExtCfg)).Default(false));
  k.push_back(Number(u"Actual_DATE", F(kDatumAktu)).Default(0));
  k.push_back(Text(u"ActualServer", F(kAktuServer)).Default(QString()));
  k.push_back(Number(u"ActualTimeout", F(kAktuTimeout)).Default(60));
  k.push_back(Text(u"TestRadSouborTest", F(ParTestRad.cSouborTest)).Default(QString()));
  k.push_back(Text(u"TestRadSouborPoTestu", F(ParTestRad.cSouborPoTestu)).Default(QString()));
  k.push_back(Number(u"TestRadAdrProtistannice", F(ParTestRad.cAdrProtistanice)).Default(1));
  k.push_back(Number(u"TestRadDelka", F(ParTestRad.cDelka)).Default(100));
  k.push_back(Number(u"TestRadPocTestZprav", F(ParTestRad.cPocTestZprav)).Default(5));
  k.push_back(Text(u"AdresarDBF", F(Adresare.DBF)).Default(u"DBF"));
  k.push_back(Text(u"AdresarSTA", F(Adresare.STA)).Default(u"STA"));
  k.push_back(Text(u"AdresarMON", F(Adresare.MON)).Default(u"MON"));
  k.push_back(Text(u"AdresarARET", F(Adresare.ARET)).Default(u"ARET"));
  k.push_back(Text(u"AdresarKONFIG", F(Adresare.KONFIG)).Default(u"KONFIG"));
  k.push_back(Text(u"AdresarParam", F(Adresare.Param)).Default(u"MODEL"));
  k.push_back(Text(u"AdresarLadovani", F(Adresare.Lad)).Default(u"BIN"));
  k.push_back(Text(u"AdresarBmp", F(Adresare.Bmp)).Default(u"BMP"));
  k.push_back(Text(u"AdresarSBX", F(Adresare.SBX)).Default(u"SBX"));
  k.push_back(Text(u"AdresarZvuky", F(Adresare.Zvuky)).Default(u"SOUND"));
  k.push_back(Text(u"AdresareSestavy", F(Adresare.Sestavy)).Default(u"TXT"));
  k.push_back(Text(u"JmenoSBX", F(JmenoSBX)).Default(QString()));
  k.push_back(Text(u"FileEX_IOB", F(kSouborEX_IOB)).Default(QString()));
  k.push_back(Text(u"FilePatchEX_IOB", F(kSouborPatchEX_IOB)).Default(QString()));
  k.push_back(Text(u"IkonaNormal", F(IkonaNormal)).DefaultBy([] { return programFolderIcon(1); }));
  k.push_back(Number(u"PouzitiMapy", F(kPouzitiMapy)).Default(2));
  k.push_back(Number(u"IdxUser", F(kIdxUser)).Default(-1));
  k.push_back(Number(u"AutoOdp", F(kAutoOdp)).Default(1));
  k.push_back(Number(u"ZurnalStep", F(kZurnalKrok)).Default(20));
  k.push_back(Text(u"simJmenoIpAdresa", F(ParZaradSim.kJmenoIpAdresa)).Default(u"10.0.0.3"));
  k.push_back(Text(u"simJmenoTelCis", F(ParZaradSim.kJmenoTelCis)).Default(u"0"));
  k.push_back(Text(u"simJmenoSimPIN", F(ParZaradSim.kJmenoSimPIN)).Default(u"7979"));
  k.push_back(Text(u"simJmenoCS1", F(ParZaradSim.kJmenoCS1)).Default(u"6194"));
  k.push_back(Text(u"simJmenoTimeOut", F(ParZaradSim.kJmenoTimeOut)).Default(u"720"));
  k.push_back(Text(u"simJmenoDataLimit", F(ParZaradSim.kJmenoDataLimit)).Default(u"100"));
  k.push_back(Text(u"simJmenoHlasVyp", F(ParZaradSim.kJmenoHlasVyp)).Default(u"0"));
  k.push_back(Text(u"simJmenoPocUcObdobi", F(ParZaradSim.kJmenoPocUcObdobi)).Default(u"1"));
  k.push_back(Text(u"simJmenoStavSim", F(ParZaradSim.kJmenoStavSim)).Default(u"-1"));
  k.push_back(Text(u"simJmenoUzivatel", F(ParZaradSim.kJmenoUzivatel)).Default(u"-1"));
  k.push_back(Text(u"simJmenoIpGlobal", F(ParZaradSim.kJmenoIpGlobal)).Default(u"10.0.0.1"));
  k.push_back(Text(u"simJmenoIpLokal", F(ParZaradSim.kJmenoIpLokal)).Default(u"10.0.0.1"));
  k.push_back(Text(u"simJmenoLogPing", F(ParZaradSim.kJmenoLogPing)).Default(u"254"));
  k.push_back(Text(u"simJmenoCisSitePing", F(ParZaradSim.kJmenoCisSitePing)).Default(u"900B"));
  k.push_back(Text(u"simJmenoAPN", F(ParZaradSim.kJmenoAPN)).Default(u"internet"));
  k.push_back(Text(u"simJmenoHostname", F(ParZaradSim.kJmenoHostname)).Default(u"localhost"));
  k.push_back(Text(u"simJmenoSQLDatabaze", F(ParZaradSim.kJmenoSQLDatabaze)).Default(u"GPRS"));
  k.push_back(Text(u"simHeslo", F(ParZaradSim.kHeslo)).Default(u"simreg"));
  k.push_back(Text(u"simUzivJmeno", F(ParZaradSim.kUzivJmeno)).Default(u"simreg"));
  k.push_back(Number(u"simCardTyp", F(ParZaradSim.kTypKaret)).Default(1));
  k.push_back(Text(u"simZvlastniAPN", F(kZvlastniAPN)).Default(QString()));
  k.push_back(Text(u"EvSvsJmenoSQLDB", F(ParEvidServis.kEvSvsJmenoSQLDB)).Default(u"SERVICE"));
  k.push_back(Text(u"EvSvsHostname", F(ParEvidServis.kEvSvsHostname)).Default(u"localhost"));
  k.push_back(Text(u"EvSvsHeslo", F(ParEvidServis.kEvSvsHeslo)).Default(u"svcrec"));
  k.push_back(Text(u"EvSvsUzivatel", F(ParEvidServis.kEvSvsUzivatel)).Default(u"svcrec"));
  k.push_back(Text(u"QelEvidJmenoSQLDB", F(ParQelEvid.kQelEvidJmenoSQLDB)).Default(u"qelevid"));
  k.push_back(Text(u"QelEvidHostname", F(ParQelEvid.kQelEvidHostname)).Default(u"localhost"));
  k.push_back(Text(u"QelEvidHeslo", F(ParQelEvid.kQelEvidHeslo)).Default(QString()));
  k.push_back(Text(u"QelEvidUzivatel", F(ParQelEvid.kQelEvidUzivatel)).Default(u"tavrim"));
  k.push_back(Text(u"QelEvidFilter", F(ParQelEvid.kQelEvidFiltr)).Default(QString()));
  k.push_back(Bool01(u"QelEvidVynechX", F(ParQelEvid.kQelEvidVynechX)).Default(false));
  k.push_back(Text(u"LoginSqlHostname", F(ParQelEvid.kLoginSqlHostname)).Default(u"localhost"));
  k.push_back(Text(u"LoginSqlUzivatel", F(ParQelEvid.kLoginSqlUzivatel)).Default(u"osobni"));
  k.push_back(Text(u"LoginSqlHeslo", F(ParQelEvid.kLoginSqlHeslo)).Default(u"osobni"));
  k.push_back(Text(u"LoginSqlJmenoDB", F(ParQelEvid.kLoginSqlJmenoDB)).Default(u"osoby"));
  k.push_back(Float(u"SepktAnaPocKmit", F(ParSpektAna.PocKmit)).Default(0.0));
  k.push_back(Float(u"SepktAnaKoncKmit", F(ParSpektAna.KoncKmit)).Default(0.0));
  k.push_back(Float(u"SepktAnaKrok", F(ParSpektAna.Krok)).Default(0.0));
  k.push_back(Number(u"SepktAnaCasVzorku", F(ParSpektAna.CasVzorku)).Default(1000));
  k.push_back(Float(u"SepktAnaKanRoztec", F(ParSpektAna.KanRoztec)).Default(12.5));
  k.push_back(Number(u"SelProfil", F(ParPrenos.kSelProfil)).Default(0));
  k.push_back(Text(u"ZurnalCasFiltr", F(kZurnalCasFiltr)).Default(QString()));
  k.push_back(Number(u"ZurnalZaklSkupFiltr", F(kZurnalZaklSkupFiltr)).Default(0));
  k.push_back(Number(u"ZurnalPodskupFiltr", F(kZurnalPodskupFiltr)).Default(0));
  k.push_back(Number(u"PlcnetBalitPevix", F(kPlcnetBalitPevix)).Default(1));
  k.push_back(Number(u"WinViewMon_X", F(kOknoViewMon.X)).Default(0));
  k.push_back(Number(u"WinViewMon_Y", F(kOknoViewMon.Y)).Default(0));
  k.push_back(Number(u"WinViewMon_Panel1Y", F(kOknoViewMon.Panel1Y)).Default(0));
  k.push_back(Number(u"WinViewMon_PosX", F(kOknoViewMon.PosX)).NotReset());
  k.push_back(Number(u"WinViewMon_PosY", F(kOknoViewMon.PosY)).NotReset());
  k.push_back(Text(u"IkonaVybr", F(IkonaVybr)).DefaultBy([] { return programFolderIcon(2); }));
  k.push_back(Text(u"IkonalNul", F(IkonaNul)).DefaultBy([] { return programFolderIcon(3); }));
  k.push_back(Text(u"IkonaVybrNul", F(IkonaVybrNul)).DefaultBy([] { return programFolderIcon(4); }));
  k.push_back(Text(u"IkonaPrip", F(IkonaPrip)).DefaultBy([] { return programFolderIcon(5); }));
  k.push_back(Text(u"LangVersion", F(LangVersion)).Default(u"CZ"));
  k.push_back(Text(u"AktuARET", F(AktuAret)).Default(u"None"));
  k.push_back(Number(u"GPRSAktiv", F(ParObec.kTypSite)).Default(100));
  k.push_back(Number(u"UkladatSPObecne", F(ParObec.kUkladatSPObecne)).Default(0));
  k.push_back(Number(u"UkladatSPTerm", F(ParObec.kUkladatSPTerm)).Default(0));
  k.push_back(Text(u"JmenoSP", F(ParObec.kJmenoSP)).Default(u"Dataport.byt"));
  k.push_back(Number(u"ZobrDataMon", F(ParObec.kZobrDataMon)).Default(0));
  k.push_back(NumberLow<quint16>(u"AdrDlePripoj", F(ParObec.kAdrDlePripoj)).Default(0));
  k.push_back(Number(u"AutoDetekceCBR", F(ParObec.kDetekovatCBR)).Default(0));
  k.push_back(Number(u"RezimEvidSvs", F(ParObec.kRezimEvid)).Default(0));
  k.push_back(Number(u"VynechatDotazModul", F(ParObec.kVynechatDotazModul)).Default(0));
  k.push_back(Number(u"VynechatDotazHromadne", F(ParObec.kVynechatDotazHromadne)).Default(0));
  k.push_back(Number(u"TimeDelayReset", F(ParObec.TimeDelayReset)).Default(10000));
  k.push_back(NumberLow<quint8>(u"SelIndexMon", F(ParObec.ZalozkaMon)).Default(0));
  k.push_back(NumberLow<quint8>(u"JournalSort", F(ParObec.kTridZurnal)).Default(1));
  k.push_back(Number(u"PingTypOkna", F(kPingTypOkna)).Default(1));
  k.push_back(Number(u"ProtokolTerm", F(kProtokolTerm)).Default(1));
  k.push_back(Number(u"TypZpravyTerm", F(kTypZpravyTerm)).Default(0));
  k.push_back(Number(u"TypTerminalu", F(kTypTerminalu)).Default(0));
  k.push_back(NumberLow<quint16>(u"TypUzivZpravy", F(kTypUzivZpravy)).Default(1));
  k.push_back(Number(u"ScanCD", F(kScanCD)).Default(1));
  k.push_back(NumberLow<quint16>(u"HistVybrTelCis", F(HistVybrTelCis)).Default(0));
  k.push_back(NumberLow<quint16>(u"HistVybrATCmd", F(HistVybrATCmd)).Default(0));
  k.push_back(Text(u"NetPasswordScramble", F(NetPasswordScramble)).Default(u"Kp4RfM%t"));
  k.push_back(Text(u"DbfHist0", F(Hist[0])).Default(QString()));
  k.push_back(Text(u"DbfHist1", F(Hist[1])).Default(QString()));
  k.push_back(Text(u"DbfHist2", F(Hist[2])).Default(QString()));
  k.push_back(Text(u"DbfHist3", F(Hist[3])).Default(QString()));
  k.push_back(Text(u"DbfHist4", F(Hist[4])).Default(QString()));
  k.push_back(Text(u"DbfHist5", F(Hist[5])).Default(QString()));
  k.push_back(Text(u"DbfHist6", F(Hist[6])).Default(QString()));
  k.push_back(Text(u"DbfHist7", F(Hist[7])).Default(QString()));
  k.push_back(Text(u"DbfHist8", F(Hist[8])).Default(QString()));
  k.push_back(Text(u"DbfHist9", F(Hist[9])).Default(QString()));
  k.push_back(History(u"HistATTuneling", F(PocetHistAT), F(HistAT)));
  k.push_back(History(u"HistTelod", F(PocetHistTelod), F(HistTelod)));
  k.push_back(History(u"HistObecZpr", F(PocetHistObecZpr), F(HistObecZpr)));
  k.push_back(History(u"HistTelCis", F(PocetHistTelCis), F(HistTelCis)));
  k.push_back(History(u"HistATCmd", F(PocetHistATCmd), F(HistATCmd)));
  k.push_back(
      List(
          u"Rastr", [](const FCFG &c) { return numbers(c.Rastr.Povolen, c.Rastr.x, c.Rastr.y); },
          [](FCFG &c, const QStringList &i) { takeNumbers(i, c.Rastr.Povolen, c.Rastr.x, c.Rastr.y); })
          .Reset([](FCFG &c) {
            c.Rastr = {1, 40, 40};
          }));
  k.push_back(
      List(
          u"Kalibrace", [](const FCFG &c) { return numbers(c.ParKalibrace.Mer1, c.ParKalibrace.Mer2); },
          [](FCFG &c, const QStringList &i) { takeNumbers(i, c.ParKalibrace.Mer1, c.ParKalibrace.Mer2); })
          .Reset([](FCFG &c) {
            c.ParKalibrace = {100, 80};
          }));
  k.push_back(List(
                  u"Ladovani",
                  [](const FCFG &c) {
                    const auto &l = c.ParLadovani;
                    return QStringList{numberText(l.CoLadovat),
                                       l.LadPocBloku,
                                       numberText(l.LadVelikostBloku),
                                       l.TimeOutLad,
                                       l.PotvrdLad,
                                       numberText(l.MaxOpak)};
                  },
                  [](FCFG &c, const QStringList &i) {
                    auto &l = c.ParLadovani;
                    const auto n = i.size();
                    if (n > 0) l.CoLadovat = fileNumber<quint16>(i[0]);
                    if (n > 1) l.LadPocBloku = i[1];
                    if (n > 2) l.LadVelikostBloku = fileNumber<quint16>(i[2]);
                    if (n > 3) l.TimeOutLad = i[3];
                    if (n > 4) l.PotvrdLad = i[4];
                    if (n > 5) l.MaxOpak = TextToIntDef(i[5], 1);
                  })
                  .Reset([](FCFG &c) {
                    c.ParLadovani = {0, QStringLiteral("4"), 0, QStringLiteral("5000"), QStringLiteral("0"),
                                     1};
                  }));
  return k;
}

#undef F

struct KeyTable {
  std::vector<KeyDef> keys = buildKeys();
  QHash<QString, int> index = [this] {
    QHash<QString, int> h;
    for (int i = 0; i < int(keys.size()); ++i) h.insert(keys[i].key, i);
    return h;
  }();
};

const KeyTable &keyTable() {
  static const KeyTable table;
  return table;
}

// --- writing files

bool writeAll(int fd, const QByteArray &data) {
  const char *p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

void syncFolder(const QString &dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Lines joined with CR LF, as the line-by-line copy makes them.
QByteArray normalizedLines(const QByteArray &bytes) {
  QByteArray out;
  out.reserve(bytes.size() + 64);
  for (const QByteArray &line : splitLines(bytes)) {
    out += line;
    out += "\r\n";
  }
  return out;
}

bool writeBackup(const QByteArray &bytes) {
  QString error;
  const QString path = configPath(kBakName);
  if (WriteFileSafely(path, bytes, &error, true)) return true;
  CoreLog(QStringLiteral("Settings backup not written: %1: %2").arg(path, error));
  return false;
}

// True when the text holds at least one known key. Anything else (empty,
// binary garbage) is not a settings file.
bool hasKnownKey(const QByteArray &bytes) {
  const auto &index = keyTable().index;
  for (const QByteArray &line : splitLines(bytes)) {
    const qsizetype eq = line.indexOf('=');
    if (eq >= 0 && index.contains(TrimBlanks(FromCp1250(line.left(eq))))) return true;
  }
  return false;
}

// One entry of a settings text: a known key's line with the raw lines of a
// history, or any other line. Complete when every line of it ended in a line
// break and a history had all its lines; only the last entry of a cut file
// can be incomplete.
struct Entry {
  QString key;  // empty for a line that is no known key
  QByteArray text;
  bool complete = true;
};

QList<Entry> splitEntries(const QByteArray &bytes) {
  struct Line {
    QByteArray text;
    bool ended;
  };
  QList<Line> lines;
  qsizetype start = 0;
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r') {
      lines.append({bytes.mid(start, i - start), true});
      if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < n) lines.append({bytes.mid(start), false});

  const KeyTable &table = keyTable();
  QList<Entry> entries;
  for (qsizetype li = 0; li < lines.size(); ++li) {
    Entry e;
    e.text = lines[li].text + "\r\n";
    e.complete = lines[li].ended;
    const qsizetype eq = lines[li].text.indexOf('=');
    if (eq >= 0) {
      const QString key = TrimBlanks(FromCp1250(lines[li].text.left(eq)));
      const auto it = table.index.constFind(key);
      if (it != table.index.constEnd()) {
        e.key = key;
        if (table.keys[size_t(*it)].isHistory()) {
          const int count = historyCount(TrimBlanks(FromCp1250(lines[li].text.mid(eq + 1))));
          int taken = 0;
          for (; taken < count && li + 1 < lines.size(); ++taken) {
            ++li;
            e.text += lines[li].text + "\r\n";
            e.complete = lines[li].ended;
          }
          if (taken < count) e.complete = false;
        }
      }
    }
    entries.append(e);
  }
  return entries;
}

// The settings text Ini completed from its backup Bak when Ini lacks keys
// that Bak holds or its last line was cut inside a value (a file cut short,
// or one an older writer left incomplete): the entries of those keys come
// from Bak, and so does the entry that the cut left incomplete. Everything
// Ini holds in full stays and wins.
// Taken receives the keys that came from Bak; empty when nothing was missing.
QByteArray completeFromBackup(const QByteArray &ini, const QByteArray &bak, QStringList *taken) {
  taken->clear();
  const QList<Entry> iniEntries = splitEntries(ini);
  QSet<QString> iniKeys;
  for (const Entry &e : iniEntries)
    if (!e.key.isEmpty()) iniKeys.insert(e.key);

  QList<Entry> fromBak;
  QSet<QString> bakKeys;
  for (const Entry &e : splitEntries(bak)) {
    if (e.key.isEmpty() || !e.complete) continue;
    bakKeys.insert(e.key);
    fromBak.append(e);
  }
  bool missing = false;
  for (const QString &k : bakKeys)
    if (!iniKeys.contains(k)) missing = true;
  // A last line without its line break whose text begins the backup's entry
  // was cut inside its value.
  bool lastCut = false;
  if (!iniEntries.isEmpty() && !iniEntries.last().complete && !iniEntries.last().key.isEmpty()) {
    const Entry &last = iniEntries.last();
    const QByteArray head = last.text.chopped(2);  // without the added line break
    for (const Entry &e : fromBak)
      if (e.key == last.key && e.text != last.text && e.text.startsWith(head)) lastCut = true;
  }
  if (!missing && !lastCut) return ini;

  QByteArray out;
  QSet<QString> kept;
  QByteArray cutTail;  // an incomplete last entry the backup cannot replace
  for (const Entry &e : iniEntries) {
    if (e.complete) {
      out += e.text;
      if (!e.key.isEmpty()) kept.insert(e.key);
    } else if (e.key.isEmpty() || !bakKeys.contains(e.key)) {
      cutTail = e.text;
    }
  }
  for (const Entry &e : fromBak) {
    if (kept.contains(e.key)) continue;
    out += e.text;
    if (!taken->contains(e.key)) taken->append(e.key);
  }
  return out + cutTail;
}

// The next free name beside Path for a file set aside: "Tavrim.ini.unread",
// then "Tavrim.ini.unread1", ...
QString asideName(const QString &path) {
  const QString base = path + QStringLiteral(".unread");
  QString name = base;
  for (int i = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++i)
    name = base + QString::number(i);
  return name;
}

QString quoted(const QString &name) { return u'"' + name + u'"'; }

// Tells the user and writes the program log.
void report(const QString &text) {
  CoreLog(text);
  ShowWarning(text);
}

// Windows INI look-up: section and key names in any letter case, the value
// trimmed and freed of one pair of enclosing quotes.
QHash<QString, QString> readIniSection(const QByteArray &bytes, const QString &section) {
  QHash<QString, QString> values;
  bool inSection = false;
  for (const QByteArray &raw : splitLines(bytes)) {
    const QString line = TrimBlanks(FromCp1250(raw));
    if (line.startsWith(u'[')) {
      const qsizetype end = line.indexOf(u']');
      const QString name = line.mid(1, end < 0 ? -1 : end - 1).trimmed();
      inSection = name.compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inSection || line.startsWith(u';')) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    const QString key = TrimBlanks(line.left(eq)).toLower();
    QString value = TrimBlanks(line.mid(eq + 1));
    if (value.size() >= 2 && ((value.front() == u'"' && value.back() == u'"') ||
                              (value.front() == u'\'' && value.back() == u'\'')))
      value = value.mid(1, value.size() - 2);
    if (!values.contains(key)) values.insert(key, value);  // the first one counts
  }
  return values;
}

}  // namespace

void SetConfigDefaults(FCFG &config) {
  for (const KeyDef &k : keyTable().keys)
    if (k.reset) k.reset(config);
  // The fields that are not stored in the file.
  config.UniCesta[0] = 0;  // the rest of the path stays
  config.PocUniCesta = 0;
  config.AesKey.clear();
}

void SetConfigDefaults() { SetConfigDefaults(Settings); }

void SetConfigFolder(const QString &dir) { configFolder() = dir; }

QString ConfigFolder() {
  return configFolder().isEmpty() ? QCoreApplication::applicationDirPath() : configFolder();
}

bool NetworkTypeChooserInstalled() { return bool(networkTypeChooser()); }
void SetNetworkTypeChooser(NetworkTypeChooser chooser) { networkTypeChooser() = std::move(chooser); }

quint8 ChooseNetworkType() { return networkTypeChooser() ? networkTypeChooser()() : quint8(1); }

bool CommandLinePortHookInstalled() { return bool(commandLinePortHook()); }
void SetCommandLinePortHook(std::function<void()> hook) { commandLinePortHook() = std::move(hook); }

QString BoolToAN(bool value) { return value ? QStringLiteral("A") : QStringLiteral("N"); }

QStringList SplitCommaList(const QString &value) {
  QStringList items;
  qsizetype start = 0;
  while (items.size() < kListItems) {
    const qsizetype comma = value.indexOf(u',', start);
    if (comma < 0) {
      const QString rest = TrimBlanks(value.mid(start));
      if (!rest.isEmpty()) items.append(rest.left(kListItemWidth));
      break;
    }
    items.append(TrimBlanks(value.mid(start, comma - start)).left(kListItemWidth));
    start = comma + 1;
  }
  return items;
}

QByteArray FormatIniFile(const FCFG &config) {
  QByteArray out;
  out.reserve(8192);
  auto line = [&out](const QString &text) {
    out += ToCp1250(oneLine(text));
    out += "\r\n";
  };
  for (const KeyDef &k : keyTable().keys) {
    line(k.key + u'=' + k.write(config));
    if (k.isHistory()) {
      const int n = k.history.count(config);
      for (int i = 0; i < n; ++i) line(k.history.entry(config, i));
    }
  }
  return out;
}

void ParseIniFile(FCFG &config, const QByteArray &bytes) {
  const KeyTable &table = keyTable();
  const QList<QByteArray> lines = splitLines(bytes);
  for (qsizetype li = 0; li < lines.size(); ++li) {
    const QByteArray &raw = lines[li];
    const qsizetype eq = raw.indexOf('=');
    if (eq < 0) continue;
    const QString key = TrimBlanks(FromCp1250(raw.left(eq)));
    const auto it = table.index.constFind(key);
    if (it == table.index.constEnd()) continue;
    const KeyDef &k = table.keys[size_t(*it)];
    const QString value = TrimBlanks(FromCp1250(raw.mid(eq + 1)));
    if (!k.isHistory()) {
      k.read(config, value);
      continue;
    }
    // The count as a byte, then that many raw lines; the ones past the
    // capacity all land in the last entry.
    const int n = historyCount(value);
    k.history.setCount(config, n);
    for (int i = 0; i < n && li + 1 < lines.size(); ++i) {
      ++li;
      k.history.setEntry(config, qMin(i, HistoryCapacity - 1), FromCp1250(lines[li]));
    }
  }
}

namespace {

// A save's temporary: Path + this mark + six characters of mkostemp's. No
// name a person gives a copy carries the mark, so a file that does, is this
// user's and mode 0600, was made by a save of the program.
constexpr char kTempMark[] = ".qxtmp.";

// A save writes its temporary within moments; one unchanged this long
// belongs to no save still running, even one on another machine sharing the
// folder, whose lock is not seen here.
constexpr time_t kLeftoverAge = 10 * 60;

// The temporary of a save is locked while the save runs; a killed save's
// lock went with it.
int makeLockedTemp(QByteArray &name, const QString &path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    name = QFile::encodeName(path) + kTempMark + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Whatever the umask: the mode is part of what marks it as the program's.
    // A cleaner may have taken the new file for a leftover before the lock:
    // then the name no longer leads to it and another is made.
    struct stat mine, named;
    const bool ready = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ::flock(fd, LOCK_EX) == 0;
    const bool still = ::fstat(fd, &mine) == 0 && ::stat(name.constData(), &named) == 0 &&
                       mine.st_ino == named.st_ino && mine.st_dev == named.st_dev;
    if (ready && still) return fd;
    if (still) ::unlink(name.constData());
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace

void RemoveLeftoverTemps(const QString &path) {
  const QFileInfo info(path);
  const QDir dir(info.absolutePath());
  const QString ours = info.fileName() + QString::fromLatin1(kTempMark);
  const time_t now = ::time(nullptr);
  for (const QString &n : dir.entryList({ours + QStringLiteral("??????")},
                                        QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive)) {
    const QByteArray name = QFile::encodeName(dir.filePath(n));
    // Neither a link followed nor a FIFO waited on.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st, named;
    // Locked: a save still running, in this program or another. The name
    // must still lead to the file looked at when it goes.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 07777) == 0600 && st.st_mtime <= now - kLeftoverAge &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(name.constData(), &named) == 0 &&
        named.st_ino == st.st_ino && named.st_dev == st.st_dev && ::unlink(name.constData()) == 0)
      CoreLog(QStringLiteral("Removed %1: the temporary file of a save that did not end (unchanged since %2)")
                  .arg(QFile::decodeName(name),
                       QDateTime::fromSecsSinceEpoch(st.st_mtime).toString(Qt::ISODate)));
    ::close(fd);
  }
}

namespace {

// The mode a saved file ends with: that of the file it replaces, else what
// the umask leaves of rw for all.
mode_t savedFileMode(const QByteArray &path, bool ownerOnly) {
  if (ownerOnly) return S_IRUSR | S_IWUSR;
  struct stat st;
  if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WriteFileSafely(const QString &path, const QByteArray &data, QString *error, bool ownerOnly) {
  auto fail = [error](const QString &why) {
    if (error) *error = why;
    return false;
  };
  // Through a link, the file it names is written and the link stays.
  const QByteArray named = SaveTarget(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
  if (named.isEmpty()) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  const QFileInfo info(QFile::decodeName(named));
  const QString dir = info.absolutePath();
  // Renaming a new file over a read-only one would go through: the user
  // marked it to stay as it is.
  if (ReadOnlyFile(info.absoluteFilePath())) return fail(QString::fromLocal8Bit(std::strerror(EACCES)));
  QByteArray tmpName;
  const int fd = makeLockedTemp(tmpName, info.absoluteFilePath());
  if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  auto discard = [&](int err) {
    ::unlink(tmpName.constData());
    return fail(QString::fromLocal8Bit(std::strerror(err)));
  };
  if (!writeAll(fd, data) || ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return discard(err);
  }
  const QByteArray target = QFile::encodeName(info.absoluteFilePath());
  const mode_t mode = savedFileMode(target, ownerOnly);
  if (::rename(tmpName.constData(), target.constData()) != 0) {
    const int err = errno;
    ::close(fd);
    return discard(err);
  }
  // Only under its own name: a temporary keeps 0600, which marks it as a
  // save's for the clean-up of leftovers.
  if (mode != (S_IRUSR | S_IWUSR)) ::fchmod(fd, mode);
  ::close(fd);
  syncFolder(dir);
  // What killed saves of this file left behind.
  RemoveLeftoverTemps(info.absoluteFilePath());
  return true;
}

bool SaveIniConfig(QString *error) {
  const QString path = configPath(kIniName);
  QString why;
  bool saved = false;
  if (State().SettingsFileKept) {
    // A settings file that could not be read is not replaced by what this
    // run holds without it.
    why = TranslateText(QStringLiteral("the existing file could not be read and is kept"));
  } else {
    saved = WriteFileSafely(path, FormatIniFile(Settings), &why, true);
  }
  if (!saved) {
    if (error) *error = why;
    const QString text = TranslateText(QStringLiteral("The settings could not be saved to ")) + quoted(path) +
                         QStringLiteral(": ") + why + u'.';
    CoreLog(text);
    if (!State().SettingsSaveFailureShown) {  // once per run: every later save would fail the same way
      State().SettingsSaveFailureShown = true;
      ShowError(text);
    }
    return false;
  }
  BackupIniFile();
  return true;
}

void BackupIniFile() {
  const FileBytes ini = readSettingsBytes(configPath(kIniName));
  if (ini.status != ReadStatus::Read) return;
  writeBackup(normalizedLines(ini.bytes));
}

void LoadSimIni() {
  const QString path = configPath(kSimIniName);
  if (!QFileInfo(path).isFile()) return;
  // An unreadable file gives the built-in values, as a missing section does.
  const QHash<QString, QString> v = readIniSection(readSettingsBytes(path).bytes, QStringLiteral("SIMPar"));
  FCFG defaults;
  SetConfigDefaults(defaults);
  const TZaradSim &d = defaults.ParZaradSim;
  TZaradSim &s = Settings.ParZaradSim;
  auto take = [&v](const char16_t *key, const QString &def) {
    return v.value(QString::fromUtf16(key).toLower(), def);
  };
  s.kJmenoIpAdresa = take(u"IpADDR", d.kJmenoIpAdresa);
  s.kJmenoTelCis = take(u"TelNum", d.kJmenoTelCis);
  s.kJmenoSimPIN = take(u"SimPIN", d.kJmenoSimPIN);
  s.kJmenoCS1 = take(u"CS1", d.kJmenoCS1);
  s.kJmenoTimeOut = take(u"TimeOut", d.kJmenoTimeOut);
  s.kJmenoDataLimit = take(u"DataLimit", d.kJmenoDataLimit);
  s.kJmenoHlasVyp = take(u"HlasVyp", d.kJmenoHlasVyp);
  s.kJmenoPocUcObdobi = take(u"PocObdobi", d.kJmenoPocUcObdobi);
  s.kJmenoStavSim = take(u"StavSIM", d.kJmenoStavSim);
  s.kJmenoUzivatel = take(u"JmenoUzivatel", d.kJmenoUzivatel);
  s.kJmenoIpGlobal = take(u"IpGlobalDNS", d.kJmenoIpGlobal);
  s.kJmenoIpLokal = take(u"IpLocalDNS", d.kJmenoIpLokal);
  s.kJmenoLogPing = take(u"LogPing", d.kJmenoLogPing);
  s.kJmenoCisSitePing = take(u"NetPing", d.kJmenoCisSitePing);
  s.kJmenoAPN = take(u"DefAPN", d.kJmenoAPN);
  s.kJmenoHostname = take(u"Hostname", d.kJmenoHostname);

  // Deleted only once the import is safely stored, so a failed save lets the
  // next start import it again.
  if (!SaveIniConfig()) return;
  if (!QFile::remove(path)) CoreLog(QStringLiteral("Could not delete %1").arg(path));
}

namespace {
// The reading of LoadIniConfig over the text of the settings file.
void loadIniText(const QByteArray &bytes) {
  ParseIniFile(Settings, bytes);
  LoadSimIni();
  const QString marker = configPath(kDeleteMeName);
  if (QFileInfo::exists(marker)) {
    if (!QFile::remove(marker)) CoreLog(QStringLiteral("Could not delete %1").arg(marker));
    Settings.kDatumAktu = 0;
  }
}
}  // namespace

void LoadIniConfig() {
  const QString path = configPath(kIniName);
  const FileBytes ini = readSettingsBytes(path);
  if (ini.status != ReadStatus::Read)
    CoreLog(QStringLiteral("Settings file not read: %1: %2").arg(path, ini.error));
  loadIniText(ini.bytes);
}

QString LastNetworkBeforeStart() {
  for (const QString &name : {kIniName, kBakName}) {
    const FileBytes file = readSettingsBytes(configPath(name));
    if (file.status != ReadStatus::Read || !hasKnownKey(file.bytes)) continue;
    auto config = std::make_unique<FCFG>();
    SetConfigDefaults(*config);
    ParseIniFile(*config, file.bytes);
    return config->AktuDbf;
  }
  return {};
}

void StartConfig() {
  const QString ini = configPath(kIniName);
  const QString bak = configPath(kBakName);
  // A killed save's temporary holds the settings, passwords included.
  for (const QString &file : {ini, bak}) RemoveLeftoverTemps(file);
  FileBytes iniRead = readSettingsBytes(ini);
  QStringList notes;  // what the user is told before anything is asked

  // A regular file that could not be read in full may still hold the user's
  // settings: it is set aside under a name of its own, never overwritten.
  if (iniRead.status == ReadStatus::TooLarge || iniRead.status == ReadStatus::Failed) {
    const QString aside = asideName(ini);
    if (::rename(QFile::encodeName(ini).constData(), QFile::encodeName(aside).constData()) == 0) {
      notes << TranslateText(QStringLiteral("The settings file ")) + quoted(kIniName) +
                   TranslateText(QStringLiteral(" could not be read (")) + iniRead.error +
                   TranslateText(QStringLiteral("). It was kept as ")) + quoted(QFileInfo(aside).fileName()) +
                   u'.';
    } else {
      State().SettingsFileKept = true;
      notes << TranslateText(QStringLiteral("The settings file ")) + quoted(kIniName) +
                   TranslateText(QStringLiteral(" could not be read (")) + iniRead.error +
                   TranslateText(
                       QStringLiteral("). It is kept as it is and the settings of this run are not saved."));
    }
  }
  const bool iniUsable = iniRead.status == ReadStatus::Read && hasKnownKey(iniRead.bytes);
  const bool iniExisted = iniRead.status != ReadStatus::Missing;
  const FileBytes bakRead = readSettingsBytes(bak);
  if (bakRead.status == ReadStatus::TooLarge || bakRead.status == ReadStatus::Failed) {
    // The same for the backup, which the next save would replace.
    const QString aside = asideName(bak);
    if (::rename(QFile::encodeName(bak).constData(), QFile::encodeName(aside).constData()) == 0)
      notes << TranslateText(QStringLiteral("The backup ")) + quoted(kBakName) +
                   TranslateText(QStringLiteral(" could not be read (")) + bakRead.error +
                   TranslateText(QStringLiteral("). It was kept as ")) + quoted(QFileInfo(aside).fileName()) +
                   u'.';
    else
      CoreLog(QStringLiteral("Settings backup %1 not read (%2) nor set aside").arg(bak, bakRead.error));
  }
  const bool bakUsable = bakRead.status == ReadStatus::Read && hasKnownKey(bakRead.bytes);

  QByteArray bytes;
  bool haveFile = iniUsable;
  if (iniUsable) {
    bytes = iniRead.bytes;
    if (bakUsable) {
      QStringList taken;
      bytes = completeFromBackup(iniRead.bytes, bakRead.bytes, &taken);
      if (!taken.isEmpty()) {
        CoreLog(QStringLiteral("Settings taken from %1: %2").arg(bak, taken.join(u' ')));
        notes << TranslateText(QStringLiteral("The settings file ")) + quoted(kIniName) +
                     TranslateText(QStringLiteral(
                         " was incomplete. The missing settings were taken from its backup ")) +
                     quoted(kBakName) + u'.';
      }
    }
  } else if (bakUsable) {
    // The backup becomes the settings file; a new backup is made at the next save.
    bytes = bakRead.bytes;
    haveFile = true;
    if (State().SettingsFileKept ||
        ::rename(QFile::encodeName(bak).constData(), QFile::encodeName(ini).constData()) != 0) {
      CoreLog(QStringLiteral("Settings read from %1 but not restored as %2").arg(bak, ini));
    }
    if (iniRead.status == ReadStatus::NotRegular || iniRead.status == ReadStatus::Read)
      notes << TranslateText(QStringLiteral("The settings file ")) + quoted(kIniName) +
                   TranslateText(iniRead.status == ReadStatus::NotRegular
                                     ? QStringLiteral(" is not a regular file.")
                                     : QStringLiteral(" holds no settings.")) +
                   u' ' + TranslateText(QStringLiteral("The settings were taken from its backup ")) +
                   quoted(kBakName) + u'.';
    else if (iniExisted)
      notes << TranslateText(QStringLiteral("The settings were taken from its backup ")) + quoted(kBakName) +
                   u'.';
  } else if (iniExisted || bakRead.status != ReadStatus::Missing) {
    notes << TranslateText(QStringLiteral("Neither the settings file ")) + quoted(kIniName) +
                 TranslateText(QStringLiteral(" nor its backup ")) + quoted(kBakName) +
                 TranslateText(QStringLiteral(" could be used. The settings were reset to their defaults."));
  }
  if (!notes.isEmpty()) report(notes.join(u'\n'));

  SetConfigDefaults();
  if (!haveFile && !QFileInfo(ini).isFile()) {
    // First start (or nothing left to read).
    if (Settings.ParObec.kTypSite == 100) Settings.ParObec.kTypSite = ChooseNetworkType();
    SaveIniConfig();
  } else {
    loadIniText(bytes);
    if (Settings.ParObec.kTypSite == 100) Settings.ParObec.kTypSite = ChooseNetworkType();
  }

  if (commandLinePortHook()) commandLinePortHook()();
}

}  // namespace core
