// The real message boxes and forms: long questions open large, and no
// caption is cut by a window narrower than its title bar needs.
#include "core/ui/widgetdialoghost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/ui/forms.h"
#include "core/ui/waitwindows.h"
#include "core/waits.h"
#include "support/modalanswer.h"
#include "support/testutil.h"

using namespace core;

namespace {

// What a title bar needs besides the caption: the window's icon and its
// three buttons.
constexpr int kDecoration = 150;

int TitleTextWidth(const QString &caption) {
  QFont f = QApplication::font("QMdiSubWindowTitleBar");
  f.setBold(true);
  return QFontMetrics(f).horizontalAdvance(caption);
}

class RealDialogs : public ::testing::Test {
 protected:
  void SetUp() override { previous = SetDialogHost(&host); }
  void TearDown() override { SetDialogHost(previous); }
  // The real save dialog over Folder with the networks' filter: Ready runs
  // in it first, then Typed is typed and entered (a dialog still open is
  // closed unanswered); what FileDialog gives back.
  static QString SaveAs(const QString &folder, const QString &typed, bool callerAsks = false,
                        const std::function<void(QFileDialog *)> &ready = {}) {
    testsupport::AnswerModal<QFileDialog>(
        [typed, ready](QFileDialog *d) {
          if (ready) ready(d);
          auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
          ASSERT_TRUE(name);
          QTest::keyClicks(name, typed);
          QTest::keyClick(name, Qt::Key_Return);
          if (d->isVisible()) d->reject();
        },
        30000);
    FileRequest req;
    req.mode = FileRequest::Save;
    req.folder = folder;
    req.filter = QStringLiteral("Networks (*.DBR *.dbr);;All files (*)");
    req.callerAsksOverwrite = callerAsks;
    return FileDialog(req);
  }
  WidgetDialogHost host;
  DialogHost *previous = nullptr;
};

// The size and text label of the message box AskYesNo opens, answered Yes.
struct Seen {
  QSize box, label;
  QString caption;
};
Seen AskAndLook(const QString &text) {
  Seen seen;
  testsupport::AnswerModal<QMessageBox>([&](QMessageBox *box) {
    seen.box = box->size();
    seen.caption = box->windowTitle();
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) seen.label = label->size();
    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
  });
  EXPECT_TRUE(AskYesNo(text));
  return seen;
}

}  // namespace

TEST_F(RealDialogs, AQuestionOfMoreThanThreeLinesOpensLarge) {
  const Seen large = AskAndLook(QStringLiteral("one\ntwo\nthree\nfour"));
  EXPECT_GE(large.box.width(), 600);
  EXPECT_GE(large.box.height(), 260);
  EXPECT_GE(large.label.width(), 400);
  EXPECT_GE(large.label.height(), 150);
  const Seen normal = AskAndLook(QStringLiteral("one\ntwo\nthree"));
  EXPECT_LT(normal.box.width(), 600);
  EXPECT_LT(normal.label.height(), 150);
}

TEST_F(RealDialogs, CaptionsAreNeverCut) {
  // A short question in a box captioned with the program's title.
  const Seen yes = AskAndLook(QStringLiteral("Quit?"));
  EXPECT_EQ(yes.caption, QStringLiteral("Quendrax"));
  EXPECT_GE(yes.box.width(), TitleTextWidth(yes.caption) + kDecoration);
  int infoWidth = 0;
  testsupport::AnswerModal<QMessageBox>([&](QMessageBox *box) {
    infoWidth = box->width();
    QTest::keyClick(box, Qt::Key_Return);
  });
  ShowInfo(QStringLiteral("Done."), QStringLiteral("Quendrax"));
  EXPECT_GE(infoWidth, TitleTextWidth(QStringLiteral("Quendrax")) + kDecoration);

  // A small form, its caption set as it is shown.
  class Small : public QDialog {
   public:
    Small() {
      auto *v = new QVBoxLayout(this);
      v->addWidget(new QPushButton(QStringLiteral("&Ok"), this));
    }

   protected:
    void showEvent(QShowEvent *e) override {
      setWindowTitle(QStringLiteral("Edit configuration : a rather long station name"));
      QDialog::showEvent(e);
    }
  };
  int width = 0;
  QString caption;
  testsupport::AnswerModal<Small>([&](Small *d) {
    width = d->width();
    caption = d->windowTitle();
    d->accept();
  });
  RunForm<Small>();
  EXPECT_GE(width, TitleTextWidth(caption) + kDecoration) << caption.toStdString();
}

// The file dialog's detail list: size, type and date show whole, and the
// name column keeps room for its names.
TEST_F(RealDialogs, FileDialogColumnsHoldTheirWholeTexts) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bmp")));
  // A network file is a zip archive inside: its type is a long text.
  testsupport::WriteFile(dir.filePath(QStringLiteral("Sample.DBR")),
                         QByteArray("PK\x03\x04", 4) + QByteArray(1060, '\0'));
  testsupport::WriteFile(dir.filePath(QStringLiteral("notes.txt")), "a,b\r\n");
  // A display's font is often larger than the one the dialog's fixed
  // widths were made for.
  const QFont before = QApplication::font();
  QFont large = before;
  large.setPointSizeF(before.pointSizeF() * 1.4);
  QApplication::setFont(large);
  QStringList cut;
  int rows = 0;
  testsupport::AnswerModal<QFileDialog>([&](QFileDialog *d) {
    auto *view = d->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_TRUE(view);
    d->setViewMode(QFileDialog::Detail);
    const auto loaded = [&] { return view->model()->rowCount(view->rootIndex()) == 3; };
    ASSERT_TRUE(QTest::qWaitFor(loaded, 30000));
    const auto fits = [&](QStringList *out) {
      bool all = true;
      const QFontMetrics fm = view->fontMetrics();
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
          const QModelIndex i = view->model()->index(r, c, view->rootIndex());
          const QString text = i.data().toString();
          // The cell's margins, and the icon in front of the name.
          const int need = fm.horizontalAdvance(text) + 6 + (c == 0 ? view->iconSize().width() + 8 : 0);
          if (view->columnWidth(c) < need) {
            all = false;
            if (out)
              *out << text + u'@' + QString::number(view->columnWidth(c)) + u'<' + QString::number(need);
          }
        }
      return all;
    };
    (void)QTest::qWaitFor([&] { return fits(nullptr); }, 30000);  // the columns follow the list
    fits(&cut);
    rows = view->model()->rowCount(view->rootIndex());
    d->reject();
  });
  FileRequest req;
  req.folder = dir.path();
  req.caption = QStringLiteral("Open");
  req.filter = QStringLiteral("All files (*)");
  EXPECT_EQ(FileDialog(req), QString());
  QApplication::setFont(before);
  EXPECT_EQ(rows, 3);
  EXPECT_TRUE(cut.isEmpty()) << cut.join(u", ").toStdString();
}

// The real save dialog gives a typed name the selected filter's ending
// itself, so that its own overwrite question names the file to be written.
TEST_F(RealDialogs, TheSaveDialogGivesATypedNameTheSelectedFiltersEnding) {
  QTemporaryDir dir;
  testsupport::WriteFile(dir.filePath(QStringLiteral("Walk2.DBR")), "old");
  QString asked;
  const auto saveAs = [&](const QString &typed, const QString &filter, bool existing) {
    return SaveAs(dir.path(), typed, false, [&, filter, existing](QFileDialog *d) {
      if (!filter.isEmpty()) {
        auto *types = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(types);
        const int i = types->findText(filter);
        types->setCurrentIndex(i);
        emit types->activated(i);
        emit types->textActivated(filter);
      }
      // An existing file: the dialog asks, and No keeps it open.
      if (existing)
        testsupport::AnswerModal<QMessageBox>([&](QMessageBox *box) {
          asked = box->text();
          QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
    });
  };
  EXPECT_EQ(saveAs(QStringLiteral("Fresh"), QString(), false), dir.filePath(QStringLiteral("Fresh.DBR")));
  EXPECT_EQ(saveAs(QStringLiteral("plain"), QStringLiteral("All files (*)"), false),
            dir.filePath(QStringLiteral("plain")));
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(saveAs(QStringLiteral("Walk2"), QString(), true), QString());
  EXPECT_TRUE(asked.contains(QStringLiteral("Walk2.DBR"))) << asked.toStdString();
  // A name with a dot of its own: the same question, of the file with the ending.
  testsupport::WriteFile(dir.filePath(QStringLiteral("walk.v2.DBR")), "old");
  asked.clear();
  EXPECT_EQ(saveAs(QStringLiteral("walk.v2"), QString(), true).toStdString(), "");
  EXPECT_TRUE(asked.contains(QStringLiteral("walk.v2.DBR"))) << asked.toStdString();
  EXPECT_EQ(testsupport::ReadAll(dir.filePath(QStringLiteral("walk.v2.DBR"))), QByteArray("old"));
  EXPECT_EQ(saveAs(QStringLiteral("walk.v3"), QString(), false).toStdString(),
            dir.filePath(QStringLiteral("walk.v3.DBR")).toStdString());
}

// A caller that asks its own question before it replaces a file gets the
// existing file's path, with the selected filter's ending, and the dialog
// asks nothing first; a caller that does not ask keeps the dialog's question.
TEST_F(RealDialogs, TheSaveDialogLeavesTheOverwriteQuestionToACallerThatAsksItself) {
  QTemporaryDir dir;
  testsupport::WriteFile(dir.filePath(QStringLiteral("Walk2.DBR")), "old");
  testsupport::WriteFile(dir.filePath(QStringLiteral("walk.v2.DBR")), "old");
  const auto saveAs = [&](const QString &typed, bool callerAsks, QStringList *asked) {
    testsupport::EveryMessageBox boxes(QMessageBox::No);
    const QString chosen = SaveAs(dir.path(), typed, callerAsks);
    *asked = boxes.texts;
    return chosen;
  };
  const struct {
    const char *typed, *file;
  } cases[] = {{"Walk2", "Walk2.DBR"}, {"walk.v2", "walk.v2.DBR"}, {"Walk2.DBR", "Walk2.DBR"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    QStringList asked;
    EXPECT_EQ(saveAs(QString::fromLatin1(c.typed), true, &asked).toStdString(),
              dir.filePath(QString::fromLatin1(c.file)).toStdString());
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
  }
  QStringList asked;
  EXPECT_EQ(saveAs(QStringLiteral("walk.v2"), false, &asked), QString());
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].contains(QStringLiteral("walk.v2.DBR"))) << asked[0].toStdString();
}

// A message box or file dialog raised while a wait window is the active one
// stays on top like the wait, not to open behind it; it stays open when the
// wait ends under it and answers as usual.
TEST_F(RealDialogs, ADialogRaisedOverAWaitOutlivesTheWait) {
  InstallWaitWindows();
  const auto overWait = [](const std::function<void()> &ask) {
    ShowWait(QStringLiteral("Reading"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(CurrentWaitWindow()));
    ask();
  };
  bool answered = false;
  testsupport::AnswerModal<QMessageBox>([&](QMessageBox *box) {
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    HideWait();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    answered = true;
    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
  });
  overWait([] { EXPECT_TRUE(AskYesNo(QStringLiteral("Go on?"))); });
  EXPECT_TRUE(answered);

  answered = false;
  testsupport::AnswerModal<QFileDialog>([&](QFileDialog *d) {
    EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    HideWait();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    answered = true;
    d->reject();
  });
  overWait([] {
    FileRequest r;
    r.caption = QStringLiteral("Open");
    EXPECT_EQ(FileDialog(r), QString());
  });
  EXPECT_TRUE(answered);
  SetWaitWindows(nullptr);
}

// A starting folder that does not exist (a settings folder never made) is
// no name: the dialog proposes an empty name, whatever the mode.
TEST_F(RealDialogs, AMissingStartingFolderIsNotProposedAsTheName) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("STA"));
  for (const FileRequest::Mode mode : {FileRequest::Save, FileRequest::Open}) {
    SCOPED_TRACE(int(mode));
    QString proposed = QStringLiteral("not shown");
    testsupport::AnswerModal<QFileDialog>(
        [&proposed](QFileDialog *d) {
          auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
          ASSERT_TRUE(name);
          proposed = name->text();
          d->reject();
        },
        30000);
    FileRequest req;
    req.mode = mode;
    req.folder = missing;
    req.filter = QStringLiteral("*.da4 (*.da4)");
    EXPECT_EQ(FileDialog(req), QString());
    EXPECT_EQ(proposed, QString());
  }
}

// A fresh install has not made the folders its settings name yet. Their
// dialogs open in the program folder, not in the folder where an earlier
// dialog was left; a proposed name is kept.
TEST_F(RealDialogs, ADialogOfAMissingFolderOpensInTheProgramFolder) {
  QTemporaryDir install, elsewhere;
  const QString saved = ProgramDir;
  ProgramDir = install.path() + u'/';
  const auto opened = [](const FileRequest &req, QString *proposed = nullptr) {
    QString folder;
    testsupport::AnswerModal<QFileDialog>(
        [&](QFileDialog *d) {
          folder = QFileInfo(d->directory().absolutePath()).canonicalFilePath();
          if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); name && proposed)
            *proposed = name->text();
          d->reject();
        },
        30000);
    EXPECT_EQ(FileDialog(req), QString());
    return folder;
  };
  const QString installed = QFileInfo(install.path()).canonicalFilePath();
  const QString missing = install.filePath(QStringLiteral("ARET"));
  const struct {
    FileRequest::Mode mode;
    QString folder, name;
  } cases[] = {
      {FileRequest::Open, QString(), QString()},  // NormalizeDir of a missing folder
      {FileRequest::Open, missing, QString()},
      {FileRequest::Save, QString(), QStringLiteral("Walk.COP")},
      {FileRequest::Save, missing, QStringLiteral("Walk.COP")},
      {FileRequest::Folder, missing, QString()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.folder.toStdString() + " | " + c.name.toStdString() + " | " + std::to_string(int(c.mode)));
    FileRequest earlier;
    earlier.folder = elsewhere.path();
    ASSERT_EQ(opened(earlier), QFileInfo(elsewhere.path()).canonicalFilePath());
    FileRequest req;
    req.mode = c.mode;
    req.folder = c.folder;
    req.fileName = c.name;
    QString proposed;
    EXPECT_EQ(opened(req, &proposed).toStdString(), installed.toStdString());
    if (c.mode == FileRequest::Save) EXPECT_EQ(proposed, c.name);
  }
  ProgramDir = saved;
}
