/*
 * Builds small Qt windows with English texts, runs the translation pass over them and checks which
 * texts became Czech and which stayed as they were. The fixture writes a temporary dictionary and
 * loads it into state shared by the whole process, so each test starts and ends by releasing it. A
 * test puts its texts in first, then calls the pass, then reads the widgets back. Several tests
 * also read the list of texts that were looked up without success, because a widget can look
 * untouched and still have been looked up.
 */
#include "core/ui/translateform.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/cp1250.h"
#include "core/translate.h"

using namespace core;

namespace {

// Every translation is itself a key with the translation "TWICE", so a text
// translated twice shows.
class TranslateWindow : public ::testing::Test {
 protected:
  // Releasing first drops whatever another test left loaded, so that only the entries written here
  // can answer a lookup. A failed assertion here makes the framework skip the test body, so no
  // test runs with half a dictionary.
  void SetUp() override {
    ReleaseTranslation();
    // The list alternates source and translation, which is why the loop below steps by two; a text
    // added without its partner would shift every pair after it and make the last pairs[i + 1] run
    // past the end.
    const QStringList pairs = {
        QStringLiteral("Settings"), QStringLiteral("Nastavení"), QStringLiteral("Name"),
        QStringLiteral("Jméno"),    QStringLiteral("Hint"),      QStringLiteral("Nápověda"),
        QStringLiteral("Open"),     QStringLiteral("Otevřít"),   QStringLiteral("Close"),
        QStringLiteral("Zavřít"),   QStringLiteral("File"),      QStringLiteral("Soubor"),
        QStringLiteral("Recent"),   QStringLiteral("Poslední"),  QStringLiteral("One"),
        QStringLiteral("Jedna"),    QStringLiteral("Two"),       QStringLiteral("Dvě"),
        QStringLiteral("Three"),    QStringLiteral("Tři"),       QStringLiteral("General"),
        QStringLiteral("Obecné"),   QStringLiteral("Options"),   QStringLiteral("Volby"),
        QStringLiteral("Enabled"),  QStringLiteral("Zapnuto"),   QStringLiteral("Fast"),
        QStringLiteral("Rychle"),
    };
    QByteArray dct;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
      // Each pair gives two entries. For "Open" they are "Open" with "Otevřít", then "Otevřít"
      // with "TWICE", each translation standing on its own line after a space. The bytes are in
      // code page 1250, so the Czech letters have to be converted before they are written.
      dct += ToCp1250(QuoteText(pairs[i]) + QStringLiteral("\r\n ") + QuoteText(pairs[i + 1]) +
                      QStringLiteral("\r\n"));
      dct += ToCp1250(QuoteText(pairs[i + 1]) + QStringLiteral("\r\n \"TWICE\"\r\n"));
    }
    const QString path = dir.filePath(QStringLiteral("q.dct"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dct);
    // Closing flushes the buffered bytes to disk; LoadDictionary opens the file by its path and
    // could otherwise find it incomplete.
    f.close();
    ASSERT_TRUE(LoadDictionary(path));
  }
  void TearDown() override { ReleaseTranslation(); }
  // The framework makes a new fixture object for each test, so each has its own folder, deleted
  // with its dictionary after TearDown.
  QTemporaryDir dir;
};

}  // namespace

TEST_F(TranslateWindow, EveryDesignedTextOfAWindowIsTranslatedOnce) {
  QMainWindow form;
  form.setWindowTitle(QStringLiteral("Settings"));
  auto *central = new QWidget(&form);
  form.setCentralWidget(central);
  auto *layout = new QVBoxLayout(central);
  // The widgets hang below the window on the stack through their parents and are freed with it;
  // nothing here is deleted by hand.
  auto *label = new QLabel(QStringLiteral("Name"), central);
  label->setToolTip(QStringLiteral("Hint"));
  auto *button = new QPushButton(QStringLiteral("Open"), central);
  auto *check = new QCheckBox(QStringLiteral("Enabled"), central);
  auto *group = new QGroupBox(QStringLiteral("Options"), central);
  // The radio button is a child of the group and not of the central widget, so it is translated
  // only if the pass goes down through nested children.
  auto *radio = new QRadioButton(QStringLiteral("Fast"), group);
  auto *edit = new QLineEdit(QStringLiteral("Close"), central);
  auto *list = new QListWidget(central);
  list->addItems({QStringLiteral("One"), QStringLiteral("Two")});
  auto *tabs = new QTabWidget(central);
  // The page is made without a parent because addTab takes it over. Its label then lies below the
  // tab widget's own inner widgets, a deeper level than the group's.
  auto *page = new QWidget;
  auto *pageLabel = new QLabel(QStringLiteral("Name"), page);
  tabs->addTab(page, QStringLiteral("General"));
  // Texts that stay: memo, grid, the inner edit of a spin box, tool-bar
  // buttons and Qt's standard buttons.
  auto *password = new QLineEdit(QStringLiteral("secret Open"), central);
  password->setEchoMode(QLineEdit::Password);
  auto *memo = new QPlainTextEdit(QStringLiteral("Open"), central);
  auto *grid = new QTableWidget(1, 1, central);
  grid->setHorizontalHeaderLabels({QStringLiteral("Name")});
  // A spin box keeps its number in an inner line edit. A pass that treated it like the ordinary
  // line edit above would look up "5" and note it as untranslated, which the loop at the end of
  // the test rules out.
  auto *spin = new QSpinBox(central);
  spin->setValue(5);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, central);
  // The element type is spelled out because pointers to different widget classes in plain braces
  // give the compiler no common type to deduce.
  for (QWidget *w : std::initializer_list<QWidget *>{label, button, check, group, edit, list, tabs, memo,
                                                     grid, spin, buttons})
    layout->addWidget(w);
  QToolBar *toolbar = form.addToolBar(QStringLiteral("tools"));
  // "Close" is a dictionary key, so this action would read "Zavřít" if the pass reached the tool
  // bar; a text without an entry would prove nothing. The memo and the grid header use keys for
  // the same reason.
  QAction *toolAction = toolbar->addAction(QStringLiteral("Close"));

  // A menu owned by the window and shown in the menu bar is met twice.
  auto *file = new QMenu(QStringLiteral("File"), &form);
  QAction *open = file->addAction(QStringLiteral("Open"));
  file->addSeparator();
  QMenu *recent = file->addMenu(QStringLiteral("Recent"));
  QAction *close = recent->addAction(QStringLiteral("Close"));
  // The second way to the same menu is where a double translation would show: "Open" becomes
  // "Otevřít" at the first meeting and would become "TWICE" at the next.
  form.menuBar()->addMenu(file);

  TranslateForm(&form);

  EXPECT_EQ(form.windowTitle(), QStringLiteral("Nastavení"));
  EXPECT_EQ(label->text(), QStringLiteral("Jméno"));
  EXPECT_EQ(label->toolTip(), QStringLiteral("Nápověda"));
  EXPECT_EQ(button->text(), QStringLiteral("Otevřít"));
  EXPECT_EQ(check->text(), QStringLiteral("Zapnuto"));
  EXPECT_EQ(group->title(), QStringLiteral("Volby"));
  EXPECT_EQ(radio->text(), QStringLiteral("Rychle"));
  EXPECT_EQ(edit->text(), QStringLiteral("Zavřít"));
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Jedna"));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("Dvě"));
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Obecné"));
  EXPECT_EQ(pageLabel->text(), QStringLiteral("Jméno"));
  EXPECT_EQ(file->title(), QStringLiteral("Soubor"));
  EXPECT_EQ(open->text(), QStringLiteral("Otevřít"));
  EXPECT_EQ(recent->title(), QStringLiteral("Poslední"));
  EXPECT_EQ(close->text(), QStringLiteral("Zavřít"));

  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Open"));
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
  EXPECT_EQ(spin->value(), 5);
  EXPECT_EQ(toolAction->text(), QStringLiteral("Close"));
  // The expected text comes from a fresh button box, since the caption of a standard button
  // depends on the platform and the language of Qt.
  EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(),
            QDialogButtonBox(QDialogButtonBox::Ok).button(QDialogButtonBox::Ok)->text());
  // A password entry is left alone, and neither it nor an inner number is
  // noted as untranslated.
  EXPECT_EQ(password->text(), QStringLiteral("secret Open"));
  // L1 holds the source text of an entry. Unchanged widgets alone would not show that no lookup
  // was tried, so the noted texts are checked as well.
  for (const TDictionary &e : UnknownTexts()) {
    EXPECT_NE(e.L1, QStringLiteral("5"));
    EXPECT_NE(e.L1, QStringLiteral("secret Open"));
  }
}

TEST_F(TranslateWindow, ComboBoxesKeepTheirSelectedIndex) {
  QWidget form;
  auto *combo = new QComboBox(&form);
  combo->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
  combo->setCurrentIndex(1);
  auto *editable = new QComboBox(&form);
  editable->setEditable(true);
  editable->addItems({QStringLiteral("One"), QStringLiteral("Two")});
  editable->setCurrentIndex(1);
  // Here the edit text differs from the item list: the only item is "One" while the field says
  // "Three". The typed text has to be translated by itself and not replaced by the text of the
  // current item.
  auto *typed = new QComboBox(&form);
  typed->setEditable(true);
  typed->addItems({QStringLiteral("One")});
  typed->setEditText(QStringLiteral("Three"));
  // The spy is made after setCurrentIndex(1), so it counts only what the pass causes. Clearing and
  // refilling the box could end at the right index and still emit the signal, which would run the
  // slots a window has connected to it.
  QSignalSpy changes(combo, &QComboBox::currentIndexChanged);

  TranslateComponents(&form);

  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(combo->currentText(), QStringLiteral("Dvě"));
  EXPECT_EQ(combo->itemText(2), QStringLiteral("Tři"));
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(editable->currentIndex(), 1);
  EXPECT_EQ(editable->currentText(), QStringLiteral("Dvě"));
  EXPECT_EQ(typed->itemText(0), QStringLiteral("Jedna"));
  EXPECT_EQ(typed->currentText(), QStringLiteral("Tři"));
}

TEST_F(TranslateWindow, MenuItemLeavesItsOwnTextAndTranslatesItsSubItems) {
  QMenu top(QStringLiteral("File"));
  QMenu *recent = top.addMenu(QStringLiteral("Recent"));
  QAction *one = recent->addAction(QStringLiteral("One"));
  QMenu *deeper = recent->addMenu(QStringLiteral("Two"));
  QAction *three = deeper->addAction(QStringLiteral("Three"));

  // menuAction() is the item that stands for the submenu in its parent. Its own title stays
  // although "Recent" is a key, while everything below is translated, down to "Three" two levels
  // deeper.
  TranslateMenuItem(recent->menuAction());
  EXPECT_EQ(recent->title(), QStringLiteral("Recent"));
  EXPECT_EQ(one->text(), QStringLiteral("Jedna"));
  EXPECT_EQ(deeper->title(), QStringLiteral("Dvě"));
  EXPECT_EQ(three->text(), QStringLiteral("Tři"));

  QMenu popup;
  QAction *open = popup.addAction(QStringLiteral("Open"));
  QAction *close = popup.addMenu(QStringLiteral("Recent"))->addAction(QStringLiteral("Close"));
  // TranslateMenu starts from the menu itself, and here too the action inside the submenu has to
  // be reached.
  TranslateMenu(&popup);
  EXPECT_EQ(open->text(), QStringLiteral("Otevřít"));
  EXPECT_EQ(close->text(), QStringLiteral("Zavřít"));
}

// A window is translated before each show: what an earlier show translated
// is neither translated again nor noted as untranslated; a text the window
// set anew in between is translated.
TEST_F(TranslateWindow, AWindowShownAgainTranslatesOnlyTextsSetSince) {
  QMainWindow form;
  form.setWindowTitle(QStringLiteral("Settings"));
  auto *central = new QWidget(&form);
  form.setCentralWidget(central);
  auto *label = new QLabel(QStringLiteral("Name"), central);
  label->setToolTip(QStringLiteral("Hint"));
  auto *button = new QPushButton(QStringLiteral("Open"), central);
  auto *group = new QGroupBox(QStringLiteral("Options"), central);
  auto *combo = new QComboBox(central);
  combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
  auto *list = new QListWidget(central);
  list->addItems({QStringLiteral("Three")});
  auto *tabs = new QTabWidget(central);
  tabs->addTab(new QWidget, QStringLiteral("General"));
  auto *file = new QMenu(QStringLiteral("File"), &form);
  QAction *open = file->addAction(QStringLiteral("Open"));
  form.menuBar()->addMenu(file);

  TranslateForm(&form);
  // The button goes from "Open" to "Otevřít" in the first pass, is set to "Close" here and becomes
  // "Zavřít" in the second. The third pass must leave it, or it would read "TWICE". Item 1 of the
  // combo box takes the same path from "Two" over "Dvě" and "Fast" to "Rychle", while its
  // neighbour, item 0, stays "Jedna" throughout.
  button->setText(QStringLiteral("Close"));
  combo->setItemText(1, QStringLiteral("Fast"));
  TranslateForm(&form);
  TranslateForm(&form);

  const std::pair<QString, QString> seen[] = {
      {form.windowTitle(), QStringLiteral("Nastavení")}, {label->text(), QStringLiteral("Jméno")},
      {label->toolTip(), QStringLiteral("Nápověda")},    {button->text(), QStringLiteral("Zavřít")},
      {group->title(), QStringLiteral("Volby")},         {combo->itemText(0), QStringLiteral("Jedna")},
      {combo->itemText(1), QStringLiteral("Rychle")},    {list->item(0)->text(), QStringLiteral("Tři")},
      {tabs->tabText(0), QStringLiteral("Obecné")},      {file->title(), QStringLiteral("Soubor")},
      {open->text(), QStringLiteral("Otevřít")},
  };
  for (const auto &[text, expected] : seen) EXPECT_EQ(text, expected);
  EXPECT_TRUE(UnknownTexts().isEmpty());
}

// A form translated when built keeps the data its code puts in afterwards
// as they are, also where they are dictionary keys: a later pass (the one
// before it is shown) neither translates nor notes them; texts it adds
// through Tr come translated once.
TEST_F(TranslateWindow, AFormTranslatedWhenBuiltLeavesItsDataAlone) {
  QDialog form;
  form.setWindowTitle(QStringLiteral("Settings"));
  auto *layout = new QVBoxLayout(&form);
  auto *label = new QLabel(QStringLiteral("Name"), &form);
  auto *group = new QGroupBox(QStringLiteral("General"), &form);
  auto *combo = new QComboBox(&form);
  combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
  auto *list = new QListWidget(&form);
  for (QWidget *w : std::initializer_list<QWidget *>{label, group, combo, list}) layout->addWidget(w);
  // FormBuilt translates the texts present at this moment and marks the form, which
  // TranslatedWhenBuilt reports. It has to come after the designed texts are set and before any
  // data goes in.
  FormBuilt(&form);
  EXPECT_TRUE(TranslatedWhenBuilt(&form));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Nastavení"));
  EXPECT_EQ(label->text(), QStringLiteral("Jméno"));
  EXPECT_EQ(group->title(), QStringLiteral("Obecné"));
  EXPECT_EQ(combo->itemText(1), QStringLiteral("Dvě"));

  // The data: names that happen to be keys, and a button made for them.
  label->setText(QStringLiteral("Three"));
  group->setTitle(QStringLiteral("Options"));
  combo->addItem(QStringLiteral("Fast"));
  list->addItem(QStringLiteral("File"));
  // This widget did not exist when the form was built, so the later passes must go by the mark on
  // the form and not only by what they remember of single widgets.
  auto *added = new QRadioButton(QStringLiteral("Close"), group);
  // The joined title "Nastavení Recent" is no dictionary key. Looking it up would leave the title
  // unchanged but add it to the noted texts, where the last loop would find it.
  form.setWindowTitle(Tr("Settings") + QStringLiteral(" Recent"));
  TranslateForm(&form);
  FormBuilt(&form);
  EXPECT_EQ(label->text(), QStringLiteral("Three"));
  EXPECT_EQ(group->title(), QStringLiteral("Options"));
  EXPECT_EQ(combo->itemText(2), QStringLiteral("Fast"));
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("File"));
  EXPECT_EQ(added->text(), QStringLiteral("Close"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Nastavení Recent"));
  // Reporting each entry by its text names the widget at fault, which a plain check for an empty
  // list would not.
  for (const TDictionary &e : UnknownTexts()) ADD_FAILURE() << "noted: " << e.L1.toStdString();
}
