// Unpacking update archives: all or nothing, within their limits.
#include "core/updatearchive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "support/testutil.h"

using namespace core;
using testsupport::ReadAll;
using testsupport::S;
using testsupport::WriteFile;

namespace {

using TEntries = QList<std::pair<QString, QByteArray>>;

// A ZIP file holding the entries in order (a name ending in "/" is a folder).
void MakeZip(const QString &path, const TEntries &entries) {
  int code = 0;
  // ZIP_TRUNCATE empties an archive already at this path, so a test can build case after case
  // under one name.
  zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  for (const auto &[name, data] : entries) {
    const QByteArray n = name.toUtf8();
    if (name.endsWith(u'/')) {
      ASSERT_GE(zip_dir_add(z, n.constData(), ZIP_FL_ENC_UTF_8), 0);
      continue;
    }
    // zip_close reads the buffer; the copy lives until then.
    char *copy = static_cast<char *>(malloc(size_t(data.size()) + 1));
    // The buffer has one byte more than the data, because malloc(0) may return null for an empty
    // entry.
    memcpy(copy, data.constData(), size_t(data.size()));
    // The last argument hands the buffer to libzip, which releases it with free; that is why it
    // comes from malloc and not from new.
    zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
    ASSERT_NE(src, nullptr);
    ASSERT_GE(zip_file_add(z, n.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0);
  }
  // Only here is the archive written to disk; the calls before it just queue the entries.
  ASSERT_EQ(zip_close(z), 0);
}

// Every file and folder below Root with its content ("/" for a folder).
QMap<QString, QByteArray> Tree(const QString &root) {
  QMap<QString, QByteArray> out;
  // Links are listed but not entered, since FollowSymlinks is not set. The order in which the
  // iterator finds entries does not matter, because the map sorts by path.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    // isDir and open both follow links: a link to a folder shows as "/" and a link to a file shows
    // the target's content. Tests that care about links must check them separately. A file that
    // cannot be opened shows as "?".
    out[QDir(root).relativeFilePath(path)] =
        it.fileInfo().isDir() ? QByteArray("/")
                              : (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
  }
  return out;
}

// Gives each test its own temporary folder with program/KONFIG in it, holding two files the
// packages replace and one, mine.txt, that no package names. Archives lie beside program, not in
// it, so a listing of program shows only what unpacking put or left there.
class UpdateArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    konfig = dir.filePath(S("program/KONFIG"));
    // Creates program and KONFIG on the way, so both exist before the first file is written.
    QDir().mkpath(konfig + S("/MOD"));
    WriteFile(konfig + S("/ListMod.PAR"), "old list");
    WriteFile(konfig + S("/MOD/Modem.par"), "old modem");
    WriteFile(konfig + S("/mine.txt"), "kept");
  }
  QString zip(const char *name) { return dir.filePath(QString::fromUtf8(name)); }

  QTemporaryDir dir;
  QString konfig;
};

// Unpacks two good packages over the same folder and compares the whole tree. Files named in a
// package are replaced, new folders are added, and mine.txt stays, so the package is merged into
// the folder and does not replace it as a whole.
TEST_F(UpdateArchive, APackageGoesInWholeOverwritingAndLeavesNoStagingBehind) {
  MakeZip(zip("good.zip"), {{S("ListMod.PAR"), "new list"},
                            {S("MOD/"), {}},
                            {S("MOD/Modem.par"), "new modem"},
                            {S("NEW/"), {}},
                            {S("NEW/Lang.par"), "lang"}});
  // A link lying where a file goes is replaced, not written through.
  WriteFile(dir.filePath(S("outside")), "outside");
  ASSERT_TRUE(QFile::link(dir.filePath(S("outside")), konfig + S("/NEWLINK")));
  MakeZip(zip("link.zip"), {{S("NEWLINK"), "in"}});
  QString error;
  ASSERT_TRUE(ExtractArchive(zip("good.zip"), konfig, &error)) << error.toStdString();
  ASSERT_TRUE(ExtractArchive(zip("link.zip"), konfig, &error)) << error.toStdString();
  const QMap<QString, QByteArray> expected{{S("ListMod.PAR"), "new list"},
                                           {S("MOD"), "/"},
                                           {S("MOD/Modem.par"), "new modem"},
                                           {S("NEW"), "/"},
                                           {S("NEW/Lang.par"), "lang"},
                                           {S("NEWLINK"), "in"},
                                           {S("mine.txt"), "kept"}};
  EXPECT_EQ(Tree(konfig), expected);
  // Tree reads through links and would show "in" for a link written through as well; this check
  // and the one on the target's content tell the two apart.
  EXPECT_FALSE(QFileInfo(konfig + S("/NEWLINK")).isSymLink());
  QFile outside(dir.filePath(S("outside")));
  ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
  EXPECT_EQ(outside.readAll(), "outside");
  // Looks at the parent folder, where a staging folder left beside KONFIG would show, hidden or
  // not.
  EXPECT_EQ(
      QDir(dir.filePath(S("program"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
      QStringList{S("KONFIG")});
}

TEST_F(UpdateArchive, AFailingOrOversizedPackageLeavesTheFolderAsItWas) {
  // Taken once for all cases: each must leave exactly this tree, so a case that changed something
  // would also fail those after it.
  const QMap<QString, QByteArray> before = Tree(konfig);
  // At most 4 entries and 1000 bytes. Five one-byte files break only the first limit. The 200,000
  // equal bytes deflate to far less than 1000, so that refusal has to rest on the unpacked size.
  const TArchiveLimits small{4, 1000};
  QString deep, deepBack;
  for (int i = 0; i < 40; ++i) deep += S("d/");
  // The same 40 levels written with backslashes must be refused for the same reason, so a
  // backslash has to count as a separator too.
  for (int i = 0; i < 40; ++i) deepBack += S("d\\");
  struct Case {
    const char *what;
    TEntries entries;
    QString reason;  // a part of the error
  };
  const QList<Case> cases{
      // The file "d" is written before "d/e" needs a folder of that name.
      {"file then folder", {{S("ListMod.PAR"), "new"}, {S("d"), "x"}, {S("d/e"), "y"}}, S("Cannot create")},
      // A file of the package where the folder holds a folder.
      {"file over folder", {{S("ListMod.PAR"), "new"}, {S("MOD"), "x"}}, S("Cannot write")},
      {"too many entries",
       {{S("a"), "1"}, {S("b"), "2"}, {S("c"), "3"}, {S("d"), "4"}, {S("e"), "5"}},
       S("Too many entries")},
      {"too large", {{S("ListMod.PAR"), "new"}, {S("big"), QByteArray(200'000, 'z')}}, S("too large")},
      {"too deep", {{S("ListMod.PAR"), "new"}, {deep + S("f"), "x"}}, S("Unsafe entry name")},
      {"too deep, written with \\",
       {{S("ListMod.PAR"), "new"}, {deepBack + S("f"), "x"}},
       S("Unsafe entry name")},
      {"outside", {{S("ListMod.PAR"), "new"}, {S("../x"), "x"}}, S("Unsafe entry name")},
  };
  // Except for the one with too many entries, the packages start with a valid ListMod.PAR. If it
  // were put in place before the later entry failed, the tree would show "new" instead of "old
  // list".
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MakeZip(zip("bad.zip"), c.entries);
    QString error;
    EXPECT_FALSE(ExtractArchive(zip("bad.zip"), konfig, &error, small));
    EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    EXPECT_EQ(Tree(konfig), before);
    // No staging folder is left beside it.
    EXPECT_EQ(
        QDir(dir.filePath(S("program"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{S("KONFIG")});
  }

  // A link in the folder to a folder elsewhere is never written through.
  const QString elsewhere = dir.filePath(S("elsewhere"));
  QDir().mkpath(elsewhere);
  ASSERT_TRUE(QFile::link(elsewhere, konfig + S("/LNK")));
  // A second baseline, as the link is now part of the folder. Tree shows LNK as "/" without
  // entering it, so the target is checked on its own below.
  const QMap<QString, QByteArray> withLink = Tree(konfig);
  // The link is the direct parent, the parent in a name with a backslash, and a folder higher up
  // whose subfolder does not exist yet.
  for (const QString &name : {S("LNK/e"), S("LNK\\e"), S("LNK/sub/e")}) {
    SCOPED_TRACE(name.toStdString());
    MakeZip(zip("link.zip"), {{S("ListMod.PAR"), "new"}, {name, "y"}});
    QString error;
    EXPECT_FALSE(ExtractArchive(zip("link.zip"), konfig, &error));
    EXPECT_TRUE(error.contains(S("LNK"))) << error.toStdString();
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_EQ(Tree(konfig), withLink);
  }
}

// Unpacks one archive twice under the same prefix and expects two different folders directly in
// program. The program's own setup.sh has the name of an entry and must keep its content.
TEST_F(UpdateArchive, AnInstallationUnpacksIntoAFreshFolderOfItsOwn) {
  const QString program = dir.filePath(S("program"));
  WriteFile(program + S("/setup.sh"), "the program's own");
  // There is no entry for "lib/", so unpacking has to create the parent folder of x.so by itself.
  MakeZip(zip("instal.zip"), {{S("setup.sh"), "new setup"}, {S("lib/x.so"), "x"}});
  QString first, second, error;
  ASSERT_TRUE(
      ExtractArchiveToNewFolder(zip("instal.zip"), program, S("instal-"), InstallerLimits, first, &error))
      << error.toStdString();
  ASSERT_TRUE(
      ExtractArchiveToNewFolder(zip("instal.zip"), program, S("instal-"), InstallerLimits, second, &error));
  EXPECT_NE(first, second);
  EXPECT_TRUE(QFileInfo(first).fileName().startsWith(S("instal-")));
  EXPECT_EQ(QFileInfo(first).path(), QDir(program).absolutePath());
  EXPECT_EQ(Tree(first),
            (QMap<QString, QByteArray>{{S("lib"), "/"}, {S("lib/x.so"), "x"}, {S("setup.sh"), "new setup"}}));
  QFile own(program + S("/setup.sh"));
  ASSERT_TRUE(own.open(QIODevice::ReadOnly));
  EXPECT_EQ(own.readAll(), "the program's own");

  // A failure leaves no folder.
  const QStringList entries = QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  MakeZip(zip("bad.zip"), {{S("a"), "x"}, {S("a/b"), "y"}});
  QString none;
  EXPECT_FALSE(
      ExtractArchiveToNewFolder(zip("bad.zip"), program, S("instal-"), InstallerLimits, none, &error));
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
}

// The zip tool's package, then damaged in its second entry as a transfer
// or a disk damages it: refused as a damaged archive naming the entry,
// never as a write failure, and nothing of it is unpacked.
TEST_F(UpdateArchive, ADamagedArchiveIsRefusedAsSuchAndNothingIsUnpacked) {
  const QString src = dir.filePath(S("src"));
  QByteArray modem;
  // Makes an entry of some tens of kilobytes, so the middle of its data is well away from the
  // headers even when deflated.
  for (int i = 0; i < 4000; ++i)
    modem += "Param" + QByteArray::number(i) + "=" + QByteArray::number(i * 7) + "\r\n";
  QDir().mkpath(src + S("/MOD"));
  WriteFile(src + S("/ListMod.PAR"), "new list");
  WriteFile(src + S("/MOD/Modem.par"), modem);
  WriteFile(src + S("/Z.par"), "last");
  const QString program = dir.filePath(S("program"));
  const QString damaged = zip("damaged.zip");
  for (const bool stored : {false, true}) {
    const QString level = stored ? S("-0") : S("-6");
    SCOPED_TRACE(level.toStdString());
    // The zip tool updates an archive that already exists, so the one from the other level has to
    // go first.
    QFile::remove(zip("made.zip"));
    QProcess tool;
    tool.setWorkingDirectory(src);
    // The entries are stored in the order given, which makes MOD/Modem.par the second, with a
    // sound entry before and after it.
    tool.start(S("zip"), {S("-q"), level, zip("made.zip"), S("ListMod.PAR"), S("MOD/Modem.par"), S("Z.par")});
    ASSERT_TRUE(tool.waitForFinished(30000) && tool.exitCode() == 0);
    const QByteArray good = ReadAll(zip("made.zip"));
    // The second entry's headers, local and central.
    const qsizetype local = good.indexOf("PK\x03\x04", good.indexOf("PK\x03\x04") + 4);
    const qsizetype central = good.indexOf("PK\x01\x02", good.indexOf("PK\x01\x02") + 4);
    ASSERT_TRUE(local > 0 && central > local);
    // A local header has 30 fixed bytes, then the name and the extra field, whose lengths are at
    // offsets 26 and 28. The name here has 13 bytes, so the data starts at local + 43 plus the
    // extra length.
    const qsizetype data = local + 30 + qFromLittleEndian<quint16>(good.constData() + local + 26) +
                           qFromLittleEndian<quint16>(good.constData() + local + 28);
    const qint64 packed = qFromLittleEndian<quint32>(good.constData() + local + 18);
    // Field 0 is the checksum, 1 the packed size, 2 the full size.
    const auto both = [&](QByteArray &b, int field, qint32 delta) {
      // Field 2, for example, is at local + 22 and central + 24. Both copies change alike, so the
      // headers still agree with each other. A negative delta works because unsigned addition
      // wraps around.
      for (const qsizetype at : {local + 14 + field * 4, central + 16 + field * 4})
        qToLittleEndian(qFromLittleEndian<quint32>(b.constData() + at) + quint32(delta), b.data() + at);
    };
    // The reasons differ by method for a wrong full size: stored data must have equal packed and
    // full sizes, so the headers alone contradict each other, while deflated data shows it only
    // when unpacked.
    struct Case {
      const char *name;
      std::function<void(QByteArray &)> damage;
      const char *deflated, *plain;  // the reason given
    } cases[] = {
        {"checksum", [&](QByteArray &b) { both(b, 0, 1); }, "CRC error", "CRC error"},
        {"a byte of the data", [&](QByteArray &b) { b[data + packed / 2] ^= 0x10; }, "CRC error",
         "CRC error"},
        {"full size said larger", [&](QByteArray &b) { both(b, 2, 10); }, "shorter than its header says",
         "inconsistent"},
        {"full size said smaller", [&](QByteArray &b) { both(b, 2, -10); }, "longer than its header says",
         "inconsistent"},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      // Each damage starts from the sound bytes, so the cases do not add up.
      QByteArray bytes = good;
      c.damage(bytes);
      WriteFile(damaged, bytes);
      // Covers all of program, KONFIG included, so one comparison finds both changed files and
      // leftover folders after the two calls.
      const QMap<QString, QByteArray> before = Tree(program);
      const QString expected = S("Damaged archive ") + damaged + S(": MOD/Modem.par: ");
      const QString reason = S(stored ? c.plain : c.deflated);
      QString error, fresh;
      EXPECT_FALSE(ExtractArchive(damaged, konfig, &error));
      EXPECT_TRUE(error.startsWith(expected) && error.contains(reason)) << error.toStdString();
      // Without this the second check could pass on the message of the first call.
      error.clear();
      EXPECT_FALSE(ExtractArchiveToNewFolder(damaged, program, S("instal-"), InstallerLimits, fresh, &error));
      EXPECT_TRUE(error.startsWith(expected) && error.contains(reason)) << error.toStdString();
      EXPECT_TRUE(fresh.isEmpty());
      EXPECT_TRUE(Tree(program) == before) << QStringList(Tree(program).keys()).join(u' ').toStdString();
    }
  }
}

}  // namespace
