#include "maintenance/loaderprotocol.h"

#include <QFile>

#include "core/conversions.h"
#include "core/crcstep.h"
#include "core/obecunit.h"
#include "core/translate.h"

namespace maintenance {

namespace {

QByteArray head(quint8 sub) {
  QByteArray d;
  d.append(char(LoaderClass)).append(char(LoaderCode)).append(char(sub));
  return d;
}

void put32(QByteArray &d, quint32 v) {
  d.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

quint16 get16(const QByteArray &d, int i) { return quint16(quint8(d[i]) << 8 | quint8(d[i + 1])); }
quint32 get32(const QByteArray &d, int i) { return quint32(get16(d, i)) << 16 | get16(d, i + 2); }

using core::Tr;

// Fills address and date from the given places (the access word too when
// `heslo` is not negative and the answer holds it).
void decodeCommon(const QByteArray &d, int status, int addr, int date, int heslo, TLoaderAnswer &a) {
  a.Decoded = true;
  a.LdrTypZpravy = quint8(d[2]);
  a.Status = get16(d, status);
  a.AdresaA1 = get32(d, addr);
  if (date + 3 < d.size()) {
    a.DatumSW.Den = quint8(d[date]);
    a.DatumSW.Mes = quint8(d[date + 1]);
    a.DatumSW.Rok = get16(d, date + 2);
  }
  if (heslo >= 0 && heslo + 3 < d.size()) {
    a.HasHeslo = true;
    for (int i = 0; i < 4; ++i) a.Heslo[size_t(i)] = quint8(d[heslo + i]);
  }
}

bool shortLayout(quint8 type) { return type == 0x21 || type == 0x23; }

}  // namespace

QByteArray StatusRequestData() { return head(LdrStatus); }

QByteArray ModeRequestData(TDruhRezimu mode) { return head(LdrMode).append(char(mode == rLoader ? 1 : 0)); }

QByteArray EraseRequestData(const std::array<quint8, 4> &heslo) {
  return head(LdrErase).append(reinterpret_cast<const char *>(heslo.data()), 4);
}

QByteArray BlockRequestData(bool withStatus, quint32 address, const std::array<quint8, 4> &heslo,
                            const QByteArray &block) {
  QByteArray d = head(withStatus ? LdrBlockStatus : LdrBlock);
  put32(d, address);
  d.append(reinterpret_cast<const char *>(heslo.data()), 4);
  return d + block;
}

QByteArray EndRequestData(quint32 firstAddress, quint32 size, quint32 crc) {
  QByteArray d = head(LdrEnd);
  put32(d, firstAddress);
  put32(d, size);
  put32(d, crc);
  return d;
}

TStatusTexts StatusWordTexts(quint16 s) {
  static const char *const sector[] = {"Selectable size", "128", "256", "512"};
  static const char *const command[] = {"OK", "Invalid length", "Invalid check sum", "Invalid command"};
  static const char *const block[] = {"OK", "FLASH write error", "Invalid addr/pass.", "Invalid block len."};
  static const char *const phase[] = {"Standby", "Preparing", "in progress", "Reserved"};
  TStatusTexts t;
  const int len = (s >> 10) & 3;
  t.Sektor = len == 0 ? Tr(sector[0]) : QString::fromLatin1(sector[len]) + Tr(" bytes");
  t.Povel = Tr(command[(s >> 8) & 3]);
  t.Lad = BitLadOf(s) ? Tr("Error") : Tr("ok");
  t.Blok = Tr(block[BlokOf(s)]);
  t.Faze = Tr(phase[FazeOf(s)]);
  t.Heslo = (s >> 1) & 1 ? Tr("Error") : Tr("ok");
  t.Rezim = BitRezOf(s) ? Tr("Loader") : Tr("Main");
  return t;
}

TLoaderAnswer DecodeStatusAnswer(const QByteArray &d) {
  TLoaderAnswer a;
  if (d.size() < 12) return a;
  if (quint8(d[2]) == 0x21) {
    decodeCommon(d, 3, 5, 9, -1, a);
    a.TypStaniceLdr = a.Status >> 12;
  } else {
    decodeCommon(d, 5, 7, 11, -1, a);
    a.TypStaniceLdr = get16(d, 3);
  }
  a.HasType = true;
  return a;
}

TLoaderAnswer DecodeModeAnswer(const QByteArray &d) {
  TLoaderAnswer a;
  if (d.size() < 12) return a;
  if (shortLayout(quint8(d[2])))
    decodeCommon(d, 3, 5, 9, 13, a);
  else
    decodeCommon(d, 5, 7, 11, 15, a);
  return a;
}

QString FirmwareDateText(const TDatumSW &d) {
  auto two = [](quint8 v) {
    QString s = QString::number(v, 16).toUpper().rightJustified(2, u'0');
    return s.startsWith(u'0') ? s.mid(1) : s;
  };
  const QString text = (two(d.Den & 0x7F) + u'.' + two(d.Mes) + u'.' + core::WordToHex(d.Rok)).left(12);
  return text + core::FirmwareFlagText(d.Den);
}

TVyslDatum CompareFirmwareDate(const TDatumSW &station, const QDate &file) {
  const quint32 fileValue = quint32(file.year() * 10000 + file.month() * 100 + file.day());
  const quint32 stationValue = core::TextToCardinal(core::WordToHex(station.Rok)) * 10000 +
                               core::BcdToByte(station.Mes) * 100u + core::BcdToByte(station.Den & 0x7F);
  if (stationValue == fileValue) return Stejne;
  return stationValue > fileValue ? Nove : Stare;
}

quint32 LoaderCrc32(const QByteArray &bytes) {
  static const quint8 zeros[4] = {0, 0, 0, 0};
  const quint32 crc =
      core::Crc32Update(0, reinterpret_cast<const quint8 *>(bytes.constData()), size_t(bytes.size()));
  return core::Crc32Update(crc, zeros, 4);
}

bool FileCrc32(const QString &path, quint32 &crc, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  quint32 c = 0;
  for (;;) {
    const QByteArray chunk = f.read(1024);
    if (chunk.isEmpty() && f.error() != QFileDevice::NoError) {
      if (error) *error = f.errorString();
      return false;
    }
    c = core::Crc32Update(c, reinterpret_cast<const quint8 *>(chunk.constData()), size_t(chunk.size()));
    if (chunk.size() < 1024) break;
  }
  static const quint8 zeros[4] = {0, 0, 0, 0};
  crc = core::Crc32Update(c, zeros, 4);
  return true;
}

}  // namespace maintenance
