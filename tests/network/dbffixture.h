/*
 * Builds small dBase tables for tests by running external command-line tools, then edits or reads
 * single fields at byte level. A field list drives everything: it gives the creation arguments,
 * the order of values in each added record, and so the record layout. Construction must succeed
 * before records are added, and a record must exist before its bytes can be patched. The static
 * helpers need only a path or the file's bytes, so they also work on tables this class did not
 * make.
 */
#pragma once
// Old network tables made by shapelib's dbfcreate/dbfadd, with the binary
// fields written raw afterwards. The header is read here on its own, not by
// the program's reader.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

struct DbfFieldSpec {
  QByteArray name;
  int width;
  bool numeric = false;
};

// PARAM2 comes last, so leaving it out moves no other field. Changing parcomWidth shifts every
// field from PARCOM2 on and alters the record length.
inline QList<DbfFieldSpec> CurrentLayoutSpec(bool withParam2 = true, int parcomWidth = 254) {
  QList<DbfFieldSpec> f = {{"UNI_ADR", 8},
                           {"NAZEV", 30},
                           {"ZKRATKA", 7},
                           {"ADR1", 12},
                           {"ADR2", 12},
                           {"ADR3", 12},
                           {"ADR4", 12},
                           {"ADR5", 12},
                           {"ADR6", 12},
                           {"ADR7", 12},
                           {"ADR8", 12},
                           {"ADR9", 12},
                           {"KABSPOJE", 3},
                           {"KMITOCET", 10},
                           {"POLOHA_VD", 9},
                           {"POLOHA_SS", 9},
                           {"NADM_VYSKA", 4},
                           {"TYP_ANTENY", 10},
                           {"VYS_ANTENY", 2},
                           {"SMER_ANTEN", 7},
                           {"DATUM", 8},
                           {"PARAM_ANO", 1},
                           {"PARAM", 254},
                           {"PARCOM1", parcomWidth},
                           {"PARCOM2", parcomWidth},
                           {"PARCOM3", parcomWidth},
                           {"PARCIO", 128},
                           {"SMERTAB", 254},
                           {"RETRTAB", 254},
                           {"POSUN", 9},
                           {"POZNAMKA", 30},
                           {"ID", 8, true}};
  if (withParam2) f.append({"PARAM2", 254});
  return f;
}

// A frame of the old binary fields: 0xAA, n, data, check byte.
inline QByteArray OldFrame(const QByteArray &data) {
  QByteArray f;
  f += char(0xAA);
  // The count takes one byte, so data may hold at most 255 bytes.
  f += char(data.size());
  f += data;
  quint8 sum = 0;
  for (char c : f) sum = quint8(sum + quint8(c));
  // Makes all bytes of the frame add up to 0 modulo 256. For data 01 02 the sum is AA+02+01+02 =
  // AF, so the check byte is 51.
  f += char(quint8(0 - sum));
  return f;
}

class DbfFixture {
 public:
  DbfFixture(const QString &path, const QList<DbfFieldSpec> &fields) : path_(path), fields_(fields) {
    QStringList args{path};
    for (const DbfFieldSpec &f : fields)
      args << (f.numeric ? QStringLiteral("-n") : QStringLiteral("-s")) << QString::fromLatin1(f.name)
           << QString::number(f.width) << (f.numeric ? QStringList{QStringLiteral("0")} : QStringList{});
    // A tool that is missing or crashes gives a negative result, so ok() is false then too.
    ok_ = QProcess::execute(QStringLiteral("dbfcreate"), args) == 0;
    // dbfcreate names its file "<base>.dbf" whatever extension it is given.
    const QFileInfo fi(path);
    const QString made = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".dbf"));
    if (ok_ && made != path) {
      // QFile::rename does not overwrite, so an older file at path has to go first.
      QFile::remove(path);
      ok_ = QFile::rename(made, path);
    }
  }
  bool ok() const { return ok_; }

  // Adds a record: named values, every other field blank.
  bool Add(const QMap<QByteArray, QByteArray> &values) {
    QStringList args{path_};
    // dbfadd, too, opens "<base>.dbf": it is given the file under that name.
    const QFileInfo fi(path_);
    const QString tmp = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".dbf"));
    const bool renamed = tmp != path_;
    // From here until the rename back, the table is not at path_. The rename fails if a file
    // already has the temporary name.
    if (renamed && !QFile::rename(path_, tmp)) return false;
    args[0] = tmp;
    // Values are passed by position, so they follow fields_ and not the map's order. A key that
    // matches no field name exactly is ignored.
    for (const DbfFieldSpec &f : fields_)
      args << QString::fromLatin1(values.value(f.name, f.numeric ? QByteArray("0") : QByteArray()));
    // The result is kept, not returned at once, so that the table gets its own name back even when
    // dbfadd fails.
    const bool ok = QProcess::execute(QStringLiteral("dbfadd"), args) == 0;
    if (renamed && !QFile::rename(tmp, path_)) return false;
    return ok;
  }

  // Writes bytes at the start of a field of a record, the rest of the field
  // filled with fill.
  bool PatchRaw(int record, const QByteArray &field, const QByteArray &bytes, char fill = '\0') {
    QFile f(path_);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray all = f.readAll();
    int at = 0, width = 0;
    if (!Locate(all, record, field, at, width)) return false;
    // Longer input is cut to the field and shorter input is padded: 5 bytes in a field of 12 get 7
    // fill bytes. The file's size therefore never changes.
    QByteArray v = bytes.left(width);
    v.append(QByteArray(width - v.size(), fill));
    all.replace(at, width, v);
    // readAll left the position at the end, where the write would append a second copy.
    f.seek(0);
    return f.write(all) == all.size();
  }

  // Records count from 0. If the field is not found, at and width keep their values; if it would
  // run past the end of the data, they are set but the result is false.
  static bool Locate(const QByteArray &all, int record, const QByteArray &field, int &at, int &width) {
    if (all.size() < 32) return false;
    const auto le16 = [&](int i) { return int(quint8(all[i])) | int(quint8(all[i + 1])) << 8; };
    const int header = le16(8), recLen = le16(10);
    // Each record starts with a one-byte deletion mark. In the current layout ADR1 thus lies at
    // 1+8+30+7 = 46.
    int offset = 1;
    for (int d = 32; d + 32 <= header && all[d] != '\x0D'; d += 32) {
      const QByteArray name = all.mid(d, 11).split('\0').first();
      const int w = quint8(all[d + 16]);
      if (name.compare(field, Qt::CaseInsensitive) == 0) {
        at = header + record * recLen + offset;
        width = w;
        return at + w <= all.size();
      }
      offset += w;
    }
    return false;
  }

  // Gives a field another type letter, as a table whose field was made
  // with that type has it (dbfcreate makes only character and number fields).
  static bool SetType(const QString &path, const QByteArray &field, char type) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray all = f.readAll();
    // A file too short for a header counts as length 0, so the loop is skipped and the result is
    // false.
    const int header = all.size() < 32 ? 0 : int(quint8(all[8])) | int(quint8(all[9])) << 8;
    for (int d = 32; d + 32 <= header && all[d] != '\x0D'; d += 32) {
      if (all.mid(d, 11).split('\0').first().compare(field, Qt::CaseInsensitive) != 0) continue;
      // Only the type byte of the descriptor changes; widths, offsets and record data stay as they
      // were.
      all[d + 11] = type;
      f.seek(0);
      return f.write(all) == all.size();
    }
    return false;
  }

  // Returns the full field width, padding included. An empty result means the file, field or
  // record could not be read.
  static QByteArray ReadRaw(const QString &path, int record, const QByteArray &field) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    int at = 0, width = 0;
    return Locate(all, record, field, at, width) ? all.mid(at, width) : QByteArray();
  }

  static QStringList FieldNames(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    const int header = int(quint8(all[8])) | int(quint8(all[9])) << 8;
    QStringList out;
    for (int d = 32; d + 32 <= header && all[d] != '\x0D'; d += 32)
      out << QString::fromLatin1(all.mid(d, 11).split('\0').first());
    return out;
  }

 private:
  QString path_;
  // Must keep the order of the fields in the file, since Add relies on it.
  QList<DbfFieldSpec> fields_;
  bool ok_ = false;
};

}  // namespace testsupport
