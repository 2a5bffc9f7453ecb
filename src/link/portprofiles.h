#pragma once
// Port profiles "ProfPort.cfg" beside the program: one line per profile,
// up to ten TAB-separated fields (name, type 0 COM / 1 UDP / 2 TCP, then the
// type's values), 8-bit text with CR LF. The dialog keeps the lines as text
// and works on them through these routines.

#include <QString>
#include <QStringList>

namespace qlink {

// The values of the port dialog's controls, as the profiles see them.
// List positions are -1 when nothing is selected.
struct TPortControls {
  int Type = -1;      // rTypPortu
  int Port = -1;      // cCisloCom: a position in the port list
  int Rate = -1;      // cRychlost
  int Bits = -1;      // cPocetBitu
  int StopBits = -1;  // cPocetStopbitu
  int Parity = -1;    // cParita
  bool AlwaysAccept = false;
  QString UdpIp;  // dotted text
  int UdpPort = 0;
  int UdpTimeout = 0;
  QString TcpIp;
  int TcpPort = 0;
};

// Item counts of the dialog's lists, so a loaded index can be checked.
struct TPortListSizes {
  int Port = 0, Rate = 10, Bits = 4, StopBits = 2, Parity = 3;
};

QString ProfileFileName();  // "ProfPort.cfg" in the program folder

// Lines of the file (missing file: none). False, with the reason and no
// lines, for a file that cannot be read whole: unreadable, or larger than a
// profile file can be; written over, its profiles would be lost.
bool LoadProfileFile(const QString &path, QStringList &lines, QString *error = nullptr);
constexpr qint64 ProfileFileCap = 1 << 20;
bool SaveProfileFile(const QString &path, const QStringList &lines);

// At most ten fields; missing ones are empty.
QStringList SplitProfileLine(const QString &line);
// A field as a number: 0 when empty or not a number.
int ProfileNumber(const QStringList &fields, int field);  // field counted from 1

QString BuildProfileLine(const QString &name, const TPortControls &c);
bool ProfileMatchesControls(const QStringList &fields, const TPortControls &c);
// Loads a profile into the controls; what a field cannot give stays.
void ShowProfile(const QStringList &fields, TPortControls &c, const TPortListSizes &sizes);
bool ProfileNameExists(const QStringList &lines, const QString &name);

}  // namespace qlink
