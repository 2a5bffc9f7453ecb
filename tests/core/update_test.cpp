// Update description files, decisions and archives.
#include "core/update.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/httpthread.h"
#include "core/updatearchive.h"
#include "core/versionfile.h"
#include "support/httpserver.h"
#include "support/testutil.h"

using namespace core;
using testsupport::WriteFile;

namespace {

// Splits at line feeds only and keeps empty lines, so text that ends in a line feed yields an
// empty last line.
QStringList Lines(const char *text) { return QString::fromUtf8(text).split(u'\n'); }

// Runs Info-ZIP's zip in Dir with the arguments.
void Zip(const QString &dir, const QStringList &args) {
  QProcess p;
  p.setWorkingDirectory(dir);
  p.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q")} + args);
  // A failed ASSERT leaves this helper only, not the test that called it. The wait also fails when
  // zip cannot be started.
  ASSERT_TRUE(p.waitForFinished(10000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// One page serves both editions, whose keys differ by the _E suffix. The firmware list is the one
// under the heading paragraph: the entry after its closing tag must not be read, and its three
// entries cover a decimal code, a hexadecimal one and a text without a blank.
const char kVersionPage[] =
    "<html><dl>\n"
    "<dt>TAVRIMAKT</dt>\n<dd>2.1.0.5</dd>\n"
    "<dt>TAVRIMMIN</dt>\n<dd>2.0</dd>\n"
    "<dt>TAVRIMAKT_E</dt>\n<dd>2.2.0.0</dd>\n"
    "<dt>TAVRIMMIN_E</dt>\n<dd>1.9</dd>\n"
    "<dt>PAR</dt>\n<dd>57</dd>\n"
    "<dt>SHA256 instal_e.zip</dt>\n<dd>ABCDEF</dd>\n"
    "</dl>\n"
    "<p>Aktualni verze firmware</p>\n"
    "<dl>\n"
    "<dt>12 RF modem</dt>\n<dd>FW 3.41</dd>\n"
    "<dt>x20 router</dt>\n<dd>FW 1.02</dd>\n"
    "<dt>7</dt>\n<dd>no blank</dd>\n"
    "</dl>\n"
    "<dt>99 after</dt>\n<dd>ignored</dd>\n";

}  // namespace

TEST(Update, VersionToIntWeighsFourDecimalParts) {
  const struct {
    const char *text;
    quint32 value;
  } cases[] = {
      {"1.2.3.4", 0x01020304u},
      {"2.0", 0x02000000u},
      {"1.x.3", 0x01000300u},
      {"1.0.3", 0x01000300u},
      {"", 0u},
      {"1.2.3.4.5", 0x01020304u},
  };
  for (const auto &c : cases) EXPECT_EQ(VersionToInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Update, VersionPageGivesVersionsChecksumsAndFirmwareListPerEdition) {
  QList<TFirmwareVersion> fw;
  const TVersionInfo cz = ParseVersionLines(Lines(kVersionPage), QString(), &fw);
  EXPECT_TRUE(cz.Valid);
  EXPECT_EQ(cz.Latest, VersionToInt(QStringLiteral("2.1.0.5")));
  EXPECT_EQ(cz.Minimum, 0x02000000u);
  EXPECT_EQ(cz.ParVersion, 57);
  // The page lists instal_e.zip with ABCDEF: the name is found whatever its case, and the sum
  // comes back in lower case.
  EXPECT_EQ(cz.Sha256For(QStringLiteral("INSTAL_E.ZIP")), QStringLiteral("abcdef"));
  EXPECT_TRUE(cz.Sha256For(QStringLiteral("instal.zip")).isEmpty());
  // The leading x marks a hexadecimal code, so "x20" is 0x20 and not 20. An entry without a blank
  // after its number gets code 0, here instead of 7.
  const QList<TFirmwareVersion> expected = {
      {12, QStringLiteral("FW 3.41")}, {0x20, QStringLiteral("FW 1.02")}, {0, QStringLiteral("no blank")}};
  EXPECT_EQ(fw, expected);

  const TVersionInfo en = ParseVersionLines(Lines(kVersionPage), QStringLiteral("_E"));
  EXPECT_EQ(en.Latest, 0x02020000u);
  EXPECT_EQ(en.Minimum, 0x01090000u);

  // Without the PAR key the page is not valid.
  EXPECT_FALSE(ParseVersionLines(Lines("<dt>TAVRIMAKT</dt>\n<dd>1.0</dd>\n<dt>TAVRIMMIN</dt>\n<dd>1.0</dd>"),
                                 QString())
                   .Valid);
}

TEST(Update, ChecksumLinesOnOneOrTwoLinesAndOnlyFullValuesMatch) {
  // Sixteen digits four times make 64, the length of a SHA-256 value in hexadecimal.
  const QString sum = QStringLiteral("0123456789abcdef").repeated(4);
  // Four situations in one page: a value on the line of its name, in upper case with blanks around
  // it; an empty value followed by a filled one for the same name; an empty value alone; and a
  // name with no value line after it.
  const QString page = QStringLiteral(
                           "<dt>SHA256 KestunPar.zip</dt><dd> %1 </dd>\n"
                           "<dt>SHA256 instal.zip</dt><dd></dd>\n"
                           "<dt>SHA256 instal.zip</dt>\n<dd>%2</dd>\n"
                           "<dt>SHA256 instal_e.zip</dt>\n<dd></dd>\n"
                           "<dt>SHA256 instal_e.zip</dt>\n")
                           .arg(sum.toUpper(), sum);
  const TVersionInfo info = ParseVersionLines(page.split(u'\n'), QString());
  EXPECT_EQ(info.Sha256For(QStringLiteral("kestunpar.zip")), sum);  // on one line
  EXPECT_EQ(info.Sha256For(QStringLiteral("instal.zip")), sum);     // the empty entry skipped
  EXPECT_TRUE(info.Sha256For(QStringLiteral("instal_e.zip")).isEmpty());

  struct Case {
    QString listed;
    bool matches;
  } cases[] = {
      {sum, true},         {sum.toUpper(), true}, {sum.left(63), false}, {sum.left(63) + u'g', false},
      {sum + u'0', false}, {QString(), false},
  };
  // A listed value matches in either case but must have exactly 64 hexadecimal digits: 63, 65 or a
  // "g" among them fail, as does an empty one.
  for (const Case &c : cases) EXPECT_EQ(Sha256Matches(c.listed, sum), c.matches) << c.listed.toStdString();
  // Two empty texts are equal, yet a missing checksum must not pass as a match.
  EXPECT_FALSE(Sha256Matches(QString(), QString()));
}

TEST(Update, MissingVersionFileIsNotValidAndKeepsTheFirmwareList) {
  // The list is global, so a recognisable entry is put in first; it would be gone if a failed read
  // cleared the list.
  FirmwareVersions = {{1, QStringLiteral("kept")}};
  EXPECT_FALSE(ParseVersionFile(true, QStringLiteral("/nonexistent/version.htm")).Valid);
  EXPECT_EQ(FirmwareVersions.size(), 1);
}

TEST(Update, FirmwareHistoryEntriesElementsAndNotes) {
  const char history[] =
      "<p>Aktualni verze firmware</p>\n"
      "<dl>\n"
      "<dt>5 modem</dt>\n"
      "<dd>FW 1.0<p>A=1; B = 'x;y' ; LISTERRPROT=(0x1A:3, 12:5);</p></dd>\n"
      "<dd>FW\n  1.1  \n</dd>\n"
      "<dd></dd>\n"
      "<dd>adtb <dd>FW 9</dd>\n"  // "dt" inside a word: a new entry
      "<dt>6 other</dt>\n"
      "<dd>FW 2.0<p>bad pair; LISTERRPROT=(1:1);</p></dd>\n";
  const QList<TFwHistoryEntry> h = ParseFwHistoryLines(Lines(history));
  // The text has two dt elements but gives three entries, because the letters "dt" inside "adtb"
  // open one of their own. That entry, h[1], stays without elements.
  ASSERT_EQ(h.size(), 3);
  EXPECT_EQ(h[0].Kod, 5);
  ASSERT_EQ(h[0].Par.size(), 3);
  EXPECT_EQ(h[0].Par[0].FW, QStringLiteral("FW 1.0"));
  // The weights come from the LISTERRPROT list in the note, as code and weight pairs: 0x1A:3
  // becomes {26, 3} and 12:5 becomes {12, 5}.
  EXPECT_EQ(h[0].Par[0].SezProt, (QList<TProtWeight>{{0x1A, 3}, {12, 5}}));
  // The element spans several lines; the line break and the blanks around it shrink to a single
  // blank.
  EXPECT_EQ(h[0].Par[1].FW, QStringLiteral("FW 1.1"));
  // An empty dd still counts as an element, with an empty text.
  EXPECT_EQ(h[0].Par[2].FW, QString());
  EXPECT_TRUE(h[1].Par.isEmpty());
  EXPECT_EQ(h[2].Kod, 6);
  EXPECT_TRUE(h[2].Par[0].SezProt.isEmpty());  // parsing stopped at the malformed pair

  QList<TProtWeight> prot;
  const auto pairs =
      ParseFwNotes(QStringLiteral("A=1; B='x;y'; listerrprot=(0x10:2,0b11:1,1FH:4,2.6:9); last=no"), prot);
  ASSERT_EQ(pairs.size(), 3);
  // A semicolon between quotes belongs to the value and does not end the pair, and the quotes
  // themselves are removed.
  EXPECT_EQ(pairs[1].second, QStringLiteral("x;y"));
  // The key is recognised in lower case too, and codes come in several notations: 0x10 is 16, 0b11
  // is 3, 1FH is 31, and 2.6 is rounded to 3. The order of the list is kept.
  EXPECT_EQ(prot, (QList<TProtWeight>{{0x10, 2}, {3, 1}, {0x1F, 4}, {3, 9}}));
}

TEST(Update, HeadSizeTakesTheLastMatchingLine) {
  EXPECT_EQ(HeadResponseSize({QStringLiteral("HTTP/1.1 200 OK"), QStringLiteral("Content-Length: 1234")}),
            1234u);
  // For a partial answer the length covers just the piece sent, here 10 bytes. The total stands
  // after the slash of the range line, so 5000 is the size wanted.
  EXPECT_EQ(HeadResponseSize(
                {QStringLiteral("Content-Length: 10"), QStringLiteral("Content-Range: bytes 0-9/5000")}),
            5000u);
  // Without a matching line the size is 0.
  EXPECT_EQ(HeadResponseSize({QStringLiteral("Server: x")}), 0u);
}

TEST(Update, DecisionOffersNewerFilesUnlessTheServerMinimumIsAboveItsLatest) {
  TVersionInfo server;
  server.Valid = true;
  server.Latest = VersionToInt(QStringLiteral("1.0"));
  server.Minimum = VersionToInt(QStringLiteral("1.0"));
  server.ParVersion = 5;
  TVersionInfo local;  // missing: counts as 0
  // The program is at 1.0 like the server, so nothing newer is offered for it. The parameter
  // version 5 is compared with 0 for the missing local file and is therefore newer.
  TUpdateDecision d = DecideUpdate(server, local, VersionToInt(QStringLiteral("1.0")));
  EXPECT_FALSE(d.NovejsiVerzeTavrimu);
  EXPECT_TRUE(d.NovejsiVerzeParu);

  local.Valid = true;
  local.ParVersion = 5;
  EXPECT_FALSE(DecideUpdate(server, local, 0x01000000u).NovejsiVerzeParu);

  server.Minimum = VersionToInt(QStringLiteral("1.1"));
  local.ParVersion = 1;
  // The minimum 1.1 is now above the latest version 1.0. Program version 0.9 is still offered the
  // update to 1.0, but the parameter file is held back although 5 is newer than 1.
  d = DecideUpdate(server, local, 0x00090000u);
  EXPECT_TRUE(d.NovejsiVerzeTavrimu);
  EXPECT_FALSE(d.NovejsiVerzeParu);
}

TEST(Update, UrlAndEditionNames) {
  // The folder "files" is put between the base address and the file name, so the servers in the
  // tests below keep their pages in a folder of that name.
  EXPECT_EQ(UpdateUrl(QStringLiteral("https://example.org/"), QStringLiteral("version.htm")),
            QStringLiteral("https://example.org/files/version.htm"));
  // Without a base address there is no URL at all, rather than a relative one.
  EXPECT_TRUE(UpdateUrl(QString(), QStringLiteral("a")).isEmpty());
  // The test program has no dictionary beside it: the English edition.
  EXPECT_TRUE(EnglishUi());
  EXPECT_EQ(EditionSuffix(), QStringLiteral("_E"));
  EXPECT_EQ(GetInstallerName(), QStringLiteral("instal_e.zip"));
}

TEST(Update, ArchivesUnpackInsideTheirFolderOnly) {
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("src"));
  QDir().mkpath(src + QStringLiteral("/sub"));
  WriteFile(src + QStringLiteral("/ListMod.PAR"), "modules\r\n");
  WriteFile(src + QStringLiteral("/sub/Lang.par"), "lang\r\n");
  Zip(src, {QStringLiteral("../good.zip"), QStringLiteral("ListMod.PAR"), QStringLiteral("sub/Lang.par")});
  // Needs good.zip from the call before, which it packs under a name that leads out of the target
  // folder. ListMod.PAR comes first on purpose: unpacking entry by entry would have written it
  // before the bad name was reached.
  Zip(src, {QStringLiteral("../evil.zip"), QStringLiteral("ListMod.PAR"), QStringLiteral("../good.zip")});

  const QString out = dir.filePath(QStringLiteral("out"));
  QDir().mkpath(out);
  // An older file of the same name is already there, to show that unpacking replaces it.
  WriteFile(out + QStringLiteral("/ListMod.PAR"), "old");
  EXPECT_EQ(ArchiveFirstEntry(dir.filePath(QStringLiteral("good.zip"))), QStringLiteral("ListMod.PAR"));
  QString error;
  ASSERT_TRUE(ExtractArchive(dir.filePath(QStringLiteral("good.zip")), out, &error)) << error.toStdString();
  QFile f(out + QStringLiteral("/sub/Lang.par"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("lang\r\n"));
  QFile m(out + QStringLiteral("/ListMod.PAR"));
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  EXPECT_EQ(m.readAll(), QByteArray("modules\r\n"));  // overwritten

  // "../good.zip" is refused before anything is written.
  const QString out2 = dir.filePath(QStringLiteral("out2"));
  EXPECT_FALSE(ExtractArchive(dir.filePath(QStringLiteral("evil.zip")), out2, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("../good.zip")));
  // The harmless first entry was not written either, so the names are checked before the first
  // file is made.
  EXPECT_FALSE(QFile::exists(out2 + QStringLiteral("/ListMod.PAR")));

  // Refused are an absolute path, a path that climbs above its start, a backslash, a colon as in a
  // drive name, and an empty name.
  for (const char *bad : {"/etc/x", "a/../../x", "..\\x", "C:x", ""})
    EXPECT_FALSE(SafeArchiveEntryName(QString::fromUtf8(bad))) << bad;
  // Two dots within a longer name are no step to the parent folder.
  EXPECT_TRUE(SafeArchiveEntryName(QStringLiteral("a/b..c/d")));

  // The source here is a plain text file, not an archive: unpacking reports failure, and asking a
  // missing archive for its first entry gives an empty name.
  EXPECT_FALSE(ExtractArchive(dir.filePath(QStringLiteral("src/ListMod.PAR")), out2, &error));
  EXPECT_TRUE(ArchiveFirstEntry(dir.filePath(QStringLiteral("missing.zip"))).isEmpty());
}

TEST(Update, AGetWithoutAnAnswerEndsAtItsTimeOutWithoutAFile) {
  QTcpServer silent;  // accepts connections and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  THttpSettings s;
  s.BaseAddress = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
  s.GetTimeoutSeconds = 1;
  QTemporaryDir dir;
  THTTPThread thread(s);
  thread.start();
  for (const char *file : {"version.htm", "KestunPar.zip"}) {
    SCOPED_TRACE(file);
    const QString name = QString::fromLatin1(file);
    // A value that the request must overwrite: without it, the 0 expected below could be left over
    // from an earlier test.
    UpdateResultCode = 77;
    thread.RequestGet(name, dir.path(), name);
    // Waiting for Idle works only if RequestGet has already left that state when it returns;
    // otherwise the wait would end at once. The 60 seconds merely bound a hanging test, the
    // request itself has one second.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return thread.StavHTTP == THTTPThread::Idle; }, 60000));
    EXPECT_EQ(UpdateResultCode, 0);
    EXPECT_FALSE(thread.LastError().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(name)));
    EXPECT_FALSE(UpdateDownloadRunning);
  }
}

TEST(Update, HttpsChecksTheServerCertificate) {
  // A local HTTPS server with a self-signed certificate: the download is
  // refused, as it would be for a server pretending to be the update server.
  QTemporaryDir dir;
  const QString key = dir.filePath(QStringLiteral("key.pem")),
                cert = dir.filePath(QStringLiteral("cert.pem"));
  QProcess openssl;
  // The option -nodes leaves the key without a passphrase, so the server can load it unattended.
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                 QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"), QStringLiteral("1"),
                 QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
  ASSERT_TRUE(openssl.waitForFinished(30000));
  ASSERT_EQ(openssl.exitCode(), 0);
  QDir().mkpath(dir.filePath(QStringLiteral("files")));
  // The page exists and is served, so that only the certificate can be the reason why no file
  // arrives.
  WriteFile(dir.filePath(QStringLiteral("files/version.htm")), "<dt>PAR</dt>\n<dd>1</dd>\n");
  testsupport::LocalHttpServer server;
  const int port = server.Start(dir.path(), cert, key);
  ASSERT_GT(port, 0) << server.Output().toStdString();

  THttpSettings s;
  s.BaseAddress = QStringLiteral("https://127.0.0.1:%1").arg(port);
  s.GetTimeoutSeconds = 10;
  THTTPThread thread(s);
  thread.start();
  const QString target = dir.filePath(QStringLiteral("got.htm"));
  thread.RequestGet(QStringLiteral("version.htm"), dir.path(), QStringLiteral("got.htm"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return thread.StavHTTP == THTTPThread::Idle; }, 60000));
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_EQ(UpdateResultCode, 0);
  // The message is checked as well, since a refused connection or a time-out would also leave no
  // file and the result 0.
  EXPECT_TRUE(thread.LastError().contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
      << thread.LastError().toStdString();
}

TEST(Update, OnlyHttpAndHttpsAddressesAreFetched) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("files")));
  // The file lies exactly where the file address would lead, so a missing result cannot be
  // explained by a wrong path.
  WriteFile(dir.filePath(QStringLiteral("files/version.htm")), "local");
  THttpSettings s;
  s.BaseAddress = QStringLiteral("file://") + dir.path();
  THTTPThread thread(s);
  thread.start();
  thread.RequestGet(QStringLiteral("version.htm"), dir.path(), QStringLiteral("got.htm"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return thread.StavHTTP == THTTPThread::Idle; }));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("got.htm"))));
  EXPECT_FALSE(thread.LastError().isEmpty());
}

// The update page is a few KB; one past its limit, from the server or saved,
// is refused and never read whole into memory.
TEST(Update, AVersionPageOverItsLimitIsRefusedDownloadedOrSaved) {
  // A valid page padded with lines to Size bytes.
  auto page = [](qint64 size) {
    // These lines alone make the page valid, and they come first, so the size is what decides
    // between the cases. The keys are those of the English edition, which the test program runs
    // as.
    QByteArray p =
        "<dt>TAVRIMAKT_E</dt>\n<dd>2.2</dd>\n<dt>TAVRIMMIN_E</dt>\n<dd>2.0</dd>\n<dt>PAR</dt>\n<dd>5</dd>\n";
    const QByteArray filler(63, 'x');
    while (p.size() + 64 <= size) p += filler + '\n';
    // Full lines are 64 bytes, and line feeds fill the rest. For a size of 200, the 92 bytes of
    // the head grow to 156 with one filler line, and 44 line feeds follow.
    return p + QByteArray(size - p.size(), '\n');
  };
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("files")));
  testsupport::LocalHttpServer server;
  const int port = server.Start(dir.path());
  ASSERT_GT(port, 0) << server.Output().toStdString();
  THttpSettings s;
  s.BaseAddress = QStringLiteral("http://127.0.0.1:%1").arg(port);
  // Long enough for the largest page, so that a refusal comes from the size and not from the time.
  s.GetTimeoutSeconds = 120;
  THTTPThread thread(s);
  thread.start();

  const struct {
    const char *what;
    qint64 size;
    bool taken;
  } cases[] = {
      {"at the limit", VersionPageMaxBytes, true},
      {"one byte over", VersionPageMaxBytes + 1, false},
      {"far over", 16 * VersionPageMaxBytes, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray body = page(c.size);
    ASSERT_EQ(body.size(), c.size);
    WriteFile(dir.filePath(QStringLiteral("files/version.htm")), body);
    const QString saved = dir.filePath(QStringLiteral("saved.htm"));
    // Each case saves under the same name. A file left by the case before would look like a
    // successful download.
    QFile::remove(saved);
    // The counter is global and would otherwise carry the bytes of earlier downloads into the
    // check below.
    HttpReceivedBytes = 0;
    thread.RequestGet(QStringLiteral("version.htm"), dir.path(), QStringLiteral("saved.htm"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return thread.StavHTTP == THTTPThread::Idle; }, 120000));
    EXPECT_EQ(QFile::exists(saved), c.taken);
    EXPECT_EQ(thread.LastError().isEmpty(), c.taken) << thread.LastError().toStdString();
    if (c.taken) {
      // The page ends in a line feed, so its line feeds and its lines are equal in number.
      EXPECT_EQ(thread.ListVersion().size(), body.count('\n'));
      EXPECT_TRUE(ParseVersionFile(false, saved).Valid);
      continue;
    }
    EXPECT_TRUE(thread.LastError().contains(QStringLiteral("larger than 1 MiB")))
        << thread.LastError().toStdString();
    // Receiving stopped at the limit, not at the end of the page.
    EXPECT_LT(HttpReceivedBytes, 2 * VersionPageMaxBytes);
    // The same page saved by other means is not read either.
    WriteFile(saved, body);
    // An entry to lose: refusing the page must leave the global list as it was.
    FirmwareVersions = {{1, QStringLiteral("kept")}};
    EXPECT_FALSE(ParseVersionFile(true, saved).Valid);
    EXPECT_EQ(FirmwareVersions.size(), 1);
  }
  // Leaves no entry behind for tests that run later in the same process.
  FirmwareVersions.clear();
}

// A download that keeps arriving runs as long as it needs: on a slow link
// the installation archive takes minutes. Only a stalled one ends, at the
// time-out; the version page keeps a limit on its whole time.
TEST(Update, ADownloadThatKeepsArrivingOutlastsTheTimeOut) {
  // Sends 8 bytes in four pairs, 0.7 seconds apart. The last pair leaves after about 2.1 seconds,
  // beyond the time-out of one second, while no single pause reaches it. Port 0 lets the system
  // choose a free port, which the script prints for the test to read.
  static const char *const script =
      "import http.server, socketserver, time\n"
      "class H(http.server.BaseHTTPRequestHandler):\n"
      "    def do_GET(self):\n"
      "        self.send_response(200)\n"
      "        self.send_header('Content-Length', '8')\n"
      "        self.end_headers()\n"
      "        for _ in range(4):\n"
      "            self.wfile.write(b'zz'); self.wfile.flush(); time.sleep(0.7)\n"
      "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)\n"
      "print('port', s.server_address[1], flush=True)\n"
      "s.serve_forever()\n";
  QProcess server;
  server.start(QStringLiteral("python3"),
               {QStringLiteral("-u"), QStringLiteral("-c"), QString::fromLatin1(script)});
  QByteArray out;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        // Output can arrive in pieces, so it is collected until the line is complete; half a line
        // could give a wrong port.
        out += server.readAllStandardOutput();
        return out.contains('\n');
      },
      60000));
  // From "port 54321" the part after the first blank is taken, giving 54321.
  const int port = QString::fromLatin1(out).section(u' ', 1).trimmed().toInt();
  THttpSettings s;
  s.BaseAddress = QStringLiteral("http://127.0.0.1:%1").arg(port);
  s.GetTimeoutSeconds = 1;
  QTemporaryDir dir;
  THTTPThread thread(s);
  thread.start();
  struct Case {
    const char *file;
    bool arrives;
  };
  // The same server and time-out for both names: the archive is measured by its pauses and
  // arrives, the version page by its whole time and is cut off after one second.
  for (const Case c : {Case{"KestunPar.zip", true}, Case{"version.htm", false}}) {
    SCOPED_TRACE(c.file);
    const QString name = QString::fromLatin1(c.file);
    thread.RequestGet(name, dir.path(), name);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return thread.StavHTTP == THTTPThread::Idle; }, 60000));
    EXPECT_EQ(QFile::exists(dir.filePath(name)), c.arrives) << thread.LastError().toStdString();
  }
  QFile arrived(dir.filePath(QStringLiteral("KestunPar.zip")));
  ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
  // All four pairs are there, so the file was not closed early.
  EXPECT_EQ(arrived.readAll(), QByteArray("zzzzzzzz"));
  thread.Stop();
  // The script serves until it is killed. Waiting afterwards lets the process end before its
  // QProcess object is destroyed.
  server.kill();
  server.waitForFinished();
}
