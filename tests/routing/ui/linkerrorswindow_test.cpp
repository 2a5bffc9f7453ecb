// The list of link errors switches the map's one-way lines, as the map's
// own menu item does; both show what the map draws.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "network/linkmatrix.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/linklayer.h"
#include "routing/ui/routingentries.h"
#include "routing/ui/tfmatpret.h"
#include "support/modalanswer.h"

namespace {

using testsupport::S;

class LinkErrorsWindow : public kestuntest::NetworkWindowTest {
 protected:
  void TearDown() override {
    for (const char *name : {"butChyby", "MTestUnixTime", "MRetrTab2", "smertab1"})
      network::TKestun::SetMenuRoutine(S(name), {});
    w.reset();
    routing::AsymmetricLinksHidden = false;
    NetworkWindowTest::TearDown();
  }
  QAction *Item(const char *name) { return w->findChild<QAction *>(S(name)); }
  bool OneWayHidden() {
    const network::TMapLine *line = w->LinkLine(S("spoj00020003"));
    return line && line->isHidden();
  }
  // Opens the list with the toolbar button; answer picks a radio item
  // ("Display" or "Hide", none for Esc) and gives the item it found checked.
  std::string OpenList(const char *pick) {
    std::string checked;
    testsupport::AnswerModal<routing::TfZobrChyby>([&](routing::TfZobrChyby *d) {
      for (const char *name : {"rNesymSpojeDisplay", "rNesymSpojeHide"})
        if (d->findChild<QRadioButton *>(S(name))->isChecked()) checked = name;
      if (pick) QTest::mouseClick(d->findChild<QRadioButton *>(S(pick)), Qt::LeftButton);
      QTest::mouseClick(d->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);
    });
    QTest::mouseClick(w->findChild<QToolButton *>(S("butChyby")), Qt::LeftButton);
    return checked;
  }
  std::unique_ptr<network::TKestun> w;
};

}  // namespace

TEST_F(LinkErrorsWindow, MenuItemAndListAgreeOnTheOneWayLines) {
  // B lists C in its relay table, C does not list B: one one-way link.
  WriteNetworkAndSettings(S("oneway.DBR"), kestuntest::RadioAndCableNetwork());
  StartWindow(w);
  routing::InstallRoutingEntries();
  Item("MZobrPevne")->trigger();
  ASSERT_FALSE(network::SeznamChybSpoju.isEmpty());
  ASSERT_TRUE(w->findChild<QToolButton *>(S("butChyby"))->isVisible());
  ASSERT_FALSE(OneWayHidden());

  // Hidden from the menu: the list opens on "Hide", and "Display" shows them.
  Item("MJednosmerneSpoje")->trigger();
  ASSERT_TRUE(OneWayHidden());
  EXPECT_EQ(OpenList("rNesymSpojeDisplay"), "rNesymSpojeHide");
  EXPECT_FALSE(OneWayHidden());
  EXPECT_TRUE(Item("MJednosmerneSpoje")->isChecked());

  // Hidden from the list: the menu item is unchecked, and one click on it
  // shows them again; the list then opens on "Display".
  EXPECT_EQ(OpenList("rNesymSpojeHide"), "rNesymSpojeDisplay");
  EXPECT_TRUE(OneWayHidden());
  EXPECT_FALSE(Item("MJednosmerneSpoje")->isChecked());
  Item("MJednosmerneSpoje")->trigger();
  EXPECT_FALSE(OneWayHidden());
  EXPECT_EQ(OpenList(nullptr), "rNesymSpojeDisplay");
}
