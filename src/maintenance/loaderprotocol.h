#pragma once
// The messages the firmware upload exchanges with a station's loader
// (class 1, code 0x0A): the request data of the five requests, the decoding
// of the status and mode answers, the status word's texts, the firmware
// date and the CRC-32 that ends an upload. Pure functions; the upload
// thread (loadthread.h) sends and waits.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>

namespace maintenance {

constexpr quint8 LoaderClass = 1;
constexpr quint8 LoaderCode = 0x0A;

// Sub-commands.
constexpr quint8 LdrStatus = 0xA0;
constexpr quint8 LdrMode = 0xA2;
constexpr quint8 LdrErase = 0xA8;
constexpr quint8 LdrBlock = 0x24;        // no status answer
constexpr quint8 LdrBlockStatus = 0xA4;  // answered with the status
constexpr quint8 LdrEnd = 0xA6;

enum TDruhRezimu : quint8 { rMain = 0, rLoader = 1 };
enum TVyslDatum : quint8 { Stare, Stejne, Nove };
enum TVystupStejneDatum : quint8 { Zrusit = 0, OdZacatku = 1, PouzeKontrola = 2 };

QByteArray StatusRequestData();
QByteArray ModeRequestData(TDruhRezimu mode);
QByteArray EraseRequestData(const std::array<quint8, 4> &heslo);
QByteArray BlockRequestData(bool withStatus, quint32 address, const std::array<quint8, 4> &heslo,
                            const QByteArray &block);
QByteArray EndRequestData(quint32 firstAddress, quint32 size, quint32 crc);

struct TDatumSW {
  quint8 Den = 0;   // BCD in bits 6-0, bit 7 a flag
  quint8 Mes = 0;   // BCD
  quint16 Rok = 0;  // four BCD digits
};

// The seven texts of a status word, in the order of the window's fields
// Sector, command, Upl, Block, Phase, Password, Mode.
struct TStatusTexts {
  QString Sektor, Povel, Lad, Blok, Faze, Heslo, Rezim;
};
TStatusTexts StatusWordTexts(quint16 status);

// What an answer carries. `Decoded` is false for answers under 12 bytes,
// which are accepted but change nothing.
struct TLoaderAnswer {
  bool Decoded = false;
  quint8 LdrTypZpravy = 0;
  quint16 Status = 0;
  bool HasType = false;  // TypStaniceLdr is set (status answers)
  quint16 TypStaniceLdr = 0;
  quint32 AdresaA1 = 0;
  TDatumSW DatumSW;
  bool HasHeslo = false;
  std::array<quint8, 4> Heslo{};
};
// `data` is the answer's data from the class byte on.
TLoaderAnswer DecodeStatusAnswer(const QByteArray &data);
TLoaderAnswer DecodeModeAnswer(const QByteArray &data);

// Flags of a status word.
inline quint8 BitLadOf(quint16 s) { return quint8((s >> 6) & 1); }
inline quint8 BlokOf(quint16 s) { return quint8((s >> 4) & 3); }
inline quint8 FazeOf(quint16 s) { return quint8((s >> 2) & 3); }
inline quint8 BitRezOf(quint16 s) { return quint8(s & 1); }

// "5.12.2016(u)".
QString FirmwareDateText(const TDatumSW &d);
// The station's firmware date against the image file's modification date.
TVyslDatum CompareFirmwareDate(const TDatumSW &station, const QDate &file);

// CRC-32 (0x04C11DB7, from 0, not reflected, four zero bytes after) of
// the bytes; "123456789" gives 0x89A1897F.
quint32 LoaderCrc32(const QByteArray &bytes);
// The same over a file, read in chunks; False when it cannot be read.
bool FileCrc32(const QString &path, quint32 &crc, QString *error = nullptr);

}  // namespace maintenance
